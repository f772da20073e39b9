// The content pane under Qt's offscreen platform: text loads and what they say when they fail,
// the cut of a long file, reloads that keep the reader's place, the picture laid out by fitting
// and zooming, its pixels over the window colour, the image keys, the animation on a hand-moved
// clock, the commands' states and the focus messages to the owner.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "imaging/frame_image.h"
#include "imaging/image_frame.h"
#include "imaging/rgba_color.h"
#include "imaging/sys_color_pair.h"
#include "platform/kernel/window_handle.h"
#include "platform/window/command_target.h"
#include "platform/window/control_id.h"
#include "platform/window/runtime_class.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/support/whole_file.h"
#include "tests/viewers/support/fake_edit_clipboard.h"
#include "tests/viewers/support/manual_clock.h"
#include "viewers/content/text_image_view.h"
#include "viewers/content/text_preview.h"
#include "viewers/editor/edit_color_scheme.h"
#include "viewers/editor/edit_text_buffer.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

using testing::ReadWholeFile;
using testing::WriteWholeFile;

// The 400 x 100 picture wide.png is limited by this width: 200 / 400 gives a zoom of 0.5 and a
// size of 200 x 50, while the height alone would allow more. The fitted sizes, the expected zooms
// and the pixel positions in the tests all rest on these two numbers.
constexpr int kPaneWidth = 200;
constexpr int kPaneHeight = 150;
// 0x00BBGGRR: red 0x10, green 0x30, blue 0x60; no theme gives it.
constexpr uint32_t kWindowColorRef = 0x00603010;
// The same colour as an opaque QRgb, 0xAARRGGBB, so red and blue trade places against the value
// above. The two constants have to be changed together.
constexpr uint32_t kWindowPixel = 0xFF103060;

// Falls back to the working directory when the variable is unset, so a run without it has to start
// at the root of the source tree.
std::string Fixture(const std::string& name) {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/viewers/content/data/" + name;
}

// Records the messages posted to a window handle of its own.
class CRecordingOwner : public IWindowMessageSink {
public:
    // The receiving handle is left out, since an owner has just one. The defaulted comparison lets
    // a test compare the whole recorded list with one EXPECT_EQ, order and count included.
    struct SMessage {
        uint32_t message;
        WParam wParam;
        LParam lParam;
        bool operator==(const SMessage&) const = default;
    };

    // The handle is registered for exactly the life of the object, so a test reads m_handle while
    // the owner is in scope and has nothing to undo by hand.
    CRecordingOwner() : m_handle(RegisterWindow(this)) {}
    ~CRecordingOwner() override { UnregisterWindow(m_handle); }
    // Answers true, as a sink that took the message would, but only stores it: nothing is
    // dispatched, and the list keeps the order of posting.
    bool QueuePostedMessage(WindowHandle, uint32_t message, WParam wParam, LParam lParam) override {
        m_messages.push_back({message, wParam, lParam});
        return true;
    }

    WindowHandle m_handle;
    std::vector<SMessage> m_messages;
};

// Every test gets a fresh pane that fills a small top window, driven by a clock and a clipboard
// the test controls. The system colours and the settings belong to the whole process, which is why
// the destructor puts them back.
class TextImageView : public ::testing::Test {
protected:
    // The window colour is replaced before the view exists, so nothing is ever drawn with the
    // theme's own colour.
    TextImageView() {
        SetSysColor(kSysColorWindow, kWindowColorRef);
        m_top.resize(kPaneWidth, kPaneHeight);
        auto* layout = new QVBoxLayout(&m_top);
        // Without margins the pane covers the window exactly, so it is 200 x 150 and its pixels
        // can be computed from the constants above.
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; addWidget hands it to m_top, which deletes it.
        m_view = new CTextImageView(nullptr, &m_clock);
        m_view->SetClipboard(&m_clipboard);
        layout->addWidget(m_view);
        m_top.show();
        m_top.activateWindow();
        m_view->setFocus();
        // The focus and key tests need an active window. EXPECT is used because gtest's ASSERT
        // macros return from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_top));
    }
    // Tests in the same process share the settings store and the colour table, so a tab size or
    // colour left behind would leak into the next one.
    ~TextImageView() override {
        GetSettingsStore()->SetInt(kSettingDefaultTabSize, 0);
        ResetSysColors();
    }

