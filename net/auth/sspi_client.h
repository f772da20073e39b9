#pragma once
// The client side of an NTLM or Negotiate login over HTTP: credentials for one package, then
// one "Authorization:" value per challenge ("NTLM <Base64 token>" or "Negotiate <...>"). The
// tokens come from the security-provider stand-in. Every failure answers false and leaves the
// reason in the thread's last error (GetThreadLastError): 87 for a malformed user name, 1326
// for a denied logon, the provider's status otherwise.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/security/security_provider.h"

namespace tollaven {

constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorLogonFailure = 1326;

class CSspiClient {
public:
    CSspiClient() = default;
    ~CSspiClient();
    CSspiClient(const CSspiClient&) = delete;
    CSspiClient& operator=(const CSspiClient&) = delete;

    // An empty user asks for the running user's own credentials, which Linux does not have:
    // the answer is then false, and the caller moves on to another method.
    bool AcquireCredentials(std::string_view user, std::string_view password,
                            std::string_view package);
    // `challenge` is the whole "WWW-Authenticate:" value: the package name, then the server's
    // Base64 token when `continuing`.
    bool GetAuthToken(std::string& out, bool continuing, std::string_view challenge);
    bool IsReady() const { return m_status == SEC_E_OK; }
    // Ends the exchange and releases the credentials.
    void FreeCredentials();

private:
    void DeleteContext();

    int32_t m_status = SEC_E_UNKNOWN_CREDENTIALS;
    CredHandle m_credentials;
    CtxtHandle m_context;
};

// Splits "DOMAIN\user", "DOMAIN/user" or "user@domain"; a text without a separator is all user.
// False (last error 87) when a split leaves no user.
bool ParseDomainUser(std::string_view text, std::string& user, std::string& domain);

} // namespace tollaven
