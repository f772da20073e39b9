#include "core/text/entity_codec.h"

#include <algorithm>
#include <cstdint>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

unsigned char ByteOf(char c) {
    return static_cast<unsigned char>(c);
}

void AppendHexByte(std::string& out, unsigned char byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

// What the encoder writes for each byte value, worked out once per call so that the loop over
// the text is a single lookup per byte and plain runs are copied in one piece.
class CEncodingPlan {
public:
    static constexpr uint32_t kCopy = 0;
    static constexpr uint32_t kPrefixEscape = UINT32_MAX;
    static constexpr uint32_t kHexEntity = UINT32_MAX - 1;

    CEncodingPlan(EntityTable table, std::string_view prefix, std::string_view escapeCharacters,
                  EHighBytes highBytes) {
        m_actions.fill(kCopy);
        if (highBytes == EHighBytes::kEscape) {
            for (size_t byte = 0x80; byte < m_actions.size(); ++byte)
                m_actions[byte] = kHexEntity;
        }
        if (!prefix.empty()) {
            for (char c : escapeCharacters)
                m_actions[ByteOf(c)] = kPrefixEscape;
        }
        // Backwards, so that the first row for a character is the one that stays.
        for (size_t row = table.size(); row-- > 0;)
            m_actions[ByteOf(table[row].character)] = static_cast<uint32_t>(row + 1);
        for (size_t byte = 0; byte < m_actions.size(); ++byte)
            m_lengths[byte] = LengthOf(m_actions[byte], table, prefix);
    }

    // The exact size of the encoded text, so that the output grows once: growing a large
    // buffer step by step costs more than the encoding itself.
    size_t EncodedSize(std::string_view text) const {
        size_t size = 0;
        for (char c : text)
            size += m_lengths[ByteOf(c)];
        return size;
    }

    // kCopy, kPrefixEscape, kHexEntity, or a table row + 1.
    uint32_t ActionFor(char c) const { return m_actions[ByteOf(c)]; }

private:
    static size_t LengthOf(uint32_t action, EntityTable table, std::string_view prefix) {
        if (action == kCopy)
            return 1;
        if (action == kPrefixEscape)
            return prefix.size() + 2;
        if (action == kHexEntity)
            return 6;
        return table[action - 1].entity.size();
    }

    std::array<uint32_t, 256> m_actions;
    std::array<size_t, 256> m_lengths;
};

void AppendEncoded(std::string& out, char c, uint32_t action, EntityTable table,
                   std::string_view prefix) {
    if (action == CEncodingPlan::kPrefixEscape) {
        out.append(prefix);
        AppendHexByte(out, ByteOf(c));
    } else if (action == CEncodingPlan::kHexEntity) {
        out.append("&#x");
        AppendHexByte(out, ByteOf(c));
        out.push_back(';');
    } else {
        out.append(table[action - 1].entity);
    }
}

// One decoding step: how many bytes of the text it takes and, when it decoded something, the
// byte it stands for (-1: the bytes are copied as they are).
struct DecodeStep {
    size_t length;
    int byte;
};

int HexPairValue(char high, char low) {
    int h = HexDigitValue(high);
    int l = HexDigitValue(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// "&#x" + two hexadecimal digits + ";", the form EncodeEntities writes for a high byte.
int HexEntityValue(std::string_view rest) {
    if (rest.size() < 6 || !rest.starts_with("&#x") || rest[5] != ';')
        return -1;
    return HexPairValue(rest[3], rest[4]);
}

// Whether `entity` (never empty) starts `rest`. The rows of a table mostly share their first
// byte, so the second one is looked at before the full compare.
bool EntityStandsAt(std::string_view rest, std::string_view entity) {
    if (entity.empty() || entity.size() > rest.size() || entity[0] != rest[0])
        return false;
    return entity.size() == 1 || (entity[1] == rest[1] && rest.starts_with(entity));
}

class CDecoder {
public:
    CDecoder(EntityTable table, std::string_view prefix, ENumericEntities numeric)
        : m_table(table), m_prefix(prefix), m_numeric(numeric == ENumericEntities::kDecode) {
        m_starts.fill(false);
        for (const EntityRow& row : table) {
            if (!row.entity.empty())
                m_starts[ByteOf(row.entity[0])] = true;
        }
        if (!prefix.empty())
            m_starts[ByteOf(prefix[0])] = true;
        if (m_numeric)
            m_starts[ByteOf('&')] = true;
    }

    // Whether anything could be decoded at a position that starts with `c`.
    bool MayStartAt(char c) const { return m_starts[ByteOf(c)]; }

    DecodeStep StepAt(std::string_view rest) const {
        if (!m_prefix.empty() && rest.starts_with(m_prefix))
            return PrefixStep(rest.substr(m_prefix.size()));
        for (const EntityRow& row : m_table) {
            if (EntityStandsAt(rest, row.entity))
                return {row.entity.size(), ByteOf(row.character)};
        }
        if (m_numeric) {
            int value = HexEntityValue(rest);
            if (value >= 0)
                return {6, value};
        }
        return {1, -1};
    }

private:
    // A prefix without two hexadecimal digits after it stays literal: "%zz" must not turn into
    // a zero byte.
    DecodeStep PrefixStep(std::string_view afterPrefix) const {
        if (afterPrefix.size() >= 2) {
            int value = HexPairValue(afterPrefix[0], afterPrefix[1]);
            if (value >= 0)
                return {m_prefix.size() + 2, value};
        }
        return {m_prefix.size(), -1};
    }

    EntityTable m_table;
    std::string_view m_prefix;
    bool m_numeric;
    std::array<bool, 256> m_starts;
};

// Makes room for `more` bytes at the end of `out`. Callers often append piece after piece to one
// buffer (a whole document), so the room grows geometrically, never to the exact size.
void ReserveFor(std::string& out, size_t more) {
    size_t needed = out.size() + more;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() * 2));
}

} // namespace

