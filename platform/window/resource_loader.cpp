/*
 * Turns the bytes of JSON and PNG resources into Qt menus, shortcuts, toolbars and pictures.
 * LoadJson parses a resource afresh on each call, and the builders walk the result. They ask the
 * caller's CCommandActions for the action of a command id and set its text, keys or icon there, so
 * a menu entry and a toolbar button are views of actions that the window's object hands out. Bad
 * JSON turns into an empty object, which the builders report as false or null.
 */
#include "platform/window/resource_loader.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "platform/window/command_actions.h"

namespace tollaven {
namespace {

QJsonObject LoadJson(const CResourceSet& resources, EResourceType type, uint32_t id) {
    const std::span<const unsigned char> bytes = resources.Find(type, id);
    // fromRawData wraps the resource's bytes without copying them, which works because parsing is
    // finished before the wrapper goes away. A parse failure gives an empty object, so callers
    // test for the keys they need.
    return QJsonDocument::fromJson(
               QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())))
        .object();
}

// Appends the items in order and calls itself for nested "items" arrays. The separator flag is
// tested first, then a submenu, then a command. An entry that is none of these adds nothing.
void FillMenu(QMenu& menu, const QJsonArray& items, CCommandActions& actions) {
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.value("separator").toBool()) {
            menu.addSeparator();
        } else if (item.contains("items")) {
            FillMenu(*menu.addMenu(item.value("text").toString()), item.value("items").toArray(),
                     actions);
        } else if (const int id = item.value("command").toInt(); id > 0) {
            // toInt() yields 0 for an absent or non-numeric "command", so the test above drops
            // such entries before the cast to unsigned.
            QAction* action = actions.Action(static_cast<uint32_t>(id));
            // The item's text wins over the tip, which only made a text for a toolbar button.
            action->setText(item.value("text").toString());
            // addAction does not take ownership, so deleting the menu leaves the action alive for
            // its other users.
            menu.addAction(action);
        }
    }
}

// Qt reports Shift+Tab as Shift+Backtab, so a key written "Shift+Tab" would never match.
QKeySequence KeyOfText(const QString& text) {
    QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (key.count() == 1 && key[0].key() == Qt::Key_Tab &&
        (key[0].keyboardModifiers() & Qt::ShiftModifier)) {
        // The modifiers are kept, Shift included: "Ctrl+Shift+Tab" becomes Ctrl+Shift+Backtab.
        // Sequences of several chords pass through unchanged.
        key = QKeySequence(QKeyCombination(key[0].keyboardModifiers(), Qt::Key_Backtab));
    }
    return key;
}

} // namespace

// The set is held by reference and must outlive the loader; the string table is read from it here,
// once.
CResourceLoader::CResourceLoader(const CResourceSet& resources)
    : m_resources(resources), m_strings(resources) {}

const CResourceLoader& CResourceLoader::Program() {
    // Made on the first call and never deleted, so code that runs during static destruction can
    // still use it.
    static const CResourceLoader* program = new CResourceLoader(ProgramResources());
    return *program;
}

QImage CResourceLoader::LoadImage(EResourceType type, uint32_t id, bool magentaKey) const {
    const std::span<const unsigned char> bytes = m_resources.Find(type, id);
    QImage image;
    // Naming the format makes data in another picture format fail to load, which gives the null
    // image too.
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG")) {
        return {};
    }
    // The loop below reads rows as 32-bit QRgb values, and a cleared pixel needs an alpha channel;
    // ARGB32 provides both.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (magentaKey) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The mask ignores alpha, so magenta matches whatever its opacity; writing 0
                // clears alpha along with the colour.
                if ((row[x] & 0xFFFFFF) == 0xFF00FF) {
                    row[x] = 0;
                }
            }
        }
    }
    return image;
}

QPixmap CResourceLoader::LoadBitmap(uint32_t id, bool magentaKey) const {
    return QPixmap::fromImage(LoadImage(EResourceType::kBitmap, id, magentaKey));
}

