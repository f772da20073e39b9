// The editor view as a widget under Qt's offscreen platform: keys and the mouse through QTest,
// the wheel, what it draws, its command states, a log written by another thread, and printing
// to PDF read back with poppler's tools.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/log/log.h"
#include "platform/kernel/window_handle.h"
#include "platform/window/command_target.h"
#include "platform/window/print_job.h"
#include "platform/window/runtime_class.h"
#include "platform/window/scroll_code.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/support/wait_until.h"
#include "tests/viewers/support/fake_edit_clipboard.h"
#include "viewers/editor/color_edit_view.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_desktop_clipboard.h"
#include "viewers/editor/edit_log_follower.h"
#include "viewers/editor/edit_print_job.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/editor/readable_color.h"
#include "viewers/editor/syntax_rules.h"

namespace tollaven {
namespace {

// Red is in the lowest byte and blue in the third, so 0x00603010 becomes red 0x10, green 0x30 and
// blue 0x60. The top byte is ignored.
QColor ToQColor(uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Gives each test a focused view with its own buffer, syntax rules and undo, and a fake clipboard,
// so that the desktop's is used only by the test that asks for it.
class ColorEditView : public ::testing::Test {
protected:
    ColorEditView() {
        m_top.resize(420, 300);
        auto* layout = new QVBoxLayout(&m_top);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new CColorEditView;
        layout->addWidget(m_view);
        m_view->SetBuffer(new CEditTextBuffer, true);
        m_view->SetSyntaxRules(new CSyntaxRules(3), true, false);
        // The Ctrl+Z checks, the states of Undo and Redo and the document's modified flag all need
        // undo to be on.
        m_view->EnableUndo(true);
        m_view->SetClipboard(&m_clipboard);
        m_top.show();
        m_top.activateWindow();
        m_view->setFocus();
        // Selection colours and key handling depend on the focus, which a widget has only in an
        // active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_top));
    }

    // The events are processed so that the scroll bars and the painting have caught up with the
    // new text before a test clicks or grabs.
    void Show(std::string_view text) {
        m_view->SetText(text, true, 0);
        ProcessEvents();
    }
    std::string Text() const { return m_view->GetBuffer()->GetAllText(); }
    SEditSelection Selection() const { return m_view->GetSelection(); }
    int32_t CharWidth() const { return m_view->Scheme().GetCharWidth(); }
    int32_t LineHeight() const { return m_view->Scheme().GetLineHeight(); }
    // The middle of a text cell.
    QPoint Cell(int32_t line, int32_t column) const {
        // The margin is counted in characters, like the columns. With a margin of 5, nothing
        // scrolled and characters 8 pixels wide, column 2 lies at (5 + 2) * 8 + 4 = 60. The scroll
        // position is read on each call, so a point computed before scrolling no longer fits its
        // cell afterwards.
        const CEditColorScheme& scheme = m_view->Scheme();
        return {(scheme.m_marginWidth + column - scheme.m_firstVisibleColumn) * CharWidth() +
                    CharWidth() / 2,
                (line - scheme.m_firstVisibleLine) * LineHeight() + LineHeight() / 2};
    }
    // `angle` as QWheelEvent::angleDelta: x sideways, y up and down.
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 20);
        // The pixel delta is left empty, so the view has to work from the angle.
        QWheelEvent event(at, m_view->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers at once: the view has handled the wheel when this returns, and the
        // caller can read the position straight away.
        QApplication::sendEvent(m_view, &event);
    }
    bool Enabled(uint32_t id) {
        CCommandState state(id);
        m_view->UpdateCommand(state);
        return state.IsEnabled();
    }

    QWidget m_top;
    CColorEditView* m_view = nullptr;
    CFakeEditClipboard m_clipboard;
};

void ExpectSelection(const SEditSelection& actual, const SEditSelection& expected) {
    EXPECT_EQ(actual.m_startLine, expected.m_startLine);
    EXPECT_EQ(actual.m_endLine, expected.m_endLine);
    EXPECT_EQ(actual.m_startColumn, expected.m_startColumn);
    EXPECT_EQ(actual.m_endColumn, expected.m_endColumn);
}

// One run in which each step builds on the text, the caret and the clipboard left by the one
// before; a step put in between changes all the expected texts after it.
TEST_F(ColorEditView, TypingSelectingAndTheClipboardFromTheKeyboard) {
    Show("");
    QTest::keyClicks(m_view, "int main");
    QTest::keyClick(m_view, Qt::Key_Return);
    QTest::keyClicks(m_view, "x");
    EXPECT_EQ(Text(), "int main\r\nx");
    QTest::keyClick(m_view, Qt::Key_Up);
    QTest::keyClick(m_view, Qt::Key_Home);
    // A step by word goes to the start of the next one, so the blank after "int" is selected too
    // and the range ends at column 4, not 3.
    QTest::keyClick(m_view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    ExpectSelection(Selection(), {0, 0, 0, 4});
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_clipboard.text, "int ");
    QTest::keyClick(m_view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "main\r\nx");
    // The cut left the caret at the start of the line. End moves it, so the paste must give
    // "mainint " and not the old text.
    QTest::keyClick(m_view, Qt::Key_End);
    QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "mainint \r\nx");
    m_clipboard.text = "!";
    QTest::keyClick(m_view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Text(), "mainint !\r\nx");
    // Undo takes back the last paste alone; the one before it stays.
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "mainint \r\nx");
    QTest::keyClick(m_view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), "mainint !\r\nx");
    // Qt normally uses Tab to move the focus to another widget. Here it has to become a character,
    // and the last check makes sure the focus stayed.
    QTest::keyClick(m_view, Qt::Key_Tab);
    EXPECT_EQ(Text(), "mainint !\t\r\nx");
    EXPECT_EQ(m_view->focusWidget(), m_view);
}

