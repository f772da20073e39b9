#pragma once
// "Prompt": the user name and password a server asks for, titled with the worker's prompt (the
// server's address). OK answers with both; Cancel, Esc and the close box answer cancelled.

#include <memory>

#include "ui/dialogs/question_dlg.h"

namespace Ui {
class CredentialsDialog;
}

namespace tollaven {

class CCredentialsDlg : public CQuestionDlg {
public:
    // Control ids.
    static constexpr int kUserEdit = 1066;
    static constexpr int kPasswordEdit = 1067;

    explicit CCredentialsDlg(CRequestBroker& broker, QWidget* parent = nullptr);
    ~CCredentialsDlg() override;

    // OK: answers with the user name and password typed.
    void accept() override;
    // Cancel: answers with the request cancelled.
    void reject() override;

protected:
    void ShowRequest() override;
    // The user field when it is empty, else the password field.
    void SetInitialFocus() override;

private:
    std::unique_ptr<Ui::CredentialsDialog> m_ui;
};

} // namespace tollaven
