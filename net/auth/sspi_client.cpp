/*
 * Runs the client half of a challenge login. AcquireCredentials must succeed first; GetAuthToken
 * then answers each challenge, with continuing false for the first, and m_context carries the
 * exchange from call to call. m_status records only the outcome of acquiring, so a failed token
 * round leaves IsReady as it was.
 */
#include "net/auth/sspi_client.h"

#include <vector>

#include "core/codec/base64.h"
#include "core/text/text_split.h"
#include "platform/kernel/last_error.h"

namespace tollaven {
namespace {

bool Fail(uint32_t error) {
    SetThreadLastError(error);
    return false;
}

} // namespace

CSspiClient::~CSspiClient() {
    FreeCredentials();
}

bool CSspiClient::AcquireCredentials(std::string_view user, std::string_view password,
                                     std::string_view package) {
    // Releasing first keeps the old handle from being overwritten, and resets m_status so that a
    // malformed user name below leaves the object not ready.
    FreeCredentials();
    if (user.empty()) {
        m_status = AcquireCredentialsHandle(package, nullptr, m_credentials);
    } else {
        CAuthIdentity identity;
        if (!ParseDomainUser(user, identity.user, identity.domain))
            return false;
        identity.password = password;
        m_status = AcquireCredentialsHandle(package, &identity, m_credentials);
    }
    if (m_status != SEC_E_OK)
        return Fail(static_cast<uint32_t>(m_status));
    return true;
}

bool CSspiClient::GetAuthToken(std::string& out, bool continuing, std::string_view challenge) {
    if (!IsReady())
        return Fail(static_cast<uint32_t>(m_status));
    out.clear();
    std::string_view package = FindFirstWord(challenge);
    // The package view points into the challenge, so pointer arithmetic gives the offset just past
    // it: for "NTLM abcd" that is 4, and rest becomes "abcd".
    std::string_view rest = TrimWhiteSpace(
        challenge.substr(static_cast<size_t>(package.data() + package.size() - challenge.data())));
    // Text that is not Base64 leaves no token: fatal when continuing, unread when starting.
    std::vector<uint8_t> input;
    if (rest.size() > 3)
        Base64Decode(rest, input);
    if (continuing && input.empty())
        return Fail(static_cast<uint32_t>(SEC_E_INVALID_TOKEN));

    CSecPkgInfo info;
    int32_t status = QuerySecurityPackageInfo(package, info);
    if (status != SEC_E_OK)
        return Fail(static_cast<uint32_t>(status));
    std::vector<uint8_t> output(info.maxToken);
    size_t outputLength = 0;
    // A new exchange must not inherit the last one's context; a continuing one hands it back to
    // the provider.
    if (!continuing)
        DeleteContext();
    status = InitializeSecurityContext(m_credentials, continuing ? &m_context : nullptr, input,
                                       m_context, output, outputLength);
    // Both codes ask for CompleteAuthToken before the token is sent; its success is then treated
    // as a continuing exchange.
    if (status == SEC_I_COMPLETE_AND_CONTINUE || status == SEC_I_COMPLETE_NEEDED) {
        int32_t completed = CompleteAuthToken(m_context);
        status = completed == SEC_E_OK ? SEC_I_CONTINUE_NEEDED : completed;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
        DeleteContext();
        return Fail(status == SEC_E_LOGON_DENIED ? kErrorLogonFailure
                                                 : static_cast<uint32_t>(status));
    }
    out.assign(package);
    out += ' ';
    out += Base64Encode(std::span<const uint8_t>(output.data(), outputLength));
    return true;
}

void CSspiClient::FreeCredentials() {
    DeleteContext();
    // m_status doubles as the ownership mark: SEC_E_OK means a handle is held, and the reset below
    // keeps a second call, such as the destructor's, from freeing it twice.
    if (m_status == SEC_E_OK)
        FreeCredentialsHandle(m_credentials);
    m_status = SEC_E_UNKNOWN_CREDENTIALS;
}

void CSspiClient::DeleteContext() {
    if (m_context.context)
        DeleteSecurityContext(m_context);
}

bool ParseDomainUser(std::string_view text, std::string& user, std::string& domain) {
    domain.clear();
    size_t slash = text.find_first_of("/\\");
    // The first slash of either kind decides, before any '@': "A\b@c" gives domain "A" and user
    // "b@c".
    if (slash != std::string_view::npos) {
        domain = text.substr(0, slash);
        user = text.substr(slash + 1);
    } else if (size_t at = text.find('@'); at != std::string_view::npos) {
        user = text.substr(0, at);
        domain = text.substr(at + 1);
    } else {
        user = text;
        return true;
    }
    if (user.empty() || user == "/" || user == "\\")
        return Fail(kErrorInvalidParameter);
    return true;
}

} // namespace tollaven