// The desktop's clipboard: other programs read the text as the view shows it, and a cut and a
// paste give back the very bytes that were cut, stray ones included.
TEST_F(ColorEditView, TheDesktopClipboardShowsTheTextAndKeepsItsBytes) {
    // Takes the fake away, and the view then works with the desktop's clipboard.
    m_view->SetClipboard(nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Bytes that form valid UTF-8 are read as such and stray ones as Windows-1252. So E9 turns
    // into C3 A9, and 80 becomes the euro sign. E2 82 is the start of a three-byte character
    // without its end, so its two bytes are shown as two characters.
    const struct {
        const char* name;
        std::string text;
        // What other programs read, as UTF-8.
        std::string shown;
    } cases[] = {
        {"Latin-1 bytes", "caf\xE9 na\xEFve\r\n", "caf\xC3\xA9 na\xC3\xAFve\r\n"},
        {"the same letter as UTF-8 and as a byte", "\xC3\xA9=\xE9", "\xC3\xA9=\xC3\xA9"},
        {"Windows-1252 signs and a broken sequence", "\x80 \x93q\x94 \xE2\x82",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC3\xA2\xE2\x80\x9A"},
        {"plain ASCII", "int x;\r\n\tx = 1;", "int x;\r\n\tx = 1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.text);
        QTest::keyClick(m_view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_view, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(Text(), "");
        EXPECT_EQ(clipboard->text().toStdString(), c.shown);
        QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
        // The plain text alone could not give this back: it holds C3 A9 where the buffer had E9.
        // The original bytes have to travel beside it.
        EXPECT_EQ(Text(), c.text);
    }

    // Text that another program put there comes in as UTF-8, which shows the same characters.
    Show("");
    // setText replaces all that the clipboard held, so no bytes of the last case are left for the
    // paste to pick up.
    clipboard->setText(QString::fromUtf8("na\xC3\xAFve \xE2\x82\xAC"));
    QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "na\xC3\xAFve \xE2\x82\xAC");

    // Our bytes beside a plain text that is no longer theirs give way to the text.
    Show("");
    auto* data = new QMimeData;
    data->setText(QStringLiteral("new"));
    // These bytes would be shown as "old" and an accented e, which is not the plain text beside
    // them. That mismatch tells the view that another program has changed the text.
    data->setData(QString::fromLatin1(kEditBytesMimeType), QByteArray("old\xE9"));
    // The clipboard takes ownership of the data, so the test does not delete it.
    clipboard->setMimeData(data);
    QTest::keyClick(m_view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "new");
}

// Qt offers a key to the focused widget as a shortcut override before it looks for a matching
// action. The view has to accept that offer, or the window's action would take Ctrl+C and nothing
// would be copied.
TEST_F(ColorEditView, ItsKeysComeBeforeTheWindowsShortcuts) {
    auto* action = new QAction(&m_top);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    action->setShortcutContext(Qt::WindowShortcut);
    m_top.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    Show("copy me");
    m_view->SelectOffsets(0, 4, true);
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_clipboard.text, "copy");
    EXPECT_EQ(triggered, 0);
}

// Notches of the wheel scroll lines, or with Shift columns; a tilted wheel or a touchpad's
// sideways stroke scrolls sideways, and the parts of a notch that fine wheels and touchpads send
// add up.
TEST_F(ColorEditView, WheelScrollsLinesOrColumnsAndAddsUpPartsOfANotch) {
    // 200 lines of 300 characters leave room in both directions, so none of the steps below is cut
    // short by the end of the text.
    std::string text;
    for (int line = 0; line < 200; ++line)
        text += std::string(300, 'a' + line % 26) + "\r\n";
    Show(text);
    // The rows build on one another: line and column are the position after all rows so far. A
    // notch is 120 units and moves 3 lines or 4 columns, so the last row, three times (-30, -40),
    // adds 90 / 120 * 4 = 3 columns and 120 / 120 * 3 = 3 lines.
    const struct {
        QPoint angle;
        int times;
        Qt::KeyboardModifiers modifiers;
        int32_t line;
        int32_t column;
    } cases[] = {
        {{0, -120}, 1, Qt::NoModifier, 3, 0},
        {{0, -240}, 1, Qt::NoModifier, 9, 0},
        {{0, 120}, 1, Qt::NoModifier, 6, 0},
        {{0, -120}, 1, Qt::ShiftModifier, 6, 4},
        {{0, -240}, 1, Qt::ShiftModifier, 6, 12},
        {{0, -15}, 1, Qt::NoModifier, 6, 12},   // three eighths of a line
        {{0, -15}, 7, Qt::NoModifier, 9, 12},   // a whole notch in eighths
        {{0, -40}, 3, Qt::NoModifier, 12, 12},  // thirds
        {{-120, 0}, 1, Qt::NoModifier, 12, 16}, // tilted right
        {{-30, 0}, 4, Qt::NoModifier, 12, 20},  // a touchpad's stroke right
        {{60, 0}, 1, Qt::NoModifier, 12, 18},   // and left
        {{-30, -40}, 3, Qt::NoModifier, 15, 21},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < c.times; ++i)
            Wheel(c.angle, c.modifiers);
        int32_t line = 0;
        int32_t column = 0;
        m_view->GetFirstVisible(line, column);
        EXPECT_EQ(line, c.line) << c.angle.x() << "," << c.angle.y() << " x" << c.times;
        EXPECT_EQ(column, c.column) << c.angle.x() << "," << c.angle.y() << " x" << c.times;
    }
    // Both bars must have followed the wheel to where the last row ended.
    EXPECT_EQ(m_view->VerticalBar()->value(), 15);
    EXPECT_EQ(m_view->HorizontalBar()->value(), 21);
    EXPECT_TRUE(m_view->VerticalBar()->isEnabled());
}

// The horizontal bar counts the columns of text, not the margin's: a page sideways keeps one
// column in view, and the bar's end shows the longest line's end.
TEST_F(ColorEditView, TheHorizontalBarPagesByTheColumnsOfText) {
    Show(std::string(300, 'w') + "\r\nshort");
    const int32_t textColumns = m_view->Model().GetTextColumns();
    // With a margin of 0 the text columns and the visible columns would be equal, and the test
    // could not tell which of them the bar uses.
    ASSERT_GT(m_view->Scheme().m_marginWidth, 0);
    EXPECT_EQ(textColumns, m_view->Scheme().m_visibleColumns - m_view->Scheme().m_marginWidth);
    EXPECT_EQ(m_view->HorizontalBar()->pageStep(), textColumns);
    m_view->OnHScroll(kScrollPageDown, 0);
    int32_t line = 0;
    int32_t column = 0;
    m_view->GetFirstVisible(line, column);
    // With 40 columns of text, a page from column 0 would lead to column 39, the last one seen
    // before.
    EXPECT_EQ(column, textColumns - 1);
    m_view->OnHScroll(kScrollBottom, 0);
    m_view->GetFirstVisible(line, column);
    // The range ends two columns past the 300 of the longest line, so its end is in view with a
    // little room after it.
    EXPECT_EQ(column, 302 - textColumns);
    EXPECT_EQ(m_view->HorizontalBar()->value(), m_view->HorizontalBar()->maximum());
}

// Two different states: a text that fits keeps its bars visible but disabled, and only a view that
// shows no text hides them.
TEST_F(ColorEditView, ScrollBarsHideWithoutTextAndDisableWithNothingToScroll) {
    Show("short");
    EXPECT_TRUE(m_view->VerticalBar()->isVisible());
    EXPECT_FALSE(m_view->VerticalBar()->isEnabled());
    m_view->ShowText(false, true);
    EXPECT_FALSE(m_view->VerticalBar()->isVisible());
    EXPECT_FALSE(m_view->HorizontalBar()->isVisible());
}

TEST_F(ColorEditView, MouseSelectsByCharacterWordAndLine) {
    Show("alpha beta gamma\r\nsecond line\r\nthird");
    struct SCase {
        const char* name;
        QPoint press;
        Qt::KeyboardModifiers modifiers;
        // Empty for a plain click, which is then released where it was pressed.
        std::optional<QPoint> dragTo;
        SEditSelection expected;
    };
    // "beta" covers columns 6 to 10 and "gamma" 11 to 16, so a drag by words from column 7 to
    // column 12 gives 6 to 16, whole words at both ends. A line chosen in the margin ends at
    // column 0 of the next one, so its line break belongs to the selection.
    const SCase cases[] = {
        {"a click", Cell(0, 2), Qt::NoModifier, std::nullopt, {0, 0, 2, 2}},
        {"a drag", Cell(0, 2), Qt::NoModifier, Cell(1, 3), {0, 1, 2, 3}},
        {"ctrl selects a word", Cell(0, 7), Qt::ControlModifier, std::nullopt, {0, 0, 6, 10}},
        {"ctrl drag by words", Cell(0, 7), Qt::ControlModifier, Cell(0, 12), {0, 0, 6, 16}},
        {"the margin selects a line",
         QPoint(2, Cell(1, 0).y()),
         Qt::NoModifier,
         std::nullopt,
         {1, 2, 0, 0}},
        {"a margin drag",
         QPoint(2, Cell(0, 0).y()),
         Qt::NoModifier,
         QPoint(2, Cell(1, 0).y()),
         {0, 2, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mousePress(m_view, Qt::LeftButton, c.modifiers, c.press);
        if (c.dragTo) {
            // QTest's moves carry no modifiers, and Ctrl changes what a drag selects.
            const QPointF to(*c.dragTo);
            // A move has no button of its own; the held left button goes into the second button
            // argument, and without it the view would see no drag.
            QMouseEvent move(QEvent::MouseMove, to, m_view->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, c.modifiers);
            QApplication::sendEvent(m_view, &move);
        }
        QTest::mouseRelease(m_view, Qt::LeftButton, c.modifiers, c.dragTo.value_or(c.press));
        ExpectSelection(Selection(), c.expected);
    }
    // Column 8 lies in "line", which covers columns 7 to 11 of "second line".
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, Cell(1, 8));
    ExpectSelection(Selection(), {1, 1, 7, 11});
}

// Reads single pixels at points that no glyph covers, so each has exactly one of the scheme's
// colours. The third argument of GetColor picks the background when true and the text colour when
// false.
TEST_F(ColorEditView, DrawsTheMarginAndSelectionColoursByFocus) {
    Show("selected\r\nplain");
    m_view->SelectOffsets(0, 8, true);
    CEditColorScheme& scheme = m_view->Scheme();
    // The top row of a cell, above its glyph.
    const QPoint selectedCell = Cell(0, 1);
    const QPoint margin(2, Cell(1, 0).y());
    ASSERT_TRUE(m_view->hasFocus());
    EXPECT_EQ(PixelOf(m_view, margin), ToQColor(scheme.GetColor(kLineNumberColor, false, true, 0)));
    // One pixel below the top edge of the view, still above the letters of the first line, so only
    // the selection's background can be there.
    const QColor focused = PixelOf(m_view, QPoint(selectedCell.x(), 1));
    EXPECT_EQ(focused, ToQColor(scheme.m_focusSelectionBackground.Get()));
    m_view->clearFocus();
    ProcessEvents();
    const QColor unfocused = PixelOf(m_view, QPoint(selectedCell.x(), 1));
    EXPECT_EQ(unfocused, ToQColor(scheme.m_selectionBackground.Get()));
    // If the scheme had the same colour for both states, the two checks above would pass without
    // showing that the focus matters.
    EXPECT_NE(focused, unfocused);
    // The margin's separator runs on below the last line, beside the background after the text.
    const int32_t separator = scheme.m_marginWidth * CharWidth() - CharWidth() / 2 - 1;
    for (const int32_t line : {1, 2, 5}) {
        EXPECT_EQ(PixelOf(m_view, QPoint(separator, Cell(line, 0).y())),
                  ToQColor(scheme.GetColor(kLineNumberColor, false, false, 0)))
            << "line " << line;
        EXPECT_EQ(PixelOf(m_view, QPoint(Cell(line, 6).x(), Cell(line, 0).y())),
                  ToQColor(scheme.m_afterTextBackground.Get()))
            << "line " << line;
    }
    // Without text only the empty view's background shows.
    m_view->ShowText(false, true);
    EXPECT_EQ(PixelOf(m_view, QPoint(30, 30)), ToQColor(scheme.m_emptyViewBackground.Get()));
}

// With a dark palette set on the application, a keyword is drawn in a colour that stands out
// from the dark window: its glyphs' strongest pixels are the keyword colour the scheme picks.
TEST_F(ColorEditView, KeywordsReadOnADarkPalette) {
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkTestPalette());
    Show("int x;");
    QTest::keyClick(m_view, Qt::Key_End); // the caret away from the keyword
    ProcessEvents();
    const CEditColorScheme& scheme = m_view->Scheme();
    const uint32_t background = scheme.GetColor(5, false, true, 0);
    const uint32_t keyword = scheme.GetColor(5, false, false, 0);
    const QImage image = m_view->grab().toImage();
    // Put back before the first assertion, because a failed ASSERT leaves the test and the dark
    // palette would stay on for the tests that follow. The image is already grabbed by then.
    QApplication::setPalette(light);
    // A point above the letters, so it shows the bare background: the grab really was drawn with
    // the dark colours.
    ASSERT_EQ(image.pixelColor(Cell(0, 4).x(), 1), ToQColor(background));
    EXPECT_TRUE(IsDarkBackground(background));

    // The most contrasting pixel of the cells of "int".
    const auto toColorRef = [](QColor color) {
        // The way back from ToQColor, since the contrast functions take colour references.
        return MakeColorRef(color.red(), color.green(), color.blue());
    };
    // Smoothed glyph edges mix the text colour with the background, and only the core of a stroke
    // has the full colour. The search starts from the background itself, so any pixel that stands
    // out more replaces it.
    uint32_t strongest = background;
    for (int32_t column = 0; column < 3; ++column) {
        const QPoint middle = Cell(0, column);
        for (int32_t y = middle.y() - LineHeight() / 2; y < middle.y() + LineHeight() / 2; ++y)
            for (int32_t x = middle.x() - CharWidth() / 2; x < middle.x() + CharWidth() / 2; ++x) {
                const uint32_t pixel = toColorRef(image.pixelColor(x, y));
                if (GetContrastRatio(pixel, background) > GetContrastRatio(strongest, background))
                    strongest = pixel;
            }
    }
    EXPECT_EQ(ToQColor(strongest), ToQColor(keyword));
    // Being the scheme's colour is not enough; it must also reach the least contrast the view
    // demands for text.
    EXPECT_GE(GetContrastRatio(strongest, background), kMinTextContrast);
}

TEST_F(ColorEditView, CommandStatesFollowTheSelectionClipboardAndUndo) {
    Show("one two");
    // Setting the text may leave something to undo, and the first case expects Undo to be
    // disabled.
    m_view->ClearUndo();
    struct SCase {
        const char* name;
        // A plain function pointer is enough because none of the setups captures anything.
        void (*setup)(CColorEditView&, CFakeEditClipboard&);
        bool copy, cut, paste, selectAll, undo, redo;
    };
    // Each setup goes on from the state the previous case left: "z" replaces the text selected
    // whole just before, the undo takes back that edit, and the clipboard keeps its "x" from the
    // second case on. The cases cannot be reordered.
    const SCase cases[] = {
        {"nothing selected", [](CColorEditView&, CFakeEditClipboard&) {}, false, false, false, true,
         false, false},
        {"a selection and clipboard text",
         [](CColorEditView& view, CFakeEditClipboard& clipboard) {
             view.SelectOffsets(0, 3, true);
             clipboard.text = "x";
         },
         true, true, true, true, false, false},
        {"everything selected",
         [](CColorEditView& view, CFakeEditClipboard&) { view.Model().SelectAll(); }, true, true,
         true, false, false, false},
        {"after an edit",
         [](CColorEditView& view, CFakeEditClipboard&) { view.Model().TypeText("z"); }, false,
         false, true, true, true, false},
        {"after undo", [](CColorEditView& view, CFakeEditClipboard&) { view.Model().Undo(); },
         false, false, true, true, false, true},
        {"read-only",
         [](CColorEditView& view, CFakeEditClipboard&) {
             // Redo was available and the clipboard still holds text, so Paste and Redo are off
             // here because of the read-only state alone. Copy stays on, as it changes nothing.
             view.SelectOffsets(0, 3, true);
             view.SetReadOnly(true);
         },
         true, false, false, true, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*m_view, m_clipboard);
        EXPECT_EQ(Enabled(kIdEditCopy), c.copy);
        EXPECT_EQ(Enabled(kIdEditCut), c.cut);
        EXPECT_EQ(Enabled(kIdEditPaste), c.paste);
        EXPECT_EQ(Enabled(kIdEditSelectAll), c.selectAll);
        EXPECT_EQ(Enabled(kIdEditUndo), c.undo);
        EXPECT_EQ(Enabled(kIdEditRedo), c.redo);
    }
}

// The parent owns the view that was made. An unknown name gives a null pointer, so a caller has to
// check the result.
TEST_F(ColorEditView, MadeByItsClassName) {
    QWidget* made = CreateObject(CColorEditView::kClassName, &m_top);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CColorEditView*>(made), nullptr);
    EXPECT_EQ(CreateObject("CNoSuchView"), nullptr);
}

