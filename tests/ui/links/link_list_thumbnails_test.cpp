// The link list over local folders that a real walk read: thumbnails of each decoder's kind of
// picture show that picture's pixels, a broken file says it cannot be loaded, switching modes
// and nodes while pictures decode is safe, and "Save to..." copies while the window goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "imaging/image_decoder.h"
#include "net/session/request_broker.h"
#include "tests/qt_support/scripted_modal_runner.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/support/source_folder.h"
#include "tests/ui/controls/list_test_support.h"
#include "tests/ui/links/link_list_test_support.h"
#include "ui/links/link_list_ctrl.h"
#include "viewers/loaders/content_loader.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CMemoryProject;

// A folder of pictures of every decoder's kind and one broken file.
const char* const kPictures[] = {"bmp3_24.bmp",   "interlaced.gif", "png_rgb8.png",
                                 "pcx_rgb24.pcx", "jpeg_420.jpg",   "icon_palette.ico"};

// The folder ends up with one file more than kPictures names, so the test waits for the array's
// size plus one. overwrite_existing lets the copies succeed in a folder that already holds files
// of these names.
void CopyPictures(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* name : kPictures)
        fs::copy_file(testing::SourcePath(std::string("tests/imaging/data/") + name), folder / name,
                      fs::copy_options::overwrite_existing);
    // The content opens with the eight-byte PNG signature and then goes on with plain text, so it
    // passes for a PNG by its first bytes and fails only when its chunks are read. Binary mode
    // keeps the signature's line ends as written, and the temporary stream closes the file at the
    // end of the statement, before a walk can read it.
    std::ofstream(folder / "broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnot a picture";
}

// A walk of the folder has ended and its files are listed under the start node.
bool WaitForLocalWalk(CMemoryProject& project, int files) {
    // The null check stands first so that a poll made before the start node exists answers false
    // instead of dereferencing it. Status and count must both fit: a parsed node with fewer
    // children keeps the wait going.
    return testing::WaitUntil([&] {
        return project.Start() != nullptr && project.Start()->GetStatus() == kLinkStatusParsed &&
               project.Start()->GetChildCount() == files;
    });
}

// Adds up the differences of the three channels and leaves alpha out. Against white, (251, 251,
// 251) gives 4 + 4 + 4 = 12 and is near; (250, 250, 250) gives 15 and is not.
bool IsNear(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           12;
}

