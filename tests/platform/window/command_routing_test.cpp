// Commands routed by id through pane, view, document, frame and application, with their states
// shown on menus when they open and on toolbars after input.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "platform/window/command_actions.h"
#include "platform/window/frame_window.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/qt_support/ui_driver.h"

namespace tollaven {
namespace {

// A pane or view: a widget that handles commands.
class CTargetWidget : public QWidget, public CCommandTarget {
public:
    using QWidget::QWidget;
};

// An edit field that is itself a command target, so the route can begin at the very widget that
// has the focus.
class CTargetLineEdit : public QLineEdit, public CCommandTarget {
public:
    using QLineEdit::QLineEdit;
};

// A target that is no widget, used for the document and the application.
class CTargetObject : public CCommandTarget {};

// A frame with a view, a focusable pane inside it holding an edit field and a tree, a
// document and an application, every one of them a command target that logs what it ran.
class CommandRouting : public testing::Test {
protected:
    // The widgets are nested: edit and tree in the pane, the pane in the view, the view in the
    // frame. Their parents delete them, so the raw pointers below own nothing. View, document and
    // application are each made known to the frame by a call of its own.
    CommandRouting() : frame(TestLoader()) {
        view = new CTargetWidget(&frame);
        auto* layout = new QVBoxLayout(view);
        pane = new CTargetWidget(view);
        auto* paneLayout = new QVBoxLayout(pane);
        edit = new CTargetLineEdit(pane);
        tree = new QTreeView(pane);
        model.appendRow(new QStandardItem(QStringLiteral("site")));
        tree->setModel(&model);
        paneLayout->addWidget(edit);
        paneLayout->addWidget(tree);
        layout->addWidget(pane);
        frame.setCentralWidget(view);
        frame.SetActiveView(view);
        frame.SetDocument(&document);
        CFrameWindow::SetApplicationTarget(&application);
    }
    // The application target is held by the class, not by one frame, so it must be cleared before
    // the member it points to goes away.
    ~CommandRouting() override { CFrameWindow::SetApplicationTarget(nullptr); }

    // Adds a handler that notes the name in ran. It comes without a state callback, so the command
    // counts as enabled wherever such a handler is found. The name is copied into the handler,
    // since the caller's string may be a temporary.
    void Handle(CCommandTarget& target, const std::string& name, uint32_t id) {
        target.AddCommandHandler(id, [this, name] { ran.push_back(name); });
    }
    // Focus is reported only inside the active window, so tests that depend on the focused widget
    // call this before setFocus. A failed assertion in here leaves just this helper, not the test
    // that called it.
    void ShowAndActivate() {
        frame.resize(400, 300);
        frame.show();
        QApplication::setActiveWindow(&frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }

    CFrameWindow frame;
    CTargetWidget* view;
    CTargetWidget* pane;
    CTargetLineEdit* edit;
    QTreeView* tree;
    QStandardItemModel model;
    CTargetObject document;
    CTargetObject application;
    std::vector<std::string> ran;
};

TEST_F(CommandRouting, FirstTargetOnTheRouteThatHandlesTheIdRunsIt) {
    struct SCase {
        // The targets that get a handler in this case; the others have none.
        std::vector<std::string> handlers;
        std::string runs; // empty: nobody, and the command shows disabled
    };
    // The names are in route order, beginning at the focused field. Each case leaves out the
    // targets nearest the focus and expects the next one that has a handler: with handlers in pane
    // and frame, the pane runs the command and the frame is not asked to.
    const SCase cases[] = {
        {{"edit", "pane", "view", "document", "frame", "application"}, "edit"},
        {{"pane", "frame"}, "pane"},
        {{"view", "application"}, "view"},
        {{"document", "frame"}, "document"},
        {{"frame", "application"}, "frame"},
        {{"application"}, "application"},
        {{}, ""},
    };
    ShowAndActivate();
    edit->setFocus();
    // The route starts from the focused widget, so nothing is tried until the focus has really
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == edit; }));
    constexpr uint32_t id = kCommandDownloadFile;
    for (const SCase& test : cases) {
        CCommandTarget* targets[] = {edit, pane, view, &document, &frame, &application};
        const char* names[] = {"edit", "pane", "view", "document", "frame", "application"};
        for (size_t i = 0; i < std::size(targets); ++i) {
            // Each target first loses the handler of the case before. Otherwise the edit field
            // from the first case would go on answering in all later ones.
            targets[i]->RemoveCommandHandler(id);
            if (std::find(test.handlers.begin(), test.handlers.end(), names[i]) !=
                test.handlers.end()) {
                Handle(*targets[i], names[i], id);
            }
        }
        ran.clear();
        SCOPED_TRACE(test.runs);
        EXPECT_EQ(frame.ExecuteCommand(id), !test.runs.empty());
        EXPECT_EQ(ran, test.runs.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{test.runs});
        // A command without a handler anywhere is reported as disabled, so what is shown agrees
        // with what would run.
        EXPECT_EQ(frame.QueryCommandState(id).IsEnabled(), !test.runs.empty());
    }
}

