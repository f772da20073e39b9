/*
 * Edits one SDownloadOptions in a dialog whose form depends on the kind. DoModal fills the widgets
 * from m_options and runs the dialog; Browse and accept read the widgets back. While
 * m_targetEdited is 0, each change of the address makes FollowAddress rebuild the target's file
 * name. That counter tells the dialog's own writes from the user's, and m_ready holds the
 * following back until the first filling is done. SetOptions has to come before DoModal, since
 * setting the options alone does not touch the widgets.
 */
#include "ui/dialogs/download_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/files/file_system.h"
#include "core/files/local_path.h"
#include "core/text/text_split.h"
#include "links/history/history_list.h"
#include "links/site/site_item.h"
#include "platform/window/control_id.h"
#include "platform/window/message_boxes.h"
#include "platform/window/modal_stack.h"
#include "ui/dialogs/combo_string_sink.h"
#include "ui/dialogs/local_target_path.h"
#include "ui_129_download_site.h"
#include "ui_260_download.h"

namespace tollaven {
namespace {

// The user edited the target: no more live names for this dialog.
constexpr int kTargetEditedForGood = 10;

struct SKindTexts {
    int32_t kind;
    const char* title;
    const char* targetLabel;
};
constexpr SKindTexts kKindTexts[] = {
    {kDownloadKindFile, "Download File", "&Download to local file:"},
    {kDownloadKindPage, "Download Page", "&Download to local file:"},
    {kDownloadKindSite, "Download Site", "&Download to local folder:"},
};

// The folder part of a path up to and with its last separator; empty without one.
std::string GetPathFolder(std::string_view path) {
    // Both separators count, and the last of either kind decides: "a/b\c.zip" gives "a/b\", and
    // "c.zip" gives an empty string.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

int ShowMessage(QWidget* owner, const std::string& text, uint32_t type) {
    return MessageBoxes().Show(owner, text, QApplication::applicationDisplayName().toStdString(),
                               type);
}

} // namespace

CDownloadDlg::CDownloadDlg(int32_t kind, QWidget* parent) : QDialog(parent), m_kind(kind) {
    // The form object is needed only to build the widgets, which belong to the dialog afterwards.
    // The two forms are separate types, so the members are looked up by control id below.
    if (kind == kDownloadKindSite) {
        Ui::DownloadSiteDialog ui;
        ui.setupUi(this);
    } else {
        Ui::DownloadDialog ui;
        ui.setupUi(this);
    }
    m_targetLabel = FindControl<QLabel>(this, kTargetLabel);
    m_localPath = FindControl<QLineEdit>(this, kLocalPathEdit);
    m_address = FindControl<QComboBox>(this, kAddressCombo);
    m_recursion = FindControl<QSpinBox>(this, kRecursionEdit);
    m_referrer = FindControl<QLineEdit>(this, kReferrerEdit);
    m_includeHost = FindControl<QCheckBox>(this, kIncludeHostCheck);
    m_preservePath = FindControl<QCheckBox>(this, kPreservePathCheck);
    connect(FindControl<QPushButton>(this, kBrowseButton), &QPushButton::clicked, this,
            [this] { Browse(); });
    connect(FindControl<QPushButton>(this, kStartButton), &QPushButton::clicked, this,
            [this] { accept(); });
    connect(FindControl<QPushButton>(this, kCancelButton), &QPushButton::clicked, this,
            [this] { reject(); });
    // Both signals also fire when the code sets the text, so the two handlers have to check the
    // dialog's state themselves.
    connect(m_address, &QComboBox::editTextChanged, this, [this] { FollowAddress(); });
    connect(m_localPath, &QLineEdit::textChanged, this, [this] { NoteTargetEdited(); });
}

CDownloadDlg::~CDownloadDlg() = default;

bool CDownloadDlg::IsFileKind() const {
    return m_kind == kDownloadKindFile || m_kind == kDownloadKindPage;
}

int CDownloadDlg::DoModal() {
    InitDialog();
    return RunModalDialog(*this);
}

void CDownloadDlg::InitDialog() {
    m_ready = false;
    // The dialog's own filling is no edit of the user's.
    m_targetEdited = 1;
    ShowFields();
    m_recursion->setRange(kMinRecursion, kMaxRecursion);
    for (const SKindTexts& texts : kKindTexts) {
        // A kind without a row in the table keeps the title and label of its form.
        if (texts.kind == m_kind) {
            setWindowTitle(QString::fromUtf8(texts.title));
            m_targetLabel->setText(QString::fromUtf8(texts.targetLabel));
        }
    }
    // The address is already in the edit field at this point. The sink puts it back after adding
    // the first item, so filling the list does not replace it.
    CComboStringSink sink(m_address);
    GetHistoryList(kAddressHistoryList)->Enumerate(sink);
    SetInitialFocus();
    // From here on a change of the target counts as the user's, so this has to follow all of the
    // filling above.
    m_targetEdited = 0;
    m_ready = true;
}

void CDownloadDlg::ShowFields() {
    // Only what changed is written: a rewrite of the same text would count as an edit.
    const QString localPath = QString::fromStdString(m_options.localPath);
    if (m_localPath->text() != localPath)
        m_localPath->setText(localPath);
    const QString address = QString::fromStdString(m_options.address);
    if (m_address->currentText() != address)
        m_address->setEditText(address);
    m_recursion->setValue(m_options.recursion);
    m_referrer->setText(QString::fromStdString(m_options.referrer));
    // A referrer is read from its start, as the other addresses are.
    m_referrer->setCursorPosition(0);
    m_includeHost->setChecked(m_options.includeHost);
    m_preservePath->setChecked(m_options.preservePath);
}

void CDownloadDlg::ReadFields() {
    m_options.localPath = m_localPath->text().toStdString();
    m_options.address = m_address->currentText().toStdString();
    m_options.recursion = m_recursion->value();
    m_options.referrer = m_referrer->text().toStdString();
    m_options.includeHost = m_includeHost->isChecked();
    m_options.preservePath = m_preservePath->isChecked();
}

void CDownloadDlg::SetInitialFocus() {
    // A site with a known address lacks only its folder, so the focus starts there; otherwise it
    // starts at the address.
    const bool toTarget = !m_options.address.empty() && !IsFileKind();
    QLineEdit* field = toTarget ? m_localPath : m_address->lineEdit();
    // The combo box hands its focus on to its edit field.
    if (toTarget)
        m_localPath->setFocus();
    else
        m_address->setFocus();
    // The end of a long text is what tells one address or path from the next.
    field->end(false);
}

void CDownloadDlg::FollowAddress() {
    // For a site the target is a folder, so no file name is derived from the address.
    if (!m_ready || m_targetEdited != 0 || !IsFileKind())
        return;
    const std::string address = m_address->currentText().toStdString();
    // Only the name part follows the address: with "/data/old.zip" as the target, "/data/" is kept
    // and the newly proposed name is put behind it.
    const std::string folder = GetPathFolder(m_localPath->text().toStdString());
    const std::string target = MakeAbsolutePath(folder, MakeProposedLocalName(address));
    // Raised from 0 to 1 around the write, so that NoteTargetEdited, called by setText, does not
    // take it for an edit. Back at 0, the next address change is followed again.
    ++m_targetEdited;
    m_localPath->setText(QString::fromStdString(target));
    --m_targetEdited;
}

void CDownloadDlg::NoteTargetEdited() {
    // Once at 10 the value stays there, because FollowAddress returns before its own counting;
    // only InitDialog sets it back to 0.
    if (m_targetEdited == 0)
        m_targetEdited = kTargetEditedForGood;
}

void CDownloadDlg::Browse() {
    // ShowFields below rewrites the widgets from m_options, so what was typed has to be stored
    // first or it would be lost.
    ReadFields();
    const std::string chosen =
        MakeLocalTargetPath(!IsFileKind(), m_options.localPath, true, this, std::string(), false);
    if (!chosen.empty())
        m_options.localPath = chosen;
    // A newly chosen path changes the target field while the counter is 0, so it counts as the
    // user's edit and ends the live name. After an empty answer the path is unchanged and no edit
    // is noted.
    ShowFields();
}

bool CDownloadDlg::EnsureTargetFolder() {
    // For a file or page the name is cut off, so that "/data/new/a.zip" checks and creates
    // "/data/new/"; a site's path is itself the folder.
    const std::string folder =
        IsFileKind() ? GetPathFolder(m_options.localPath) : m_options.localPath;
    if (FolderExists(folder))
        return true;
    // Any answer but Yes leaves the dialog open with the fields as they are.
    if (ShowMessage(this, "Local path not found: " + folder + "\nCreate?",
                    kMessageBoxYesNo | kMessageBoxIconQuestion) != kAnswerYes)
        return false;
    if (CreateFolderPath(folder))
        return true;
    ShowMessage(this, "Cannot create local path: " + folder, kMessageBoxOk | kMessageBoxIconError);
    return false;
}

void CDownloadDlg::accept() {
    ReadFields();
    // Checked ahead of the folder, so an empty path gets its own message and not the offer to
    // create a folder without a name.
    if (m_options.localPath.empty()) {
        ShowMessage(this, "Path is empty.", kMessageBoxOk | kMessageBoxIconWarning);
        return;
    }
    if (!EnsureTargetFolder())
        return;
    // Trimmed before the test, so a referrer of blanks only ends up empty and switched off.
    TrimWhiteSpaceInPlace(m_options.referrer);
    m_options.referrerEnabled = !m_options.referrer.empty();
    // The base class ends the dialog; the early returns above leave it open for another try.
    QDialog::accept();
}

} // namespace tollaven