    // Answers "" both for a pane without a buffer and for an empty buffer, so a check against ""
    // does not tell the two apart.
    std::string Text() const {
        return m_view->GetBuffer() != nullptr ? m_view->GetBuffer()->GetAllText() : "";
    }
    // Only builds the name and creates nothing, which is how the tests get paths of missing files.
    std::string Path(const std::string& name) const {
        return m_folder.filePath(QString::fromStdString(name)).toStdString();
    }
    // Returns the path, so the call can stand inside a load. The string_view carries its length,
    // and NUL bytes in the content survive.
    std::string Write(const std::string& name, std::string_view content) const {
        const std::string path = Path(name);
        WriteWholeFile(path, content);
        return path;
    }
    // Dereferences without a check. Call it only once an image has been loaded: a pane that has
    // shown nothing but text has no picture window, and the pointer is null.
    CPictureWnd& Picture() const { return *m_view->GetPictureWindow(); }
    // The size of the pixels held, not of the picture on screen. At zoom 3 the canvas of wide.png
    // is still 400 x 100, though it is shown as 1200 x 300.
    QSize Canvas() const {
        const CPixelSize size = m_view->GetPictureWindow()->GetCanvas().GetSize();
        return {size.m_width, size.m_height};
    }
    // Asks through UpdateCommand with a new state on each call, so the answer is the one a menu
    // would get at that moment.
    bool IsEnabled(uint32_t id) const {
        CCommandState state(id);
        m_view->UpdateCommand(state);
        return state.IsEnabled();
    }
    // A failed ASSERT leaves only this helper, so the failure is recorded but the calling test
    // goes on. The events are processed so that pending layout and paint work is done before sizes
    // and pixels are read.
    void LoadImage(const std::string& name) {
        ASSERT_TRUE(m_view->LoadImageFile(Fixture(name), 0));
        ProcessEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(m_view, key, modifiers);
    }
    // Where a picture of that size sits, centred, in the pane.
    static QPoint Centred(QSize picture) {
        // Whole-number division, so an odd rest goes to the right and the bottom: 13 x 7 sits at
        // (93, 71), from 187 / 2 and 143 / 2. It uses the constants, so it does not hold after a
        // test resizes the window.
        return {(kPaneWidth - picture.width()) / 2, (kPaneHeight - picture.height()) / 2};
    }
    // Grabbing the pane draws its child widgets too, so this sees the picture window as the user
    // does. The value is a QRgb, to be compared with kWindowPixel and not with the colour
    // reference.
    uint32_t PanePixel(QPoint at) const { return m_view->grab().toImage().pixel(at); }

    // Members are destroyed in reverse order. With the clock and the clipboard ahead of m_top,
    // both are still there when m_top deletes the view that points to them.
    CManualClock m_clock;
    CFakeEditClipboard m_clipboard;
    QTemporaryDir m_folder;
    QWidget m_top;
    // Owned by m_top through Qt's parent link; the fixture must not delete it.
    CTextImageView* m_view = nullptr;
};

// A failed load returns false and puts the reason into the pane as text, in the mode that was
// asked for. The last argument of LoadHtmlFile replaces the reason by an empty pane.
TEST_F(TextImageView, LoadsTextAndSaysWhyItCannot) {
    const std::string missing = Path("missing.txt");
    const std::string folder = m_folder.path().toStdString();
    // The length is given because a plain C string would end at the first NUL. The seven bytes are
    // a, NUL, b, CR, LF, c, NUL, and each NUL is shown as a question mark.
    const std::string nuls = Write("nuls.txt", std::string("a\0b\r\nc\0", 7));
    // A pipe nobody writes to: opening it to read would wait for a writer.
    const std::string pipe = Path("pipe.txt");
    // ASSERT, because without the pipe the case below would test a missing file instead. A load
    // that opened the pipe and waited would hang the whole run, so the type has to be checked
    // without blocking.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct SCase {
        const char* name;
        // A std::function rather than a plain pointer, since most of the loads capture the paths
        // above by reference.
        std::function<bool(CTextImageView&)> load;
        bool result;
        int32_t mode;
        std::string text;
    };
    // Allowing a missing file drops the message but does not turn every failure into success: the
    // empty name returns true, while a missing file and a folder still return false.
    const SCase cases[] = {
        {"text, no name", [](CTextImageView& view) { return view.LoadTextFile("", true); }, false,
         kContentText, "ERROR: empty file name"},
        {"text, missing", [&](CTextImageView& view) { return view.LoadTextFile(missing, true); },
         false, kContentText, "ERROR: cannot open local file"},
        {"text, a folder", [&](CTextImageView& view) { return view.LoadTextFile(folder, true); },
         false, kContentText, "ERROR: is not ASCII file"},
        {"text, a pipe", [&](CTextImageView& view) { return view.LoadTextFile(pipe, true); }, false,
         kContentText, "ERROR: is not ASCII file"},
        {"text, NUL bytes", [&](CTextImageView& view) { return view.LoadTextFile(nuls, true); },
         true, kContentText, "a?b\r\nc?"},
        {"HTML, missing",
         [&](CTextImageView& view) { return view.LoadHtmlFile(missing, true, false); }, false,
         kContentHtml, "ERROR: cannot open local file"},
        {"HTML, no name", [](CTextImageView& view) { return view.LoadHtmlFile("", true, false); },
         false, kContentHtml, "ERROR: empty file name"},
        {"HTML, no name allowed",
         [](CTextImageView& view) { return view.LoadHtmlFile("", true, true); }, true, kContentHtml,
         ""},
        {"HTML, missing allowed",
         [&](CTextImageView& view) { return view.LoadHtmlFile(missing, true, true); }, false,
         kContentHtml, ""},
        {"HTML, a folder allowed",
         [&](CTextImageView& view) { return view.LoadHtmlFile(folder, true, true); }, false,
         kContentHtml, ""},
        {"HTML, NUL bytes",
         [&](CTextImageView& view) { return view.LoadHtmlFile(nuls, true, false); }, true,
         kContentHtml, "a?b\r\nc?"},
    };
    for (const SCase& c : cases) {
        // Gives the pane a known text first. Without it a load that changed nothing could pass the
        // cases that expect an empty pane, because the case before may have left it empty.
        m_view->ShowMessage("shown before", true);
        EXPECT_EQ(c.load(*m_view), c.result) << c.name;
        EXPECT_EQ(m_view->GetMode(), c.mode) << c.name;
        EXPECT_EQ(Text(), c.text) << c.name;
    }
}

