/*
 * Writes the text of an HTTP request head from a resource, a set of switches and a byte range, and
 * separately the form text of a query. Settings are first reduced to a plain struct, so that one
 * reading can serve many heads. A small writer then passes through helpers that append straight to
 * the caller's string, in the order the lines appear on the wire. A value that would split the
 * head does not stop the writing; it sets a flag that is looked at once, after the last line, and
 * the whole text is then dropped.
 */
#include "net/http/http_request_head.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <iterator>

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

// Indexed directly by versionIndex, as kConnectionWords is by connectionIndex. The clamps in
// ReadHttpHeadSettings repeat the bounds 0 to 2 and 0 to 1, so a new entry here can be reached
// only when its clamp is widened too.
constexpr const char* kHttpVersions[] = {"1.0", "1.1", "1.2"};
constexpr const char* kConnectionWords[] = {"Keep-Alive", "Close"};
// Room for a usual head, so that a new head buffer grows once at most.
constexpr size_t kUsualHeadSize = 512;

// The view carries its own length, so a NUL in the middle of a value is found rather than taken
// for its end.
bool IsUnsafeInHead(std::string_view value) {
    return value.find('\r') != std::string_view::npos ||
           value.find('\n') != std::string_view::npos || value.find('\0') != std::string_view::npos;
}

// Collects the head in the caller's text and remembers whether any value would have split it.
class CHeadWriter {
public:
    explicit CHeadWriter(std::string& head) : m_head(head) {}

    // Adds text unchecked. Anything that comes from outside and is written this way must go
    // through Value first, or a line break in it reaches the head unnoticed.
    void Append(std::string_view text) { m_head.append(text); }
    void AppendNumber(int64_t number) {
        // The longest 64-bit number, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room and its error needs no test. No zero byte is written; the length
        // comes from the end pointer.
        char digits[24];
        const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
        m_head.append(digits, static_cast<size_t>(end - digits));
    }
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
        // The flag is only ever set, so a good value that follows cannot hide an earlier bad one.
        if (IsUnsafeInHead(value))
            m_refused = true;
        return value;
    }
    bool IsRefused() const { return m_refused; }

private:
    // The caller's own string, not a copy: it must outlive the writer, and it holds a partial head
    // until the last line is written.
    std::string& m_head;
    bool m_refused = false;
};

// A proxy must not see the password (it would log it; Basic credentials travel in
// Authorization). An ftp:// address keeps its user name: the proxy logs in to the FTP server as
// that user, with the password of the Basic credentials.
void WriteTarget(CHeadWriter& writer, const CRemoteResource& request, int32_t scheme,
                 bool throughProxy) {
    const bool withUser = scheme == kSchemeFtp;
    const std::string target =
        throughProxy ? request.GetRequestUrl(true, withUser, false) : request.GetRequestPath();
    if (target.empty()) {
        writer.Append("/");
        return;
    }
    // CR, LF and NUL stay as they are, so that the head refuses them whole.
    writer.Value(target);
    // Start of the run not copied yet. For "/a b" the blank at index 2 copies "/a", adds "%20" and
    // moves this to 3; the append after the loop adds "b". A '%' is in the plain range, so a
    // target that is already escaped is not escaped twice.
    size_t plain = 0;
    for (size_t i = 0; i < target.size(); ++i) {
        const auto byte = static_cast<unsigned char>(target[i]);
        // A blank, a tab or another control byte would end or bend the request line at some
        // servers, and a byte above 0x7F is no part of a request target: a name's UTF-8 goes
        // escaped, as browsers send it.
        if ((byte < 0x21 || byte >= 0x7F) && !IsUnsafeInHead(target.substr(i, 1))) {
            writer.Append(std::string_view(target).substr(plain, i - plain));
            writer.Append(FormatString("%%%.2X", static_cast<unsigned>(byte)));
            plain = i + 1;
        }
    }
    writer.Append(std::string_view(target).substr(plain));
}

void WriteRequestLine(CHeadWriter& writer, const CRemoteResource& request, std::string_view method,
                      bool throughProxy, const char* version) {
    const CServerAddress address = request.GetAddress();
    // Checked before the branch, because the CONNECT line and the Host line both write the host
    // without Field.
    writer.Value(address.m_host);
    if (method == "CONNECT") {
        // The port is written here even when it is the scheme's default, since a CONNECT target is
        // always a host and port pair.
        writer.Append(
            FormatString("CONNECT %s:%d HTTP/%s\r\n", address.m_host, address.m_port, version));
        return;
    }
    writer.Append(method);
    writer.Append(" ");
    WriteTarget(writer, request, address.m_scheme, throughProxy);
    writer.Append(" HTTP/");
    writer.Append(version);
    writer.Append("\r\nHost: ");
    writer.Append(address.m_host);
    // A port of 0 or below means "none given".
    if (address.m_port != GetDefaultPort(address.m_scheme) && address.m_port > 0) {
        writer.Append(":");
        writer.AppendNumber(address.m_port);
    }
    writer.Append("\r\n");
}

