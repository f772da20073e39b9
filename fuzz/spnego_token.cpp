// A server's Negotiate token of arbitrary bytes, answered by the SSPI client's "Negotiate"
// package: the SPNEGO reader first, then the CHALLENGE reader on what it carries.
#include "platform/security/spnego_token.h"

#include <cstdint>

#include "fuzz/sspi_token_step.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> token(data, size);
    tollaven::CNegTokenResp response;
    if (tollaven::ParseNegTokenResp(token, response))
        tollaven::fuzzing::Require(response.responseToken.size() <= size);
    tollaven::fuzzing::RunContinuingStep("Negotiate", token);
    return 0;
}
