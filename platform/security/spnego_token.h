#pragma once
// SPNEGO (RFC 4178) around NTLM, as the client writes and reads it: a NegTokenInit that offers
// NTLMSSP as the only mechanism, and NegTokenResp both ways. A server's NegTokenResp comes from
// the network: every DER tag and length in it is checked before anything is read.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tollaven {

enum class ESpnegoState : uint8_t {
    kAcceptCompleted = 0,
    kAcceptIncomplete = 1,
    kReject = 2,
    kRequestMic = 3,
};

struct CNegTokenResp {
    std::optional<ESpnegoState> state;
    bool hasSupportedMech = false;
    bool supportedMechIsNtlm = false;
    std::vector<uint8_t> responseToken;
    bool hasMechListMic = false;
};

// The GSS-API initial context token: the SPNEGO object identifier and a NegTokenInit.
std::vector<uint8_t> BuildNegTokenInit(std::span<const uint8_t> ntlmToken);
std::vector<uint8_t> BuildNegTokenResp(std::span<const uint8_t> ntlmToken);
// False for anything but one well-formed DER NegTokenResp that fills the token exactly.
bool ParseNegTokenResp(std::span<const uint8_t> token, CNegTokenResp& response);

} // namespace tollaven
