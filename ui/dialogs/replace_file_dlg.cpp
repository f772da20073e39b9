/*
 * Puts the question whether to replace an existing local file to the user and turns the click into
 * the asking worker's answer. ShowRequest fills the controls from m_request and runs again
 * whenever the base class follows a newer request, so it has to reset whatever the previous one
 * left. The buttons end in AnswerWith, which writes the decision into m_request before the base
 * class hands that copy to the broker and closes the dialog. Renaming and cancelling change a
 * further field of the request first.
 */
#include "ui/dialogs/replace_file_dlg.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "core/files/file_copy.h"
#include "core/shell/icon_cache.h"
#include "core/text/text_format.h"
#include "core/url/url_parts.h"
#include "core/url/url_resolve.h"
#include "net/session/request_broker.h"
#include "res/resource_ids.h"
#include "ui/dialogs/dialog_text.h"
#include "ui/dialogs/replace_file_parts.h"
#include "ui_258_replace_file.h"

namespace tollaven {
namespace {

// PickDescriptionColor compares these lines as text, so a change to the format can also change the
// colour shown.
std::string DescribeFile(const CRequestDetail& file) {
    return FormatResourceText(
        kStringFileDescription,
        {FormatSize(file.m_size, kSizeShortAndGrouped, "?"), file.m_modifiedTime});
}

void LookUpIcon(CRequestDetail& file) {
    // Only -1 starts a look-up; an index that came with the request is kept.
    if (file.m_iconIndex == -1)
        file.m_iconIndex = GetItemIconIndex(file.m_linkKind, file.m_path, true);
}

} // namespace

CReplaceFileDlg::CReplaceFileDlg(CRequestBroker& broker, QWidget* parent)
    : CQuestionDlg(broker, kRequestReplaceFile, parent),
      m_ui(std::make_unique<Ui::ReplaceFileDialog>()) {
    m_ui->setupUi(this);
    ConnectAnswers();
    connect(m_ui->newName, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    m_ui->newName->installEventFilter(this);
}

CReplaceFileDlg::~CReplaceFileDlg() = default;

void CReplaceFileDlg::ConnectAnswers() {
    // The end code alone does not tell the decision: both replace buttons end with kEndOk, and
    // skip ends with kEndCancel just as Cancel does. The difference is in m_answer.
    const struct {
        QPushButton* button;
        int32_t answer;
        int endCode;
    } answers[] = {
        {m_ui->replace, kAnswerReplace, kEndOk},
        {m_ui->skip, kAnswerSkip, kEndCancel},
        {m_ui->replaceAll, kAnswerReplaceAll, kEndOk},
        {m_ui->numerate, kAnswerNumerate, kNumerateButton},
        {m_ui->numerateAll, kAnswerNumerateAll, kNumerateAllButton},
        {m_ui->resume, kAnswerResume, kResumeButton},
        {m_ui->resumeAll, kAnswerResumeAll, kResumeAllButton},
    };
    for (const auto& entry : answers) {
        // The answer and end code are captured by value because the table is gone by the time a
        // button is clicked.
        connect(entry.button, &QPushButton::clicked, this,
                [this, answer = entry.answer, endCode = entry.endCode] {
                    AnswerWith(answer, endCode);
                });
    }
    connect(m_ui->cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_ui->rename, &QPushButton::clicked, this, [this] { RenameTo(); });
}

void CReplaceFileDlg::ShowRequest() {
    CRequestDetail& existing = m_request.m_existingFile;
    CRequestDetail& incoming = m_request.m_newFile;
    const std::string existingName(GetFileNamePart(existing.m_path));
    m_ui->question->setText(ToDisplayText(FormatResourceText(kStringFileExists, {existingName})));
    const std::string freeVariant =
        MakeUniqueFileName(existing.m_path, kFirstFreeNumber, kLastFreeNumber);
    m_proposedName = GetFileNamePart(freeVariant);
    m_ui->existingPath->setText(ToDisplayText(existing.m_path));
    m_ui->incomingPath->setText(ToDisplayText(incoming.m_path));
    // Both paths read from their start, so that the two line up.
    m_ui->existingPath->setCursorPosition(0);
    m_ui->incomingPath->setCursorPosition(0);
    m_ui->newName->setText(ToDisplayText(m_proposedName));
    m_existingLine = DescribeFile(existing);
    m_incomingLine = DescribeFile(incoming);
    // With an incoming line "Size: 9..." and an existing line "Size: 10...", '9' sorts after '1',
    // so both lines turn dark red.
    const QColor color = PickDescriptionColor(m_existingLine, m_incomingLine);
    m_ui->existingLine->SetText(ToDisplayText(m_existingLine));
    m_ui->incomingLine->SetText(ToDisplayText(m_incomingLine));
    m_ui->existingLine->SetColor(color);
    m_ui->incomingLine->SetColor(color);
    LookUpIcon(existing);
    LookUpIcon(incoming);
    m_ui->existingIcon->SetIconIndex(existing.m_iconIndex);
    m_ui->incomingIcon->SetIconIndex(incoming.m_iconIndex);
    // Called here as well because setText sends no textChanged when the new request proposes the
    // same name, while its resume permission may differ.
    UpdateControls();
}

void CReplaceFileDlg::UpdateControls() {
    m_ui->rename->setEnabled(!m_ui->newName->text().trimmed().isEmpty());
    const bool resumable = m_request.m_resumeAllowed > 0;
    m_ui->resume->setVisible(resumable);
    m_ui->resumeAll->setVisible(resumable);
}

bool CReplaceFileDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the name field renames: the field's button becomes the default one.
    if (watched == m_ui->newName && event->type() == QEvent::FocusIn)
        m_ui->rename->setDefault(true);
    return CQuestionDlg::eventFilter(watched, event);
}

void CReplaceFileDlg::AnswerWith(int32_t answer, int endCode) {
    m_request.m_answer = answer;
    Answer(endCode);
}

void CReplaceFileDlg::RenameTo() {
    const std::string typed = m_ui->newName->text().trimmed().toStdString();
    if (typed.empty())
        return;
    // The new target travels to the broker in the existing file's path, which no longer names the
    // existing file after this.
    m_request.m_existingFile.m_path = ResolveUrl(m_request.m_existingFile.m_path, typed, false);
    AnswerWith(kAnswerRenameTo, kRenameButton);
}

void CReplaceFileDlg::reject() {
    // Cancelling is sent as an answer, so the dialog counts as settled and done() does not cancel
    // the request at the broker too.
    m_request.m_cancelled = true;
    AnswerWith(kAnswerSkipAll, kEndCancel);
}

} // namespace tollaven
