#include "ui/dialogs/question_dlg.h"

#include "app/app_instance.h"
#include "net/session/request_broker.h"
#include "platform/window/modal_stack.h"
#include "ui/dialogs/credentials_dlg.h"
#include "ui/dialogs/replace_file_dlg.h"

namespace tollaven {

CQuestionDlg::CQuestionDlg(CRequestBroker& broker, int32_t kind, QWidget* parent)
    : CWindow<QDialog>(parent), m_broker(broker), m_kind(kind) {
    m_request.m_kind = kind;
}

CQuestionDlg::~CQuestionDlg() {
    // A dialog that took a request and never ran still owes its worker an end.
    if (!m_settled && m_request.m_number != 0)
        m_broker.CancelRequest(m_request.m_number);
}

bool CQuestionDlg::TakePendingRequest() {
    return m_broker.FindRequest(m_request, m_kind);
}

int CQuestionDlg::DoModal() {
    ShowRequest();
    SetInitialFocus();
    return RunModalDialog(*this);
}

void CQuestionDlg::done(int code) {
    if (!m_settled) {
        m_settled = true;
        if (m_request.m_number != 0)
            m_broker.CancelRequest(m_request.m_number);
    }
    QDialog::done(code);
}

void CQuestionDlg::Answer(int endCode) {
    // Taken: the frame is not handed the request again while its worker has yet to wake.
    m_request.m_taken = true;
    m_broker.AnswerRequest(m_request);
    m_settled = true;
    done(endCode);
}

LResult CQuestionDlg::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message != kUserRequestNotice)
        return CWindowCore::OnMessage(message, wParam, lParam);
    FollowPendingRequest();
    return 0;
}

void CQuestionDlg::FollowPendingRequest() {
    if (m_settled)
        return;
    CUserRequest pending;
    if (!m_broker.FindRequest(pending, m_kind)) {
        // Ours is no longer pending either: its worker gave up or was cancelled.
        m_settled = true;
        done(kEndCancel);
        return;
    }
    if (pending.m_number == m_request.m_number)
        return;
    m_request = pending;
    ShowRequest();
}

namespace {

template <class TDialog>
bool RunIfPending(CRequestBroker& broker, QWidget* parent, QPointer<CQuestionDlg>& open) {
    TDialog dialog(broker, parent);
    if (!dialog.TakePendingRequest())
        return false;
    open = &dialog;
    dialog.DoModal();
    open = nullptr;
    return true;
}

} // namespace

bool RunPendingQuestion(CRequestBroker& broker, QWidget* parent, QPointer<CQuestionDlg>& open) {
    return RunIfPending<CCredentialsDlg>(broker, parent, open) ||
           RunIfPending<CReplaceFileDlg>(broker, parent, open);
}

} // namespace tollaven
