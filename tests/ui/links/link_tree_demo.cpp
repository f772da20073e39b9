// The link tree for looking at it for real:
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child link_tree_demo
// A walk of a few hundred nodes built in memory, in every state a walk leaves behind (waiting,
// fetching, fetched, broken, stopped, redirected, not entered), with status colours on, the start
// item open and a section open with a page selected.

#include <QApplication>
#include <QTimer>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/shell/icon_cache.h"
#include "platform/shell/system_image_list.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/links/link_tree_test_support.h"
#include "ui/links/link_tree_ctrl.h"

using namespace tollaven;

namespace {

constexpr int32_t kDemoStatuses[] = {
    kLinkStatusParsed,   kLinkStatusParsed,    kLinkStatusWaiting,    kLinkStatusProcessing,
    kLinkStatusBroken,   kLinkStatusStopped,   kLinkStatusRedirected, kLinkStatusMaxRecursion,
    kLinkStatusExternal, kLinkStatusDownloaded};

// The walk's nodes; the id of a page to select.
uint32_t FillDemoWalk(testing::CMemoryProject& memory) {
    uint32_t chosen = 0;
    CLinkItem* start = memory.m_start;
    start->SetName("www.example.test");
    for (int i = 0; i < 14; ++i) {
        const std::string section = "section-" + std::to_string(i) + "/";
        const int32_t status = kDemoStatuses[i % std::size(kDemoStatuses)];
        CLinkItem* folder = memory.Add(start, section, kLinkTypeHtml, status);
        folder->SetName(i == 3 ? "A rather long title of a section page that goes on and on"
                               : "Section " + std::to_string(i));
        for (int j = 0; j < 20; ++j) {
            const std::string page = section + "page-" + std::to_string(j) + ".html";
            const int32_t pageStatus = kDemoStatuses[(i + j) % std::size(kDemoStatuses)];
            CLinkItem* node = memory.Add(folder, page, kLinkTypeHtml, pageStatus);
            node->SetName("page-" + std::to_string(j) + ".html");
            if (i == 2 && j == 4) {
                chosen = node->GetId();
            }
        }
    }
    return chosen;
}

} // namespace

TOLLAVEN_CHILD_PROGRAM(link_tree_demo) {
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    SetFileIconSource(&FileIcons());
    GetSettingsStore()->SetInt(kSettingTreeStatusColors, 1);
    GetSettingsStore()->SetInt(kSettingAutoExpand, 1);
    testing::CMemoryProject memory;
    const uint32_t chosen = FillDemoWalk(memory);

    CLinkTreeCtrl tree;
    tree.setWindowTitle(QStringLiteral("Transfer Folders"));
    tree.Create();
    tree.resize(380, 520);
    tree.SetProject(memory.m_project, true);
    tree.show();
    QTimer::singleShot(100, [&] { tree.SelectItemById(chosen); });
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    const int code = application.exec();
    SetFileIconSource(nullptr);
    return code;
}
