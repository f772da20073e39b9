/*
 * Edits a list of proxy mappings against the working settings and copies the result to the real
 * ones on Commit. OnInitPage fills m_mappings, m_checked and the page's own password store; the
 * button handlers change these, and SetProxyCheck carries the active mapping into the protocol's
 * address and flag. ShowMappings then rebuilds the tree from the vectors, and ListChanged writes
 * the list text and marks the page modified. m_mappings and m_checked run in parallel by index,
 * and a tree row has the same index, so they must change together.
 */
#include "ui/options/proxy_page.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "app/data_files.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/url/url_scheme.h"
#include "core/url/url_split.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/window/list_columns.h"
#include "res/resource_ids.h"
#include "ui/controls/resource_string.h"
#include "ui/options/proxy_entry_dlg.h"
#include "ui_2087_proxy_page.h"

namespace tollaven {
namespace {

// Ties a protocol to the ids of its two settings: the proxy address and the flag that switches it
// on.
struct SProtocolSettings {
    int32_t protocol;
    uint16_t address;
    uint16_t enabled;
};

constexpr SProtocolSettings kProtocolSettings[] = {
    {kSchemeHttp, kSettingProxyHttp, kSettingProxyHttpEnabled},
    {kSchemeHttps, kSettingProxyHttps, kSettingProxyHttpsEnabled},
    {kSchemeFtp, kSettingProxyFtp, kSettingProxyFtpEnabled},
};

// Gives null for a protocol outside the table, so callers check before they touch a setting.
const SProtocolSettings* SettingsOf(int32_t protocol) {
    for (const SProtocolSettings& settings : kProtocolSettings) {
        if (settings.protocol == protocol)
            return &settings;
    }
    return nullptr;
}

// "HTTP: user@server:port", or without "user@".
QString DescribeProxy(const std::string& address) {
    // An address that does not parse is shown as it stands, so the row is still recognisable. A
    // negative port means that the address names none, and the usual port of its scheme is shown
    // instead.
    CRemoteResource proxy;
    if (!proxy.SetUrl(address))
        return QString::fromStdString(address);
    int32_t port = proxy.GetPort();
    if (port < 0)
        port = GetDefaultPort(proxy.GetScheme());
    const QString user = QString::fromStdString(proxy.GetUser());
    const QString server = QString::fromStdString(proxy.GetHost());
    const QString type = GetSchemeDisplayName(proxy.GetScheme());
    return user.isEmpty() ? QStringLiteral("%1: %2:%3").arg(type, server).arg(port)
                          : QStringLiteral("%1: %2@%3:%4").arg(type, user, server).arg(port);
}

} // namespace

// Only the bypass options are bound to controls by id. The mapping list has no binding, which is
// why OnInitPage and Commit handle its settings themselves.
CProxyPage::CProxyPage(CPropertyMap* working, CPropertyMap* real, std::string path)
    : CSettingsPage(working, real, std::move(path),
                    QString::fromStdString(LoadResourceString(kStringOptionsProxy))) {
    AddBinding(1049, kSettingProxySkipListEnabled, kBindCheckBox);
    AddBinding(1048, kSettingProxySkipList, kBindText);
    AddBinding(1051, kSettingProxySkipLocalEnabled, kBindCheckBox);
}

CProxyPage::~CProxyPage() = default;

void CProxyPage::CreatePage(QWidget* parent) {
    m_ui = std::make_unique<Ui::ProxyPage>();
    m_ui->setupUi(this);
    AttachPage(parent, kDialogOptionsProxy);
    QTreeWidget* list = m_ui->mapping;
    list->setHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Proxy")});
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 100);
    // This signal also comes while ShowMappings fills the rows; OnItemChanged tells the two apart
    // by m_showing.
    connect(list, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item) { OnItemChanged(item); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { EditProxy(); });
    connect(m_ui->addProxy, &QPushButton::clicked, this, [this] { AddProxy(); });
    connect(m_ui->editProxy, &QPushButton::clicked, this, [this] { EditProxy(); });
    connect(m_ui->removeProxy, &QPushButton::clicked, this, [this] { RemoveProxy(); });
}

void CProxyPage::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    constexpr double kColumnShares[] = {0.3, 0.7};
    FitListColumns(*m_ui->mapping, kColumnShares);
}