// Works out where the view should have drawn each picture and compares one pixel there with the
// cached thumbnail. The numbers 64, 48 and 4 set here return in the box arithmetic below, so a
// change to one needs a change to the other.
TEST(LinkListThumbnails, PicturesShowTheirPixelsAndABrokenFileSaysSo) {
    testing::SetLinkListSettings(64, 48, 4);
    const fs::path folder =
        fs::temp_directory_path() / ("tollaven-thumbs-" + std::to_string(::getpid()));
    CopyPictures(folder);
    {
        // The block makes the project and the list go before the folder is removed. The list is
        // declared after the project, so it is destroyed first and does not outlive the nodes it
        // shows.
        CMemoryProject project(folder.string(), false);
        const int files = static_cast<int>(std::size(kPictures)) + 1;
        ASSERT_TRUE(WaitForLocalWalk(project, files));
        CLinkListCtrl list;
        list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListThumbnails);
        list.resize(900, 600);
        list.show();
        list.SetProject(project.Get(), false);
        list.SetCurrentNode(project.Start(), 0);
        ASSERT_EQ(static_cast<int>(list.GetListedIds().size()), files);
        CThumbnailCache& cache = list.GetThumbnailCache();
        // A file that cannot be decoded gets a frame as well, the failure placeholder, so the wait
        // can ask for a frame from every listed id, the broken one included. A null lookup means
        // the id is not done yet.
        ASSERT_TRUE(testing::WaitUntil([&] {
            for (uint32_t id : list.GetListedIds()) {
                if (cache.Lookup(id) == nullptr)
                    return false;
            }
            return true;
        }));
        list.RedrawVisible(0);
        QAbstractItemView* view = list.ActiveView();
        // One shot serves all rows. visualRect answers in viewport coordinates, so at a device
        // pixel ratio of 1 a cell's position can be used directly as a position in the image.
        const QImage shot = view->viewport()->grab().toImage();
        const QColor base = view->palette().color(QPalette::Base);
        for (size_t row = 0; row < list.GetListedIds().size(); ++row) {
            // The item comes with a reference that this loop has to give back, which the Release
            // at the end of each pass does.
            CLinkItem* item = list.GetLinkItem(static_cast<int>(row));
            ASSERT_NE(item, nullptr);
            SCOPED_TRACE(item->GetName());
            CImageFrameRef frame = cache.Lookup(item->GetId());
            const QRect cell = view->visualRect(view->model()->index(static_cast<int>(row), 0));
            // The box is the 64 x 48 thumbnail area with a margin of 4 on each side, so 72 x 56,
            // centred across the cell and flush with its top. In a cell 100 wide at x = 0 the box
            // starts at 14 and the inner area at 18.
            const QRect box(cell.x() + (cell.width() - 72) / 2, cell.y(), 72, 56);
            const QRect inner = box.adjusted(4, 4, -4, -4);
            if (item->GetName() == "broken.png") {
                EXPECT_EQ(frame->GetId(), kPlaceholderFailure);
                // "Can't load image" is written in the box.
                bool text = false;
                // QRect's bottom and right are the last row and column inside it, hence <= in both
                // loops. A single pixel that stands out from the base colour is enough to count as
                // text.
                for (int y = inner.top(); y <= inner.bottom(); ++y) {
                    for (int x = inner.left(); x <= inner.right(); ++x)
                        text = text || !IsNear(shot.pixelColor(x, y), base);
                }
                EXPECT_TRUE(text);
                // The "Image:" line of the tip belongs to decoded pictures only; the other branch
                // checks that it is there for them.
                EXPECT_EQ(list.GetTipText(static_cast<int>(row)).find("Image:"), std::string::npos);
            } else {
                // Id 0 marks a frame with a real picture, as opposed to a placeholder. It has to
                // hold before the thumbnail's pixels are worth reading.
                ASSERT_EQ(frame->GetId(), 0);
                CColorTable& pixels = frame->GetThumbnail();
                ASSERT_GT(pixels.GetCount(), 0);
                // QImage wraps this memory without copying it, so the picture may be used only
                // while the frame keeps its pixels. Rows are packed, four bytes to a pixel, which
                // is why the stride is the width times 4.
                const QImage picture(reinterpret_cast<const uchar*>(pixels.GetData()),
                                     pixels.GetWidth(), pixels.GetHeight(), pixels.GetWidth() * 4,
                                     QImage::Format_ARGB32);
                // Bounding the area by the picture's own size keeps small pictures from being
                // enlarged. A 13 x 7 picture stays 13 x 7, while a 128 x 48 one is fitted into 64
                // x 48 and becomes 64 x 24.
                const QSize size = picture.size().scaled(inner.size().boundedTo(picture.size()),
                                                         Qt::KeepAspectRatio);
                // What the picture leaves free of the inner area is split evenly. For a 64 x 24
                // picture that puts the target (48 - 24) / 2 = 12 pixels below the inner top.
                const QRect target(inner.x() + (inner.width() - size.width()) / 2,
                                   inner.y() + (inner.height() - size.height()) / 2, size.width(),
                                   size.height());
                // The picture's middle pixel, over the box's ground where it is see-through.
                const QColor source = picture.pixelColor(picture.width() / 2, picture.height() / 2);
                // Format_ARGB32 holds colours not yet multiplied by alpha, so the mix has to weigh
                // them here. Black at alpha 0.5 over a white base gives 0 * 0.5 + 1 * 0.5 = 0.5 in
                // each channel, a middle grey; an opaque pixel comes through unchanged.
                const double alpha = source.alphaF();
                const QColor expected =
                    QColor::fromRgbF(source.redF() * alpha + base.redF() * (1 - alpha),
                                     source.greenF() * alpha + base.greenF() * (1 - alpha),
                                     source.blueF() * alpha + base.blueF() * (1 - alpha));
                const QColor shown = shot.pixelColor(target.center());
                EXPECT_TRUE(IsNear(shown, expected))
                    << shown.name().toStdString() << " for " << expected.name().toStdString();
                EXPECT_NE(list.GetTipText(static_cast<int>(row)).find("\r\nImage: "),
                          std::string::npos);
            }
            item->Release();
        }
    }
    fs::remove_all(folder);
}