TEST_F(ColorEditView, DocumentFollowsTheModifiedState) {
    // Keeps just the last flag it was told, which is what the test compares after each edit.
    struct CDocument : IEditViewDocument {
        std::string GetTitle() const override { return "x"; }
        void SetModifiedFlag(bool flag) override { modified = flag; }
        bool modified = false;
    } document;
    m_view->SetDocument(&document);
    Show("abc");
    // Marks the text as it stands as the saved one. Typing leaves that point and sets the flag;
    // undoing comes back to it and must clear the flag, not just leave it alone.
    m_view->SetSavePoint();
    QTest::keyClicks(m_view, "d");
    EXPECT_TRUE(document.modified);
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(document.modified);
    // The document is a local object and goes before the view does, so the view has to let go of
    // it here.
    m_view->SetDocument(nullptr);
}

// Counts the change messages a follower posts while none has been taken yet.
class CQueueSink : public IWindowMessageSink {
public:
    // May run on the thread that writes the log, hence the atomics. The increment returns the new
    // count in one step, so two posts at the same time cannot both see 1.
    bool QueuePostedMessage(WindowHandle, uint32_t message, WParam, LParam) override {
        if (message == kLogChangedMessage && ++waiting > 1)
            flooded = true;
        return true;
    }
    std::atomic<int> waiting{0};
    // Once set it stays set, so one moment with two messages waiting is enough to fail the test,
    // however quickly they are taken.
    std::atomic<bool> flooded{false};
};