TEST_F(TextImageView, CutsALongFileAtFourMebibytesWithALastLine) {
    // A two-byte character straddles the limit: it goes with the part left out.
    std::string content(kTextPreviewLimit - 1, 'x');
    // The first of these two bytes is the last one within the limit and the second is the first
    // beyond it. Cutting between them would leave a broken sequence, so both go: 2 + 3000 = 3002
    // bytes are left out, and 3002 / 1024 gives the 2.93 KB of the notice.
    content += "\xC3\xA9";
    content += std::string(3000, 'y');
    ASSERT_TRUE(m_view->LoadTextFile(Write("long.txt", content), true));
    const std::string expected =
        std::string(kTextPreviewLimit - 1, 'x') + "\r\n[2.93 KB more not shown]";
    const std::string text = Text();
    EXPECT_EQ(text.size(), expected.size());
    // Compared as a truth value, so a failure does not print two texts of 4 MiB. The last 40
    // characters are printed instead, and the min keeps the start from wrapping below zero when
    // the text is shorter.
    EXPECT_TRUE(text == expected) << text.substr(text.size() - std::min<size_t>(text.size(), 40));

    // Exactly at the limit nothing is left out.
    ASSERT_TRUE(
        m_view->LoadTextFile(Write("exact.txt", std::string(kTextPreviewLimit, 'z')), true));
    EXPECT_EQ(Text().size(), size_t(kTextPreviewLimit));
    // A notice would end in a bracket, so the last character shows that none was added.
    EXPECT_EQ(Text().back(), 'z');
}

// The settings change between the loads, so a width read once when the view was made would fail.
// The second argument of both loaders is the read-only flag, false first and then true.
TEST_F(TextImageView, TakesTheTabSizeAndTheReadOnlyFlagOnEveryLoad) {
    const std::string path = Write("tabs.txt", "a\tb");
    GetSettingsStore()->SetInt(kSettingDefaultTabSize, 8);
    ASSERT_TRUE(m_view->LoadTextFile(path, false));
    EXPECT_EQ(m_view->GetBuffer()->GetTabWidth(), 8);
    EXPECT_FALSE(m_view->Model().m_readOnly);
    // The path stays the same while the loader, the width and the flag change: showing the same
    // file again is no reason to keep the old values.
    GetSettingsStore()->SetInt(kSettingDefaultTabSize, 3);
    ASSERT_TRUE(m_view->LoadHtmlFile(path, true, false));
    EXPECT_EQ(m_view->GetBuffer()->GetTabWidth(), 3);
    EXPECT_TRUE(m_view->Model().m_readOnly);
}

