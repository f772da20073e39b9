#pragma once
// "Enter Proxy": which protocol goes through which proxy (type, server, port, and the user name
// and password it wants). Choosing a type or protocol puts in the type's usual port; OK needs a
// server and a port from 1 to 65535.

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class ProxyEntryDialog;
}

namespace tollaven {

// The port put in when a proxy type is chosen, by scheme id 0..11.
int32_t GetProxyDefaultPort(int32_t scheme);
// The name the Proxy page and this dialog show for a scheme id ("HTTP", "SOCKS5"); empty
// outside the table.
QString GetSchemeDisplayName(int32_t scheme);

class CProxyEntryDlg : public QDialog {
public:
    explicit CProxyEntryDlg(QWidget* parent = nullptr);
    ~CProxyEntryDlg() override;

    // Scheme ids; a protocol of 0 is the first offered (HTTP), a type of 0 is HTTP.
    int32_t m_protocol = 0;
    int32_t m_proxyType = 0;
    std::string m_server;
    int32_t m_port = 0; // below 1: the type's usual port
    std::string m_userName;
    std::string m_password;

    // Shows the fields, runs the dialog, and on OK holds what was entered.
    int DoModal();
    // Checks and takes the fields (server and user name trimmed); a bad port keeps it open.
    void accept() override;

private:
    void ShowFields();
    void FillProxyTypes();
    void OnProxyTypeChanged();
    void OnProtocolChanged();
    void UpdateOk();

    std::unique_ptr<Ui::ProxyEntryDialog> m_ui;
};

} // namespace tollaven
