#pragma once
// The Options pages General, Connection, HTTP and FTP: each a binding table over its .ui file,
// with the few checks that reach beyond one field.

#include <memory>
#include <span>
#include <string_view>

#include "ui/options/settings_page.h"

namespace Ui {
class GeneralPage;
class ConnectionPage;
class HttpPage;
class FtpPage;
} // namespace Ui

namespace tollaven {

// The User-Agent texts the HTTP page offers, in order (18 of them).
std::span<const std::string_view> BuiltInUserAgents();

// "general": download folder, log and history sizes, thumbnails, tips.
class CGeneralPage : public CSettingsPage {
public:
    CGeneralPage(CPropertyMap* working, CPropertyMap* real, std::string path);
    ~CGeneralPage() override;
    void CreatePage(QWidget* parent) override;
    // A download folder that does not exist is created when the user agrees; otherwise, or
    // when it cannot be made, nothing of the page is committed.
    bool Commit() override;

private:
    std::unique_ptr<Ui::GeneralPage> m_ui;
};

// "connections": how many transfers, how often and how long to retry, the SSL version.
class CConnectionPage : public CSettingsPage {
public:
    CConnectionPage(CPropertyMap* working, CPropertyMap* real, std::string path);
    ~CConnectionPage() override;
    void CreatePage(QWidget* parent) override;
    // Also refuses more connections per site than downloads in all.
    bool ExchangeData(bool save) override;

private:
    std::unique_ptr<Ui::ConnectionPage> m_ui;
};

// "HTTP": the request head's version, connection, User-Agent and the optional parameters and
// login methods.
class CHttpPage : public CSettingsPage {
public:
    CHttpPage(CPropertyMap* working, CPropertyMap* real, std::string path);
    ~CHttpPage() override;
    void CreatePage(QWidget* parent) override;
    // The User-Agent goes into every request head: CR and LF are taken out before it is kept.
    bool Commit() override;

private:
    std::unique_ptr<Ui::HttpPage> m_ui;
};

// "FTP": the kind of data connection.
class CFtpPage : public CSettingsPage {
public:
    CFtpPage(CPropertyMap* working, CPropertyMap* real, std::string path);
    ~CFtpPage() override;
    void CreatePage(QWidget* parent) override;

private:
    std::unique_ptr<Ui::FtpPage> m_ui;
};

} // namespace tollaven
