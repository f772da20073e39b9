// The one entry of every connection of the engine: directly, or through the proxy the session
// pool chose, with the handshake the proxy's scheme asks for.

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/url/url_scheme.h"
#include "core/url/url_split.h"
#include "net/socket/connection.h"
#include "net/socket/host_address.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

bool CConnection::ConnectThroughProxy(const std::string& host, int port,
                                      const std::string& proxyUrl, ILog* log,
                                      const std::string& storedPassword) {
    InitSockets();
    m_lastError = 0;
    if (proxyUrl.empty() || EqualsNoCase(proxyUrl, "no"))
        return ConnectHost(host, port, log);

    // Messages name only what is wrong, never the address: it may carry the proxy's login.
    CServerAddress proxy;
    if (!SplitUrl(proxyUrl, proxy, nullptr, false)) {
        m_lastError = kResultInvalidParameter;
        if (log != nullptr)
            log->WriteMessage(kLogError, 8, "proxy url");
        return false;
    }
    if (proxy.m_password.empty() && !proxy.m_user.empty())
        proxy.m_password = storedPassword;
    const int32_t scheme = proxy.m_scheme;
    if (scheme != kSchemeHttp && scheme != kSchemeFtp && scheme != kSchemeHttps &&
        scheme != kSchemeSocks4 && scheme != kSchemeSocks5) {
        m_lastError = kResultInvalidParameter;
        if (log != nullptr)
            log->WriteMessage(kLogError, 8, "proxy type");
        return false;
    }
    // A target port outside 16 bits would be cut to another port in a SOCKS request.
    if (port < 0 || port > 0xFFFF) {
        m_lastError = kResultInvalidParameter;
        if (log != nullptr)
            log->WriteMessage(kLogError, 8, "port");
        return false;
    }

    // SOCKS targets are resolved here: the proxy is never asked to look a name up.
    uint32_t target = 0;
    const bool socks = scheme == kSchemeSocks4 || scheme == kSchemeSocks5;
    if (socks && !ResolveHost(host, target, log)) {
        m_lastError = kResultCannotResolveHost;
        if (log != nullptr)
            log->WriteMessage(kLogError, 6, host);
        return false;
    }

    if (!ConnectHost(proxy.m_host, proxy.m_port, log))
        return false;
    switch (scheme) {
    case kSchemeHttps:
        return ConnectHttpTunnel(proxy.m_user, proxy.m_password, host, port, log);
    case kSchemeSocks4:
        return ConnectSocks4(proxy.m_user, proxy.m_password, target, port, log);
    case kSchemeSocks5:
        return ConnectSocks5(proxy.m_user, proxy.m_password, target, port, log);
    default:
        // http:// and ftp://: the session speaks the proxy's own protocol from here.
        return true;
    }
}

bool CConnection::ConnectToAddress(uint32_t address, int port, const std::string& proxyUrl,
                                   ILog* log) {
    return ConnectThroughProxy(FormatIpAddress(address), port, proxyUrl, log);
}

} // namespace tollaven