// Nothing is compared after the walk has been waited for: the test passes by getting through all
// rounds without a crash or a hang.
TEST(LinkListThumbnails, SwitchingModesAndNodesWhileDecodesRunIsSafe) {
    testing::SetLinkListSettings(64, 48, 4);
    const fs::path folder =
        fs::temp_directory_path() / ("tollaven-thumb-switch-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Sixty pictures give the loader a queue long enough that work is likely to be left when the
    // mode or node changes.
    for (int i = 0; i < 60; ++i)
        fs::copy_file(testing::SourcePath("tests/imaging/data/jpeg_444.jpg"),
                      folder / ("p" + std::to_string(i) + ".jpg"));
    {
        CMemoryProject project(folder.string(), false);
        ASSERT_TRUE(WaitForLocalWalk(project, 60));
        const int modes[] = {kLinkListThumbnails, kLinkListThumbDetails, kLinkListDetails,
                             kLinkListThumbnails, kLinkListLargeIcons};
        for (int round = 0; round < 10; ++round) {
            // Each round builds and destroys its own list over the one shared project, so a loader
            // that outlived its list would touch freed memory in a later round.
            auto list = std::make_unique<CLinkListCtrl>();
            list->Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListThumbnails);
            list->resize(800, 600);
            list->show();
            list->SetProject(project.Get(), false);
            for (int mode : modes) {
                list->SetCurrentNode(project.Start(), 0);
                list->SetViewMode(mode);
                // Handles the events pending now, such as paints and results that have come in,
                // but does not wait for the decodes to end. The next switch can therefore meet
                // them half done.
                QCoreApplication::processEvents();
                // Even rounds take the node away after every mode, so results may arrive for a
                // list that shows nothing. Odd rounds keep it and set the same node again on the
                // next pass.
                if (round % 2 == 0)
                    list->SetCurrentNode(nullptr, 0);
            }
            // Asks for thumbnails once more so that the list is destroyed with fresh work in its
            // loader, whatever mode the loop ended in.
            list->SetViewMode(kLinkListThumbnails);
            list->SetCurrentNode(project.Start(), 0);
            QCoreApplication::processEvents();
            // The list goes while its loader may still decode.
        }
    }
    fs::remove_all(folder);
}

// Answers the replace questions from the worker: the first waits until the window's own event
// loop lets it go, then replaces; the others skip.
class CGatedBroker : public CRequestBroker {
public:
    // Runs on the copy's worker thread, so blocking here leaves the window's thread free. The
    // atomic increment returns the new count, so exactly one call sees 1 and waits at the gate.
    int32_t PostRequest(std::atomic<uint32_t>*, const CRequestDetail& newFile, CRequestDetail&,
                        int32_t) override {
        const int number = ++m_questions;
        m_asked.push_back(newFile.m_path);
        if (number == 1) {
            // Set before the wait begins, because the tests open the gate only after they have
            // seen this flag. A gate that nobody opens holds the worker for good.
            m_waiting = true;
            while (!m_gate.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return m_firstAnswer;
        }
        return 1;
    }

    // A plain field read by the worker, so a test has to set it before SaveTo starts the copy.
    int32_t m_firstAnswer = 0; // replace
    std::atomic<int> m_questions{0};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_gate{false};
    std::vector<std::string> m_asked; // written by the worker only
};

// Two of the thousand names exist in the target beforehand, so exactly two questions are asked.
// The broker holds the first until the dialog's event loop answers, which ties the copy's progress
// to a window that is still running.
TEST(LinkListSaveTo, CopiesAThousandFilesWhileTheWindowGoesOn) {
    testing::SetLinkListSettings();
    const fs::path root =
        fs::temp_directory_path() / ("tollaven-save-to-" + std::to_string(::getpid()));
    const fs::path source = root / "source";
    const fs::path target = root / "target";
    fs::create_directories(source);
    fs::create_directories(target);
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        // The padding gives f0000.txt to f0999.txt, which matches the two names put into the
        // target below and makes name order the same as number order.
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        std::ofstream(source / name) << "new " << i;
    }
    std::ofstream(target / "f0000.txt") << "old";
    std::ofstream(target / "f0001.txt") << "old";
    {
        CMemoryProject project(source.string(), false);
        ASSERT_TRUE(WaitForLocalWalk(project, kFiles));
        CLinkListCtrl list;
        list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListDetails);
        list.show();
        list.SetProject(project.Get(), false);
        list.SetCurrentNode(project.Start(), 0);
        CGatedBroker broker;
        list.SetCopyAsker(&broker);

