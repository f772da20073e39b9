// The hover button as drawn: its border only while the mouse is over it, the pictures of each
// state with their key colour showing what is behind, check style, the non-flat frames, and
// what it does on clicks and focus changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <memory>
#include <vector>

#include "core/shell/shell_execute.h"
#include "platform/window/system_colors.h"
#include "res/resource_ids.h"
#include "tests/platform/window/window_test_support.h"
#include "tests/qt_support/service_fakes.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/hover_button.h"
#include "viewers/content/text_image_view.h"

namespace tollaven {
namespace {

// Shows a real button in an active window, puts it into a state with simulated mouse, focus and
// key events, and compares single pixels of the drawn parent with the expected colours. The first
// fixture has a green parent, the button and a line edit that can take the focus away; the second
// has a dialog with two raised buttons for the default button rules. Table tests reuse one button
// for all their rows, so each row sets the state it needs and releases the button afterwards.
// Fakes stand in for the program launcher and the window that is told of focus changes.
constexpr uint32_t kMagenta = 0x00FF00FF;
const QColor kParentGreen(0, 160, 0);
const QColor kInRed(220, 0, 0);
const QColor kOutBlue(0, 0, 220);

// A desktop colour as the pixels drawn in it.
QRgb Sys(ESysColorIndex index) {
    // rgb() gives an alpha of 255, as At() and qRgb() do, so the values can be compared whole.
    return GetSysQColor(index).rgb();
}

// 16 x 16 on magenta with a square of the colour in the middle (pixels 4 to 11).
QImage MakeBitmap(const QColor& centre) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is returned.
    QPainter(&image).fillRect(4, 4, 8, 8, centre);
    return image;
}

class HoverButtonTest : public testing::Test {
protected:
    void SetUp() override {
        QPalette palette = m_parent.palette();
        palette.setColor(QPalette::Window, kParentGreen);
        m_parent.setPalette(palette);
        // Without this the child widgets would not reliably have the green of the palette behind
        // them.
        m_parent.setAutoFillBackground(true);
        m_parent.setGeometry(200, 200, 160, 80);
        // The parent owns the button and the line edit. Both are made before show(), so they
        // become visible along with it.
        m_button = new CHoverButton(&m_parent);
        m_button->setGeometry(20, 20, 40, 30);
        m_other = new QLineEdit(&m_parent);
        m_other->setGeometry(80, 20, 60, 24);
        m_parent.show();
        m_parent.activateWindow();
        // The hover needs an active window, so a failure here is fatal and the test body does not
        // run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_parent));
    }

    // The pixel drawn at a point of the button, the parent's background included.
    QRgb At(QPoint inButton) { return PixelOf(&m_parent, m_button->pos() + inButton).rgb(); }
    // The top-left corner of a 16 x 16 picture centred on the button, as a button without
    // text places it; pressed outside check style moves it one pixel right and down.
    QPoint ImageOrigin(bool pressedOffset = false) {
        // For the 40 x 30 button the centre is (19, 14), which puts the picture at (12, 7), or at
        // (13, 8) when pressed.
        QRect place(0, 0, 16, 16);
        place.moveCenter(m_button->rect().center());
        return place.topLeft() + (pressedOffset ? QPoint(1, 1) : QPoint());
    }
    // Comes in from outside, so that Qt sees a move even when the mouse was over it already.
    void Hover() {
        QTest::mouseMove(&m_parent, QPoint(5, 5));
        QTest::mouseMove(m_button, m_button->rect().center());
        ProcessEvents();
    }
    void MoveOut() {
        // This point is on the bare parent, clear of both the button and the line edit.
        QTest::mouseMove(&m_parent, QPoint(5, 5));
        ProcessEvents();
    }

