/*
 * Builds the DER tokens that carry NTLM messages inside SPNEGO and takes apart the ones a server
 * answers with. The builders nest Wrap calls from the inside out, so the length of an element is
 * computed from content that is already finished. Parsing goes the other way: a CDerReader walks
 * the elements of one level, ReadTagged opens one tagged field, and ParseNegTokenResp takes the
 * fields in ascending tag order. Contents stay spans into the caller's token until they are copied
 * into the response.
 */
#include "platform/security/spnego_token.h"

#include <algorithm>

namespace tollaven {
namespace {

constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagEnumerated = 0x0A;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagApplication0 = 0x60;
constexpr uint8_t kTagContext0 = 0xA0;
constexpr uint8_t kTagContext1 = 0xA1;
constexpr uint8_t kTagContext2 = 0xA2;
constexpr uint8_t kTagContext3 = 0xA3;

// 1.3.6.1.5.5.2 and 1.3.6.1.4.1.311.2.2.10, as DER contents.
constexpr uint8_t kSpnegoOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x02};
constexpr uint8_t kNtlmsspOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x02, 0x0A};

// The length takes DER's shortest form: one byte below 128, else a byte of 0x80 plus the number of
// length bytes, then the length itself, high byte first. Content of 300 bytes is thus preceded by
// the tag, 0x82, 0x01 and 0x2C.
std::vector<uint8_t> Wrap(uint8_t tag, std::span<const uint8_t> content) {
    std::vector<uint8_t> out{tag};
    size_t length = content.size();
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
    } else {
        uint8_t bytes = 0;
        for (size_t rest = length; rest != 0; rest >>= 8)
            ++bytes;
        out.push_back(static_cast<uint8_t>(0x80 | bytes));
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(length >> shift));
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

std::vector<uint8_t> Join(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    std::vector<uint8_t> out(first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// Reads DER elements one after another from a span; a read that does not fit fails and leaves
// the reader where it was.
class CDerReader {
public:
    explicit CDerReader(std::span<const uint8_t> data) : m_data(data) {}

    bool AtEnd() const { return m_at == m_data.size(); }
    bool PeekTag(uint8_t tag) const { return m_at < m_data.size() && m_data[m_at] == tag; }

    // Definite lengths only, in the shortest form up to four bytes, inside what is left.
    bool Read(uint8_t tag, std::span<const uint8_t>& content) {
        size_t at = m_at;
        // m_at never passes the end of the data, so this subtraction cannot wrap.
        if (m_data.size() - at < 2 || m_data[at] != tag)
            return false;
        uint8_t first = m_data[at + 1];
        at += 2;
        size_t length = first;
        if (first >= 0x80) {
            size_t bytes = first & 0x7F;
            // A first byte of 0x80 has no length bytes (the indefinite form), and a leading zero
            // byte means the length was not written in its shortest form. The check on what is
            // left must stay ahead of the read of m_data[at].
            if (bytes == 0 || bytes > 4 || m_data.size() - at < bytes || m_data[at] == 0)
                return false;
            length = 0;
            for (size_t i = 0; i < bytes; ++i)
                length = length << 8 | m_data[at + i];
            at += bytes;
            // 0x81 0x05 is refused here, since 5 fits the one-byte form.
            if (length < 0x80)
                return false;
        }
        // Compared with what is left rather than by adding to `at`, so that a huge length cannot
        // overflow the sum.
        if (length > m_data.size() - at)
            return false;
        content = m_data.subspan(at, length);
        m_at = at + length;
        return true;
    }

private:
    std::span<const uint8_t> m_data;
    size_t m_at = 0;
};

// One explicitly tagged element holding one element of `innerTag`, and nothing else.
bool ReadTagged(CDerReader& reader, uint8_t outerTag, uint8_t innerTag,
                std::span<const uint8_t>& content) {
    std::span<const uint8_t> outer;
    if (!reader.Read(outerTag, outer))
        return false;
    CDerReader inner(outer);
    // When this fails the reader has already moved past the outer element, so the caller has to
    // give up instead of trying another field.
    return inner.Read(innerTag, content) && inner.AtEnd();
}

} // namespace

std::vector<uint8_t> BuildNegTokenInit(std::span<const uint8_t> ntlmToken) {
    std::vector<uint8_t> mechTypes =
        Wrap(kTagContext0, Wrap(kTagSequence, Wrap(kTagOid, kNtlmsspOid)));
    std::vector<uint8_t> mechToken = Wrap(kTagContext2, Wrap(kTagOctetString, ntlmToken));
    std::vector<uint8_t> negTokenInit =
        Wrap(kTagContext0, Wrap(kTagSequence, Join(mechTypes, mechToken)));
    return Wrap(kTagApplication0, Join(Wrap(kTagOid, kSpnegoOid), negTokenInit));
}

std::vector<uint8_t> BuildNegTokenResp(std::span<const uint8_t> ntlmToken) {
    return Wrap(kTagContext1,
                Wrap(kTagSequence, Wrap(kTagContext2, Wrap(kTagOctetString, ntlmToken))));
}

bool ParseNegTokenResp(std::span<const uint8_t> token, CNegTokenResp& response) {
    response = CNegTokenResp();
    CDerReader outer(token);
    std::span<const uint8_t> sequence;
    if (!ReadTagged(outer, kTagContext1, kTagSequence, sequence) || !outer.AtEnd())
        return false;
    CDerReader fields(sequence);
    std::span<const uint8_t> content;
    // Each field may be absent, and PeekTag tells absent from malformed. Because the tags are
    // tried once each in ascending order, a repeated or misplaced field stays unread and is caught
    // by the AtEnd check below.
    if (fields.PeekTag(kTagContext0)) {
        // The range is checked before the cast, so state only ever holds one of the named values,
        // 0 to 3.
        if (!ReadTagged(fields, kTagContext0, kTagEnumerated, content) || content.size() != 1 ||
            content[0] > static_cast<uint8_t>(ESpnegoState::kRequestMic))
            return false;
        response.state = static_cast<ESpnegoState>(content[0]);
    }
    if (fields.PeekTag(kTagContext1)) {
        if (!ReadTagged(fields, kTagContext1, kTagOid, content))
            return false;
        response.hasSupportedMech = true;
        // Another mechanism is not a parse error; it only leaves this flag false. The comparison
        // covers the lengths too, so a mere prefix does not match.
        response.supportedMechIsNtlm = std::equal(content.begin(), content.end(),
                                                  std::begin(kNtlmsspOid), std::end(kNtlmsspOid));
    }
    if (fields.PeekTag(kTagContext2)) {
        if (!ReadTagged(fields, kTagContext2, kTagOctetString, content))
            return false;
        response.responseToken.assign(content.begin(), content.end());
    }
    if (fields.PeekTag(kTagContext3)) {
        if (!ReadTagged(fields, kTagContext3, kTagOctetString, content))
            return false;
        response.hasMechListMic = true;
    }
    if (!fields.AtEnd()) {
        response = CNegTokenResp();
        return false;
    }
    return true;
}

} // namespace tollaven
