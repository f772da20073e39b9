#pragma once
// The Options page "Proxy": the list of proxy mappings (one protocol through one proxy), at most
// one of them active (checked) per protocol, kept in step with the per-protocol proxy address
// and enabled flag that the transfers read; and the proxy bypass options. Proxy passwords stay
// in a private store while the dialog is open and reach the stored passwords on commit, where
// the passwords of proxies the user removed are deleted too.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/auth/password_store.h"
#include "ui/options/proxy_list.h"
#include "ui/options/settings_page.h"

class QTreeWidgetItem;

namespace Ui {
class ProxyPage;
}

namespace tollaven {

class CProxyPage : public CSettingsPage {
public:
    CProxyPage(CPropertyMap* working, CPropertyMap* real, std::string path);
    ~CProxyPage() override;

    void CreatePage(QWidget* parent) override;
    // Reads "Proxy/All" into the list and marks each protocol's active mapping.
    void OnInitPage() override;
    void OnChanged() override { SetModified(true); }
    bool Commit() override;

    // State -1 toggles, 0 unchecks, anything else checks; other mappings of the protocol are
    // unchecked and the protocol's address and flag follow.
    void SetProxyCheck(int index, int state);
    // Adds (or replaces an identical) mapping, checked.
    void AddProxyEntry(int32_t protocol, int32_t type, const std::string& server, int32_t port,
                       const std::string& user, const std::string& password);
    void StoreProxyList();
    void UpdateButtons();

    // The commands of the page's buttons, on the selected mapping where they need one.
    void AddProxy();
    void EditProxy();
    void RemoveProxy();

    const std::vector<SProxyMapping>& GetMappings() const { return m_mappings; }
    bool IsChecked(int index) const { return m_checked.at(static_cast<size_t>(index)); }

protected:
    // The columns share the list's width 0.3 to 0.7 once it has its size.
    void showEvent(QShowEvent* event) override;

private:
    void ShowMappings();
    void OnItemChanged(QTreeWidgetItem* item);
    int SelectedIndex() const;
    void KeepPassword(const std::string& address, const std::string& user,
                      const std::string& password);
    void ListChanged();

    std::unique_ptr<Ui::ProxyPage> m_ui;
    std::vector<SProxyMapping> m_mappings;
    std::vector<bool> m_checked;
    CPasswordStore m_passwords;
    // Every address the list held while the dialog was open: those gone at commit lose their
    // stored passwords.
    std::set<std::string> m_seenAddresses;
    bool m_showing = false;
};

} // namespace tollaven