TEST_F(CommandRouting, ADisabledCommandDoesNotRunEvenBeforeItsActionIsUpdated) {
    ASSERT_TRUE(frame.LoadAccelerators(kTestAccelerators));
    bool enabled = true;
    // The state callback reads the local variable by reference, so changing it alters the answer
    // without anything being told to update.
    frame.AddCommandHandler(
        kCommandDownloadPage, [this] { ran.push_back("frame"); },
        [&enabled](CCommandState& state) { state.Enable(enabled); });
    // Lower on the route, but the frame's handler decides.
    Handle(application, "application", kCommandDownloadPage);
    ShowAndActivate();
    edit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == edit; }));
    // Changed with the focus already settled and no update asked for, so the action may still show
    // the earlier state when the key comes.
    enabled = false;
    QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(ran.empty());
    // Running it directly is refused as well. The result is false although the application has an
    // enabled handler, since the search ends at the frame.
    EXPECT_FALSE(frame.ExecuteCommand(kCommandDownloadPage));
    enabled = true;
    // The same key runs the command once the state callback allows it, which shows that the
    // refusal before came from the state and not from a missing shortcut.
    QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});
}

// A focusable pane that keeps the keys it gets, the modifier keys' own presses left out.
class CKeyPane : public QWidget {
public:
    explicit CKeyPane(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

protected:
    // Keeps each key without passing it on to the base class, so an entry here means that the key
    // reached the control and was not used up by a shortcut. Pressing Control sends a key event of
    // its own, which would otherwise be listed too.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Control) {
            keys.push_back(event->key());
        }
    }
};

// The key of a command that only a menu shows (no toolbar button) follows the command's state
// when pressed, whatever the menu showed when it last opened: a command enabled meanwhile runs,
// and a disabled one leaves the key to the focused control.
TEST_F(CommandRouting, AShortcutAsksItsCommandWhenItsKeyIsPressed) {
    struct SCase {
        bool enabledWhenMenuOpened;
        bool enabledWhenKeyPressed;
    };
    // All four combinations; the second value alone decides. With {false, true} the command runs
    // although the menu last showed it disabled, and with {true, false} it does not.
    const SCase cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    ASSERT_TRUE(frame.LoadMenuBar(kTestMenu));
    ASSERT_TRUE(frame.LoadAccelerators(kTestAccelerators));
    bool enabled = true;
    frame.AddCommandHandler(
        kCommandFileOpen, [this] { ran.push_back("open"); },
        [&enabled](CCommandState& state) { state.Enable(enabled); });
    auto* keyPane = new CKeyPane(pane);
    pane->layout()->addWidget(keyPane);
    ShowAndActivate();
    keyPane->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == keyPane; }));
    QMenu* file = frame.menuBar()->actions().at(0)->menu();
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "menu showed " << test.enabledWhenMenuOpened
                                        << ", key pressed with " << test.enabledWhenKeyPressed);
        ran.clear();
        keyPane->keys.clear();
        enabled = test.enabledWhenMenuOpened;
        // The signals are sent by hand. That updates the items as an opening menu would, without a
        // real popup that would take over the keyboard.
        emit file->aboutToShow();
        emit file->aboutToHide();
        enabled = test.enabledWhenKeyPressed;
        QTest::keyClick(keyPane, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(ran, test.enabledWhenKeyPressed ? std::vector<std::string>{"open"}
                                                  : std::vector<std::string>{});
        // The key goes to one side or the other: either the command runs and the pane sees
        // nothing, or the pane gets the O and nothing runs.
        EXPECT_EQ(keyPane->keys,
                  test.enabledWhenKeyPressed ? std::vector<int>{} : std::vector<int>{Qt::Key_O});
    }
}