    QWidget m_parent;
    CHoverButton* m_button = nullptr;
    QLineEdit* m_other = nullptr;
};

TEST_F(HoverButtonTest, FlatShowsItsBorderOnlyWhileTheMouseIsOverItAndTheWindowIsActive) {
    const QRgb face = Sys(kSysColorButtonFace);
    const QRgb highlight = Sys(kSysColorButtonHighlight);
    const QRgb shadow = Sys(kSysColorButtonShadow);
    // If the desktop colours were equal, a border could not be told from the plain face and the
    // checks below would prove nothing.
    ASSERT_NE(face, highlight);
    ASSERT_NE(face, shadow);
    const QPoint topLeft(0, 0);
    // The raised border is light along the top left and dark along the bottom right, so one pixel
    // from each corner is enough to recognise it.
    const QPoint bottomRight(m_button->width() - 1, m_button->height() - 1);

    EXPECT_EQ(At(topLeft), face);
    EXPECT_EQ(At(bottomRight), face);
    Hover();
    EXPECT_TRUE(m_button->IsHovering());
    EXPECT_EQ(At(topLeft), highlight);
    EXPECT_EQ(At(bottomRight), shadow);
    MoveOut();
    EXPECT_FALSE(m_button->IsHovering());
    EXPECT_EQ(At(topLeft), face);
    EXPECT_EQ(At(bottomRight), face);

    // The focus elsewhere, so that only the deactivation can end the hover.
    m_other->setFocus();
    Hover();
    ASSERT_TRUE(m_button->IsHovering());
    QWidget other;
    // Well away from the parent, so the new window does not cover the button; the mouse stays
    // where it was and only the activation changes.
    other.setGeometry(600, 400, 50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ProcessEvents();
    EXPECT_FALSE(m_button->IsHovering());
    EXPECT_EQ(At(topLeft), face);

    // Without the border in flat mode the hover shows nothing.
    m_parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_parent));
    m_button->SetBorderInFlat(false);
    Hover();
    // Hovering is a state of its own: it is still reported when no border is drawn for it.
    EXPECT_TRUE(m_button->IsHovering());
    EXPECT_EQ(At(topLeft), face);
}

TEST_F(HoverButtonTest, DisablingOrLosingTheFocusEndsTheHover) {
    m_button->setFocus();
    ASSERT_TRUE(m_button->hasFocus());
    Hover();
    ASSERT_TRUE(m_button->IsHovering());
    m_other->setFocus();
    ProcessEvents();
    EXPECT_FALSE(m_button->IsHovering());
    // The line edit has the focus now, so this also shows that a hover can start without the
    // button having it.
    Hover();
    ASSERT_TRUE(m_button->IsHovering());
    m_button->setEnabled(false);
    // No events are processed in between: disabling must end the hover at once.
    EXPECT_FALSE(m_button->IsHovering());
}

TEST_F(HoverButtonTest, KeyColourPixelsShowWhatIsBehindThePicture) {
    struct SCase {
        const char* name;
        bool transparent;
        QRgb behind;
    };
    const SCase cases[] = {
        {"transparent: the parent", true, kParentGreen.rgb()},
        {"opaque: the button face", false, Sys(kSysColorButtonFace)},
    };
    ASSERT_EQ(m_button->SetBitmaps(MakeBitmap(kInRed), kMagenta), CHoverButton::kBitmapsSet);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_button->SetTransparent(c.transparent);
        const QPoint origin = ImageOrigin();
        // The two outer corners of the picture hold the key colour and (4, 4) and (11, 11) are the
        // ends of the square, so a picture that is shifted or scaled fails one of the four checks.
        EXPECT_EQ(At(origin), c.behind);
        EXPECT_EQ(At(origin + QPoint(15, 15)), c.behind);
        EXPECT_EQ(At(origin + QPoint(4, 4)), kInRed.rgb());
        EXPECT_EQ(At(origin + QPoint(11, 11)), kInRed.rgb());
    }

    // Transparent, it keeps no copy of what was behind it: the parent as it is now shows.
    m_button->SetTransparent(true);
    QPalette palette = m_parent.palette();
    palette.setColor(QPalette::Window, kOutBlue);
    m_parent.setPalette(palette);
    EXPECT_EQ(At(ImageOrigin()), kOutBlue.rgb());
    EXPECT_EQ(At(ImageOrigin() + QPoint(4, 4)), kInRed.rgb());
}

