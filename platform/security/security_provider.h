#pragma once
// Our stand-in for the system security provider: the packages "NTLM" and "Negotiate" (SPNEGO
// around NTLM; Kerberos is not offered), with the provider's status numbers so that callers keep
// their error handling. Only the client side exists, and only explicit logins: Linux has no
// logged-on domain credentials to fall back on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/security/auth_identity.h"

namespace tollaven {

constexpr int32_t SEC_E_OK = 0;
constexpr int32_t SEC_I_CONTINUE_NEEDED = 0x00090312;
constexpr int32_t SEC_I_COMPLETE_NEEDED = 0x00090313;
constexpr int32_t SEC_I_COMPLETE_AND_CONTINUE = 0x00090314;
constexpr int32_t SEC_E_INVALID_HANDLE = static_cast<int32_t>(0x80090301u);
constexpr int32_t SEC_E_INTERNAL_ERROR = static_cast<int32_t>(0x80090304u);
constexpr int32_t SEC_E_SECPKG_NOT_FOUND = static_cast<int32_t>(0x80090305u);
constexpr int32_t SEC_E_INVALID_TOKEN = static_cast<int32_t>(0x80090308u);
constexpr int32_t SEC_E_LOGON_DENIED = static_cast<int32_t>(0x8009030Cu);
constexpr int32_t SEC_E_UNKNOWN_CREDENTIALS = static_cast<int32_t>(0x8009030Du);
constexpr int32_t SEC_E_NO_CREDENTIALS = static_cast<int32_t>(0x8009030Eu);
constexpr int32_t SEC_E_OUT_OF_SEQUENCE = static_cast<int32_t>(0x80090310u);
constexpr int32_t SEC_E_BUFFER_TOO_SMALL = static_cast<int32_t>(0x80090321u);

inline constexpr std::string_view kNtlmPackage = "NTLM";
inline constexpr std::string_view kNegotiatePackage = "Negotiate";

struct CSecPkgInfo {
    std::string name;
    // The largest token the package writes; callers size their output buffer by it.
    size_t maxToken = 0;
};

struct CSecurityCredentials;
struct CSecurityContext;

// Outbound credentials of one package. Empty until acquired.
struct CredHandle {
    std::shared_ptr<const CSecurityCredentials> credentials;
};

// One exchange with a server. Empty until a first token step.
struct CtxtHandle {
    std::shared_ptr<CSecurityContext> context;
};

int32_t QuerySecurityPackageInfo(std::string_view package, CSecPkgInfo& info);

// Without an identity there is nothing to log in with: SEC_E_NO_CREDENTIALS.
int32_t AcquireCredentialsHandle(std::string_view package, const CAuthIdentity* identity,
                                 CredHandle& credentials);
int32_t FreeCredentialsHandle(CredHandle& credentials);

// Starts an exchange when `oldContext` is null (the input is not read), else continues it with
// the server's token. The token to send goes into `output`, its length into `outputLength`.
// SEC_I_CONTINUE_NEEDED after the first step, SEC_E_OK when the last token is written,
// SEC_E_INVALID_TOKEN for a server token that is not what the step expects.
int32_t InitializeSecurityContext(const CredHandle& credentials, CtxtHandle* oldContext,
                                  std::span<const uint8_t> input, CtxtHandle& newContext,
                                  std::span<uint8_t> output, size_t& outputLength);
// This provider never asks for completion; it answers SEC_E_OK for a live context.
int32_t CompleteAuthToken(const CtxtHandle& context);
int32_t DeleteSecurityContext(CtxtHandle& context);

} // namespace tollaven