void CProxyPage::OnInitPage() {
    CSettingsPage::OnInitPage();
    CPropertyMap& working = *Working();
    m_mappings = ReadProxyList(working.GetTextValue(kSettingProxyAll));
    // Sized before the loop below, because SetProxyCheck indexes m_checked.
    m_checked.assign(m_mappings.size(), false);
    for (const SProxyMapping& mapping : m_mappings) {
        m_seenAddresses.insert(mapping.address);
        // Works on a copy of the password, so that edits reach the shared store only in Commit.
        std::string password;
        GetPasswordStore()->GetPassword(password, mapping.address);
        if (!password.empty())
            m_passwords.SetPassword(mapping.address, password);
    }
    // The active mapping of a protocol: the last one naming the address its flag switches on.
    for (const SProtocolSettings& settings : kProtocolSettings) {
        const std::string address = working.GetTextValue(settings.address);
        int listed = -1;
        for (size_t i = 0; i < m_mappings.size(); ++i) {
            if (m_mappings[i].protocol == settings.protocol &&
                EqualsNoCase(m_mappings[i].address, address))
                listed = static_cast<int>(i);
        }
        // A proxy the list does not hold (older or hand-edited settings, a piece that did not
        // read) stays as it is: clearing it here would drop the user's proxy on the next apply
        // of anything else on this page.
        if (listed < 0)
            continue;
        // The flag is read before the two lines below clear it. With the address listed at index 2
        // and the flag on, active is 2 and SetProxyCheck writes address and flag back; with the
        // flag off, active is -1 and both stay cleared, while the mapping remains in the list
        // unchecked.
        const int active = working.GetIntValue(settings.enabled) != 0 ? listed : -1;
        working.SetText(settings.address, "");
        working.SetInt(settings.enabled, 0);
        if (active >= 0)
            SetProxyCheck(active, 1);
    }
    ShowMappings();
}

