#include "net/http/http_request_head.h"

#include <algorithm>
#include <cinttypes>

#include "core/base/result_code.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "core/url/url_scheme.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr const char* kHttpVersions[] = {"1.0", "1.1", "1.2"};
constexpr const char* kConnectionWords[] = {"Keep-Alive", "Close"};

bool IsUnsafeInHead(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Collects the head and remembers whether any value would have split it.
class CHeadWriter {
public:
    void Append(std::string_view text) { m_head.append(text); }
    // "Name: value\r\n".
    void Field(std::string_view name, std::string_view value) {
        Value(value);
        m_head.append(name);
        m_head.append(": ");
        m_head.append(value);
        m_head.append("\r\n");
    }
    // Notes a value written by hand.
    std::string_view Value(std::string_view value) {
        if (IsUnsafeInHead(value))
            m_refused = true;
        return value;
    }
    bool IsRefused() const { return m_refused; }
    std::string Take() { return std::move(m_head); }

private:
    std::string m_head;
    bool m_refused = false;
};

// A proxy must not see the password (it would log it; Basic credentials travel in
// Authorization). An ftp:// address keeps its user name: the proxy logs in to the FTP server as
// that user, with the password of the Basic credentials.
std::string MakeTarget(const CRemoteResource& request, bool throughProxy) {
    const bool withUser = request.GetScheme() == kSchemeFtp;
    std::string target =
        throughProxy ? request.GetRequestUrl(true, withUser, false) : request.GetRequestPath();
    if (target.empty())
        return "/";
    std::string out;
    out.reserve(target.size());
    for (char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        // A blank, a tab or another control byte would end or bend the request line at some
        // servers. CR, LF and NUL stay as they are, so that the head refuses them whole.
        if ((byte < 0x21 || byte == 0x7F) && !IsUnsafeInHead(std::string_view(&c, 1)))
            AppendFormat(out, "%%%.2X", static_cast<unsigned>(byte));
        else
            out.push_back(c);
    }
    return out;
}

void WriteRequestLine(CHeadWriter& writer, const CRemoteResource& request,
                      const std::string& method, bool throughProxy, const char* version) {
    CServerAddress address = request.GetAddress();
    writer.Value(address.m_host);
    if (method == "CONNECT") {
        writer.Append(
            FormatString("CONNECT %s:%d HTTP/%s\r\n", address.m_host, address.m_port, version));
        return;
    }
    std::string target = MakeTarget(request, throughProxy);
    writer.Value(target);
    writer.Append(FormatString("%s %s HTTP/%s\r\n", method, target, version));
    // A port of 0 or below means "none given".
    if (address.m_port == GetDefaultPort(address.m_scheme) || address.m_port <= 0)
        writer.Field("Host", address.m_host);
    else
        writer.Field("Host", FormatString("%s:%d", address.m_host, address.m_port));
}

void WriteBodyLines(CHeadWriter& writer, const CRemoteResource& request, const std::string& method,
                    int64_t rangeStart, int64_t rangeEnd) {
    if (method == "GET" || method == "PUT") {
        if (rangeEnd != -1)
            writer.Append(
                FormatString("Range: bytes=%" PRId64 "-%" PRId64 "\r\n", rangeStart, rangeEnd));
        else if (rangeStart > 0)
            writer.Append(FormatString("Range: bytes=%" PRId64 "-\r\n", rangeStart));
    }
    if (method != "PUT" && method != "POST")
        return;
    writer.Append(FormatString("Content-Length: %" PRId64 "\r\n", rangeEnd));
    std::string type = request.GetTextValue(kPropBodyContentType);
    if (type.empty() && method == "POST")
        type = "application/x-www-form-urlencoded";
    if (!type.empty())
        writer.Field("Content-Type", type);
}

void WriteOptionalLines(CHeadWriter& writer, const CRemoteResource& request,
                        const CPropertyMap& settings, bool throughProxy) {
    if (settings.GetIntValue(kSettingHttpEnableAccept) != 0)
        writer.Append("Accept: */*\r\n");
    if (throughProxy && settings.GetIntValue(kSettingHttpEnablePragmaNoCache) != 0)
        writer.Append("Pragma: no-cache\r\n");
    std::string referrer = request.GetTextValue(kPropReferrer);
    if (settings.GetIntValue(kSettingHttpEnableReferrer) != 0 && !referrer.empty())
        writer.Field("Referer", referrer);
}

void WriteConnectionLines(CHeadWriter& writer, const CRemoteResource& request,
                          const CPropertyMap& settings, bool throughProxy) {
    std::string agent = settings.GetTextValue(kSettingUserAgent);
    if (settings.GetIntValue(kSettingHttpEnableUserAgent) != 0 && !agent.empty())
        writer.Field("User-Agent", agent);
    if (settings.GetIntValue(kSettingHttpEnableConnection) != 0) {
        int index = std::clamp(settings.GetIntValue(kSettingHttpConnection), 0, 1);
        writer.Field("Connection", kConnectionWords[index]);
        if (throughProxy)
            writer.Field("Proxy-Connection", kConnectionWords[index]);
    }
    std::string cookie = request.GetTextValue(kPropCookie);
    if (settings.GetIntValue(kSettingHttpEnableCookies) != 0 && !cookie.empty())
        writer.Field("Cookie", cookie);
}

// Form encoding of one name or value.
void AppendFormText(std::string& text, std::string_view part) {
    for (char c : part) {
        auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            text.push_back('+');
        } else if (byte < 0x20 || byte >= 0x7F ||
                   std::string_view("+#&=%").find(c) != std::string_view::npos) {
            AppendFormat(text, "%%%.2X", static_cast<unsigned>(byte));
        } else {
            text.push_back(c);
        }
    }
}

} // namespace

int32_t BuildHttpRequest(const CRemoteResource& request, const CPropertyMap* settings,
                         std::string_view method, bool throughProxy, int64_t rangeStart,
                         int64_t rangeEnd, std::string_view authorization, std::string& head) {
    head.clear();
    std::string verb = ToAsciiUpper(method);
    int versionIndex = settings != nullptr ? settings->GetIntValue(kSettingHttpVersion) : 1;
    const char* version = kHttpVersions[std::clamp(versionIndex, 0, 2)];
    int32_t scheme = request.GetScheme();
    // An HTTP proxy fetches ftp:// addresses for its clients; a server itself never would.
    if (scheme != kSchemeHttp && scheme != kSchemeHttps && !(scheme == kSchemeFtp && throughProxy))
        return kResultNotSupported;

    CHeadWriter writer;
    writer.Value(verb);
    WriteRequestLine(writer, request, verb, throughProxy, version);
    WriteBodyLines(writer, request, verb, rangeStart, rangeEnd);
    if (settings != nullptr)
        WriteOptionalLines(writer, request, *settings, throughProxy);
    if (verb == "GET" || verb == "POST")
        writer.Append("Accept-Encoding: gzip, deflate\r\n");
    if (settings != nullptr)
        WriteConnectionLines(writer, request, *settings, throughProxy);
    if (!authorization.empty())
        writer.Field("Authorization", authorization);
    writer.Append("\r\n");
    if (writer.IsRefused())
        return kResultInvalidParameter;
    head = writer.Take();
    return kResultOk;
}

void AppendFormUrlEncoded(std::string& text, std::string_view name, std::string_view value) {
    if (name.empty())
        return;
    text.push_back(text.empty() ? '?' : '&');
    AppendFormText(text, name);
    text.push_back('=');
    AppendFormText(text, value);
}

} // namespace tollaven
