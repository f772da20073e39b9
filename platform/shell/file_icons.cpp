/*
 * Gives file types a stable index and later turns that index into pixels. GetIconIndex works out a
 * theme icon name and a fallback picture, through the MIME database for files, and stores the pair
 * in m_icons, while m_byTheme finds the index again by name. Entries are only appended, so an
 * index stays valid for the object's life. Both containers are used under m_lock; MIME lookups and
 * drawing stay outside it.
 */
#include "platform/shell/file_icons.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

struct SGenericFallback {
    const char* genericIcon; // the MIME database's generic icon name
    uint32_t fallbackId;
};

constexpr SGenericFallback kGenericFallbacks[] = {
    {"image-x-generic", kIconFallbackImage}, {"audio-x-generic", kIconFallbackAudio},
    {"video-x-generic", kIconFallbackVideo}, {"package-x-generic", kIconFallbackArchive},
    {"text-x-script", kIconFallbackScript},  {"application-x-executable", kIconFallbackScript},
    {"text-html", kIconFallbackHtml},        {"text-x-generic", kIconFallbackText},
};

// Goes from the specific to the general: the MIME name first, then the generic icon name, then
// inheritance. HTML and mail are settled by name so that a broader generic icon cannot claim them.
uint32_t FallbackOf(const QMimeType& mime) {
    const QString name = mime.name();
    if (name == u"text/html" || name == u"application/xhtml+xml") {
        return kIconFallbackHtml;
    }
    if (name.startsWith(u"message/") || name == u"application/mbox") {
        return kIconFallbackMail;
    }
    const QString generic = mime.genericIconName();
    for (const SGenericFallback& entry : kGenericFallbacks) {
        if (generic == QLatin1String(entry.genericIcon)) {
            return entry.fallbackId;
        }
    }
    // Catches types whose generic icon is not in the table but which still derive from plain text.
    return mime.inherits(QStringLiteral("text/plain")) ? kIconFallbackText : kIconFallbackFile;
}

} // namespace

// Only a reference to the resources is kept, so they must outlive this object.
CFileIcons::CFileIcons(const CResourceLoader& resources) : m_resources(resources) {
    // Index 0 is never an icon: lists keep 0 in an item's icon index while its icon is being
    // looked up, and an icon given that index could never be told from that mark.
    m_icons.push_back({QString(), 0});
}

int CFileIcons::GetIconIndex(const std::string& path, EFileIconKind kind) {
    SIcon icon;
    if (kind == EFileIconKind::kFolder) {
        icon = {QStringLiteral("folder"), kIconFallbackFolder};
    } else if (kind == EFileIconKind::kOpenFolder) {
        icon = {QStringLiteral("folder-open"), kIconFallbackOpenFolder};
    } else {
        // QMimeDatabase may be used from any thread; each call gets its own handle to it.
        const QMimeDatabase database;
        const QString name = QString::fromStdString(path);
        const QFileInfo info(name);
        // An existing file can be judged by its contents where the name does not settle it; for
        // any other path there is nothing to read, so only the extension counts.
        const QMimeType mime = info.isFile()
                                   ? database.mimeTypeForFile(info, QMimeDatabase::MatchDefault)
                                   : database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        icon = {mime.iconName(), FallbackOf(mime)};
    }
    std::lock_guard guard(m_lock);
    // Types that share a theme icon share an index, and the fallback picture of the first one
    // asked for is kept.
    auto found = m_byTheme.find(icon.themeName);
    if (found != m_byTheme.end()) {
        return found->second;
    }
    const int index = static_cast<int>(m_icons.size());
    m_icons.push_back(icon);
    m_byTheme.emplace(icon.themeName, index);
    return index;
}

uint32_t CFileIcons::GetFallbackIconId(int index) const {
    std::lock_guard guard(m_lock);
    return index >= 0 && index < static_cast<int>(m_icons.size()) ? m_icons[index].fallbackId : 0;
}

int CFileIcons::GetIconCount() const {
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_icons.size());
}

QPixmap CFileIcons::GetIconPixmap(int index, int size) const {
    SIcon icon;
    {
        // The entry is copied out under the lock, because another thread's push_back may move the
        // vector while the icon is being drawn.
        std::lock_guard guard(m_lock);
        if (index < kFirstIconIndex || index >= static_cast<int>(m_icons.size())) {
            return {};
        }
        icon = m_icons[index];
    }
    if (!QIcon::themeName().isEmpty() && QIcon::hasThemeIcon(icon.themeName)) {
        return QIcon::fromTheme(icon.themeName).pixmap(size, size);
    }
    const QImage image = m_resources.LoadImage(EResourceType::kIcon, icon.fallbackId);
    return QPixmap::fromImage(
        image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace tollaven
