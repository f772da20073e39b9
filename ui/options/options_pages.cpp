/*
 * Defines four settings pages as tables that tie control numbers to setting ids, with the range of
 * each integer field. The constructors fill the tables before any widget exists; CreatePage later
 * builds the widgets from the .ui class, attaches them and adds what the .ui file cannot hold.
 * Storing and loading go through the base class's ExchangeData and Commit, and a page overrides
 * one of them where a check or a correction is needed. Such an override returns false to keep the
 * dialog open. Control numbers count per page: 1032 is a check box on one page and an integer
 * field on another.
 */
#include "ui/options/options_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "core/files/file_system.h"
#include "core/log/log_messages.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "platform/shell/folder_picker.h"
#include "platform/window/control_id.h"
#include "platform/window/message_boxes.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "ui/controls/resource_string.h"
#include "ui_135_general_page.h"
#include "ui_2085_ftp_page.h"
#include "ui_2088_connection_page.h"
#include "ui_2089_http_page.h"

namespace tollaven {
namespace {

constexpr int32_t kDownloadFolderMaxLength = 400;
// Named because two places have to agree on it: the binding and the fault that points the user to
// this field.
constexpr int32_t kControlMaxConnectsPerSite = 1038;

// The size is fixed at 18. A further entry without a new size does not compile, while a removed
// one would leave an empty text at the end of the list. The views point at string literals and
// stay valid for the whole run.
constexpr std::array<std::string_view, 18> kBuiltInUserAgents = {
    "Mirelook/1.0",
    "Mirelook",
    "Mozilla/3.0 (compatible)",
    "Mozilla/3.0 (compatible; Mirelook 1.0)",
    "Mozilla/3.0 (compatible; MSIE 5.0)",
    "Mozilla/3.0 (compatible; MSIE 5.0; Mirelook 1.0)",
    "Mozilla/4.0 (compatible)",
    "Mozilla/4.0 (compatible; Mirelook 1.0)",
    "Mozilla/4.0 (compatible; MSIE 5.0)",
    "Mozilla/4.0 (compatible; MSIE 5.0; Mirelook 1.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0 Mirelook 1.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows 95)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows ME)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 4.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; Q312461)",
};

// An integer field with its up-down arrows and range.
void AddIntegerBinding(CSettingsPage& page, int32_t controlId, uint16_t settingId, int32_t upDownId,
                       int32_t minimum, int32_t maximum) {
    // AddBinding returns the new row of the table, and the range is filled in through that
    // reference.
    CSettingsBinding& row = page.AddBinding(controlId, settingId, kBindInteger, 0, upDownId);
    row.minimum = minimum;
    row.maximum = maximum;
}

// The small picture of a group, hidden when the program carries none.
void ShowGroupIcon(QWidget* page, int32_t id) {
    // One number serves as both the label's control id and the bitmap's resource id, so the two
    // have to be kept equal. A page without such a label is left as it is.
    auto* label = FindControl<QLabel>(page, id);
    if (label == nullptr)
        return;
    const QPixmap picture = CResourceLoader::Program().LoadBitmap(id, true);
    if (picture.isNull())
        label->hide();
    else
        label->setPixmap(picture);
}

QString PageTitle(uint32_t id) {
    return QString::fromStdString(LoadResourceString(id));
}

int AskUser(QWidget* owner, const std::string& text, uint32_t type) {
    // The box takes its title from the top-level window around the page, so it carries the
    // dialog's title.
    return MessageBoxes().Show(owner, text, owner->window()->windowTitle().toStdString(), type);
}

} // namespace

// The span refers to the static array, so callers may keep it.
std::span<const std::string_view> BuiltInUserAgents() {
    return kBuiltInUserAgents;
}

// The numbers at the end of each integer row are the arrows' control id, the minimum and the
// maximum: thumbnails, for instance, may be 16 to 400 wide.
CGeneralPage::CGeneralPage(CPropertyMap* working, CPropertyMap* real, std::string path)
    : CSettingsPage(working, real, std::move(path), PageTitle(kStringOptionsGeneral)) {
    AddBinding(1021, kSettingDownloadFolder, kBindText, kDownloadFolderMaxLength);
    AddIntegerBinding(*this, 1019, kSettingMaxLogLines, 1020, 0, 1000000);
    AddIntegerBinding(*this, 1022, kSettingMaxHistorySize, 1023, 0, 1000);
    AddIntegerBinding(*this, 1024, kSettingThumbnailsWidth, 1025, 16, 400);
    AddIntegerBinding(*this, 1026, kSettingThumbnailsHeight, 1027, 16, 400);
    AddIntegerBinding(*this, 1028, kSettingThumbnailsBorderWidth, 1029, 0, 50);
    AddIntegerBinding(*this, 1030, kSettingThumbnailsBorderHeight, 1031, 0, 50);
    // One box for both: the list's icons and the thumbnails' follow the same choice.
    AddBinding(1032, kSettingThumbnailsSystemIcon, kBindCheckBox);
    AddBinding(1032, kSettingThumbnailsSystemIconInThumb, kBindCheckBox);
    AddBinding(1033, kSettingThumbnailsStateIcon, kBindCheckBox);
    AddBinding(1034, kSettingThumbnailsShowInfo, kBindCheckBox);
    AddBinding(1035, kSettingThumbnailsShowName, kBindCheckBox);
    AddBinding(1036, kSettingEnablePopupTips, kBindCheckBox);
}

// This and the other pages' destructors stand here because the Ui classes are only declared in the
// header, and unique_ptr needs them complete.
CGeneralPage::~CGeneralPage() = default;

// The widgets have to exist before AttachPage and before InitDialog loads values into them, so
// setupUi comes first.
void CGeneralPage::CreatePage(QWidget* parent) {
    m_ui = std::make_unique<Ui::GeneralPage>();
    m_ui->setupUi(this);
    AttachPage(parent, kDialogOptionsGeneral);
    connect(m_ui->browseFolder, &QPushButton::clicked, this, [this] {
        if (BrowseForFolderIntoControl(m_ui->downloadFolder, kStringSelectDownloadFolder)) {
            // The picker wrote the folder: a change of the user's like typing it.
            emit m_ui->downloadFolder->textEdited(m_ui->downloadFolder->text());
        }
    });
}

// Reads the folder from the working copy, so the fields must have been stored by
// ExchangeData(true) before, as ApplyPages does. ApplyPages calls this only for a modified page,
// so a folder that has vanished since brings no question while the page is unchanged.
bool CGeneralPage::Commit() {
    const std::string folder = Working()->GetTextValue(kSettingDownloadFolder);
    if (FolderExists(folder))
        return CSettingsPage::Commit();
    // Any answer but yes refuses the commit: ApplyPages stops at this page, it stays modified, and
    // the dialog remains open with the text as typed.
    if (AskUser(this, FormatLogMessage(59, folder), kMessageBoxYesNo | kMessageBoxIconQuestion) !=
        kAnswerYes)
        return false;
    // The folder is made before the base class commits, so a failure leaves the real settings as
    // they were.
    if (!CreateFolderPath(folder)) {
        AskUser(this, FormatLogMessage(31, folder), kMessageBoxOk | kMessageBoxIconError);
        return false;
    }
    return CSettingsPage::Commit();
}

// Each field is checked against its own range here; how the two connection limits relate is
// checked in ExchangeData.
CConnectionPage::CConnectionPage(CPropertyMap* working, CPropertyMap* real, std::string path)
    : CSettingsPage(working, real, std::move(path), PageTitle(kStringOptionsConnection)) {
    AddIntegerBinding(*this, 1032, kSettingMaxConnects, 1034, 1, 200);
    AddIntegerBinding(*this, kControlMaxConnectsPerSite, kSettingMaxConnectsPerSite, 1039, 1, 200);
    AddIntegerBinding(*this, 1033, kSettingConnectionRetries, 1035, 0, 1000);
    AddIntegerBinding(*this, 1042, kSettingTransferRetries, 1043, 0, 1000);
    AddIntegerBinding(*this, 1036, kSettingConnectionDelay, 1037, 0, 3600);
    AddIntegerBinding(*this, 1040, kSettingConnectionTimeout, 1041, 10, 3600);
    AddBinding(2092, kSettingSslTlsVersion, kBindComboIndex);
}

CConnectionPage::~CConnectionPage() = default;

void CConnectionPage::CreatePage(QWidget* parent) {
    m_ui = std::make_unique<Ui::ConnectionPage>();
    m_ui->setupUi(this);
    AttachPage(parent, kDialogOptionsConnection);
    ShowGroupIcon(this, kBitmapOptionsDownloads);
    ShowGroupIcon(this, kBitmapOptionsRetries);
}

// The base class goes first: it checks the single fields and stores them, so the comparison below
// sees what the user has just entered. Since SelectPage also calls this, a bad pair already keeps
// the user from leaving the page, not only from applying it.
bool CConnectionPage::ExchangeData(bool save) {
    if (!CSettingsPage::ExchangeData(save))
        return false;
    // The pair is compared only when storing, and only once InitDialog has marked the page ready.
    // Loading never fails on it.
    if (!save || Working() == nullptr || !IsReady())
        return true;
    // Equal values pass: 10 in all with 10 per site is accepted, 5 in all with 6 per site is
    // refused.
    if (Working()->GetIntValue(kSettingMaxConnects) <
        Working()->GetIntValue(kSettingMaxConnectsPerSite)) {
        ShowFault({kControlMaxConnectsPerSite,
                   QStringLiteral("Please enter max connection per site integer no more than "
                                  "max downloads value.")});
        return false;
    }
    return true;
}

// The user agent is bound as text, not as a position in the list, so it need not be one of the
// texts offered.
CHttpPage::CHttpPage(CPropertyMap* working, CPropertyMap* real, std::string path)
    : CSettingsPage(working, real, std::move(path), PageTitle(kStringOptionsHttp)) {
    AddBinding(1042, kSettingHttpVersion, kBindComboIndex);
    AddBinding(1038, kSettingHttpEnableConnection, kBindCheckBox);
    AddBinding(1040, kSettingHttpConnection, kBindComboIndex);
    AddBinding(1035, kSettingHttpEnableUserAgent, kBindCheckBox);
    AddBinding(1039, kSettingUserAgent, kBindText);
    AddBinding(1054, kSettingHttpEnableReferrer, kBindCheckBox);
    AddBinding(1055, kSettingHttpEnableCookies, kBindCheckBox);
    AddBinding(1056, kSettingHttpEnableAccept, kBindCheckBox);
    AddBinding(1057, kSettingHttpEnablePragmaNoCache, kBindCheckBox);
    AddBinding(1123, kSettingHttpEnableBasicAuthentication, kBindCheckBox);
    AddBinding(1124, kSettingHttpEnableNtlmAuthentication, kBindCheckBox);
    AddBinding(1125, kSettingHttpEnableNegotiateAuthentication, kBindCheckBox);
}

CHttpPage::~CHttpPage() = default;

void CHttpPage::CreatePage(QWidget* parent) {
    m_ui = std::make_unique<Ui::HttpPage>();
    m_ui->setupUi(this);
    AttachPage(parent, kDialogOptionsHttp);
    ShowGroupIcon(this, kBitmapOptionsHttp);
    // The list is filled before InitDialog loads the page. The first item added to an empty combo
    // box becomes the current one, and the later load puts the user's own setting in its place.
    for (const std::string_view agent : BuiltInUserAgents())
        m_ui->userAgent->addItem(QString::fromUtf8(agent.data(), agent.size()));
}

// A line break would end the header line early and turn the rest into lines of its own. "A\r\nB"
// becomes "AB": the characters are dropped, with no space put in.
bool CHttpPage::Commit() {
    std::string agent = Working()->GetTextValue(kSettingUserAgent);
    std::erase_if(agent, [](char c) { return c == '\r' || c == '\n'; });
    // Written back before the base class commits, so that it is the stripped text that is kept.
    Working()->SetText(kSettingUserAgent, agent);
    return CSettingsPage::Commit();
}

// The page has a single field and no check of its own, so the base class's ExchangeData and Commit
// serve unchanged.
CFtpPage::CFtpPage(CPropertyMap* working, CPropertyMap* real, std::string path)
    : CSettingsPage(working, real, std::move(path), PageTitle(kStringOptionsFtp)) {
    AddBinding(1065, kSettingFtpDataConnectionType, kBindComboIndex);
}

CFtpPage::~CFtpPage() = default;

void CFtpPage::CreatePage(QWidget* parent) {
    m_ui = std::make_unique<Ui::FtpPage>();
    m_ui->setupUi(this);
    AttachPage(parent, kDialogOptionsFtp);
    ShowGroupIcon(this, kBitmapOptionsFtp);
}

} // namespace tollaven