QIcon CResourceLoader::LoadIcon(uint32_t id) const {
    const QImage image = LoadImage(EResourceType::kIcon, id);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

bool CResourceLoader::LoadMenuBar(uint32_t id, QMenuBar& bar, CCommandActions& actions) const {
    const QJsonObject menu = LoadJson(m_resources, EResourceType::kMenu, id);
    // An empty "items" array still counts as a valid menu: the bar gains nothing and the result is
    // true.
    if (!menu.value("items").isArray()) {
        return false;
    }
    for (const QJsonValue& value : menu.value("items").toArray()) {
        const QJsonObject popup = value.toObject();
        // Top-level entries are taken as popups without looking for "separator" or "command". The
        // bar is not cleared first, so a second load appends.
        FillMenu(*bar.addMenu(popup.value("text").toString()), popup.value("items").toArray(),
                 actions);
    }
    return true;
}

QMenu* CResourceLoader::LoadPopupMenu(uint32_t id, int index, QWidget* parent,
                                      CCommandActions& actions) const {
    const QJsonArray popups =
        LoadJson(m_resources, EResourceType::kMenu, id).value("items").toArray();
    // A missing or malformed menu gives an empty array, so this range test also covers it: index 0
    // of 0 popups returns null.
    if (index < 0 || index >= popups.size()) {
        return nullptr;
    }
    const QJsonObject popup = popups.at(index).toObject();
    auto* menu = new QMenu(popup.value("text").toString(), parent);
    FillMenu(*menu, popup.value("items").toArray(), actions);
    return menu;
}

bool CResourceLoader::LoadAccelerators(uint32_t id, CCommandActions& actions) const {
    const QJsonObject table = LoadJson(m_resources, EResourceType::kAccelerator, id);
    if (!table.value("keys").isArray()) {
        return false;
    }
    for (const QJsonValue& value : table.value("keys").toArray()) {
        const QJsonObject entry = value.toObject();
        const int command = entry.value("command").toInt();
        const QKeySequence key = KeyOfText(entry.value("key").toString());
        // A bad entry is skipped and the rest still load, so true means that the table was found,
        // not that every key was assigned.
        if (command <= 0 || key.isEmpty()) {
            continue;
        }
        QAction* action = actions.Action(static_cast<uint32_t>(command));
        // setShortcuts replaces the whole list, so the existing keys are read and extended.
        // Entries "Ctrl+C" and "Ctrl+Ins" for one command leave both working, with the first still
        // the primary one.
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(key);
        action->setShortcuts(keys);
    }
    return true;
}

QToolBar* CResourceLoader::LoadToolBar(uint32_t id, QWidget* parent,
                                       CCommandActions& actions) const {
    const QJsonObject bar = LoadJson(m_resources, EResourceType::kToolBar, id);
    const int width = bar.value("width").toInt(16);
    const int height = bar.value("height").toInt(16);
    const QImage strip =
        LoadImage(EResourceType::kBitmap, static_cast<uint32_t>(bar.value("bitmap").toInt()), true);
    // Checked before the toolbar is made, so a failure leaves nothing to delete and no action
    // changed.
    if (strip.isNull() || width <= 0 || height <= 0) {
        return nullptr;
    }
    auto* toolBar = new QToolBar(parent);
    // QMainWindow's saveState and restoreState identify toolbars by object name, so the name is
    // derived from the id: 128 gives "toolBar128".
    toolBar->setObjectName(QStringLiteral("toolBar%1").arg(id));
    toolBar->setIconSize(QSize(width, height));
    // Counts buttons, not entries, because separators have no picture in the strip. With width 16,
    // buttons 32787, 0, 32788 take their pictures from x = 0 and x = 16.
    int image = 0;
    for (const QJsonValue& value : bar.value("buttons").toArray()) {
        const int command = value.toInt();
        if (command <= 0) {
            toolBar->addSeparator();
            continue;
        }
        QAction* action = actions.Action(static_cast<uint32_t>(command));
        // A picture must fit wholly in the strip: 40 pixels at width 16 serve two buttons (32 <=
        // 40), and the third (48 > 40) keeps the icon its action already had.
        if ((image + 1) * width <= strip.width()) {
            action->setIcon(QIcon(QPixmap::fromImage(strip.copy(image * width, 0, width, height))));
        }
        ++image;
        toolBar->addAction(action);
    }
    return toolBar;
}

} // namespace tollaven