TEST_F(TextImageView, ReloadingTheFileShownKeepsTheReadersPlace) {
    std::string lines;
    for (int line = 0; line < 300; ++line)
        lines += "line " + std::to_string(line) + "\r\n";
    const std::string path = Write("lines.txt", lines);
    // The same text under another name, so only the path can make the view go back to the top.
    const std::string other = Write("other.txt", lines);
    ASSERT_TRUE(m_view->LoadTextFile(path, true));
    m_view->SetFirstVisible(120, 0);
    SEditSelection selection;
    selection.m_startLine = selection.m_endLine = 125;
    selection.m_startColumn = 2;
    selection.m_endColumn = 6;
    m_view->SetSelection(selection, true);
    // GetFirstVisible answers through reference parameters; the lambda turns that into a value for
    // EXPECT_EQ.
    const auto firstLine = [this] {
        int32_t line = 0, column = 0;
        m_view->GetFirstVisible(line, column);
        return line;
    };

    ASSERT_TRUE(m_view->LoadTextFile(path, true));
    EXPECT_EQ(firstLine(), 120);
    EXPECT_EQ(m_view->GetSelection(), selection);
    EXPECT_EQ(m_view->GetFileName(), path);

    ASSERT_TRUE(m_view->LoadHtmlFile(other, true, false));
    EXPECT_EQ(firstLine(), 0);
    EXPECT_EQ(m_view->GetSelection(), SEditSelection{});

    // After an image the text starts at its top again.
    m_view->SetFirstVisible(50, 0);
    // The image becomes the file shown, so the load that follows counts as a new one even though
    // its path was the last text shown.
    LoadImage("alpha.png");
    ASSERT_TRUE(m_view->LoadHtmlFile(other, true, false));
    EXPECT_EQ(firstLine(), 0);
}

// Goes from text to image, to nothing and back to text on one view. The picture window is made by
// the first image and afterwards hidden, not deleted, so Picture() can still be used after Clear.
TEST_F(TextImageView, ModeSwitchesShowTextImageAndNothing) {
    m_view->ShowMessage("\tNot available.", true);
    ProcessEvents();
    EXPECT_EQ(m_view->GetPictureWindow(), nullptr);
    EXPECT_EQ(Text(), "\tNot available.");
    // Glyphs on the first line: more than one colour there.
    const QImage text = m_view->grab().toImage();
    std::set<QRgb> colours;
    for (int x = 0; x < kPaneWidth / 2; ++x)
        colours.insert(text.pixel(x, m_view->Scheme().GetLineHeight() / 2));
    EXPECT_GT(colours.size(), 1u);

    LoadImage("wide.png");
    ASSERT_NE(m_view->GetPictureWindow(), nullptr);
    EXPECT_TRUE(Picture().isVisible());
    // The picture window covers the pane from its corner, so a point means the same in both, and
    // other tests can grab either one.
    EXPECT_EQ(Picture().geometry(), m_view->rect());
    EXPECT_EQ(GetControlId(&Picture()), kImageViewControlId);
    EXPECT_EQ(Picture().windowTitle(), "image view");
    EXPECT_EQ(FindControl(m_view, kImageViewControlId), &Picture());
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(m_view->GetFileName(), Fixture("wide.png"));
    // The picture, fitted to 200 x 50, crosses the pane's middle.
    m_view->FitImageToBounds();
    const CPixelSurface canvas = Picture().GetCanvas().GetSurface();
    const QPoint middle(kPaneWidth / 2, kPaneHeight / 2);
    const QPoint origin = Centred({canvas.m_width, canvas.m_height});
    // At 200 x 50 the picture starts at (0, 50), so the pane's middle (100, 75) is row 25, column
    // 100 of the canvas. The grabbed pixel is opaque, hence the alpha bits set on the expected
    // value.
    EXPECT_EQ(PanePixel(middle),
              canvas.Row(middle.y() - origin.y())[middle.x() - origin.x()] | 0xFF000000u);

    m_view->Clear();
    ProcessEvents();
    EXPECT_EQ(m_view->GetMode(), kContentEmpty);
    EXPECT_FALSE(Picture().isVisible());
    // Clear gives up the pixels as well as hiding the window, so no old picture can come back with
    // the next show.
    EXPECT_EQ(Canvas(), QSize(0, 0));
    EXPECT_EQ(m_view->GetFileName(), "");
    // Nothing but the empty pane's colour.
    const QImage empty = m_view->grab().toImage();
    // The second point lies where the picture was and the first near a corner. Equal colours mean
    // that nothing of the picture is left on screen.
    EXPECT_EQ(empty.pixel(5, 5), empty.pixel(kPaneWidth / 2, kPaneHeight / 2));

    m_view->ShowMessage("again", true);
    EXPECT_EQ(m_view->GetMode(), kContentText);
    EXPECT_FALSE(Picture().isVisible());
    EXPECT_EQ(Text(), "again");
}