// Enough lines for the writing to overlap with the reading in the tests below.
constexpr int kLogLines = 100000;

void WriteLog(CLog* log) {
    for (int line = 0; line < kLogLines; ++line)
        log->AddLine(kLogRaw, "line " + std::to_string(line) + "\r\n");
}

// Plays the window's part by hand: one thread writes while this one takes the messages and applies
// the updates to its own copy, which must equal the log in the end.
TEST(EditLogFollowerThreads, AtMostOneChangeMessageWaits) {
    CQueueSink sink;
    const WindowHandle window = RegisterWindow(&sink);
    CLog* log = CLog::Create();
    CEditLogFollower follower(window);
    follower.Attach(log);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        WriteLog(log);
        done = true;
    });
    std::string text;
    const auto take = [&] {
        if (sink.waiting.load() == 0)
            return;
        // Counted down before the update is fetched. A line added while Update runs may post the
        // next message, and with the old one still counted that would look like two waiting.
        --sink.waiting;
        SLogUpdate update = follower.Update();
        // A replacing update carries the whole text and an appending one just what is new;
        // applying them in order rebuilds the log.
        if (update.action == SLogUpdate::kReplace)
            text = update.text;
        else if (update.action == SLogUpdate::kAppend)
            text += update.text;
    };
    while (!done.load())
        take();
    // After the join no more lines come, and at most one message can be waiting, so a single
    // further take is enough to catch up.
    writer.join();
    take();
    EXPECT_FALSE(sink.flooded.load());
    EXPECT_EQ(text, log->GetText());
    // The follower lets go of the log before the reference is released, and the window goes last
    // because the follower posts to it.
    follower.Attach(nullptr);
    log->Release();
    UnregisterWindow(window);
}

