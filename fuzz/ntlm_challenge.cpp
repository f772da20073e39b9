// A server's NTLM token of arbitrary bytes, answered by the SSPI client's "NTLM" package; the
// CHALLENGE reader must also keep to its own input when called alone.
#include <cstdint>

#include "fuzz/sspi_token_step.h"
#include "platform/security/ntlm_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> token(data, size);
    tollaven::CNtlmChallenge challenge;
    if (tollaven::ParseNtlmChallenge(token, challenge))
        tollaven::fuzzing::Require(challenge.targetInfo.size() >= 4 &&
                                   challenge.targetInfo.size() <= size);
    tollaven::fuzzing::RunContinuingStep("NTLM", token);
    return 0;
}
