// Menus, keys, toolbars, strings, pictures and .ui dialogs made from resource bytes.

#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <set>

#include "platform/window/command_actions.h"
#include "platform/window/control_id.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"
#include "ui_test_dialog.h"

namespace tollaven {
namespace {

// Each test gets its own window and action set. The callback appends the id of a triggered command
// to triggered, where the tests read it. actions is declared last because it uses the other two:
// it is built after them and destroyed before them.
class ResourceLoader : public testing::Test {
protected:
    QMainWindow window;
    std::vector<uint32_t> triggered;
    CCommandActions actions{&window, TestLoader().Strings(),
                            [this](uint32_t id) { triggered.push_back(id); }};
};

TEST_F(ResourceLoader, StringsSplitIntoPromptAndTip) {
    const CStringTable& strings = TestLoader().Strings();
    EXPECT_EQ(strings.Load(901), QStringLiteral("Window test"));
    // Prompt and tip are two parts of one string under the command's id. String 901 has no second
    // part, so its tip is empty.
    EXPECT_EQ(strings.LoadPrompt(kCommandDownloadFile), QStringLiteral("Download one file"));
    EXPECT_EQ(strings.LoadTip(kCommandDownloadFile), QStringLiteral("Download File"));
    EXPECT_EQ(strings.LoadTip(901), QString());
    EXPECT_FALSE(strings.Has(12345));
    EXPECT_EQ(CResourceLoader::Program().LoadString(kStringIdleMessage), QStringLiteral("Ready"));

    // The action is made on the first request with both texts filled in. A second request gives
    // the same pointer, which lets menu, toolbar and key share one action.
    QAction* action = actions.Action(kCommandDownloadFile);
    EXPECT_EQ(action->statusTip(), QStringLiteral("Download one file"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Download File"));
    EXPECT_EQ(actions.Action(kCommandDownloadFile), action) << "one action per id";
}

TEST_F(ResourceLoader, MenuBarHasThePopupsItemsAndSeparators) {
    ASSERT_TRUE(TestLoader().LoadMenuBar(kTestMenu, *window.menuBar(), actions));
    const QList<QAction*> popups = window.menuBar()->actions();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[0]->text(), QStringLiteral("&File"));
    const QList<QAction*> file = popups[0]->menu()->actions();
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(CommandIdOfAction(file[0]), kCommandFileOpen);
    // The key name after the tab belongs to the item's text; the ampersand marks the mnemonic.
    EXPECT_EQ(file[0]->text(), QStringLiteral("&Open Queue\tCtrl+O"));
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_EQ(CommandIdOfAction(file[2]), kCommandAppExit);
    // The last entry of the second popup is a submenu. For a plain item menu() would be null.
    QMenu* view = popups[1]->menu()->actions().last()->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CommandIdOfAction(view->actions().at(0)), kCommandShellBar);

    // Goes through the fixture's callback, which shows that a menu item carries its command id all
    // the way.
    file[2]->trigger();
    EXPECT_EQ(triggered, std::vector<uint32_t>{kCommandAppExit});
    EXPECT_FALSE(TestLoader().LoadMenuBar(12345, *window.menuBar(), actions));

    // Popups are counted from 0, so 1 is the second one. Index 2 lies past the two popups of this
    // menu and gives null.
    QMenu* popup = TestLoader().LoadPopupMenu(kTestMenu, 1, &window, actions);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(CommandIdOfAction(popup->actions().at(0)), kCommandDownloadFile);
    EXPECT_EQ(TestLoader().LoadPopupMenu(kTestMenu, 2, &window, actions), nullptr);
}

TEST_F(ResourceLoader, AcceleratorsBecomeTheActionsShortcuts) {
    // No menu is loaded in this test, so the actions found below come from the accelerator table
    // itself.
    ASSERT_TRUE(TestLoader().LoadAccelerators(kTestAccelerators, actions));
    struct SCase {
        uint32_t id;
        QKeySequence key;
    };
    const SCase cases[] = {
        {kCommandDownloadFile, QKeySequence(Qt::CTRL | Qt::Key_1)},
        {kCommandFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {kCommandNextPane, QKeySequence(Qt::Key_Tab)},
        // As Qt reports Shift+Tab.
        {kCommandPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_Backtab)},
    };
    for (const SCase& test : cases) {
        // FindAction rather than Action, which would make a missing action and hide that the table
        // had not named it.
        ASSERT_NE(actions.FindAction(test.id), nullptr) << test.id;
        EXPECT_EQ(actions.FindAction(test.id)->shortcut(), test.key) << test.id;
    }
    EXPECT_FALSE(TestLoader().LoadAccelerators(12345, actions));
}

// Each button's picture is checked at two points: (8, 9) must have the button's own colour, and
// the corner (0, 0) must be fully transparent where the strip is magenta. Button 1 is the
// separator and is left out.
TEST_F(ResourceLoader, ToolbarButtonsCutFromTheStripWithMagentaClear) {
    QToolBar* bar = TestLoader().LoadToolBar(kTestToolBar, &window, actions);
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> buttons = bar->actions();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(CommandIdOfAction(buttons[0]), kCommandDownloadFile);
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(CommandIdOfAction(buttons[3]), kCommandDownloadSite);
    struct SCase {
        int button;
        QColor centre;
    };
    const SCase cases[] = {
        {0, QColor(200, 30, 30)}, {2, QColor(30, 160, 30)}, {3, QColor(30, 30, 200)}};
    for (const SCase& test : cases) {
        const QImage image = buttons[test.button]->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(image.pixelColor(8, 9), test.centre) << test.button;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << test.button;
    }
    // An unknown id gives null, not an empty toolbar.
    EXPECT_EQ(TestLoader().LoadToolBar(12345, &window, actions), nullptr);
}

TEST_F(ResourceLoader, IconsAndMissingPictures) {
    const QImage icon = CResourceLoader::Program().LoadIcon(kIconProgram).pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(16, 6), QColor(255, 255, 255)); // the arrow
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(CResourceLoader::Program().LoadIcon(1).isNull());
    // The id exists, but as an icon. Lookup goes by type as well as id, so no bitmap is found.
    EXPECT_TRUE(CResourceLoader::Program().LoadBitmap(kIconProgram).isNull());
}

TEST_F(ResourceLoader, UiDialogControlsAreFoundByIdAndAnyEndCodeComesBack) {
    QDialog dialog;
    Ui::TestDialog form;
    form.setupUi(&dialog);
    // The typed form gives the control as the class asked for, here the same object as the form's
    // own member.
    auto* address = FindControl<QLineEdit>(&dialog, 1005);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address, form.address);
    EXPECT_EQ(FindControl(&dialog, 4242), nullptr);
    // Id to control and back again must give the same number.
    EXPECT_EQ(GetControlId(FindControl(&dialog, 1168)), 1168);
    // Every push button ends the dialog with its own id, so the code exec() returns tells which
    // one was clicked.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        // button is captured by value, since the loop variable changes before any click.
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [&dialog, button] { dialog.done(GetControlId(button)); });
    }
    // A real modal run, ended by the control as a person would.
    QTimer::singleShot(0, &dialog, [&] { FindControl<QPushButton>(&dialog, 1168)->click(); });
    EXPECT_EQ(dialog.exec(), 1168);
}

