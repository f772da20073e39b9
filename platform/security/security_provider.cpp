/*
 * Runs the client side of an NTLM login behind an SSPI-style interface, either bare or wrapped in
 * SPNEGO. A caller acquires credentials for a package, then calls InitializeSecurityContext twice:
 * without a context to get the NEGOTIATE token, and with that context and the server's token to
 * get the AUTHENTICATE token. Answer does the work of both steps, and the shared context remembers
 * the wrapping and whether a challenge is still due.
 */
#include "platform/security/security_provider.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/kernel/ascii.h"
#include "platform/security/ntlm_message.h"
#include "platform/security/spnego_token.h"

namespace tollaven {

struct CSecurityCredentials {
    bool negotiate = false;
    CAuthIdentity identity;
};

// Created by the first InitializeSecurityContext call; `negotiate` is taken from the credentials
// then and stays fixed for the whole exchange.
struct CSecurityContext {
    bool negotiate = false;
    bool waitingForChallenge = true;
};

namespace {

// NTLM's token limit is the one the system provider states; SPNEGO adds its framing.
constexpr size_t kNtlmMaxToken = 2888;
constexpr size_t kNegotiateMaxToken = kNtlmMaxToken + 64;

bool FindPackage(std::string_view package, bool& negotiate) {
    negotiate = EqualsNoCase(package, kNegotiatePackage);
    return negotiate || EqualsNoCase(package, kNtlmPackage);
}

// getrandom may be interrupted or return fewer bytes than asked, so the loop goes on from what it
// has: after 5 bytes it asks for 3 more. Any other error fails the call.
bool MakeClientChallenge(uint8_t (&challenge)[8]) {
    size_t filled = 0;
    while (filled < sizeof(challenge)) {
        ssize_t got = getrandom(challenge + filled, sizeof(challenge) - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

int32_t Answer(const CSecurityCredentials& credentials, CSecurityContext& context,
               std::span<const uint8_t> input, std::vector<uint8_t>& token) {
    // Empty input means the opening step; the server's token is not needed yet.
    if (input.empty()) {
        token = BuildNtlmNegotiate();
        if (context.negotiate)
            token = BuildNegTokenInit(token);
        return SEC_I_CONTINUE_NEEDED;
    }
    // A context answers one challenge only; a further token after the AUTHENTICATE message is
    // refused.
    if (!context.waitingForChallenge)
        return SEC_E_OUT_OF_SEQUENCE;
    std::vector<uint8_t> challengeToken(input.begin(), input.end());
    if (context.negotiate) {
        CNegTokenResp response;
        if (!ParseNegTokenResp(input, response))
            return SEC_E_INVALID_TOKEN;
        // Tested before the other states so that a refusal by the server is reported as a denied
        // logon, not as a malformed token.
        if (response.state == ESpnegoState::kReject)
            return SEC_E_LOGON_DENIED;
        // A reply that names no mechanism is accepted, but one that names another than NTLM is
        // not.
        if ((response.hasSupportedMech && !response.supportedMechIsNtlm) ||
            response.state != ESpnegoState::kAcceptIncomplete)
            return SEC_E_INVALID_TOKEN;
        challengeToken = std::move(response.responseToken);
    }
    CNtlmChallenge challenge;
    if (!ParseNtlmChallenge(challengeToken, challenge))
        return SEC_E_INVALID_TOKEN;
    uint8_t clientChallenge[8];
    if (!MakeClientChallenge(clientChallenge))
        return SEC_E_INTERNAL_ERROR;
    // The server's own time is preferred, so a wrong local clock does not matter when the
    // challenge carries one.
    uint64_t time = challenge.timestamp ? *challenge.timestamp : GetFileTimeNow();
    if (!BuildNtlmAuthenticate(challenge, credentials.identity, clientChallenge, time, token))
        return SEC_E_BUFFER_TOO_SMALL;
    if (context.negotiate)
        token = BuildNegTokenResp(token);
    // Set only once the token is built, so a challenge that fails to parse leaves the context
    // still waiting.
    context.waitingForChallenge = false;
    return SEC_E_OK;
}

} // namespace

int32_t QuerySecurityPackageInfo(std::string_view package, CSecPkgInfo& info) {
    bool negotiate = false;
    if (!FindPackage(package, negotiate))
        return SEC_E_SECPKG_NOT_FOUND;
    info.name = negotiate ? kNegotiatePackage : kNtlmPackage;
    info.maxToken = negotiate ? kNegotiateMaxToken : kNtlmMaxToken;
    return SEC_E_OK;
}

int32_t AcquireCredentialsHandle(std::string_view package, const CAuthIdentity* identity,
                                 CredHandle& credentials) {
    bool negotiate = false;
    if (!FindPackage(package, negotiate))
        return SEC_E_SECPKG_NOT_FOUND;
    if (identity == nullptr)
        return SEC_E_NO_CREDENTIALS;
    auto held = std::make_shared<CSecurityCredentials>();
    held->negotiate = negotiate;
    held->identity = *identity;
    // Stored after all checks: a failed call leaves the caller's handle as it was.
    credentials.credentials = std::move(held);
    return SEC_E_OK;
}

int32_t FreeCredentialsHandle(CredHandle& credentials) {
    if (!credentials.credentials)
        return SEC_E_INVALID_HANDLE;
    // Leaves the handle empty, so freeing it a second time returns SEC_E_INVALID_HANDLE.
    credentials.credentials.reset();
    return SEC_E_OK;
}

int32_t InitializeSecurityContext(const CredHandle& credentials, CtxtHandle* oldContext,
                                  std::span<const uint8_t> input, CtxtHandle& newContext,
                                  std::span<uint8_t> output, size_t& outputLength) {
    outputLength = 0;
    if (!credentials.credentials || (oldContext != nullptr && !oldContext->context))
        return SEC_E_INVALID_HANDLE;
    std::shared_ptr<CSecurityContext> context;
    if (oldContext != nullptr) {
        context = oldContext->context;
        // Without this check, Answer would take the empty token for the opening step and build
        // another NEGOTIATE message.
        if (input.empty())
            return SEC_E_INVALID_TOKEN;
    } else {
        context = std::make_shared<CSecurityContext>();
        context->negotiate = credentials.credentials->negotiate;
        // Whatever the caller passes on the first call is dropped, which leads Answer into its
        // opening branch.
        input = {};
    }
    std::vector<uint8_t> token;
    int32_t status = Answer(*credentials.credentials, *context, input, token);
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED)
        return status;
    if (token.size() > output.size())
        return SEC_E_BUFFER_TOO_SMALL;
    std::memcpy(output.data(), token.data(), token.size());
    outputLength = token.size();
    // Reached only on success; the local owner keeps the context alive even when newContext and
    // oldContext are the same handle.
    newContext.context = std::move(context);
    return status;
}

// Has nothing to complete, as Answer already returns finished tokens; it only checks the handle.
int32_t CompleteAuthToken(const CtxtHandle& context) {
    return context.context ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}

int32_t DeleteSecurityContext(CtxtHandle& context) {
    if (!context.context)
        return SEC_E_INVALID_HANDLE;
    context.context.reset();
    return SEC_E_OK;
}

} // namespace tollaven
