/*
 * Shows a pending credentials request in two edit fields and writes the outcome into m_request,
 * which Answer then completes with an end code.
 */
#include "ui/dialogs/credentials_dlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "net/session/request_broker.h"
#include "ui/dialogs/dialog_text.h"
#include "ui_159_credentials.h"

namespace tollaven {

CCredentialsDlg::CCredentialsDlg(CRequestBroker& broker, QWidget* parent)
    : CQuestionDlg(broker, kRequestCredentials, parent),
      m_ui(std::make_unique<Ui::CredentialsDialog>()) {
    m_ui->setupUi(this);
    connect(m_ui->ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_ui->cancel, &QPushButton::clicked, this, [this] { reject(); });
}

CCredentialsDlg::~CCredentialsDlg() = default;

void CCredentialsDlg::ShowRequest() {
    setWindowTitle(ToDisplayText(m_request.m_prompt));
    m_ui->user->setText(QString::fromStdString(m_request.m_userName));
    m_ui->password->setText(QString::fromStdString(m_request.m_password));
}

void CCredentialsDlg::SetInitialFocus() {
    // Looks at the field and not at the request, so ShowRequest has to have filled it before.
    QLineEdit* field = m_ui->user->text().isEmpty() ? m_ui->user : m_ui->password;
    field->setFocus();
}

void CCredentialsDlg::accept() {
    // Answer is given only the end code, so the typed values have to be in m_request before the
    // call.
    m_request.m_userName = m_ui->user->text().toStdString();
    m_request.m_password = m_ui->password->text().toStdString();
    Answer(kEndOk);
}

void CCredentialsDlg::reject() {
    m_request.m_cancelled = true;
    Answer(kEndCancel);
}

} // namespace tollaven