TEST_F(HoverButtonTest, EachStateDrawsItsPicture) {
    struct SCase {
        const char* name;
        bool withOut;
        bool hover;
        bool pressed;
        bool enabled;
        QRgb shown;
        bool offset;
    };
    const SCase cases[] = {
        {"in alone: normal", false, false, false, true, kInRed.rgb(), false},
        {"in alone: hovering", false, true, false, true, kInRed.rgb(), false},
        {"in alone: pressed", false, true, true, true, kInRed.rgb(), true},
        {"in alone: disabled", false, false, false, false, kInRed.rgb(), false},
        {"pair: normal shows out", true, false, false, true, kOutBlue.rgb(), false},
        {"pair: hovering shows in", true, true, false, true, kInRed.rgb(), false},
        {"pair: pressed shows in", true, true, true, true, kInRed.rgb(), true},
        {"pair: disabled shows out", true, false, false, false, kOutBlue.rgb(), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null second image means that there is no out picture, and the in picture then serves
        // every state.
        m_button->SetBitmaps(MakeBitmap(kInRed), kMagenta,
                             c.withOut ? MakeBitmap(kOutBlue) : QImage(), kMagenta);
        m_button->setEnabled(c.enabled);
        if (c.hover)
            Hover();
        else
            MoveOut();
        m_button->setDown(c.pressed);
        const QPoint origin = ImageOrigin(c.offset);
        EXPECT_EQ(At(origin + QPoint(4, 4)), c.shown);
        // Together the two points tell the offset. Unmoved, the square covers (16, 11) to (23, 18)
        // of the button; pressed, it covers (17, 12) to (24, 19). The far point of a pressed row
        // is therefore (24, 19), which a picture that had not moved would leave uncovered.
        EXPECT_EQ(At(origin + QPoint(11, 11)), c.shown);
        // The rows share the button, so it has to be up and enabled again before the next one.
        m_button->setDown(false);
        m_button->setEnabled(true);
    }
}

TEST_F(HoverButtonTest, TheBackgroundIsThePairOfTheStateUntilTheDefaultsComeBack) {
    struct SCase {
        const char* name;
        bool hover;
        bool pressed;
        bool focused;
        QRgb background;
    };
    // The hovering row has the focus as well, so it shows that the in colours win over the focus
    // colours. The pressed row has neither mouse nor focus, so being down is enough for the in
    // colours.
    const SCase cases[] = {
        {"out", false, false, false, qRgb(0x10, 0x20, 0x30)},
        {"focused", false, false, true, qRgb(0x50, 0x60, 0x70)},
        {"hovering", true, false, true, qRgb(0x90, 0xA0, 0xB0)},
        {"pressed", false, true, false, qRgb(0x90, 0xA0, 0xB0)},
    };
    // These colours carry red in the lowest byte: 0x00302010 is red 10, green 20, blue 30 in hex,
    // the value expected in the first row.
    m_button->SetColors(CHoverButton::kColorsOut, 0x00302010, 0);
    m_button->SetColors(CHoverButton::kColorsFocus, 0x00706050, 0);
    m_button->SetColors(CHoverButton::kColorsIn, 0x00B0A090, 0);
    // No text or picture is set in this test, so the centre shows plain background.
    const QPoint inside = m_button->rect().center();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus is settled before the mouse moves, because losing the focus ends a hover.
        if (c.focused)
            m_button->setFocus();
        else
            m_other->setFocus();
        if (c.hover)
            Hover();
        else
            MoveOut();
        m_button->setDown(c.pressed);
        EXPECT_EQ(At(inside), c.background);
        m_button->setDown(false);
    }
    m_button->SetDefaultColors();
    EXPECT_EQ(At(inside), Sys(kSysColorButtonFace));
}

TEST_F(HoverButtonTest, IconsAreGreyedWhileDisabledAndBitmapsAreNot) {
    QPixmap red(16, 16);
    red.fill(kInRed);
    m_button->SetIcons(QIcon(red));
    const QPoint inImage = ImageOrigin() + QPoint(8, 8);
    EXPECT_EQ(At(inImage), kInRed.rgb());
    m_button->setEnabled(false);
    // The exact grey is not fixed here, only that the red is gone.
    EXPECT_NE(At(inImage), kInRed.rgb());
    // The button is still disabled, so the red coming back shows both that the bitmap replaces the
    // icon and that it is drawn without greying.
    m_button->SetBitmaps(MakeBitmap(kInRed), kMagenta);
    EXPECT_EQ(At(inImage), kInRed.rgb());
}