// Tells apart the zoom, the canvas kept in memory and the rectangle shown. In these cases the
// canvas is scaled down below zoom 1; from 1 up it keeps the source size and the window does the
// enlarging.
TEST_F(TextImageView, LaysThePictureOutByFittingAndByZoom) {
    struct SCase {
        const char* name;
        std::function<void(CTextImageView&)> act;
        double zoom;
        QSize canvas;
        int32_t zoomMode;
        QSize picture; // as the window shows it
    };
    const SCase cases[] = {
        {"fitted",
         [](CTextImageView& view) { view.FitImageToBounds(); },
         0.5,
         {200, 50},
         kPictureZoomPlain,
         {200, 50}},
        {"full size",
         [](CTextImageView& view) { view.FullSize(); },
         1.0,
         {400, 100},
         kPictureZoomFactors,
         {400, 100}},
        {"zoomed in to 3",
         [](CTextImageView& view) {
             // Three steps lead from 1 to 3, while the key test below reaches 2 with two of them,
             // so the steps are not equal factors.
             view.FullSize();
             view.ZoomIn();
             view.ZoomIn();
             view.ZoomIn();
         },
         3.0,
         {400, 100},
         kPictureZoomFactors,
         {1200, 300}},
        {"zoomed out to 0.75",
         [](CTextImageView& view) {
             // One step down from 1 is 0.75, and 400 x 100 becomes 300 x 75.
             view.FullSize();
             view.ZoomOut();
         },
         0.75,
         {300, 75},
         kPictureZoomPlain,
         {300, 75}},
        {"zoomed out to 1/3",
         [](CTextImageView& view) {
             // A third of 400 x 100 is 133.33 x 33.33; the canvas has whole pixels, 133 x 33.
             view.FullSize();
             view.ZoomOut();
             view.ZoomOut();
             view.ZoomOut();
         },
         1.0 / 3,
         {133, 33},
         kPictureZoomPlain,
         {133, 33}},
        {"auto fit after a zoom",
         [](CTextImageView& view) {
             // The zoom step comes first so that auto fit has something to undo; the result must
             // be the 0.5 of a plain fit.
             view.ZoomIn();
             view.AutoFitImage();
         },
         0.5,
         {200, 50},
         kPictureZoomPlain,
         {200, 50}},
    };
    for (const SCase& c : cases) {
        // Loaded again for each case, which then sets its own zoom, so one case does not build on
        // another. The auto fit case has to stay last, though, because the checks after the loop
        // go on from its state.
        LoadImage("wide.png");
        c.act(*m_view);
        EXPECT_DOUBLE_EQ(m_view->GetZoom(), c.zoom) << c.name;
        EXPECT_EQ(Canvas(), c.canvas) << c.name;
        EXPECT_EQ(Picture().Settings().m_zoomMode, c.zoomMode) << c.name;
        EXPECT_EQ(Picture().GetPictureRect(true).size(), c.picture) << c.name;
    }

    // Auto fit follows the pane's size; a picture that fits stays as it is.
    ASSERT_TRUE(m_view->IsAutoFit());
    // The width still decides: 100 / 400 = 0.25, which makes the height 25.
    m_top.resize(100, 100);
    ProcessEvents();
    EXPECT_EQ(Canvas(), QSize(100, 25));
    EXPECT_DOUBLE_EQ(m_view->GetZoom(), 0.25);
    // 13 x 7 is smaller than the pane of 100 x 100. Fitting only shrinks, so the zoom is 1 and not
    // the larger factor that would fill the pane.
    LoadImage("alpha.png");
    EXPECT_EQ(Canvas(), QSize(13, 7));
    EXPECT_DOUBLE_EQ(m_view->GetZoom(), 1.0);
}

// Decodes the file a second time, apart from the view, and blends each pixel over the window
// colour. What is drawn must equal that exactly, transparent and half-transparent pixels included.
TEST_F(TextImageView, ShowsTheDecodersPixelsOverTheWindowColour) {
    for (const char* name : {"alpha.png", "transparent.gif"}) {
        SCOPED_TRACE(name);
        CFrameImage decoded;
        CImageDecoder decoder;
        ASSERT_NE(decoded.Load(Fixture(name), kImageUnknown, &decoder), 0);
        const CPixelSurface expected = decoded.GetFrame(0)->GetSurface();
        LoadImage(name);
        // At zoom 1 one picture pixel is one pixel of the window; any scaling would mix neighbours
        // and make an exact comparison impossible.
        m_view->FullSize();
        const QImage shown = Picture().grab().toImage();
        const QPoint origin = Centred({expected.m_width, expected.m_height});
        for (int32_t y = 0; y < expected.m_height; ++y) {
            for (int32_t x = 0; x < expected.m_width; ++x) {
                // ASSERT ends the test at the first wrong pixel, so a shifted picture does not
                // report every pixel it has.
                ASSERT_EQ(shown.pixel(origin.x() + x, origin.y() + y),
                          BlendColorAlpha(kWindowPixel, expected.Row(y)[x]))
                    << x << "," << y;
            }
        }
        // The pixel just left of the picture: no frame is drawn and the picture is not shifted to
        // the left.
        EXPECT_EQ(shown.pixel(origin.x() - 1, origin.y()), kWindowPixel);
        EXPECT_EQ(shown.pixel(0, 0), kWindowPixel);
    }
}