        // A probe of the event loop: it lets the first question go, and measures the longest
        // pause between its ticks while the dialog runs.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        int ticks = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            ++ticks;
            // The gate opens only from a timer tick. If the copy blocked the window's thread, no
            // tick would come and the first question would never be answered.
            if (broker.m_waiting)
                broker.m_gate = true;
        });
        // Starts at a value that the expected result 1 cannot be confused with, so a dialog that
        // was never run shows up in the check.
        int dialogResult = -1;
        CScriptedModalRunner runner([&](QDialog& dialog) {
            // The clock must run before the first tick reads it. Both start right before exec, so
            // the time spent preparing the dialog does not count as a pause.
            clock.start();
            probe.start();
            dialogResult = dialog.exec();
            probe.stop();
            return dialogResult;
        });
        // The count includes the skipped file: f0001.txt keeps its old text, yet the result is the
        // full 1000.
        EXPECT_EQ(list.SaveTo(true, target.string()), kFiles);
        EXPECT_EQ(dialogResult, 1) << "the poll ends the dialog once the copy has";
        EXPECT_FALSE(list.IsCopyRunning());
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(broker.m_questions.load(), 2);
        // The pause is printed and not checked, so a slow or busy machine does not fail the test.
        std::printf("longest pause of the event loop during the copy: %lld ms\n",
                    static_cast<long long>(longest));
        std::ifstream replaced(target / "f0000.txt");
        std::string text;
        std::getline(replaced, text);
        EXPECT_EQ(text, "new 0");
        std::ifstream skipped(target / "f0001.txt");
        std::getline(skipped, text);
        EXPECT_EQ(text, "old");
        // Two files were there before and the copy adds the other 998, so 1000 entries show that
        // none is missing and that no extra name was left behind.
        int copied = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target))
            ++copied;
        EXPECT_EQ(copied, kFiles);
    }
    fs::remove_all(root);
}

TEST(LinkListSaveTo, CancelStopsTheCopy) {
    testing::SetLinkListSettings();
    const fs::path root =
        fs::temp_directory_path() / ("tollaven-save-cancel-" + std::to_string(::getpid()));
    fs::create_directories(root / "source");
    fs::create_directories(root / "target");
    std::ofstream(root / "source" / "a.txt") << "new";
    std::ofstream(root / "target" / "a.txt") << "old";
    {
        CMemoryProject project((root / "source").string(), false);
        ASSERT_TRUE(WaitForLocalWalk(project, 1));
        CLinkListCtrl list;
        list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListDetails);
        list.SetProject(project.Get(), false);
        list.SetCurrentNode(project.Start(), 0);
        CGatedBroker broker; // holds the question until the dialog was cancelled
        // The worker receives this answer only after the dialog was rejected.
        broker.m_firstAnswer = 3;
        list.SetCopyAsker(&broker);
        // The dialog is not run here; the runner plays the user. The order matters: wait until the
        // worker is held in its question, reject, then open the gate. Opened earlier, the copy
        // could finish before the cancel reached it.
        CScriptedModalRunner runner([&](QDialog& dialog) {
            EXPECT_TRUE(testing::WaitUntil([&] { return broker.m_waiting.load(); }));
            dialog.reject();
            broker.m_gate = true;
            return QDialog::Rejected;
        });
        EXPECT_EQ(list.SaveTo(true, (root / "target").string()), 0);
        // The copy has ended by the time SaveTo returns, so the worker no longer uses the broker
        // when the block destroys it.
        EXPECT_FALSE(list.IsCopyRunning());
        std::ifstream kept(root / "target" / "a.txt");
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "old");
    }
    fs::remove_all(root);
}

} // namespace
} // namespace tollaven

