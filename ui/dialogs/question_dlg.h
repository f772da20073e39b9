#pragma once
// The common part of the dialogs that answer a worker's question (a login, a file that already
// exists): the request copy they show, the answer through the request broker, and the rules
// for the notice (message 2730) that the frame passes on while one is open.
//
// The frame takes the pending request into the dialog (TakePendingRequest) and runs it
// (DoModal). While it runs, a notice makes the dialog look at the broker again: it switches to
// a newer request of its kind, or closes with IDCANCEL when none of its kind is pending any
// more. However the dialog ends, its worker is released: a dialog ended without an answer (the
// frame closing) cancels its request, so that no worker waits out its time-out.

#include <QDialog>
#include <QPointer>
#include <cstdint>

#include "net/session/user_request.h"
#include "platform/window/window.h"

namespace tollaven {

class CRequestBroker;

// The end codes the question dialogs share with the frame.
inline constexpr int kEndOk = 1;
inline constexpr int kEndCancel = 2;

class CQuestionDlg : public CWindow<QDialog> {
public:
    CQuestionDlg(CRequestBroker& broker, int32_t kind, QWidget* parent);
    ~CQuestionDlg() override;

    // Copies the first pending request of the dialog's kind into it; false when none waits.
    bool TakePendingRequest();
    const CUserRequest& GetRequest() const { return m_request; }

    // Shows the request and runs the dialog through the modal runner; its end code.
    int DoModal();

    // Ends the dialog; one that has not answered cancels its request first.
    void done(int code) override;

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;

protected:
    // Fills the controls from m_request: at the start and for each newer request followed.
    virtual void ShowRequest() = 0;
    // Where the focus goes at the start.
    virtual void SetInitialFocus() {}

    // Hands m_request to the broker as the answer and ends the dialog with `endCode`.
    void Answer(int endCode);

    CUserRequest m_request;

private:
    // The notice: follow a newer request of the kind, or close when none is pending.
    void FollowPendingRequest();

    CRequestBroker& m_broker;
    const int32_t m_kind;
    // Set once the request is answered, cancelled or known to be gone: nothing more to do.
    bool m_settled = false;
};

// The frame's step on a notice when no question is open: the credentials question pending
// first, else a replace question, run modally with `open` pointing at it while it runs (the
// frame passes later notices to it). False when nothing of either kind was pending.
bool RunPendingQuestion(CRequestBroker& broker, QWidget* parent, QPointer<CQuestionDlg>& open);

} // namespace tollaven
