/*
 * Edits one proxy entry: the members hold the entry, DoModal copies them into the fields, and
 * accept copies the fields back once server and port have passed their checks. A refused or
 * cancelled dialog therefore leaves server, port and login as they were. Choosing a protocol or a
 * proxy type puts that type's usual port in the port field.
 */
#include "ui/options/proxy_entry_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <array>

#include "core/url/url_scheme.h"
#include "platform/window/message_boxes.h"
#include "platform/window/modal_stack.h"
#include "ui/options/settings_binding.h"
#include "ui_2090_proxy_entry.h"

namespace tollaven {
namespace {

// Proxy ports, not the schemes' own: HTTP proxies commonly listen on 8000, SOCKS on 1080.
constexpr std::array<int32_t, kUrlSchemeCount> kProxyDefaultPort = {-1, 8000, 8000, 21,   21, 21,
                                                                    21, 22,   1080, 1080, 25, 0};
// The protocols whose downloads an entry can be for. The first is the default when the entry names
// none.
constexpr std::array<int32_t, 3> kOfferedProtocols = {kSchemeHttp, kSchemeHttps, kSchemeFtp};
constexpr std::array<int32_t, 4> kProxyTypes = {kSchemeHttp, kSchemeHttps, kSchemeSocks4,
                                                kSchemeSocks5};
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;

} // namespace

QString GetSchemeDisplayName(int32_t scheme) {
    const CUrlSchemeRow* row = GetUrlSchemeRow(scheme);
    return row != nullptr ? QString::fromUtf8(row->name.data(), row->name.size()) : QString();
}

int32_t GetProxyDefaultPort(int32_t scheme) {
    // The scheme number is the index into the table, so the table has to follow the order of the
    // scheme constants. Numbers outside it give -1.
    return scheme >= 0 && scheme < kUrlSchemeCount ? kProxyDefaultPort[scheme] : -1;
}

CProxyEntryDlg::CProxyEntryDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProxyEntryDialog>()) {
    m_ui->setupUi(this);
    // Lets through digits only, but also an empty field and numbers of any length; the range is
    // left to accept.
    m_ui->port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    connect(m_ui->ok, &QPushButton::clicked, this, &CProxyEntryDlg::accept);
    // activated is sent for a choice by the user, not for setCurrentIndex, so filling the lists in
    // DoModal does not overwrite a stored port.
    connect(m_ui->proxyType, &QComboBox::activated, this, [this] { OnProxyTypeChanged(); });
    connect(m_ui->protocol, &QComboBox::activated, this, [this] { OnProtocolChanged(); });
    connect(m_ui->server, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

CProxyEntryDlg::~CProxyEntryDlg() = default;

int CProxyEntryDlg::DoModal() {
    if (m_protocol == 0)
        m_protocol = kOfferedProtocols.front();
    m_ui->protocol->clear();
    for (const int32_t protocol : kOfferedProtocols) {
        m_ui->protocol->addItem(GetSchemeDisplayName(protocol), protocol);
        if (protocol == m_protocol)
            m_ui->protocol->setCurrentIndex(m_ui->protocol->count() - 1);
    }
    FillProxyTypes();
    ShowFields();
    // An entry without a port gets the default of its proxy type, 8000 for HTTP. This has to
    // follow ShowFields, which would blank the field again.
    if (m_port < kLowestPort)
        OnProxyTypeChanged();
    // Needed even after ShowFields: setting an empty text in an empty field changes nothing and
    // sends no textChanged.
    UpdateOk();
    m_ui->server->setFocus();
    return RunModalDialog(*this);
}

void CProxyEntryDlg::ShowFields() {
    m_ui->server->setText(QString::fromStdString(m_server));
    m_ui->port->setText(m_port > 0 ? QString::number(m_port) : QString());
    m_ui->user->setText(QString::fromStdString(m_userName));
    m_ui->password->setText(QString::fromStdString(m_password));
}

void CProxyEntryDlg::FillProxyTypes() {
    if (m_proxyType == 0)
        m_proxyType = kSchemeHttp;
    m_ui->proxyType->clear();
    for (const int32_t type : kProxyTypes)
        m_ui->proxyType->addItem(GetSchemeDisplayName(type), type);
    // A type that is not offered gives index -1 and no selection. OnProxyTypeChanged then leaves
    // the port alone, and accept keeps the stored type.
    m_ui->proxyType->setCurrentIndex(m_ui->proxyType->findData(m_proxyType));
}

void CProxyEntryDlg::OnProxyTypeChanged() {
    if (m_ui->proxyType->currentIndex() < 0)
        return;
    m_proxyType = m_ui->proxyType->currentData().toInt();
    if (m_proxyType != 0)
        m_ui->port->setText(QString::number(GetProxyDefaultPort(m_proxyType)));
}

// The types are listed anew with the chosen one kept, and the port goes back to that type's
// default, even if the user had typed another.
void CProxyEntryDlg::OnProtocolChanged() {
    m_protocol = m_ui->protocol->currentData().toInt();
    FillProxyTypes();
    OnProxyTypeChanged();
}

void CProxyEntryDlg::UpdateOk() {
    m_ui->ok->setEnabled(!m_ui->server->text().trimmed().isEmpty());
}

void CProxyEntryDlg::accept() {
    // Repeats the test behind the OK button, because accept is a slot that can run without that
    // button.
    if (m_ui->server->text().trimmed().isEmpty())
        return;
    bool parsed = false;
    // An empty field or a number too large for an int leaves parsed false; 70000 parses and fails
    // the range instead. Both get the same message.
    const int port = m_ui->port->text().trimmed().toInt(&parsed);
    // Port 0 cannot be connected to; the address would only fail at the first download.
    if (!parsed || port < kLowestPort || port > kHighestPort) {
        MessageBoxes().Show(this, IntegerRangeMessage(kLowestPort, kHighestPort).toStdString(),
                            windowTitle().toStdString(), kMessageBoxOk | kMessageBoxIconWarning);
        m_ui->port->setFocus();
        m_ui->port->selectAll();
        return;
    }
    m_port = port;
    m_server = m_ui->server->text().trimmed().toStdString();
    m_userName = m_ui->user->text().trimmed().toStdString();
    // Not trimmed, unlike the server and the user name, because spaces can be part of a password.
    m_password = m_ui->password->text().toStdString();
    m_protocol = m_ui->protocol->currentData().toInt();
    if (m_ui->proxyType->currentIndex() >= 0)
        m_proxyType = m_ui->proxyType->currentData().toInt();
    QDialog::accept();
}

} // namespace tollaven