void WriteBodyLines(CHeadWriter& writer, const CRemoteResource& request, std::string_view method,
                    int64_t rangeStart, int64_t rangeEnd) {
    if (method == "GET" || method == "PUT") {
        // For a GET, 0 and 499 give "bytes=0-499", 500 and -1 give "bytes=500-", and 0 and -1
        // write no Range, which asks for the whole resource.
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
    // Only POST falls back to the form type; a PUT without a stored type sends no Content-Type.
    if (type.empty() && method == "POST")
        type = "application/x-www-form-urlencoded";
    if (!type.empty())
        writer.Field("Content-Type", type);
}

void WriteOptionalLines(CHeadWriter& writer, const CRemoteResource& request,
                        const SHttpHeadSettings& settings, bool throughProxy) {
    if (settings.accept)
        writer.Append("Accept: */*\r\n");
    if (throughProxy && settings.pragmaNoCache)
        writer.Append("Pragma: no-cache\r\n");
    if (settings.referrer) {
        const std::string referrer = request.GetTextValue(kPropReferrer);
        if (!referrer.empty())
            writer.Field("Referer", referrer);
    }
}

void WriteConnectionLines(CHeadWriter& writer, const CRemoteResource& request,
                          const SHttpHeadSettings& settings, bool throughProxy) {
    if (settings.userAgent && !settings.agent.empty())
        writer.Field("User-Agent", settings.agent);
    if (settings.connection) {
        const char* word = kConnectionWords[settings.connectionIndex];
        // The proxy line repeats the same word, so both fields ask for the same handling of the
        // connection.
        writer.Field("Connection", word);
        if (throughProxy)
            writer.Field("Proxy-Connection", word);
    }
    if (settings.cookies) {
        const std::string cookie = request.GetTextValue(kPropCookie);
        if (!cookie.empty())
            writer.Field("Cookie", cookie);
    }
}

// Form encoding of one name or value.
void AppendFormText(std::string& text, std::string_view part) {
    for (char c : part) {
        // Where char is signed, a byte such as 0xC3 would be negative and print as FFFFFFC3; the
        // cast keeps it to two digits.
        auto byte = static_cast<unsigned char>(c);
        // A blank becomes '+' and a real '+' becomes "%2B", so the reader can tell them apart:
        // "a+b c" gives "a%2Bb+c".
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

SHttpHeadSettings ReadHttpHeadSettings(const CPropertyMap* settings) {
    SHttpHeadSettings read;
    if (settings == nullptr)
        return read;
    // Set even when every switch is off. With null settings it stays false, and the default index
    // 1 makes the version "1.1".
    read.given = true;
    // A stored number outside the table is pulled to its nearest end, 7 to 2 for instance, because
    // the builder indexes without a check.
    read.versionIndex = std::clamp(settings->GetIntValue(kSettingHttpVersion), 0, 2);
    read.accept = settings->GetIntValue(kSettingHttpEnableAccept) != 0;
    read.pragmaNoCache = settings->GetIntValue(kSettingHttpEnablePragmaNoCache) != 0;
    read.referrer = settings->GetIntValue(kSettingHttpEnableReferrer) != 0;
    read.userAgent = settings->GetIntValue(kSettingHttpEnableUserAgent) != 0;
    read.agent = settings->GetTextValue(kSettingUserAgent);
    read.connection = settings->GetIntValue(kSettingHttpEnableConnection) != 0;
    read.connectionIndex = std::clamp(settings->GetIntValue(kSettingHttpConnection), 0, 1);
    read.cookies = settings->GetIntValue(kSettingHttpEnableCookies) != 0;
    return read;
}

int32_t BuildHttpRequest(const CRemoteResource& request, const CPropertyMap* settings,
                         std::string_view method, bool throughProxy, int64_t rangeStart,
                         int64_t rangeEnd, std::string_view authorization, std::string& head) {
    return BuildHttpRequest(request, ReadHttpHeadSettings(settings), method, throughProxy,
                            rangeStart, rangeEnd, authorization, head);
}

int32_t BuildHttpRequest(const CRemoteResource& request, const SHttpHeadSettings& settings,
                         std::string_view method, bool throughProxy, int64_t rangeStart,
                         int64_t rangeEnd, std::string_view authorization, std::string& head) {
    // Emptied before the first possible failure, so the early return below leaves no old text. The
    // method and authorization views must therefore not point into this string.
    head.clear();
    // The helpers compare the method exactly, so "get" in lower case would otherwise lose its
    // Range and Accept-Encoding lines.
    const std::string verb = ToAsciiUpper(method);
    // Not checked here: a caller that fills the struct itself must keep both indexes within their
    // tables.
    const char* version = kHttpVersions[settings.versionIndex];
    int32_t scheme = request.GetScheme();
    // An HTTP proxy fetches ftp:// addresses for its clients; a server itself never would.
    if (scheme != kSchemeHttp && scheme != kSchemeHttps && !(scheme == kSchemeFtp && throughProxy))
        return kResultNotSupported;

    head.reserve(kUsualHeadSize);
    CHeadWriter writer(head);
    // The request line appends the method unchecked, so it is tested here.
    writer.Value(verb);
    WriteRequestLine(writer, request, verb, throughProxy, version);
    WriteBodyLines(writer, request, verb, rangeStart, rangeEnd);
    if (settings.given)
        WriteOptionalLines(writer, request, settings, throughProxy);
    if (verb == "GET" || verb == "POST")
        writer.Append("Accept-Encoding: gzip, deflate\r\n");
    if (settings.given)
        WriteConnectionLines(writer, request, settings, throughProxy);
    if (!authorization.empty())
        writer.Field("Authorization", authorization);
    writer.Append("\r\n");
    if (writer.IsRefused()) {
        head.clear();
        return kResultInvalidParameter;
    }
    return kResultOk;
}

// Called once for each pair on the same text: "q" with "a b" gives "?q=a+b", then "n" with "1&2"
// makes it "?q=a+b&n=1%262". An empty value still writes its name and '='.
void AppendFormUrlEncoded(std::string& text, std::string_view name, std::string_view value) {
    if (name.empty())
        return;
    text.push_back(text.empty() ? '?' : '&');
    AppendFormText(text, name);
    text.push_back('=');
    AppendFormText(text, value);
}

} // namespace tollaven