TEST_F(ColorEditView, FollowsALogWrittenByAnotherThread) {
    CLog* log = CLog::Create();
    log->AddLine(kLogRaw, "first\r\n");
    // Attaching shows what the log already holds, without waiting for a change message.
    m_view->AttachLog(log);
    EXPECT_EQ(Text(), "first\r\n");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        WriteLog(log);
        done = true;
    });
    // The change messages are handled in the event loop, so it has to be run here while the writer
    // works; otherwise the view would see just the finished log.
    while (!done.load())
        ProcessEvents();
    writer.join();
    // The writer has ended, but its last message may still be in the queue, so the texts are
    // compared again after each round of events.
    EXPECT_TRUE(::tollaven::testing::WaitUntil([&] {
        ProcessEvents();
        return Text() == log->GetText();
    }));
    // Shown from its end.
    int32_t line = 0;
    int32_t column = 0;
    m_view->GetFirstVisible(line, column);
    // The last of the 100000 lines is in view: a view that had stayed at the top would answer 0.
    EXPECT_GT(line, kLogLines - 100);
    log->Clear();
    // Clearing reaches the view by a message too, so the empty text has to be waited for.
    EXPECT_TRUE(::tollaven::testing::WaitUntil([&] {
        ProcessEvents();
        return Text().empty();
    }));
    // The view must be off the log before the test gives up its reference.
    m_view->AttachLog(nullptr);
    log->Release();
}