TEST_F(CommandRouting, AFocusedPaneOutsideTheFrameIsNotOnTheRoute) {
    Handle(*edit, "edit", kCommandDownloadFile);
    Handle(frame, "frame", kCommandDownloadFile);
    // A separate top-level window with a handler for the same command. Neither it nor the
    // unfocused edit field inside the frame may answer, so the search comes to the frame's own
    // handler.
    CTargetLineEdit elsewhere;
    Handle(elsewhere, "elsewhere", kCommandDownloadFile);
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    elsewhere.setFocus();
    WaitFor([&] { return QApplication::focusWidget() == &elsewhere; });
    frame.ExecuteCommand(kCommandDownloadFile);
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});
}

TEST_F(CommandRouting, MenuItemsShowTheirHandlersStatesWhenTheMenuOpens) {
    ASSERT_TRUE(frame.LoadMenuBar(kTestMenu));
    bool fileEnabled = true;
    // Each handler shows its state by different means: enabled or not, a new text, a radio mark
    // and a check mark. Only the first one depends on a variable, which the test changes between
    // two openings.
    frame.AddCommandHandler(
        kCommandDownloadFile, [] {}, [&](CCommandState& state) { state.Enable(fileEnabled); });
    frame.AddCommandHandler(
        kCommandDownloadPage, [] {}, [](CCommandState& state) { state.SetText("Page, now"); });
    frame.AddCommandHandler(
        kCommandDownloadSite, [] {}, [](CCommandState& state) { state.SetRadio(true); });
    frame.AddCommandHandler(
        kCommandShellBar, [] {}, [](CCommandState& state) { state.SetCheck(1); });
    QMenu* download = frame.menuBar()->actions().at(1)->menu();
    ASSERT_NE(download, nullptr);

    // Changing the variable does not touch the menu by itself; the item follows when the menu says
    // it is about to show.
    fileEnabled = false;
    emit download->aboutToShow();
    CCommandActions& actions = frame.Actions();
    EXPECT_FALSE(actions.FindAction(kCommandDownloadFile)->isEnabled());
    EXPECT_EQ(actions.FindAction(kCommandDownloadPage)->text(), QStringLiteral("Page, now"));
    // A radio mark appears on the action as its checked state.
    EXPECT_TRUE(actions.FindAction(kCommandDownloadSite)->isChecked());
    // Nobody handles Exit here: disabled, in a menu that was not opened yet still as loaded.
    EXPECT_TRUE(actions.FindAction(kCommandAppExit)->isEnabled());

    fileEnabled = true;
    // Opening the menu a second time asks the handlers again, so the item disabled before is
    // enabled now.
    emit download->aboutToShow();
    EXPECT_TRUE(actions.FindAction(kCommandDownloadFile)->isEnabled());

    // The submenu's items follow when the submenu opens.
    QMenu* view = download->actions().last()->menu();
    ASSERT_NE(view, nullptr);
    emit view->aboutToShow();
    EXPECT_TRUE(actions.FindAction(kCommandShellBar)->isChecked());

    QMenu* file = frame.menuBar()->actions().at(0)->menu();
    // Opening the File menu brings its items up to date, and Exit, which no target handles, turns
    // disabled.
    emit file->aboutToShow();
    EXPECT_FALSE(actions.FindAction(kCommandAppExit)->isEnabled());
}

