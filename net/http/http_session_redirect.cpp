// Following a redirect: within the same server the request goes on with the new path; anywhere
// else the transfer ends and the walker makes a new link of the location.

#include <string>

#include "core/base/result_code.h"
#include "core/log/log.h"
#include "core/text/text_split.h"
#include "core/url/url_parts.h"
#include "core/url/url_resolve.h"
#include "core/url/url_split.h"
#include "net/http/http_session.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

// Whether `target` names the same server as the request: the same host, and also the same
// scheme and port, since the kept connection speaks plain HTTP to that one port only.
bool IsSameServer(const CRemoteResource& request, const std::string& base,
                  const std::string& target) {
    CServerAddress address;
    if (!CompareUrls(base, target, false, false) || !SplitUrl(target, address, nullptr, false))
        return false;
    return address.m_scheme == request.GetScheme() && address.m_port == request.GetPort();
}

} // namespace

int32_t CHttpSession::FollowRedirect(CRemoteResource& request, const std::string& location,
                                     ILog* log) {
    if (IsStopped())
        return kResultStopped;
    // A folded "Location:" keeps its line break, which would split the next request line.
    if (HasControlCharacter(location)) {
        KeepConnection(false);
        if (log != nullptr)
            log->WriteMessage(kLogError, 49, "HTTP, invalid redirect location");
        return kResultProtocolError;
    }
    // Relative locations resolve against the path last asked for, which after a first
    // redirect is no longer the request's own path.
    const std::string base = request.GetRequestUrl(true, false, false);
    std::string link = location;
    CRemoteResource absolute;
    if (absolute.SetUrl(location, true))
        link = absolute.GetUrl(true, true, true);
    const std::string target = ResolveUrl(base, link, false);
    if (!IsSameServer(request, base, target)) {
        request.SetText(kPropResourceName, location);
        KeepConnection(false);
        return kResultHttpRedirectOutside;
    }
    std::string path;
    const size_t pathStart = FindUrlPath(target);
    if (pathStart != std::string::npos)
        path = target.substr(pathStart);
    // A fragment names a place in the page; it is never sent.
    path = path.substr(0, path.find('#'));
    if (path.empty() || path[0] != '/')
        path.insert(0, "/");
    request.SetText(kPropRequestPath, path);
    return kResultOk;
}

} // namespace tollaven