TEST_F(HoverButtonTest, CheckStyleTogglesOnEachClickAndLooksPressedWhileChecked) {
    m_button->SetCheckStyle(true);
    m_button->SetBitmaps(MakeBitmap(kInRed), kMagenta, MakeBitmap(kOutBlue), kMagenta);
    const QPoint topLeft(0, 0);
    const QPoint bottomRight(m_button->width() - 1, m_button->height() - 1);
    // The origin without the pressed offset: a checked button looks sunken, but its picture stays
    // in place.
    const QPoint inImage = ImageOrigin() + QPoint(4, 4);
    EXPECT_EQ(At(inImage), kOutBlue.rgb());
    // click() needs no mouse, so the pressed look checked below cannot come from a hover.
    m_button->click();
    EXPECT_TRUE(m_button->isChecked());
    // Sunken, the in picture, not moved, although the mouse is not over it.
    EXPECT_EQ(At(topLeft), Sys(kSysColorButtonShadow));
    EXPECT_EQ(At(bottomRight), Sys(kSysColorButtonHighlight));
    EXPECT_EQ(At(inImage), kInRed.rgb());
    m_button->click();
    EXPECT_FALSE(m_button->isChecked());
    EXPECT_EQ(At(topLeft), Sys(kSysColorButtonFace));
    EXPECT_EQ(At(inImage), kOutBlue.rgb());
}

TEST_F(HoverButtonTest, ADoubleClickIsOnePressMore) {
    m_button->SetCheckStyle(true);
    QSignalSpy clicked(m_button, &QAbstractButton::clicked);
    const QPoint centre = m_button->rect().center();
    QTest::mouseClick(m_button, Qt::LeftButton, Qt::NoModifier, centre);
    // What follows the first click of a double click: the double click, then its release.
    QTest::mouseDClick(m_button, Qt::LeftButton, Qt::NoModifier, centre);
    // The double click event itself must put the button down, or the second of two fast clicks
    // would be lost.
    EXPECT_TRUE(m_button->isDown());
    QTest::mouseRelease(m_button, Qt::LeftButton, Qt::NoModifier, centre);
    // One for the first click and one for the release after the double click; two toggles bring
    // the check back to off.
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(m_button->isChecked());
}

TEST_F(HoverButtonTest, NotFlatItIsRaisedAndTheDefaultOrFocusedOneFramedInBlack) {
    struct SCase {
        const char* name;
        bool defaultButton;
        bool focused;
        bool pressed;
        QRgb corner;
        QRgb inside; // one pixel in from the corner
    };
    const QRgb black = qRgb(0, 0, 0);
    // The black frame pushes the raised edge one pixel inwards: the highlight sits at (0, 0) on a
    // plain raised button and at (1, 1) on a framed one. The focused row is not set as default, so
    // its frame comes from the focus alone.
    const SCase cases[] = {
        {"raised", false, false, false, Sys(kSysColorButtonHighlight), Sys(kSysColorLight)},
        {"default", true, false, false, black, Sys(kSysColorButtonHighlight)},
        {"focused", false, true, false, black, Sys(kSysColorButtonHighlight)},
        {"pressed", false, false, true, Sys(kSysColorButtonShadow), Sys(kSysColorButtonFace)},
    };
    m_button->SetFlat(false);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_button->SetDefaultButton(c.defaultButton);
        if (c.focused)
            m_button->setFocus();
        else
            m_other->setFocus();
        m_button->setDown(c.pressed);
        ProcessEvents();
        EXPECT_EQ(At({0, 0}), c.corner);
        EXPECT_EQ(At({1, 1}), c.inside);
        m_button->setDown(false);
    }
}

TEST_F(HoverButtonTest, FocusChangesArePostedToTheNotifyWindowWithTheButtonsHandle) {
    CRecordingWindow owner;
    m_other->setFocus();
    ProcessEvents();
    // Set after the focus has moved away and the events have run, so that no earlier focus change
    // reaches the recorder.
    m_button->SetNotifyWindow(owner.GetHandle());
    m_button->setFocus();
    // The messages are posted, so they arrive when events are processed, here and after the next
    // change.
    ProcessEvents();
    m_other->setFocus();
    ProcessEvents();
    const WParam button = static_cast<WParam>(m_button->GetHandle());
    // The last value is 1 when the button gains the focus and 0 when it loses it.
    const std::vector<SMessage> expected = {{kPaneFocusMessage, button, 1},
                                            {kPaneFocusMessage, button, 0}};
    EXPECT_EQ(owner.Messages(), expected);
}

