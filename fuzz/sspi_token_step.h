#pragma once
// One continuing token step of the SSPI client with a server token of arbitrary bytes: the step
// gives false, or a value "<package> <Base64>" whose token is an AUTHENTICATE message (inside a
// NegTokenResp for Negotiate). Either way nothing is read past the input, which the sanitizers
// watch.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/codec/base64.h"
#include "fuzz/fuzz_support.h"
#include "net/auth/sspi_client.h"
#include "platform/security/spnego_token.h"

namespace tollaven::fuzzing {

inline void RunContinuingStep(const std::string& package, std::span<const uint8_t> token) {
    CSspiClient client;
    Require(client.AcquireCredentials("CORP\\alice", "Secret1", package));
    std::string value;
    Require(client.GetAuthToken(value, false, package));
    if (!client.GetAuthToken(value, true, package + " " + Base64Encode(token)))
        return;
    Require(value.compare(0, package.size() + 1, package + " ") == 0);
    std::vector<uint8_t> answer;
    Require(Base64Decode(value.substr(package.size() + 1), answer));
    if (package == "Negotiate") {
        CNegTokenResp response;
        Require(ParseNegTokenResp(answer, response));
        answer = response.responseToken;
    }
    Require(answer.size() >= 72 && answer[8] == 3);
}

} // namespace tollaven::fuzzing
