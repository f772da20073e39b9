#pragma once
// The client's side of NTLM (MS-NLMP): the NEGOTIATE message, the reading of a server's
// CHALLENGE message and the AUTHENTICATE message with NTLMv2 responses. A CHALLENGE comes from
// the network: every length and offset in it is checked before anything is read.
//
// This client does NTLMv2 only (no LM or NTLMv1 responses) and asks for no key exchange,
// signing, sealing or message integrity code: an HTTP login needs none of them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/security/auth_identity.h"
#include "platform/security/hmac_md5.h"

namespace tollaven {

constexpr uint32_t kNtlmNegotiateUnicode = 0x00000001;
constexpr uint32_t kNtlmNegotiateOem = 0x00000002;
constexpr uint32_t kNtlmRequestTarget = 0x00000004;
constexpr uint32_t kNtlmNegotiateNtlm = 0x00000200;
constexpr uint32_t kNtlmNegotiateAlwaysSign = 0x00008000;
constexpr uint32_t kNtlmNegotiateExtendedSessionSecurity = 0x00080000;
constexpr uint32_t kNtlmNegotiateTargetInfo = 0x00800000;
constexpr uint32_t kNtlmNegotiateVersion = 0x02000000;
constexpr uint32_t kNtlmNegotiate128 = 0x20000000;
constexpr uint32_t kNtlmNegotiate56 = 0x80000000;

// What the NEGOTIATE message offers; the AUTHENTICATE message keeps those of them that the
// server's CHALLENGE chose.
constexpr uint32_t kNtlmClientFlags =
    kNtlmNegotiateUnicode | kNtlmNegotiateOem | kNtlmRequestTarget | kNtlmNegotiateNtlm |
    kNtlmNegotiateAlwaysSign | kNtlmNegotiateExtendedSessionSecurity | kNtlmNegotiateTargetInfo |
    kNtlmNegotiateVersion | kNtlmNegotiate128 | kNtlmNegotiate56;

struct CNtlmChallenge {
    uint32_t flags = 0;
    std::array<uint8_t, 8> serverChallenge{};
    // The server's AV pairs up to and including MsvAvEOL, as sent.
    std::vector<uint8_t> targetInfo;
    // The server's MsvAvTimestamp (a FILETIME), when it sent one.
    std::optional<uint64_t> timestamp;
};

struct CNtlmV2Response {
    // LMv2, or 24 zero bytes when the server sent its time (MS-NLMP §3.1.5.1.2).
    std::vector<uint8_t> lmResponse;
    // NTProofStr followed by the client's blob.
    std::vector<uint8_t> ntResponse;
    CMd5Digest sessionBaseKey{};
};

// The 40-byte NEGOTIATE message, with the Version field that some servers insist on.
std::vector<uint8_t> BuildNtlmNegotiate();

// False for anything but a well-formed CHALLENGE message with target information.
bool ParseNtlmChallenge(std::span<const uint8_t> message, CNtlmChallenge& challenge);

// NTOWFv2 (MS-NLMP §3.3.2), the key of both NTLMv2 responses.
CMd5Digest ComputeNtowfV2(const CAuthIdentity& identity);

// `time` is the FILETIME that goes into the blob: the server's when it sent one.
CNtlmV2Response ComputeNtlmV2Response(const CMd5Digest& responseKey,
                                      const CNtlmChallenge& challenge,
                                      std::span<const uint8_t, 8> clientChallenge, uint64_t time);

// The AUTHENTICATE message; false when a field would not fit its 16-bit length.
bool BuildNtlmAuthenticate(const CNtlmChallenge& challenge, const CAuthIdentity& identity,
                           std::span<const uint8_t, 8> clientChallenge, uint64_t time,
                           std::vector<uint8_t>& message);

// Now as a FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t GetFileTimeNow();

} // namespace tollaven
