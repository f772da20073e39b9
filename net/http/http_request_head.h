#pragma once
// The text of an HTTP request head, and the form text of a query or a form body.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class CPropertyMap;
class CRemoteResource;

// The settings a request head is built from, read once for the many heads a session sends.
struct SHttpHeadSettings {
    // Whether settings were given at all: without them only the request line, Host, the
    // method's lines and Authorization are written.
    bool given = false;
    int versionIndex = 1; // "1.0", "1.1", "1.2"
    bool accept = false;
    bool pragmaNoCache = false;
    bool referrer = false;
    bool userAgent = false;
    std::string agent;
    bool connection = false;
    int connectionIndex = 0; // "Keep-Alive", "Close"
    bool cookies = false;
};

// The "HTTP/..." switches and texts of `settings`; null for none.
SHttpHeadSettings ReadHttpHeadSettings(const CPropertyMap* settings);

// Builds the head of a request for `request` into `head` (emptied first):
//   request line ("CONNECT host:port" for CONNECT; otherwise the request path, or through a
//   proxy the full address without password and, but for ftp, user name, "/" when empty,
//   with blanks, tabs,
//   DEL and control bytes but CR, LF and NUL written as "%XX"),
//   Host, Range (GET, PUT), Content-Length and Content-Type (PUT, POST), Accept, Pragma
//   (proxy), Referer, Accept-Encoding (GET, POST), User-Agent, Connection and
//   Proxy-Connection (proxy), Cookie, Authorization, and the closing blank line.
// `settings` (null for none) gives the "HTTP/..." switches and texts; without it only the
// request line, Host, the method's lines and Authorization are written. The method may come in
// any letter case. `rangeEnd` is the last byte wanted (-1 for all from `rangeStart`) for GET and
// PUT, and the body length for PUT and POST. An empty `authorization` writes no Authorization.
// Results: kResultOk; kResultNotSupported for a scheme other than http and https, and other
// than ftp through a proxy (which gets "GET ftp://[user@]host[:port]/path");
// kResultInvalidParameter when a CR, LF or NUL would reach the head (in the method, path, host,
// referrer, user agent, cookie, content type or authorization), since one would split the
// request. On failure the head is empty.
int32_t BuildHttpRequest(const CRemoteResource& request, const CPropertyMap* settings,
                         std::string_view method, bool throughProxy, int64_t rangeStart,
                         int64_t rangeEnd, std::string_view authorization, std::string& head);
// The same with the settings read already.
int32_t BuildHttpRequest(const CRemoteResource& request, const SHttpHeadSettings& settings,
                         std::string_view method, bool throughProxy, int64_t rangeStart,
                         int64_t rangeEnd, std::string_view authorization, std::string& head);

// Appends "?name=value" to an empty text and "&name=value" to any other; nothing for an empty
// name. Name and value are form-encoded: a blank becomes '+', and '+', '#', '&', '=', '%',
// control characters and bytes above 127 become '%' and two upper-case hex digits, so that no
// name or value can end its pair, start another or cut the query short.
void AppendFormUrlEncoded(std::string& text, std::string_view name, std::string_view value);

} // namespace tollaven