TEST_F(HoverButtonTest, AClickOpensTheAddressUnlessInCheckStyle) {
    CFakeDefaultProgram launcher;
    IDefaultProgram* previous = SetDefaultProgram(&launcher);
    // 324 characters in all, so an address cut to some shorter length would not compare equal.
    const QString address = QStringLiteral("https://www.example.org/") + QString(300, u'a');
    m_button->SetAddress(address);
    QTest::mouseClick(m_button, Qt::LeftButton);
    m_button->SetCheckStyle(true);
    QTest::mouseClick(m_button, Qt::LeftButton);
    // The launcher is a local object, so the previous program goes back before it is destroyed.
    // The record is read afterwards.
    SetDefaultProgram(previous);
    // Two clicks but one address: the second came in check style and toggled the button instead.
    EXPECT_EQ(launcher.Opened(), std::vector<std::string>{address.toStdString()});
}

TEST_F(HoverButtonTest, AClickPopsTheMenuUpUnderTheButtonLookingPressedWhileItShows) {
    CFakeDefaultProgram launcher;
    IDefaultProgram* previous = SetDefaultProgram(&launcher);
    QMenu menu;
    menu.addAction(QStringLiteral("Download &Page"));
    m_button->SetMenu(&menu);
    // An address is set along with the menu to show which one a click follows; the empty launch
    // record at the end says the menu.
    m_button->SetAddress(QStringLiteral("https://www.example.org/"));
    m_button->click();
    // click() has returned with the menu still open, so showing the menu must not block.
    ProcessEvents();
    EXPECT_TRUE(menu.isVisible());
    // The top of the menu lies on the button's last row of pixels, y 29 of a height of 30.
    EXPECT_EQ(menu.pos(), m_button->mapToGlobal(QPoint(0, m_button->height() - 1)));
    // Sunken, flat as it is.
    EXPECT_EQ(At({0, 0}), Sys(kSysColorButtonShadow));
    menu.hide();
    ProcessEvents();
    EXPECT_EQ(At({0, 0}), Sys(kSysColorButtonFace));
    SetDefaultProgram(previous);
    EXPECT_TRUE(launcher.Opened().empty());
}

TEST_F(HoverButtonTest, BitmapsComeFromTheResourcesOrNotAtAll) {
    EXPECT_EQ(m_button->SetBitmapIds(kBitmapGoButton, kMagenta), CHoverButton::kBitmapsSet);
    // The go button's corner is magenta: the face shows there.
    EXPECT_EQ(At(ImageOrigin()), Sys(kSysColorButtonFace));
    EXPECT_NE(At(ImageOrigin() + QPoint(8, 8)), Sys(kSysColorButtonFace));
    // The size hint is the 16 x 16 picture plus 8 pixels each way.
    EXPECT_EQ(m_button->sizeHint(), QSize(16 + 8, 16 + 8));

    // The first id is valid, but 4242 has no bitmap. The call fails as a whole and the picture set
    // before goes too: the centre shows the face and the size hint falls back to the bare 8 x 8.
    EXPECT_EQ(m_button->SetBitmapIds(kBitmapGoButton, kMagenta, 4242, kMagenta),
              CHoverButton::kBitmapNoSize);
    EXPECT_EQ(At(ImageOrigin() + QPoint(8, 8)), Sys(kSysColorButtonFace));
    EXPECT_EQ(m_button->sizeHint(), QSize(8, 8));
}

TEST_F(HoverButtonTest, ItsCursorShowsOverItUntilClearedThenTheParents) {
    // A shape other than the default arrow, so that inheriting from the parent can be told from a
    // plain reset.
    m_parent.setCursor(Qt::CrossCursor);
    m_button->SetCursor(Qt::PointingHandCursor);
    EXPECT_EQ(m_button->cursor().shape(), Qt::PointingHandCursor);
    m_button->ClearCursor();
    EXPECT_EQ(m_button->cursor().shape(), Qt::CrossCursor);
}

// The text of the tip that shows when the mouse rests on the button; empty when none shows.
QString ToolTipShownFor(QWidget& widget) {
    const QPoint point = widget.rect().center();
    QHelpEvent event(QEvent::ToolTip, point, widget.mapToGlobal(point));
    // sendEvent() delivers at once, without the delay of a resting mouse, so the result can be
    // checked on the next line.
    QApplication::sendEvent(&widget, &event);
    // A widget without a tip leaves the event to its parent.
    if (!event.isAccepted() || !QToolTip::isVisible())
        return {};
    // The tip's text may be HTML; a document turns it into the characters a user would see.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QToolTip::hideText();
    return shown.toPlainText();
}

