/*
 * Builds and reads the three NTLM messages as little-endian byte strings. BuildNtlmNegotiate opens
 * the exchange, ParseNtlmChallenge turns the server's reply into a CNtlmChallenge, and
 * BuildNtlmAuthenticate answers it. For the answer, ComputeNtowfV2 derives a key from the identity
 * and ComputeNtlmV2Response uses it to prove knowledge of the password over the server's challenge
 * and the client's data. The functions keep no state between calls, so the caller carries the
 * parsed challenge from one step to the next.
 */
#include "platform/security/ntlm_message.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/kernel/utf16_text.h"
#include "platform/security/md4.h"
#include "platform/security/unicode_upper.h"

namespace tollaven {
namespace {

constexpr uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
constexpr uint32_t kNegotiateType = 1;
constexpr uint32_t kChallengeType = 2;
constexpr uint32_t kAuthenticateType = 3;
// Informational only: servers log it, none decides on it. The last byte is NTLMSSP revision 15.
constexpr uint8_t kVersion[8] = {10, 0, 0, 0, 0, 0, 0, 15};

constexpr uint16_t kAvEol = 0;
constexpr uint16_t kAvTimestamp = 7;

// The CHALLENGE's fixed part up to and including its TargetInfo field header.
constexpr size_t kChallengeHeaderSize = 48;
// 8 signature bytes, 4 of type, six 8-byte field headers, 4 of flags and 8 of version make 72; the
// payload offsets count from here, so a new header field must change this value.
constexpr size_t kAuthenticateHeaderSize = 72;

// Does no bounds check: the caller must have made sure that at + 1 lies inside the bytes.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t Read32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(Read16(bytes, at)) | static_cast<uint32_t>(Read16(bytes, at + 2))
                                                          << 16;
}

void Append16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(std::vector<uint8_t>& out, uint32_t value) {
    Append16(out, static_cast<uint16_t>(value));
    Append16(out, static_cast<uint16_t>(value >> 16));
}

void Append64(std::vector<uint8_t>& out, uint64_t value) {
    Append32(out, static_cast<uint32_t>(value));
    Append32(out, static_cast<uint32_t>(value >> 32));
}

void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ToUtf16Le(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text)
        Append16(bytes, static_cast<uint16_t>(unit));
    return bytes;
}

// Maps unit by unit, so the length never changes; a surrogate half is looked up on its own.
std::u16string ToUpperUtf16(std::u16string text) {
    for (char16_t& unit : text)
        unit = ToUnicodeUpper(unit);
    return text;
}

// A string field header of an AUTHENTICATE message: length, maximum length, offset.
bool AppendField(std::vector<uint8_t>& out, size_t length, size_t offset) {
    // A length over 65535 would be cut by the cast and describe the wrong bytes, so it is refused
    // before anything is appended.
    if (length > 0xFFFF || offset > 0xFFFFFFFF)
        return false;
    Append16(out, static_cast<uint16_t>(length));
    Append16(out, static_cast<uint16_t>(length));
    Append32(out, static_cast<uint32_t>(offset));
    return true;
}

// Walks the AV pairs: each must lie inside the field, MsvAvEOL must end them, and a timestamp
// must be eight bytes. Pairs after MsvAvEOL are not the server's and are dropped.
bool ReadTargetInfo(std::span<const uint8_t> info, CNtlmChallenge& challenge) {
    size_t at = 0;
    // The subtraction cannot wrap: the length check below keeps `at` within the field. A field
    // that runs out before MsvAvEOL, an empty one included, leaves the loop and fails.
    while (info.size() - at >= 4) {
        uint16_t id = Read16(info, at);
        uint16_t length = Read16(info, at + 2);
        // Compares with what is left after the pair's 4-byte header: in a 20-byte field at offset
        // 8, a value may have at most 8 bytes.
        if (length > info.size() - at - 4)
            return false;
        if (id == kAvEol) {
            if (length != 0)
                return false;
            challenge.targetInfo.assign(info.begin(),
                                        info.begin() + static_cast<ptrdiff_t>(at + 4));
            return true;
        }
        if (id == kAvTimestamp) {
            if (length != 8)
                return false;
            // The low half comes first. If the pair is repeated, the last one counts.
            challenge.timestamp = uint64_t{Read32(info, at + 4)} | uint64_t{Read32(info, at + 8)}
                                                                       << 32;
        }
        at += 4 + size_t{length};
    }
    return false;
}

