// The start of a download typed into the address bar or asked for with a download command: a
// site item with the kind's options, the download dialog when asked, the address checked and
// made ready (a typed password goes to the password store, never into the address), the
// address history, and the walk handed to the view.

#include <string>

#include "app/data_files.h"
#include "core/files/local_path.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/text_split.h"
#include "links/history/history_list.h"
#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "net/auth/password_store.h"
#include "platform/kernel/format.h"
#include "platform/window/message_boxes.h"
#include "ui/dialogs/download_dlg.h"
#include "ui/dialogs/local_target_path.h"
#include "ui/dialogs/question_dlg.h"
#include "ui/main/main_frame.h"
#include "ui/main/product_texts.h"
#include "ui/main/start_address.h"

namespace tollaven {

namespace {

// The recursion a site download starts with when the setting holds none.
constexpr int32_t kDefaultSiteRecursion = 10;

// Holds the site item's reference until the start is over.
struct SSiteReference {
    CSiteItem* site;
    ~SSiteReference() { site->Release(); }
};

void TellUser(QWidget* owner, const std::string& text) {
    MessageBoxes().Show(owner, text, kProductName, kMessageBoxOk | kMessageBoxIconWarning);
}

SDownloadOptions OptionsOf(const CSiteItem& site, const std::string& address) {
    SDownloadOptions options;
    options.address = address;
    options.localPath = site.GetTextOption(kSiteDestination);
    options.recursion = site.GetIntOption(kSiteRecursion);
    options.preservePath = site.GetIntOption(kSitePreservePath) != 0;
    options.includeHost = site.GetIntOption(kSitePreserveHost) != 0;
    options.referrer = site.GetTextOption(kSiteReferrer);
    options.referrerEnabled = site.GetIntOption(kSiteEnableReferrer) != 0;
    return options;
}

void TakeOptions(CSiteItem& site, const SDownloadOptions& options) {
    site.SetText(kSiteDestination, options.localPath);
    site.SetInt(kSiteRecursion, options.recursion);
    site.SetInt(kSitePreservePath, options.preservePath ? 1 : 0);
    site.SetInt(kSitePreserveHost, options.includeHost ? 1 : 0);
    site.SetText(kSiteReferrer, options.referrer);
    site.SetInt(kSiteEnableReferrer, options.referrerEnabled ? 1 : 0);
}

// The kind's options before the dialog or the start.
void SetKindOptions(CSiteItem& site, const std::string& address, bool showDialog, int32_t kind) {
    site.SetInt(kSiteDownloadKind, kind);
    if (kind == kDownloadKindFile || kind == kDownloadKindPage) {
        site.SetInt(kSiteRecursion, 1);
        site.SetInt(kSitePreservePath, 0);
        site.SetInt(kSitePreserveHost, 0);
        // One safe file name, joined under the download folder: an address can never name a
        // file outside it.
        site.SetText(kSiteDestination, MakeAbsolutePath(site.GetTextOption(kSiteDestination),
                                                        MakeProposedLocalName(address)));
    } else if (!showDialog) {
        site.SetInt(kSiteRecursion, 1);
    } else {
        const int32_t stored = GetSettingsStore()->GetIntValue(kSettingDefaultMaxRecursion);
        site.SetInt(kSiteRecursion, stored > 0 ? stored : kDefaultSiteRecursion);
    }
}

} // namespace

bool CMainFrame::CheckStartAddress(std::string& address) {
    address = std::string(TrimWhiteSpace(address));
    if (address.empty()) {
        TellUser(this, "Empty URL.");
        return false;
    }
    if (!m_view->IsNewStartUrl(address)) {
        TellUser(this, FormatString("URL \"%s\" already in list.", address));
        return false;
    }
    if (IsLocalPathString(address))
        return true;
    std::string ready = address;
    std::optional<SStartPassword> password;
    if (!PrepareRemoteStartAddress(ready, password)) {
        TellUser(this, FormatString("Invalid URL \"%s\".", address));
        return false;
    }
    // The walk is kept under the address made ready (no password, its parts rebuilt): a walk
    // typed again with its password, or spelt another way, is the same walk.
    if (ready != address && !m_view->IsNewStartUrl(ready)) {
        TellUser(this, FormatString("URL \"%s\" already in list.", ready));
        return false;
    }
    if (password.has_value())
        GetPasswordStore()->SetPassword(password->key, password->password);
    address = ready;
    return true;
}

void CMainFrame::StartDownload(const std::string& typed, bool showDialog, int32_t kind) {
    if (m_view == nullptr)
        return;
    std::string address(TrimWhiteSpace(typed));
    if (address.empty() && !showDialog)
        return;
    if (!showDialog && IsLocalPathString(address))
        kind = kDownloadKindSite;
    SSiteReference reference{new CSiteItem(address)};
    CSiteItem& site = *reference.site;
    SetKindOptions(site, address, showDialog, kind);
    for (;;) {
        if (showDialog) {
            CDownloadDlg dialog(kind, this);
            dialog.SetOptions(OptionsOf(site, address));
            if (dialog.DoModal() != kEndOk)
                return;
            const SDownloadOptions& chosen = dialog.GetOptions();
            TakeOptions(site, chosen);
            address = chosen.address;
            if (kind == kDownloadKindSite)
                GetSettingsStore()->SetInt(kSettingDefaultMaxRecursion, chosen.recursion);
        }
        if (CheckStartAddress(address))
            break;
        if (!showDialog)
            return;
    }
    GetHistoryList(kAddressHistoryList)
        ->Add(address, false, GetSettingsStore()->GetIntValue(kSettingMaxHistorySize));
    SaveHistoryFile(kAddressHistoryList);
    RefillAddressList();
    site.SetURI(address);
    site.GetFilter().SetTypeMask(kLinkFilterJobTypes);
    m_view->AddStartItem(&site);
}

} // namespace tollaven