void EncodeEntities(std::string& out, std::string_view text, EntityTable table,
                    std::string_view prefix, std::string_view escapeCharacters,
                    EHighBytes highBytes) {
    if (text.empty())
        return;
    CEncodingPlan plan(table, prefix, escapeCharacters, highBytes);
    ReserveFor(out, plan.EncodedSize(text));
    size_t runStart = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
        uint32_t action = plan.ActionFor(text[pos]);
        if (action == CEncodingPlan::kCopy)
            continue;
        out.append(text.substr(runStart, pos - runStart));
        AppendEncoded(out, text[pos], action, table, prefix);
        runStart = pos + 1;
    }
    out.append(text.substr(runStart));
}

std::string XmlEscapeToString(std::string_view text, EntityTable table, std::string_view prefix,
                              std::string_view escapeCharacters, EHighBytes highBytes) {
    std::string out;
    EncodeEntities(out, text, table, prefix, escapeCharacters, highBytes);
    return out;
}

std::string XmlEscape(std::string_view text) {
    return XmlEscapeToString(text, kXmlEncodingTable, {}, {}, EHighBytes::kEscape);
}

void DecodeEntities(std::string& out, std::string_view text, EntityTable table,
                    std::string_view prefix, ENumericEntities numeric) {
    if (text.empty())
        return;
    CDecoder decoder(table, prefix, numeric);
    // Decoding never lengthens the text.
    ReserveFor(out, text.size());
    size_t runStart = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        if (!decoder.MayStartAt(text[pos])) {
            ++pos;
            continue;
        }
        DecodeStep step = decoder.StepAt(text.substr(pos));
        if (step.byte >= 0) {
            out.append(text.substr(runStart, pos - runStart));
            out.push_back(static_cast<char>(step.byte));
            runStart = pos + step.length;
        }
        pos += step.length;
    }
    out.append(text.substr(runStart));
}

std::string XmlUnescapeToString(std::string_view text, EntityTable table, std::string_view prefix,
                                ENumericEntities numeric) {
    std::string out;
    DecodeEntities(out, text, table, prefix, numeric);
    return out;
}

std::string XmlUnescape(std::string_view text) {
    return XmlUnescapeToString(text, kXmlDecodingTable, {}, ENumericEntities::kDecode);
}

} // namespace tollaven