// Both NTLMv2 responses are HMAC-MD5 of the server challenge and a client part, followed by that
// client part (MS-NLMP §3.3.2).
std::vector<uint8_t> Prove(const CMd5Digest& key, const CNtlmChallenge& challenge,
                           std::span<const uint8_t> clientPart) {
    // The order matters, as the server hashes the same sequence: its own challenge first, then the
    // client part.
    CHmacMd5 hmac(key);
    hmac.Update(challenge.serverChallenge);
    hmac.Update(clientPart);
    CMd5Digest proof = hmac.Final();
    std::vector<uint8_t> response(proof.size() + clientPart.size());
    std::copy(proof.begin(), proof.end(), response.begin());
    std::copy(clientPart.begin(), clientPart.end(), response.begin() + proof.size());
    return response;
}

} // namespace

std::vector<uint8_t> BuildNtlmNegotiate() {
    std::vector<uint8_t> message(std::begin(kSignature), std::end(kSignature));
    Append32(message, kNegotiateType);
    Append32(message, kNtlmClientFlags);
    // Neither a domain nor a workstation is supplied: empty fields that point at the end.
    constexpr size_t kSize = 40;
    AppendField(message, 0, kSize);
    AppendField(message, 0, kSize);
    AppendBytes(message, kVersion);
    return message;
}

bool ParseNtlmChallenge(std::span<const uint8_t> message, CNtlmChallenge& challenge) {
    // Clears what an earlier parse left, so a failed call does not leave old values behind.
    challenge = CNtlmChallenge();
    // The size test must come first, since the comparison and all header reads below rely on 48
    // bytes being there.
    if (message.size() < kChallengeHeaderSize ||
        std::memcmp(message.data(), kSignature, sizeof(kSignature)) != 0 ||
        Read32(message, 8) != kChallengeType)
        return false;
    auto fieldFits = [&](size_t header) {
        // 64-bit sums keep a huge offset from wrapping: 0xFFFFFFFF + 16 stays above any message
        // size, where 32 bits would give 15.
        uint64_t length = Read16(message, header);
        uint64_t offset = Read32(message, header + 4);
        return offset + length <= message.size();
    };
    if (!fieldFits(12) || !fieldFits(40))
        return false;
    challenge.flags = Read32(message, 20);
    std::memcpy(challenge.serverChallenge.data(), message.data() + 24, 8);
    size_t infoLength = Read16(message, 40);
    size_t infoOffset = Read32(message, 44);
    // ReadTargetInfo may have set the timestamp before it met a bad pair, hence the second reset
    // on failure.
    if (!ReadTargetInfo(message.subspan(infoOffset, infoLength), challenge)) {
        challenge = CNtlmChallenge();
        return false;
    }
    return true;
}

// Hashes the UTF-16LE password with MD4, then uses that hash as the HMAC-MD5 key over user and
// domain. Only the user name is put in upper case; the domain keeps its case, so a domain spelled
// differently gives a different key.
CMd5Digest ComputeNtowfV2(const CAuthIdentity& identity) {
    std::vector<uint8_t> password = ToUtf16Le(Utf8ToUtf16(identity.password));
    CMd5Digest passwordHash;
    CMd4 md4;
    md4.Update(password.data(), password.size());
    md4.Final(passwordHash);
    std::fill(password.begin(), password.end(), 0);
    std::vector<uint8_t> userDomain =
        ToUtf16Le(ToUpperUtf16(Utf8ToUtf16(identity.user)) + Utf8ToUtf16(identity.domain));
    CMd5Digest key = ComputeHmacMd5(passwordHash, userDomain);
    passwordHash.fill(0);
    return key;
}