TEST_F(TextImageView, AFailedDecodeLeavesARedSquare) {
    const std::string bad = Write("bad.png", "not a picture at all");
    for (const std::string& path : {bad, Path("missing.png")}) {
        LoadImage("wide.png");
        // Leaves the window enlarging a picture. The failed load must bring it back to the plain
        // mode, or the square would be shown larger than 10 x 10.
        m_view->FullSize();
        m_view->ZoomIn();
        EXPECT_FALSE(m_view->LoadImageFile(path, 0)) << path;
        // ASSERT, because the loop below reads 100 pixels straight from the canvas's memory.
        ASSERT_EQ(Canvas(), QSize(10, 10));
        EXPECT_EQ(Picture().Settings().m_zoomMode, kPictureZoomPlain);
        const CPixelSurface canvas = Picture().GetCanvas().GetSurface();
        for (int32_t i = 0; i < 100; ++i)
            ASSERT_EQ(canvas.m_bits[i], 0xFFFF0000u) << i;
        // Centred puts the square at (95, 70), so this is (100, 75), the middle of the pane.
        EXPECT_EQ(PanePixel(Centred({10, 10}) + QPoint(5, 5)), 0xFFFF0000u);
        EXPECT_FALSE(m_view->IsAnimationTimerOn());
    }
}

TEST_F(TextImageView, ReloadingAnImageDecodesItAgain) {
    const std::string path = Path("changing.png");
    WriteWholeFile(path, ReadWholeFile(Fixture("alpha.png")));
    ASSERT_TRUE(m_view->LoadImageFile(path, 0));
    m_view->FullSize();
    EXPECT_EQ(Canvas(), QSize(13, 7));
    // GIF bytes under a .png name: the load must read the file again and go by its bytes, not by
    // the name or by an earlier result.
    WriteWholeFile(path, ReadWholeFile(Fixture("transparent.gif")));
    ASSERT_TRUE(m_view->LoadImageFile(path, 0));
    EXPECT_EQ(Canvas(), QSize(9, 6));
}