// Returns what the command wrote to its standard output. A command that cannot be run gives an
// empty string, which the callers notice by not finding the text they look for.
std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        // fread may return less than a full buffer, so just the bytes it got are appended, and 0
        // ends the loop.
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// Takes the job by reference, because the layout is worked out for the given printer and the
// caller reads it from the job afterwards.
bool PrintToPdf(CEditPrintJob& job, const std::filesystem::path& pdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return PrintDirect(job, printer);
}

TEST(EditPrintToPdf, PagesHoldEveryLineWithAHeader) {
    // The PDF files are written to the home folder of the test's environment, which has to exist
    // and be writable.
    const std::filesystem::path folder = qEnvironmentVariable("HOME").toStdString();
    CEditTextBuffer buffer;
    buffer.SetText("x");
    // How many lines fit depends on the font and the paper, so a first print of one letter finds
    // out and the real text is built from the answer.
    CEditPrintJob probe(buffer, "x");
    ASSERT_TRUE(PrintToPdf(probe, folder / "probe.pdf"));
    const int32_t linesPerPage = probe.GetLayout().linesPerPage;
    ASSERT_GT(linesPerPage, 1);

    // Exactly two pages' worth, whether or not the last line ends with a line break: no third,
    // empty page.
    for (const std::string_view lastBreak : {"", "\r\n", "\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(lastBreak)));
        std::string text;
        for (int32_t line = 0; line < 2 * linesPerPage; ++line) {
            text += "\tline " + std::to_string(line);
            text += line + 1 < 2 * linesPerPage ? std::string_view("\r\n") : lastBreak;
        }
        buffer.SetText(text);
        CEditPrintJob job(buffer, "x");
        const std::filesystem::path pdf = folder / "two.pdf";
        ASSERT_TRUE(PrintToPdf(job, pdf));
        // The quotes keep a path with blanks together in the shell.
        const std::string info = CommandOutput("pdfinfo '" + pdf.string() + "'");
        const size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        // Six characters skip "Pages:", and stoi passes over the blanks before the number.
        EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << linesPerPage << " lines a page";
        const std::string printed = CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
        EXPECT_NE(printed.find("Document: x, Page: 1"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Document: x, Page: 2"), std::string::npos);
        EXPECT_NE(printed.find("    line " + std::to_string(2 * linesPerPage - 1)),
                  std::string::npos);
    }
}

} // namespace
} // namespace tollaven
