#include "net/proxy_choice.h"

#include "core/file_mask_list.h"
#include "core/settings_store.h"
#include "core/url_scheme.h"
#include "net/remote_property_ids.h"
#include "net/remote_resource.h"

namespace tollaven {
namespace {

constexpr uint16_t kSettingProxyHttp = 0x6002;         // "Proxy/HTTP"
constexpr uint16_t kSettingProxyHttpEnabled = 0x6003;  // "Proxy/HTTP enabled"
constexpr uint16_t kSettingProxyHttps = 0x6004;        // "Proxy/HTTPS"
constexpr uint16_t kSettingProxyHttpsEnabled = 0x6005; // "Proxy/HTTPS enabled"
constexpr uint16_t kSettingProxyFtp = 0x6006;          // "Proxy/FTP"
constexpr uint16_t kSettingProxyFtpEnabled = 0x6007;   // "Proxy/FTP enabled"
constexpr uint16_t kSettingSkipListEnabled = 0x600D;   // "Proxy/Skip List enabled"
constexpr uint16_t kSettingSkipList = 0x600E;          // "Proxy/Skip List"
constexpr uint16_t kSettingSkipLocalEnabled = 0x600F;  // "Proxy/Skip Local enabled"

bool IsSettingOn(uint16_t id) {
    int32_t value = 0;
    GetSettingsStore()->GetInt(id, value);
    return value != 0;
}

std::string GetSettingText(uint16_t id) {
    std::string text;
    GetSettingsStore()->GetText(id, text);
    return text;
}

bool IsOnSkipList(const std::string& host) {
    if (!IsSettingOn(kSettingSkipListEnabled))
        return false;
    const std::string list = GetSettingText(kSettingSkipList);
    if (list.empty())
        return false;
    CFileMaskList masks;
    masks.SetIncludeText(list, ";");
    masks.SetIncludeEnabled(true);
    // An include list without masks lets everything pass; a list of blanks skips nothing.
    return !masks.GetIncludeMasks().empty() && masks.Match(host, false);
}

// The configured proxy text of the scheme, "" when it has none or it is switched off.
std::string GetSchemeProxy(int32_t scheme) {
    switch (scheme) {
    case kSchemeHttp:
        return IsSettingOn(kSettingProxyHttpEnabled) ? GetSettingText(kSettingProxyHttp) : "";
    case kSchemeHttps:
        return IsSettingOn(kSettingProxyHttpsEnabled) ? GetSettingText(kSettingProxyHttps) : "";
    case kSchemeFtp:
        return IsSettingOn(kSettingProxyFtpEnabled) ? GetSettingText(kSettingProxyFtp) : "";
    default:
        return "";
    }
}

std::string ChooseProxyText(const CRemoteResource& request) {
    if (request.Has(kPropRequestProxy)) {
        std::string own;
        request.GetText(kPropRequestProxy, own);
        return own;
    }
    const std::string host = request.GetHost();
    if (IsSettingOn(kSettingSkipLocalEnabled) && IsLocalHostName(host))
        return "";
    if (IsOnSkipList(host))
        return "";
    return GetSchemeProxy(request.GetScheme());
}

} // namespace

bool IsLocalHostName(std::string_view host) {
    const size_t dot = host.find('.');
    return dot == std::string_view::npos || dot + 1 == host.size();
}

std::string ChooseProxy(const CRemoteResource& request) {
    const std::string text = ChooseProxyText(request);
    // Only the exact "NO" means direct here; the connection layer reads "no" in any case.
    if (text.empty() || text == "NO")
        return "";
    // A text that is no address stays as it is: the connection then fails, where going direct
    // would send the request around the proxy the user asked for.
    CRemoteResource proxy;
    if (!proxy.SetUrl(text))
        return text;
    return proxy.GetUrl(true, true, true);
}

} // namespace tollaven