// The main part runs on a still picture and the rest on an animation. Keys that are passed on are
// recognised by a zoom that stays at 2.
TEST_F(TextImageView, ImageKeysZoomFitAndPause) {
    struct SCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
        bool autoFit;
    };
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Qt::KeyboardModifiers ctrlKeypad = Qt::KeypadModifier | Qt::ControlModifier;
    // From 2, keypad plus goes to 3 and minus to 1.5, slash to full size, and the asterisk to 200
    // / 400 = 0.5. The plain asterisk also turns auto fit on, while with Ctrl it fits once.
    const SCase cases[] = {
        {"keypad +", Qt::Key_Plus, keypad, 3.0, false},
        {"keypad -", Qt::Key_Minus, keypad, 1.5, false},
        {"keypad /", Qt::Key_Slash, keypad, 1.0, false},
        {"keypad *", Qt::Key_Asterisk, keypad, 0.5, true},
        {"Ctrl keypad *", Qt::Key_Asterisk, ctrlKeypad, 0.5, false},
        {"Ctrl keypad + is passed on", Qt::Key_Plus, ctrlKeypad, 2.0, false},
        {"Ctrl keypad - is passed on", Qt::Key_Minus, ctrlKeypad, 2.0, false},
        {"Ctrl keypad / is passed on", Qt::Key_Slash, ctrlKeypad, 2.0, false},
        {"+ of the main keys is passed on", Qt::Key_Plus, Qt::NoModifier, 2.0, false},
        {"Shift keypad + is passed on", Qt::Key_Plus, keypad | Qt::ShiftModifier, 2.0, false},
    };
    for (const SCase& c : cases) {
        LoadImage("wide.png");
        // Zoomed to 2 without auto fit, so that every key shows what it did.
        m_view->FullSize();
        m_view->ZoomIn();
        m_view->ZoomIn();
        Key(c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(m_view->GetZoom(), c.zoom) << c.name;
        EXPECT_EQ(m_view->IsAutoFit(), c.autoFit) << c.name;
    }

    // Enter and Space pause and resume; with Ctrl they pause and step one frame.
    LoadImage("timed.gif");
    ASSERT_TRUE(m_view->IsAnimationRunning());
    Key(Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(m_view->IsAnimationRunning());
    Key(Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(m_view->IsAnimationRunning());
    // Qt reports the keypad's Enter as a key of its own, with the keypad modifier, so it needs a
    // check beside Return.
    Key(Qt::Key_Enter, keypad);
    EXPECT_FALSE(m_view->IsAnimationRunning());
    Key(Qt::Key_Space, Qt::NoModifier);
    // The index names the frame that comes next. The first of the three was drawn on loading, so
    // it is 1; the two Ctrl steps below take it to 2 and round to 0.
    ASSERT_EQ(m_view->GetFrameIndex(), 1);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(m_view->IsAnimationRunning());
    EXPECT_EQ(m_view->GetFrameIndex(), 2);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(m_view->GetFrameIndex(), 0);
    // Paused, the timer steps nothing.
    m_clock.Advance(5000);
    // 5000 ms is longer than any frame of this file lasts, so only the pause can hold the index.
    m_view->OnTimer(1);
    EXPECT_EQ(m_view->GetFrameIndex(), 0);
}

TEST_F(TextImageView, ZoomInActsThroughTheKeyAtTheLastStepAndZoomOutStopsAtTheFloor) {
    LoadImage("wide.png");
    m_view->FullSize();
    // The bound of 200 steps turns a zoom that never reaches 100 into a failure of the ASSERT
    // below instead of an endless loop.
    for (int step = 0; step < 200 && m_view->GetZoom() < 100.0; ++step) {
        ASSERT_TRUE(IsEnabled(kIdZoomIn));
        m_view->ZoomIn();
    }
    ASSERT_DOUBLE_EQ(m_view->GetZoom(), 100.0);
    EXPECT_FALSE(IsEnabled(kIdZoomIn));
    // The key acts without asking the command's state: at 100 the command is disabled, but the key
    // takes one more step to 101. The second press shows that it ends there.
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(m_view->GetZoom(), 101.0);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(m_view->GetZoom(), 101.0);

    // Stops at the state of the command, which has to turn off at the floor; the checks below
    // place that floor just under 0.001.
    for (int step = 0; step < 2000 && IsEnabled(kIdZoomOut); ++step)
        m_view->ZoomOut();
    const double floor = m_view->GetZoom();
    EXPECT_LE(floor, 0.001);
    EXPECT_GT(floor, 0.0009);
    m_view->ZoomOut();
    // Compared exactly, since a step that does nothing must not change even the last bit.
    EXPECT_EQ(m_view->GetZoom(), floor);
}

TEST_F(TextImageView, CommandStatesFollowTheMode) {
    m_view->ShowMessage("some text", true);
    // With everything selected Copy has something to take, so its being disabled later is due to
    // the image and not to a missing selection.
    m_view->Model().SelectAll();
    EXPECT_TRUE(IsEnabled(kIdEditCopy));
    for (uint32_t id : {kIdZoomIn, kIdZoomOut, kIdFullSize, kIdFitImageToBounds, kIdAutoFitImage})
        EXPECT_FALSE(IsEnabled(id)) << id;
    m_view->ZoomIn();
    EXPECT_DOUBLE_EQ(m_view->GetZoom(), 1.0);

    LoadImage("wide.png");
    EXPECT_FALSE(IsEnabled(kIdEditCopy));
    // Copy counts as handled even though it is disabled, and the clipboard stays untouched: the
    // text selected before must not come out of a pane that shows an image.
    EXPECT_TRUE(m_view->RunCommand(kIdEditCopy));
    EXPECT_FALSE(m_clipboard.text.has_value());
    for (uint32_t id : {kIdZoomIn, kIdZoomOut, kIdFullSize, kIdFitImageToBounds, kIdAutoFitImage})
        EXPECT_TRUE(IsEnabled(id)) << id;
    CCommandState autoFit(kIdAutoFitImage);
    EXPECT_TRUE(m_view->RunCommand(kIdAutoFitImage));
    m_view->UpdateCommand(autoFit);
    // The check mark mirrors IsAutoFit, and the next line pins that to true, so the mark has to be
    // 1.
    EXPECT_EQ(autoFit.GetCheck(), m_view->IsAutoFit() ? 1 : 0);
    EXPECT_TRUE(m_view->IsAutoFit());
}

TEST_F(TextImageView, TellsItsOwnerOfFocusChanges) {
    // Takes the focus before the owner is set, so the pane starts without it and the recording
    // begins with a clean gain.
    auto* other = new QLineEdit(&m_top);
    m_top.layout()->addWidget(other);
    other->setFocus();
    ProcessEvents();
    CRecordingOwner owner;
    m_view->SetOwner(owner.m_handle);
    const auto pane = static_cast<WParam>(m_view->GetHandle());

    m_view->setFocus();
    ProcessEvents();
    other->setFocus();
    ProcessEvents();
    // The first parameter carries the pane's handle, so an owner of several panes can tell which
    // one it was; the second is 1 for focus gained and 0 for lost.
    const std::vector<CRecordingOwner::SMessage> expected = {{kPaneFocusMessage, pane, 1},
                                                             {kPaneFocusMessage, pane, 0}};
    EXPECT_EQ(owner.m_messages, expected);

    // A press on the picture gives the pane the focus.
    LoadImage("wide.png");
    owner.m_messages.clear();
    // The click lands on the child window, but the focus must go to the pane, which handles the
    // keys, and be reported just once.
    QTest::mouseClick(&Picture(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ProcessEvents();
    EXPECT_TRUE(m_view->hasFocus());
    EXPECT_EQ(owner.m_messages,
              std::vector<CRecordingOwner::SMessage>({{kPaneFocusMessage, pane, 1}}));
}

TEST_F(TextImageView, AnimationStepsAtEachFramesTime) {
    LoadImage("alpha.png");
    EXPECT_FALSE(m_view->IsAnimationTimerOn());

    // Frames of 20 ms, 300 ms and 1000 ms (none given); the first shows at once.
    LoadImage("timed.gif");
    m_view->FullSize();
    ASSERT_TRUE(m_view->IsAnimationTimerOn());
    const QPoint origin = Centred({12, 10});
    const QPoint inRed = origin + QPoint(3, 3);
    const QPoint inBlue = origin + QPoint(7, 6);
    EXPECT_EQ(PanePixel(inRed), 0xFFFFFFFFu);
    // A tick before the first frame's time changes nothing.
    m_clock.Advance(19);
    m_view->OnTimer(1);
    EXPECT_EQ(m_view->GetFrameIndex(), 1);
    // The timer ticks every 100 ms: the 20 ms frame shows until the first tick, the 300 ms one
    // for three ticks, the 1000 ms one for ten.
    struct SStep {
        int32_t ticks;
        int32_t nextFrame;
    };
    // The first tick is 119 ms after loading, so the second frame is up and 2 comes next. Two
    // ticks are 200 of its 300 ms, and the one after them brings the third. Nine ticks are 900 of
    // 1000 ms, and the tenth starts again with the first.
    const SStep steps[] = {{1, 2}, {2, 2}, {1, 0}, {9, 0}, {1, 1}};
    int32_t tick = 0;
    for (const SStep& step : steps) {
        for (int32_t i = 0; i < step.ticks; ++i, ++tick) {
            m_clock.Advance(kAnimationTickMs);
            m_view->OnTimer(1);
        }
        EXPECT_EQ(m_view->GetFrameIndex(), step.nextFrame) << "after tick " << tick;
        if (step.nextFrame == 2) {
            EXPECT_EQ(PanePixel(inRed), 0xFFFF0000u);
        } else if (step.nextFrame == 0) {
            // The red drawn by the second frame is still there under the third, which adds the
            // blue: frames are laid over one another, not shown alone.
            EXPECT_EQ(PanePixel(inRed), 0xFFFF0000u);
            EXPECT_EQ(PanePixel(inBlue), 0xFF0000FFu);
        }
    }
    // Round again: the first frame covers what the others drew.
    EXPECT_EQ(PanePixel(inRed), 0xFFFFFFFFu);
    EXPECT_EQ(PanePixel(inBlue), 0xFFFFFFFFu);

    m_view->ShowMessage("text", true);
    EXPECT_FALSE(m_view->IsAnimationTimerOn());
}

// Needs no fixture: the class is made from its name and a parent alone, without a clock or a
// clipboard from the test.
TEST(TextImageViewByName, IsMadeByItsClassName) {
    QWidget parent;
    QWidget* made = CreateObject(CTextImageView::kClassName, &parent);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CTextImageView*>(made), nullptr);
    EXPECT_EQ(made->parent(), &parent);
}

} // namespace
} // namespace tollaven