void CProxyPage::ShowMappings() {
    // Filling the rows raises itemChanged; without this mark OnItemChanged would take it for a
    // click and toggle mappings.
    m_showing = true;
    QTreeWidget* list = m_ui->mapping;
    // Must be read before the rows are cleared. The selection is kept by position, so after a
    // removal the following mapping becomes selected, or none if the last one was removed.
    const int selected = SelectedIndex();
    list->clear();
    for (size_t i = 0; i < m_mappings.size(); ++i) {
        auto* item = new QTreeWidgetItem(list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setText(0, GetSchemeDisplayName(m_mappings[i].protocol));
        item->setText(1, DescribeProxy(m_mappings[i].address));
        item->setCheckState(0, m_checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    if (selected >= 0 && selected < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(selected));
    m_showing = false;
    UpdateButtons();
}

void CProxyPage::OnItemChanged(QTreeWidgetItem* item) {
    if (m_showing)
        return;
    const int index = m_ui->mapping->indexOfTopLevelItem(item);
    // The signal comes for changes other than the check box too, so only a box that differs from
    // m_checked counts. Toggling in SetProxyCheck then brings the two into agreement.
    if (index < 0 || (item->checkState(0) == Qt::Checked) == m_checked[index])
        return;
    SetProxyCheck(index, -1);
    // Deletes the tree items, so `item` must not be used after this call.
    ShowMappings();
    ListChanged();
}

int CProxyPage::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = m_ui->mapping->selectedItems();
    return selected.isEmpty() ? -1 : m_ui->mapping->indexOfTopLevelItem(selected.front());
}

// Changes the vectors and the working settings but neither redraws the tree nor stores the list
// text; callers follow it with ShowMappings and, for a user's edit, ListChanged.
void CProxyPage::SetProxyCheck(int index, int state) {
    if (index < 0 || static_cast<size_t>(index) >= m_mappings.size())
        return;
    const bool check = state == -1 ? !m_checked[index] : state != 0;
    const SProxyMapping& mapping = m_mappings[index];
    m_checked[index] = check;
    if (const SProtocolSettings* settings = SettingsOf(mapping.protocol)) {
        // Unchecking keeps the address and only turns the flag off.
        Working()->SetText(settings->address, mapping.address);
        Working()->SetInt(settings->enabled, check ? 1 : 0);
    }
    // Keeps at most one active mapping per protocol: checking the second of two FTP mappings
    // unchecks the first and leaves HTTP mappings alone.
    for (size_t i = 0; i < m_mappings.size(); ++i) {
        if (static_cast<int>(i) != index && m_mappings[i].protocol == mapping.protocol)
            m_checked[i] = false;
    }
}

// A password without a user name is not kept: it is replaced by empty text.
void CProxyPage::KeepPassword(const std::string& address, const std::string& user,
                              const std::string& password) {
    m_passwords.SetPassword(address, user.empty() ? std::string() : password);
}

void CProxyPage::AddProxyEntry(int32_t protocol, int32_t type, const std::string& server,
                               int32_t port, const std::string& user, const std::string& password) {
    // The password is left out of the address and goes to m_passwords under that address, so it
    // does not end up in the stored list.
    const std::string address = ComposeUrl(type, server, "", port, user, "");
    if (address.empty() || !IsProxiedProtocol(protocol))
        return;
    for (size_t i = 0; i < m_mappings.size(); ++i) {
        // An identical mapping is taken out and appended again below, so it moves to the end. The
        // same proxy under another protocol is a separate mapping and stays.
        if (m_mappings[i].protocol == protocol && m_mappings[i].address == address) {
            m_mappings.erase(m_mappings.begin() + static_cast<std::ptrdiff_t>(i));
            m_checked.erase(m_checked.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    KeepPassword(address, user, password);
    m_mappings.push_back({protocol, address});
    // Both vectors must have grown before SetProxyCheck is given the new index.
    m_checked.push_back(false);
    m_seenAddresses.insert(address);
    SetProxyCheck(static_cast<int>(m_mappings.size()) - 1, 1);
    ShowMappings();
}

void CProxyPage::StoreProxyList() {
    Working()->SetText(kSettingProxyAll, WriteProxyList(m_mappings));
}

void CProxyPage::UpdateButtons() {
    const bool selected = SelectedIndex() >= 0;
    m_ui->editProxy->setEnabled(selected);
    m_ui->removeProxy->setEnabled(selected);
}

// Edits by the user end here. Commit copies the working list text and not m_mappings, so a change
// that skipped this call would be missing from the real settings.
void CProxyPage::ListChanged() {
    StoreProxyList();
    SetModified(true);
    OnChanged();
    UpdateButtons();
}

void CProxyPage::AddProxy() {
    CProxyEntryDlg dialog(this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    AddProxyEntry(dialog.m_protocol, dialog.m_proxyType, dialog.m_server, dialog.m_port,
                  dialog.m_userName, dialog.m_password);
    ListChanged();
}

void CProxyPage::EditProxy() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    SProxyMapping& mapping = m_mappings[index];
    CRemoteResource proxy;
    proxy.SetUrl(mapping.address);
    CProxyEntryDlg dialog(this);
    dialog.m_protocol = mapping.protocol;
    dialog.m_proxyType = proxy.GetScheme();
    dialog.m_server = proxy.GetHost();
    // The dialog gets an actual port even when the address names none.
    dialog.m_port = proxy.GetPort() >= 0 ? proxy.GetPort() : GetDefaultPort(proxy.GetScheme());
    dialog.m_userName = proxy.GetUser();
    // Read from the page's own store, so a password entered earlier and not yet committed shows up
    // again.
    m_passwords.GetPassword(dialog.m_password, mapping.address);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const std::string address =
        ComposeUrl(dialog.m_proxyType, dialog.m_server, "", dialog.m_port, dialog.m_userName, "");
    if (address.empty() || !IsProxiedProtocol(dialog.m_protocol))
        return;
    // The protocol the mapping left no longer goes through it.
    if (const SProtocolSettings* old = SettingsOf(mapping.protocol);
        old != nullptr && m_checked[index] && mapping.protocol != dialog.m_protocol)
        Working()->SetInt(old->enabled, 0);
    // Replaces the mapping in place, so it keeps its position. The old protocol's flag had to be
    // switched off first, while the mapping still named that protocol. The old address stays in
    // m_seenAddresses, which lets Commit drop its password if no mapping uses it any longer.
    mapping = {dialog.m_protocol, address};
    m_seenAddresses.insert(address);
    KeepPassword(address, dialog.m_userName, dialog.m_password);
    // An edited mapping becomes the active one even if it was unchecked before.
    SetProxyCheck(index, 1);
    ShowMappings();
    ListChanged();
}

void CProxyPage::RemoveProxy() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // This reference ends with the erase below, so the settings are cleared first. The test is on
    // the address and not on the check mark, so an unchecked mapping whose address is still in the
    // setting is cleared from there too.
    const SProxyMapping& mapping = m_mappings[index];
    if (const SProtocolSettings* settings = SettingsOf(mapping.protocol);
        settings != nullptr &&
        EqualsNoCase(Working()->GetTextValue(settings->address), mapping.address)) {
        Working()->SetText(settings->address, "");
        Working()->SetInt(settings->enabled, 0);
    }
    m_mappings.erase(m_mappings.begin() + index);
    m_checked.erase(m_checked.begin() + index);
    ShowMappings();
    ListChanged();
}

bool CProxyPage::Commit() {
    CPropertyMap& working = *Working();
    CPropertyMap& real = *Real();
    CPasswordStore& stored = *GetPasswordStore();
    // Compared at the end, so that saving is requested only when the stored passwords changed.
    const uint32_t stampBefore = stored.GetChangeStamp();
    for (const SProtocolSettings& settings : kProtocolSettings) {
        real.SetText(settings.address, working.GetTextValue(settings.address));
        real.SetInt(settings.enabled, working.GetIntValue(settings.enabled));
    }
    // Every listed proxy keeps its password, not only the active ones; a proxy without one
    // keeps none.
    for (const SProxyMapping& mapping : m_mappings) {
        std::string password;
        m_passwords.GetPassword(password, mapping.address);
        if (password.empty())
            stored.Remove(mapping.address);
        else
            stored.SetPassword(mapping.address, password);
    }
    // A removed proxy's password would otherwise stay in the password file for good.
    for (const std::string& address : m_seenAddresses) {
        const bool listed =
            std::any_of(m_mappings.begin(), m_mappings.end(),
                        [&](const SProxyMapping& m) { return m.address == address; });
        if (!listed)
            stored.Remove(address);
    }
    real.SetText(kSettingProxyAll, working.GetTextValue(kSettingProxyAll));
    if (stored.GetChangeStamp() != stampBefore)
        SavePasswordsAtExit();
    return CSettingsPage::Commit();
}

} // namespace tollaven
