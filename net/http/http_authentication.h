#pragma once
// The HTTP logins of one request loop: Basic, NTLM and Negotiate against "WWW-Authenticate:"
// challenges, the user asked when nothing else works, and the login that worked kept in the
// session, the request and the password store. The session's loop calls the steps of the state
// it gets from BeginRequestLoop (http_session_services.h); the state lives for that one loop.
//
// A login in the address goes out as Basic before any challenge. When the server answers that
// with a 401 that offers no Basic, only an enabled Negotiate or NTLM, the same login starts
// that exchange instead, so such logins work while Basic is on (the default). Once a 401 has
// come, Basic goes out only when the last 401 offered it: a login the user typed for a server
// that offers only NTLM or Negotiate starts that exchange and never goes in clear.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/http/http_session_services.h"

namespace tollaven {

// The steps of one NTLM or Negotiate exchange, as CSspiClient takes them; tests script them.
class ISspiExchange {
public:
    virtual ~ISspiExchange() = default;
    // An empty user asks for the running user's own credentials.
    virtual bool AcquireCredentials(std::string_view user, std::string_view password,
                                    std::string_view package) = 0;
    // The next "Authorization:" value for the whole "WWW-Authenticate:" value `challenge`;
    // `continuing` once a token of this exchange went out.
    virtual bool GetAuthToken(std::string& out, bool continuing, std::string_view challenge) = 0;
};

// "Basic " and the Base64 of the UTF-8 bytes of user, ':' and password. A user written
// "name@domain" goes as "domain\name", the form Windows servers expect.
std::string MakeBasicCredentials(std::string_view user, std::string_view password);

class CHttpAuthentication : public IHttpAuthentication {
public:
    using ExchangeFactory = std::function<std::unique_ptr<ISspiExchange>()>;

    // Each loop gets its exchange from `factory`; without one, a CSspiClient.
    explicit CHttpAuthentication(ExchangeFactory factory = {});

    std::unique_ptr<IHttpAuthState>
    BeginRequestLoop(CHttpSession& session, CRemoteResource& request, const std::string& userName,
                     const std::string& password, bool prompt) override;

private:
    ExchangeFactory m_factory;
};

} // namespace tollaven