TEST_F(CommandRouting, ToolbarButtonFollowsItsStateWithinOneIdlePass) {
    QToolBar* bar = frame.LoadToolBar(kTestToolBar);
    ASSERT_NE(bar, nullptr);
    bool enabled = true;
    frame.AddCommandHandler(
        kCommandDownloadPage, [] {}, [&](CCommandState& state) { state.Enable(enabled); });
    ShowAndActivate();
    QWidget* button = bar->widgetForAction(frame.Actions().FindAction(kCommandDownloadPage));
    ASSERT_NE(button, nullptr);
    edit->setFocus();
    QCoreApplication::processEvents();
    // The button is enabled after one round of events, with no menu opened.
    EXPECT_TRUE(button->isEnabled());
    // The colour at this point tells whether the picture is drawn normally or greyed, which
    // isEnabled alone does not show.
    const QPoint middle = button->rect().center();
    EXPECT_EQ(PixelOf(button, middle), QColor(30, 160, 30)) << "the green disc, drawn as is";

    enabled = false;
    // The letter has no command behind it. It serves as the input after which the toolbar looks at
    // the states again.
    QTest::keyClick(edit, Qt::Key_A);
    // One turn of the loop: the idle pass queued by the key runs, nothing else is waited for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_NE(PixelOf(button, middle), QColor(30, 160, 30)) << "drawn disabled";
    // Nobody handles Download File here.
    EXPECT_FALSE(
        bar->widgetForAction(frame.Actions().FindAction(kCommandDownloadFile))->isEnabled());
}

TEST_F(CommandRouting, ToolbarButtonRunsItsCommand) {
    QToolBar* bar = frame.LoadToolBar(kTestToolBar);
    ASSERT_NE(bar, nullptr);
    // The handler is in place before the window is shown; without one the button would be
    // disabled, and a disabled button ignores clicks.
    Handle(frame, "frame", kCommandDownloadSite);
    ShowAndActivate();
    // widgetForAction returns a plain QWidget, and the cast gives null if the action is shown by
    // something other than a tool button.
    auto* button = qobject_cast<QToolButton*>(
        bar->widgetForAction(frame.Actions().FindAction(kCommandDownloadSite)));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});
}

TEST_F(CommandRouting, TabAndShiftTabRunTheirCommandsInsteadOfMovingTheFocus) {
    ASSERT_TRUE(frame.LoadAccelerators(kTestAccelerators));
    Handle(frame, "next", kCommandNextPane);
    Handle(frame, "previous", kCommandPrevPane);
    ShowAndActivate();
    // Both kinds of control are tried because each would normally give Tab a meaning of its own or
    // let it move the focus. The commands have to come first in either one.
    QWidget* focusFrom[] = {edit, tree};
    for (QWidget* widget : focusFrom) {
        SCOPED_TRACE(widget->metaObject()->className());
        ran.clear();
        widget->setFocus();
        // The key is sent to this widget, but the route starts from the focused one, so the two
        // must be the same before typing.
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == widget; }));
        QTest::keyClick(widget, Qt::Key_Tab);
        // What a keyboard sends for Shift+Tab.
        QTest::keyClick(widget, Qt::Key_Backtab, Qt::ShiftModifier);
        // Each key ran its command once and in the order pressed; the check below shows that the
        // focus stayed where it was.
        EXPECT_EQ(ran, (std::vector<std::string>{"next", "previous"}));
        EXPECT_EQ(QApplication::focusWidget(), widget);
    }
}

} // namespace
} // namespace tollaven