// Commands named in menus, keys and toolbars all have a name and a prompt.
TEST(Resources, EveryCommandUsedHasANameAndAPrompt) {
    const CResourceSet* sets[] = {&ProgramResources(), &TestResources()};
    std::set<uint32_t> checked;
    for (const CResourceSet* set : sets) {
        const CStringTable strings(*set);
        // A set may use a command whose prompt stands in the program's strings, so both tables are
        // asked and a command fails only when both come up empty.
        const CStringTable& programStrings = CResourceLoader::Program().Strings();
        // Walks arrays and objects to any depth, since submenus nest. It is a std::function
        // because the lambda has to call itself by name. Values that are neither array nor object
        // end the walk.
        std::function<void(const QJsonValue&)> collect = [&](const QJsonValue& value) {
            if (value.isArray()) {
                for (const QJsonValue& item : value.toArray()) {
                    collect(item);
                }
            } else if (value.isObject()) {
                const QJsonObject object = value.toObject();
                for (auto it = object.begin(); it != object.end(); ++it) {
                    // The value under this key is the id itself, so it is checked here and not
                    // walked further.
                    if (it.key() == u"command") {
                        const auto id = static_cast<uint32_t>(it.value().toInt());
                        EXPECT_FALSE(FindCommandName(id).empty()) << id;
                        EXPECT_FALSE(strings.LoadPrompt(id).isEmpty() &&
                                     programStrings.LoadPrompt(id).isEmpty())
                            << FindCommandName(id);
                        checked.insert(id);
                    } else {
                        collect(it.value());
                    }
                }
            }
        };
        for (const SResource& resource : set->All()) {
            const QByteArray bytes(reinterpret_cast<const char*>(resource.data),
                                   static_cast<qsizetype>(resource.size));
            if (resource.type == EResourceType::kToolBar) {
                for (const QJsonValue& id :
                     QJsonDocument::fromJson(bytes).object().value("buttons").toArray()) {
                    // A toolbar lists bare numbers. Zero names no command and is skipped; the
                    // others are wrapped as an object with a "command" key, so that collect()
                    // checks them like a menu item.
                    if (id.toInt() != 0) {
                        collect(QJsonObject{{"command", id}});
                    }
                }
            } else if (resource.type == EResourceType::kMenu ||
                       resource.type == EResourceType::kAccelerator) {
                collect(QJsonDocument::fromJson(bytes).object());
            }
        }
    }
    // Guards against an empty pass: if the key or the layout changed, collect() would find nothing
    // and no check above would fail. The set counts each id once, however often it is used.
    EXPECT_GE(checked.size(), 8u);
}

} // namespace
} // namespace tollaven