namespace tollaven {
namespace {

// Holds every decode until let go, then decodes with the program's own decoder.
class CGatedDecoder : public IImageDecoder {
public:
    int32_t Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   EImageType* type) override {
        // Tells the test that the loader has arrived here. The gate is not closed again once
        // opened, so the decodes that follow pass without waiting.
        m_entered = true;
        while (!m_open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_decoder.Decode(stream, sink, acceptPartial, type);
    }
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_open{false};

private:
    CImageDecoder m_decoder;
};

// While the loader works on the first picture, the pictures queued behind it say they are
// loading; once it goes on they are drawn.
TEST(LinkListThumbnails, QueuedPicturesSayTheyAreLoading) {
    testing::SetLinkListSettings(64, 48, 4);
    const fs::path folder =
        fs::temp_directory_path() / ("tollaven-thumb-loading-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 6; ++i)
        fs::copy_file(testing::SourcePath("tests/imaging/data/png_rgb8.png"),
                      folder / ("a" + std::to_string(i) + ".png"));
    // Declared outside the block because the list gets only a pointer to it: the decoder has to
    // live until the list and its loader are gone.
    CGatedDecoder decoder;
    {
        CMemoryProject project(folder.string(), false);
        ASSERT_TRUE(WaitForLocalWalk(project, 6));
        CLinkListCtrl list;
        // Has to be in place before a node is set, or the first pictures could be decoded without
        // being held.
        list.SetThumbnailDecoder(&decoder);
        list.Create(kLinkListControlId, CLinkListCtrl::DefaultColumns(), kLinkListThumbnails);
        list.resize(900, 600);
        list.show();
        list.SetProject(project.Get(), false);
        list.SetCurrentNode(project.Start(), 0);
        ASSERT_EQ(list.GetListedIds().size(), 6u);
        // From here until the gate opens the loader is stuck in its first decode. That makes the
        // queue check and the shot below independent of timing.
        ASSERT_TRUE(testing::WaitUntil([&] { return decoder.m_entered.load(); }));
        CContentLoader* loader = list.GetContentLoader();
        const uint32_t last = list.GetListedIds().back();
        EXPECT_TRUE(loader->IsQueued(last));
        QAbstractItemView* view = list.ActiveView();
        const QColor base = view->palette().color(QPalette::Base);
        // The text's pixels in the box: only "loading image..." draws anything there now.
        const auto inked = [&](int row) {
            // Each call takes a new shot, so the same count works before and after the gate opens.
            // The rectangle is the inner area alone: 4 pixels inside the centred 72-wide box, 64 x
            // 48 in size.
            const QImage shot = view->viewport()->grab().toImage();
            const QRect cell = view->visualRect(view->model()->index(row, 0));
            const QRect inner(cell.x() + (cell.width() - 72) / 2 + 4, cell.y() + 4, 64, 48);
            int count = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y) {
                for (int x = inner.left(); x <= inner.right(); ++x)
                    count += IsNear(shot.pixelColor(x, y), base) ? 0 : 1;
            }
            return count;
        };
        // Row 5 is the last of the six and so still queued. The bound of 20 pixels asks for more
        // than a stray dot but does not depend on the font's exact shapes.
        EXPECT_GT(inked(5), 20) << "\"loading image...\" while it waits its turn";
        decoder.m_open = true;
        ASSERT_TRUE(testing::WaitUntil([&] {
            for (uint32_t id : list.GetListedIds()) {
                if (list.GetThumbnailCache().Lookup(id) == nullptr)
                    return false;
            }
            return true;
        }));
        list.RedrawVisible(0);
        CImageFrameRef frame = list.GetThumbnailCache().Lookup(last);
        ASSERT_EQ(frame->GetId(), 0);
        // The picture is 13 x 7 pixels: that many and no text.
        const int pixels = frame->GetThumbnail().GetWidth() * frame->GetThumbnail().GetHeight();
        // An upper bound and not an equality, because picture pixels close to the base colour are
        // not counted. At 13 x 7 the limit is 91.
        EXPECT_LE(inked(5), pixels);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace tollaven
