// The Options dialog for looking at it for real, on one page:
//   scripts/screenshot.sh shot.png -- build/dev/tests/ui/ui_tests --child options_demo PAGE
//   [--dark]
// PAGE is "general", "connections", "connections\proxy", "HTTP" or "FTP"; "entry" shows
// "Enter Proxy" instead. The settings are the defaults, with three proxy mappings listed.

#include <QApplication>
#include <QTimer>
#include <string_view>

#include "core/settings/app_settings.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/options/options_dlg.h"
#include "ui/options/proxy_entry_dlg.h"
#include "ui/options/show_options_dialog.h"

TOLLAVEN_CHILD_PROGRAM(options_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyTestLook();
    std::string_view page = "general";
    for (int i = 3; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--dark")
            QApplication::setPalette(DarkTestPalette());
        else
            page = argv[i];
    }
    CSettingsSchema* schema = GetSettingsSchema();
    schema->RegisterDefaults(kSettingsGroupAll);
    RegisterAppSettings();
    CSettingsStore& store = *GetSettingsStore();
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), store);
    store.SetText(kSettingDownloadFolder, "/home/user/Downloads/Mirrors");
    store.SetText(kSettingProxyAll, "HTTP->http://proxy.example.org:3128;"
                                    "HTTPS->socks5://alice@socks.example.org:1080;"
                                    "FTP->http://proxy.example.org:3128;");
    store.SetText(kSettingProxyHttp, "http://proxy.example.org:3128");
    store.SetInt(kSettingProxyHttpEnabled, 1);
    store.SetText(kSettingProxySkipList, "intranet.example.org; *.local");

    if (page == "entry") {
        CProxyEntryDlg entry;
        entry.m_server = "socks.example.org";
        entry.m_userName = "alice";
        entry.m_password = "secret";
        entry.m_proxyType = 9;
        entry.move(40, 40);
        QTimer::singleShot(0, &entry, [&entry] { entry.show(); });
        QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
        return entry.DoModal();
    }
    CPropertyMap working;
    store.CopyTo(working);
    COptionsDlg dialog{std::string(page)};
    AddOptionsPages(dialog, working, store);
    dialog.InitDialog();
    dialog.move(40, 40);
    dialog.show();
    // Never outlives whoever started it by long.
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}
