// The whole main view for looking at it for real: a site halfway through its walk, the picture
// chosen in the list shown in the content pane, transfers in the queue and a few minutes of
// received bytes in the rate graph.
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child main_view_demo

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "net/transfer/transfer_manager.h"
#include "res/resource_ids.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/main/main_view_test_support.h"
#include "tests/ui/queue/queue_test_support.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/queue/queue_list_ctrl.h"

namespace {

using namespace tollaven;

// A picture worth looking at: a sky, a sun and hills.
std::string WritePicture(const std::string& path) {
    // The colour arguments and shapes are plain QPainter work on an in-memory image. The path
    // comes back unchanged, so the call can stand as an argument where the file's name is needed.
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(180, 220, 250));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 210, 60));
    painter.drawEllipse(QPoint(240, 60), 30, 30);
    painter.setBrush(QColor(60, 140, 60));
    // The centre lies at y 230, below the 200-pixel image, so only the cap from y 140 down shows
    // and the ellipse reads as a hill. The second hill works the same way, from y 160.
    painter.drawEllipse(QPoint(80, 230), 160, 90);
    painter.setBrush(QColor(40, 110, 50));
    painter.drawEllipse(QPoint(280, 240), 140, 80);
    // Painting has to end before the image is saved, so the painter is closed by hand instead of
    // at the end of the scope.
    painter.end();
    image.save(QString::fromStdString(path), "PNG");
    return path;
}

void FillSite(testing::CViewBench& bench, const std::string& picture) {
    CLinkItem* start = bench.m_start;
    CLinkItem* gallery = bench.Add(start, "gallery/", kLinkTypeHtml, kLinkStatusParsed);
    bench.Add(start, "about.html", kLinkTypeHtml, kLinkStatusParsed);
    bench.Add(start, "news/", kLinkTypeHtml, kLinkStatusProcessing);
    bench.Add(start, "archive/", kLinkTypeHtml, kLinkStatusWaiting);
    // This is the one node given a local file, and SelectPicture looks it up by exactly this name,
    // so the two strings must stay equal.
    bench.Add(gallery, "gallery/hills.png", kLinkTypeImage, kLinkStatusDownloaded, picture);
    bench.Add(gallery, "gallery/harbour.jpg", kLinkTypeImage, kLinkStatusProcessing);
    bench.Add(gallery, "gallery/notes.txt", kLinkTypeText, kLinkStatusWaiting);
    bench.Add(gallery, "gallery/old.gif", kLinkTypeImage, kLinkStatusBroken);
    bench.Add(gallery, "gallery/2025/", kLinkTypeHtml, kLinkStatusWaiting);
}

// The returned pointers stay with the caller, which owes each task one Release once the event loop
// has ended.
std::vector<CTransferTask*> FillQueue(CTransferManager& manager) {
    const testing::SFakeTask facts[] = {
        {"http://127.0.0.1:9/gallery/harbour.jpg", "/home/user/Downloads/gallery/harbour.jpg",
         734003, 2097152, 181000, 4, 7},
        {"http://127.0.0.1:9/news/index.html", "/home/user/Downloads/news/index.html", 12288, -1,
         32550, 1, -1},
        {"http://127.0.0.1:9/gallery/video.mp4", "/home/user/Downloads/gallery/video.mp4", 52428800,
         157286400, 2400000, 22, 44},
    };
    std::vector<CTransferTask*> tasks;
    for (const testing::SFakeTask& fact : facts) {
        tasks.push_back(testing::MakeTask(fact));
        manager.AddTask(tasks.back());
    }
    return tasks;
}

// The gallery in the tree, and its picture in the list.
void SelectPicture(CDownloaderView& view) {
    CLinkTreeCtrl& tree = *view.GetLinkTree();
    // Id 0 ends the walk. The first node whose text contains "gallery" is taken, and its children,
    // which also carry the word, are not reached.
    for (uint32_t id = tree.GetFirstItem(); id != 0; id = tree.GetNextItem(id)) {
        if (tree.GetItemText(id).find("gallery") != std::string::npos) {
            tree.SelectItemById(id);
            break;
        }
    }
    CLinkListCtrl& list = *view.GetLinkList();
    (void)QTest::qWaitFor(
        [&] {
            // The ids are read afresh on every poll, because the rows may not be listed yet right
            // after the tree selection. If none turns up within 3 seconds the demo goes on without
            // a picture.
            for (uint32_t id : list.GetListedIds()) {
                CLinkItem* item = tree.GetProject()->FindItem(id, false);
                if (item != nullptr && item->GetName() == "gallery/hills.png")
                    return list.SelectItemById(id);
            }
            return false;
        },
        3000);
    QTest::qWait(200);
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(main_view_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    int result = 0;
    {
        // The bench lives in an inner block so that its widgets are destroyed while the
        // QApplication still exists. The exit code is kept outside for that reason.
        testing::CViewBench bench;
        FillSite(bench, WritePicture(bench.FilePath("hills.png")));
        // A few minutes of a walk's received bytes, the newest second on the right.
        for (int second = 0; second < 240; ++second) {
            // A saw-tooth that restarts each minute with a 7-second ripple on it. Second 59 gives
            // 59 * 40000 + 3 * 150000 = 2810000, and with the base of 200000 a sample of 3010000.
            const int64_t wave = (second % 60) * 40000 + (second % 7) * 150000;
            bench.m_sampler.AddSample(200000 + wave, bench.m_second);
            ++bench.m_second;
        }
        const std::vector<CTransferTask*> tasks = FillQueue(*bench.m_manager);
        // The mode must be stored before MakeView, since a new view takes its list mode from the
        // settings.
        bench.m_settings.SetInt(kSettingListMode, kLinkListDetails);
        CDownloaderView& view = bench.MakeView(1000, 720, false);
        bench.m_frame->setWindowTitle(QStringLiteral("Tollaven 1.4 - KARSENT Software"));
        bench.m_frame->LoadMenuBar(kMenuMain);
        view.GetQueueList()->RebuildItems();
        SelectPicture(view);
        view.DrawRateGraph();
        bench.m_frame->move(0, 0);
        bench.m_frame->show();
        view.GetLinkTree()->setFocus();
        // The demo ends by itself after a minute, so an unattended run cannot hang.
        QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
        result = QApplication::exec();
        // The tasks are released inside the block, while the bench and its manager are still
        // alive.
        for (CTransferTask* task : tasks)
            task->Release();
    }
    return result;
}
