// The download dialogs and the questions of a download, filled as in real use, for looking at
// them for real (one window each; --dark after the name for the dark palette):
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child credentials_demo
// and the same with replace_demo, download_file_demo, download_site_demo and properties_demo.

#include <QApplication>
#include <QTimer>
#include <memory>

#include "core/shell/icon_cache.h"
#include "links/history/history_list.h"
#include "links/site/site_item.h"
#include "platform/shell/system_image_list.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/dialogs/question_test_support.h"
#include "ui/dialogs/credentials_dlg.h"
#include "ui/dialogs/download_dlg.h"
#include "ui/dialogs/link_properties_dlg.h"
#include "ui/dialogs/replace_file_dlg.h"

namespace tollaven {
namespace {

// The demo's application: the test look, file icons, and an end after a minute at the latest
// (every event loop ends, the dialog's too).
class CDemoApplication {
public:
    CDemoApplication(int& argc, char** argv) : m_application(argc, argv) {
        ApplyDemoLook(argc, argv);
        SetFileIconSource(&FileIcons());
        QTimer::singleShot(60000, [] { QCoreApplication::exit(0); });
    }
    ~CDemoApplication() { SetFileIconSource(nullptr); }

private:
    QApplication m_application;
};

int RunQuestion(CQuestionDlg& dialog) {
    if (!dialog.TakePendingRequest())
        return 1;
    dialog.DoModal();
    return 0;
}

int RunCredentialsDemo() {
    testing::CTestBroker broker;
    testing::CAskingWorker worker(broker, "http://downloads.example.org:8080", "alice");
    CCredentialsDlg dialog(broker);
    return RunQuestion(dialog);
}

int RunReplaceDemo() {
    testing::CTestBroker broker;
    const CRequestDetail incoming(
        "http://releases.example.org/images/24.04/tollaven-demo-24.04-desktop-amd64.iso", 0,
        int64_t{6114656256}, "2026-12-13 09:41:07", 0);
    const CRequestDetail existing("/home/alice/Downloads/tollaven-demo-24.04-desktop-amd64.iso", 0,
                                  int64_t{2147483648}, "2026-12-12 22:15:43", 0);
    testing::CAskingWorker worker(broker, incoming, existing, 1);
    CReplaceFileDlg dialog(broker);
    return RunQuestion(dialog);
}

void FillAddressHistory() {
    CHistoryList* history = GetHistoryList(kAddressHistoryList);
    for (const char* address : {"ftp://mirror.example.net/pub/tools/", "http://www.example.org/",
                                "https://docs.example.com/manual/index.html"})
        history->Add(address, false, 50);
}

int RunDownloadDemo(int32_t kind) {
    FillAddressHistory();
    CDownloadDlg dialog(kind);
    SDownloadOptions options;
    if (kind == kDownloadKindSite) {
        options.address = "https://docs.example.com/manual/";
        options.localPath = "/home/alice/Downloads/docs.example.com";
        options.recursion = 10;
        options.includeHost = true;
    } else {
        options.address = "https://downloads.example.org/releases/tollaven-1.4-x86_64.tar.gz";
        options.localPath = "/home/alice/Downloads/tollaven-1.4-x86_64.tar.gz";
        options.referrer = "https://downloads.example.org/releases/";
    }
    dialog.SetOptions(options);
    dialog.DoModal();
    return 0;
}

int RunPropertiesDemo() {
    CLinkPropertiesDlg dialog;
    SLinkProperties properties;
    properties.name = "tollaven-1.4-x86_64.tar.gz";
    properties.address = "https://downloads.example.org/releases/tollaven-1.4-x86_64.tar.gz";
    properties.referrer = "https://downloads.example.org/releases/";
    properties.localPath = "/home/alice/Downloads/downloads.example.org/tollaven-1.4-x86_64.tar.gz";
    properties.information =
        FormatLinkInformation("Downloaded", "<a href=\"tollaven-1.4-x86_64.tar.gz\">", "ARCHIVE",
                              "4.71 MB (4,938,291 Bytes)", "4.71 MB (4,938,291 Bytes)");
    dialog.SetProperties(properties);
    dialog.DoModal();
    return 0;
}

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(credentials_demo) {
    tollaven::CDemoApplication application(argc, argv);
    return tollaven::RunCredentialsDemo();
}

TOLLAVEN_CHILD_PROGRAM(replace_demo) {
    tollaven::CDemoApplication application(argc, argv);
    return tollaven::RunReplaceDemo();
}

TOLLAVEN_CHILD_PROGRAM(download_file_demo) {
    tollaven::CDemoApplication application(argc, argv);
    return tollaven::RunDownloadDemo(tollaven::kDownloadKindFile);
}

TOLLAVEN_CHILD_PROGRAM(download_site_demo) {
    tollaven::CDemoApplication application(argc, argv);
    return tollaven::RunDownloadDemo(tollaven::kDownloadKindSite);
}

TOLLAVEN_CHILD_PROGRAM(properties_demo) {
    tollaven::CDemoApplication application(argc, argv);
    return tollaven::RunPropertiesDemo();
}