TEST_F(HoverButtonTest, TheToolTipShowsItsTextAsGivenAndNoneWhenEmpty) {
    // Markup, an ampersand and a line break: if the tip were taken as HTML unescaped, the bold
    // tags would vanish and the text read back would differ.
    const QString text = QStringLiteral("Go to <b>R&D</b>\nsecond line");
    m_button->SetToolTipText(text);
    EXPECT_EQ(m_button->GetToolTipText(), text);
    EXPECT_EQ(ToolTipShownFor(*m_button), text);
    m_button->SetToolTipText({});
    EXPECT_EQ(ToolTipShownFor(*m_button), QString());
}

// A dialog with a line edit and two raised hover buttons, the first the default.
class HoverButtonInDialog : public testing::Test {
protected:
    void SetUp() override {
        m_dialog.setGeometry(200, 200, 240, 80);
        m_edit = new QLineEdit(&m_dialog);
        m_edit->setGeometry(10, 10, 100, 24);
        for (int i = 0; i < 2; ++i) {
            m_buttons[i] = new CHoverButton(&m_dialog);
            m_buttons[i]->setGeometry(120 + 55 * i, 10, 50, 30);
            // Raised, because the black frame that marks the default button belongs to the look
            // that is not flat.
            m_buttons[i]->SetFlat(false);
            // A spy needs its button when it is made, hence the pointers. The array is declared
            // after the dialog, so the spies are destroyed before the buttons they watch.
            m_clicks[i] = std::make_unique<QSignalSpy>(m_buttons[i], &QAbstractButton::clicked);
        }
        m_buttons[0]->SetDefaultButton(true);
        m_dialog.show();
        m_dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
        // The focus starts on the edit, so that neither button is the default merely by having it.
        m_edit->setFocus();
        ProcessEvents();
    }
    QRgb CornerOf(int button) { return PixelOf(&m_dialog, m_buttons[button]->pos()).rgb(); }

    QDialog m_dialog;
    QLineEdit* m_edit = nullptr;
    CHoverButton* m_buttons[2] = {};
    std::unique_ptr<QSignalSpy> m_clicks[2];
};

TEST_F(HoverButtonInDialog, EnterPressesTheDefaultButtonFramedInBlack) {
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_TRUE(m_buttons[0]->IsDefaultButton());
    EXPECT_EQ(CornerOf(0), black);
    EXPECT_NE(CornerOf(1), black);
    QTest::keyClick(m_edit, Qt::Key_Return);
    // The key went to the line edit, so this count shows that Enter was passed on to the default
    // button.
    EXPECT_EQ(m_clicks[0]->count(), 1);
    EXPECT_EQ(m_clicks[1]->count(), 0);
    EXPECT_TRUE(m_dialog.isVisible()) << "Enter went to the dialog instead of the button";
}

TEST_F(HoverButtonInDialog, TheButtonWithTheFocusIsTheDefaultWhileItHasIt) {
    m_buttons[1]->setFocus();
    ProcessEvents();
    EXPECT_TRUE(m_buttons[1]->IsDefaultButton());
    // The role moves rather than doubles: the button set as default gives it up while the other
    // has the focus.
    EXPECT_FALSE(m_buttons[0]->IsDefaultButton());
    QTest::keyClick(m_buttons[1], Qt::Key_Return);
    EXPECT_EQ(m_clicks[1]->count(), 1);
    EXPECT_EQ(m_clicks[0]->count(), 0);

    m_edit->setFocus();
    ProcessEvents();
    // The first button gets the role back without a new SetDefaultButton() call, once a control
    // that is not a hover button has the focus.
    EXPECT_TRUE(m_buttons[0]->IsDefaultButton());
    EXPECT_FALSE(m_buttons[1]->IsDefaultButton());
    EXPECT_NE(CornerOf(1), qRgb(0, 0, 0));
    // The keypad's Enter is a key code of its own, apart from Key_Return, and must work the same
    // way. The first button had no clicks until now, so a count of 1 belongs to this key.
    QTest::keyClick(m_edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_clicks[0]->count(), 1);
}

} // namespace
} // namespace tollaven
