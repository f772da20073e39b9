/*
 * Runs the Options dialog on a copy of the settings, so that edits reach the store only through
 * the pages' commits. ShowOptionsDialog fills the copy, adds the pages, runs the dialog and then
 * records the page last shown.
 */
#include "ui/options/show_options_dialog.h"

#include <memory>

#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_persistence.h"
#include "core/settings/settings_store.h"
#include "ui/options/options_dlg.h"
#include "ui/options/options_pages.h"
#include "ui/options/proxy_page.h"

namespace tollaven {

void AddOptionsPages(COptionsDlg& dialog, CPropertyMap& working, CPropertyMap& real) {
    dialog.AddPage(std::make_unique<CGeneralPage>(&working, &real, "general"));
    dialog.AddPage(std::make_unique<CConnectionPage>(&working, &real, "connections"));
    dialog.AddPage(std::make_unique<CProxyPage>(&working, &real, "connections\\proxy"));
    dialog.AddPage(std::make_unique<CHttpPage>(&working, &real, "HTTP"));
    dialog.AddPage(std::make_unique<CFtpPage>(&working, &real, "FTP"));
}

void ShowOptionsDialog(QWidget* parent) {
    CSettingsStore& real = *GetSettingsStore();
    // Declared before the dialog, and so destroyed after it: the pages hold plain pointers to this
    // map. It is filled before any page is made over it.
    CPropertyMap working;
    real.CopyTo(working);
    COptionsDlg dialog(real.GetTextValue(kSettingLastSettingsPath), parent);
    AddOptionsPages(dialog, working, real);
    dialog.DoModal();
    // Saved after Cancel too, for the page on show; OK that applied changes saved it already.
    real.SetText(kSettingLastSettingsPath, dialog.GetCurrentPagePath());
    if (!dialog.SavedOnOk())
        SaveSettings();
}

} // namespace tollaven