CNtlmV2Response ComputeNtlmV2Response(const CMd5Digest& responseKey,
                                      const CNtlmChallenge& challenge,
                                      std::span<const uint8_t, 8> clientChallenge, uint64_t time) {
    // The blob is 8 fixed bytes, the time, the client challenge, 4 zero bytes, the target
    // information and 4 more zero bytes: 32 bytes plus the target information.
    std::vector<uint8_t> blob = {1, 1, 0, 0, 0, 0, 0, 0};
    Append64(blob, time);
    AppendBytes(blob, clientChallenge);
    Append32(blob, 0);
    AppendBytes(blob, challenge.targetInfo);
    Append32(blob, 0);

    CNtlmV2Response response;
    response.ntResponse = Prove(responseKey, challenge, blob);
    // Covers just the 16-byte proof at the front of the NT response, not the blob after it.
    response.sessionBaseKey = ComputeHmacMd5(
        responseKey, std::span<const uint8_t>(response.ntResponse).first(CMd5::kDigestSize));
    // Both forms have 24 bytes, since Prove returns a 16-byte proof plus the 8-byte client
    // challenge; the payload layout is the same either way.
    if (challenge.timestamp)
        response.lmResponse.assign(24, 0);
    else
        response.lmResponse = Prove(responseKey, challenge, clientChallenge);
    return response;
}

bool BuildNtlmAuthenticate(const CNtlmChallenge& challenge, const CAuthIdentity& identity,
                           std::span<const uint8_t, 8> clientChallenge, uint64_t time,
                           std::vector<uint8_t>& message) {
    CMd5Digest key = ComputeNtowfV2(identity);
    CNtlmV2Response response = ComputeNtlmV2Response(key, challenge, clientChallenge, time);
    key.fill(0);
    std::vector<uint8_t> domain = ToUtf16Le(Utf8ToUtf16(identity.domain));
    std::vector<uint8_t> user = ToUtf16Le(Utf8ToUtf16(identity.user));

    // Payload in the order of the MS-NLMP example: domain, user, workstation (none), the LM and
    // NT responses, and the session key field left empty at the end (no key exchange).
    size_t domainAt = kAuthenticateHeaderSize;
    // With an 8-byte domain and a 6-byte user, the user starts at 80, the LM response at 86 and
    // the NT response at 110.
    size_t userAt = domainAt + domain.size();
    size_t lmAt = userAt + user.size();
    size_t ntAt = lmAt + response.lmResponse.size();
    size_t endAt = ntAt + response.ntResponse.size();
    message.assign(std::begin(kSignature), std::end(kSignature));
    Append32(message, kAuthenticateType);
    // The headers go in a different order from the payload: LM, NT, domain, user, workstation,
    // session key. The NT response is 48 bytes longer than the target information, so more than
    // 65487 bytes of the latter fail here.
    if (!AppendField(message, response.lmResponse.size(), lmAt) ||
        !AppendField(message, response.ntResponse.size(), ntAt) ||
        !AppendField(message, domain.size(), domainAt) ||
        !AppendField(message, user.size(), userAt) || !AppendField(message, 0, lmAt) ||
        !AppendField(message, 0, endAt)) {
        message.clear();
        return false;
    }
    // Unicode is set even if the server did not choose it, because the names above are always
    // written as UTF-16LE.
    Append32(message, (challenge.flags & kNtlmClientFlags) | kNtlmNegotiateUnicode);
    AppendBytes(message, kVersion);
    // These appends must follow the order in which the offsets were added up, or the headers point
    // at the wrong bytes.
    AppendBytes(message, domain);
    AppendBytes(message, user);
    AppendBytes(message, response.lmResponse);
    AppendBytes(message, response.ntResponse);
    return true;
}

// Counts 100-nanosecond ticks since 1970 and adds the shift to 1601: the Unix epoch itself gives
// 116444736000000000.
uint64_t GetFileTimeNow() {
    constexpr uint64_t kSecondsFrom1601To1970 = 11644473600;
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    return kSecondsFrom1601To1970 * 10000000 + static_cast<uint64_t>(ticks);
}

} // namespace tollaven
