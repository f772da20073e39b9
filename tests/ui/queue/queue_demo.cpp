// The transfer queue list with two hundred downloads from nginx under way, for looking at it
// for real:
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child queue_demo [--dark]
// Files of 200 KB to 3 MB come at 24 KB/s each over 24 connections, so the window, shown three
// seconds after the start, has running rows with their bars part-filled and waiting rows below;
// compressed texts (sent chunked: remote size not known) and missing files (an error state) are
// among them. The state pictures are the tests' coloured discs.

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/transfer/transfer_manager.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/peers/nginx_peer.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/queue/queue_test_support.h"
#include "ui/queue/queue_list_ctrl.h"
#include "viewers/picture/desktop_colors.h"

namespace {

using namespace tollaven;

constexpr int kTransfers = 200;

// What the demo downloads: mostly binary files, every 20th a compressed text, every 50th one
// that is missing.
std::string PathOf(int i) {
    if (i % 50 == 49) {
        return "/slow/missing-" + std::to_string(i) + ".bin";
    }
    if (i % 20 == 7) {
        return "/text/notes-" + std::to_string(i) + ".txt";
    }
    return "/slow/file-" + std::to_string(i) + ".bin";
}

void WriteFiles(const tollaven::testing::CNginxPeer& nginx) {
    for (int i = 0; i < kTransfers; ++i) {
        const std::string path = PathOf(i);
        if (path.find("missing") != std::string::npos) {
            continue;
        }
        const size_t size = 200 * 1024 + static_cast<size_t>(i * 7919 % 2900) * 1024;
        nginx.WriteFile(path.substr(1),
                        path.find(".txt") != std::string::npos
                            ? std::string(size, 'a')
                            : tollaven::testing::RandomBytes(size, static_cast<uint64_t>(i)));
    }
}

CTransferTask* QueueDownload(CTransferManager& manager, const std::string& url,
                             const std::filesystem::path& local) {
    auto* task = new CTransferTask();
    CRemoteResource request;
    request.SetUrl(url);
    request.SetLocalPath(local.string());
    request.SetTaskKind(kTaskKindDownload, 0);
    task->SetRequest(request);
    manager.AddTask(task);
    task->Queue();
    return task;
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(queue_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    // As the program does at start-up: the lists draw from the desktop colour table.
    FollowApplicationPalette();
    tollaven::testing::CNginxPeer nginx;
    if (!nginx.Start("location /slow/ { limit_rate 24k; }\n"
                     "location /text/ { gzip on; gzip_types text/plain; gzip_min_length 1;"
                     " limit_rate 4k; }")) {
        std::fprintf(stderr, "%s\n", nginx.GetError().c_str());
        return 1;
    }
    WriteFiles(nginx);
    const std::filesystem::path folder =
        tollaven::testing::PrepareEngineTest("tollaven_queue_demo");
    GetSettingsStore()->SetInt(kSettingMaxConnects, 24);
    GetSettingsStore()->SetInt(kSettingMaxConnectsPerSite, 24);
    GetSettingsStore()->SetInt(kSettingConnectionDelay, 0);
    auto* manager = new CTransferManager();
    manager->Start();

    QWidget top;
    top.setWindowTitle(QStringLiteral("Transfer Queue"));
    auto* layout = new QVBoxLayout(&top);
    auto* list = new CQueueListCtrl(manager);
    list->Create(1013, tollaven::testing::QueueColumns(), kListFullRowSelect);
    list->SetStateImages(tollaven::testing::MakeStateStrip());
    layout->addWidget(list);
    std::vector<CTransferTask*> tasks;
    for (int i = 0; i < kTransfers; ++i) {
        const std::string path = PathOf(i);
        tasks.push_back(QueueDownload(*manager, nginx.Url(path), folder / path.substr(1)));
    }
    manager->Wake();
    top.resize(1000, 520);
    QTimer::singleShot(3000, [&top, list] {
        top.show();
        QAbstractItemView* view = list->ActiveView();
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    const int result = application.exec();
    delete list;
    manager->Stop();
    for (CTransferTask* task : tasks) {
        task->Complete();
        task->Release();
    }
    manager->Release();
    std::filesystem::remove_all(folder);
    return result;
}
