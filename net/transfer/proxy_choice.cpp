#include "net/transfer/proxy_choice.h"

#include "core/files/file_mask_list.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/url/url_scheme.h"
#include "net/http/settings_copy.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"

namespace tollaven {
namespace {

// Every request of a worker chooses its proxy: the settings are read from the worker's own
// copy, which asks the shared store only whether it changed.
const CPropertyMap& GetThreadSettings() {
    thread_local CSettingsCopy copy;
    return copy.Get();
}

bool IsSettingOn(const CPropertyMap& settings, uint16_t id) {
    return settings.GetIntValue(id) != 0;
}

bool IsOnSkipList(const CPropertyMap& settings, const std::string& host) {
    if (!IsSettingOn(settings, kSettingProxySkipListEnabled))
        return false;
    const std::string list = settings.GetTextValue(kSettingProxySkipList);
    if (list.empty())
        return false;
    CFileMaskList masks;
    masks.SetIncludeText(list, ";");
    masks.SetIncludeEnabled(true);
    // An include list without masks lets everything pass; a list of blanks skips nothing.
    return !masks.GetIncludeMasks().empty() && masks.Match(host, false);
}

// The configured proxy text of the scheme, "" when it has none or it is switched off.
std::string GetSchemeProxy(const CPropertyMap& settings, int32_t scheme) {
    switch (scheme) {
    case kSchemeHttp:
        return IsSettingOn(settings, kSettingProxyHttpEnabled)
                   ? settings.GetTextValue(kSettingProxyHttp)
                   : "";
    case kSchemeHttps:
        return IsSettingOn(settings, kSettingProxyHttpsEnabled)
                   ? settings.GetTextValue(kSettingProxyHttps)
                   : "";
    case kSchemeFtp:
        return IsSettingOn(settings, kSettingProxyFtpEnabled)
                   ? settings.GetTextValue(kSettingProxyFtp)
                   : "";
    default:
        return "";
    }
}

std::string ChooseProxyText(const SProxyQuery& query) {
    if (query.hasOwnProxy)
        return query.ownProxy;
    const CPropertyMap& settings = GetThreadSettings();
    if (IsSettingOn(settings, kSettingProxySkipLocalEnabled) && IsLocalHostName(query.host))
        return "";
    if (IsOnSkipList(settings, query.host))
        return "";
    return GetSchemeProxy(settings, query.scheme);
}

} // namespace

bool IsLocalHostName(std::string_view host) {
    const size_t dot = host.find('.');
    return dot == std::string_view::npos || dot + 1 == host.size();
}

SProxyQuery ReadProxyQuery(const CRemoteResource& request) {
    SProxyQuery query;
    query.scheme = request.GetScheme();
    query.hasOwnProxy = request.Has(kPropRequestProxy);
    if (query.hasOwnProxy)
        request.GetText(kPropRequestProxy, query.ownProxy);
    else
        query.host = request.GetHost();
    return query;
}

std::string ChooseProxy(const CRemoteResource& request) {
    return ChooseProxy(ReadProxyQuery(request));
}

std::string ChooseProxy(const SProxyQuery& query) {
    const std::string text = ChooseProxyText(query);
    // "no" in any letter case means direct, here as in the sessions: taken as an address it
    // would send every request to a host named "no".
    if (IsNoProxyText(text))
        return "";
    // A text that is no address stays as it is: the connection then fails, where going direct
    // would send the request around the proxy the user asked for.
    CRemoteResource proxy;
    if (!proxy.SetUrl(text))
        return text;
    return proxy.GetUrl(true, true, true);
}

} // namespace tollaven
