#include "viewers/editor/edit_text_chars.h"

#include <algorithm>

#include "core/text/utf8_append.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

uint8_t ByteAt(std::string_view text, int32_t position) {
    return static_cast<uint8_t>(text[static_cast<size_t>(position)]);
}

// Bytes 0x80 to 0x9F of Windows-1252; the rest of the table is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t DecodeSequence(std::string_view character) {
    const auto byte = [&](size_t i) { return static_cast<char32_t>(character[i]) & 0xFF; };
    switch (character.size()) {
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    default:
        return byte(0);
    }
}

// Punctuation and symbols among the characters beyond ASCII: Latin-1's signs, the
// multiplication and division signs, the general punctuation to the miscellaneous symbols and
// arrows, and the CJK punctuation.
bool IsSymbolCodePoint(char32_t code) {
    return (code >= 0x80 && code <= 0xBF && code != 0xAA && code != 0xB5 && code != 0xBA) ||
           code == 0xD7 || code == 0xF7 || (code >= 0x2000 && code <= 0x2BFF) ||
           (code >= 0x3000 && code <= 0x303F) || code == 0xFEFF;
}

// The other case of a Latin-1 letter: U+00C0 to U+00DE and U+00E0 to U+00FE are the pairs, but
// for the multiplication and division signs between them. ß and ÿ have no partner in Latin-1.
uint8_t ChangeLatin1Case(uint8_t code, bool upper) {
    if (code == 0xD7 || code == 0xF7)
        return code;
    if (upper && code >= 0xE0 && code <= 0xFE)
        return static_cast<uint8_t>(code - 0x20);
    if (!upper && code >= 0xC0 && code <= 0xDE)
        return static_cast<uint8_t>(code + 0x20);
    return code;
}

} // namespace

int32_t GetCharLength(std::string_view text, int32_t position) {
    const uint8_t lead = ByteAt(text, position);
    if (lead < 0x80)
        return 1;
    int32_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    if (static_cast<int64_t>(position) + length > static_cast<int64_t>(text.size()))
        return 1;
    const uint8_t second = ByteAt(text, position + 1);
    if (second < low || second > high)
        return 1;
    for (int32_t i = 2; i < length; ++i) {
        if (!IsContinuation(ByteAt(text, position + i)))
            return 1;
    }
    return length;
}

int32_t GetPreviousCharStart(std::string_view text, int32_t position) {
    // A byte that is no continuation byte always starts a character; a continuation byte
    // belongs to the valid sequence of a lead byte at most three bytes before it, or stands
    // alone. So the start is found by looking back, without walking from the line's start.
    for (int32_t back = 2; back <= 4 && position - back >= 0; ++back) {
        const int32_t start = position - back;
        if (!IsContinuation(ByteAt(text, position - back + 1)))
            break;
        if (!IsContinuation(ByteAt(text, start))) {
            if (GetCharLength(text, start) == back)
                return start;
            break;
        }
    }
    return position - 1;
}

bool IsCharBoundary(std::string_view text, int32_t position) {
    if (position <= 0 || position >= static_cast<int32_t>(text.size()))
        return true;
    if (!IsContinuation(ByteAt(text, position)))
        return true;
    for (int32_t back = 1; back <= 3 && position - back >= 0; ++back) {
        const int32_t start = position - back;
        if (!IsContinuation(ByteAt(text, start)))
            return GetCharLength(text, start) <= back;
    }
    return true;
}

int32_t SnapToCharStart(std::string_view text, int32_t position) {
    position = std::clamp<int32_t>(position, 0, static_cast<int32_t>(text.size()));
    while (!IsCharBoundary(text, position))
        --position;
    return position;
}

int32_t CountChars(std::string_view text) {
    int32_t count = 0;
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length; i += GetCharLength(text, i))
        ++count;
    return count;
}

char32_t GetStrayByteCodePoint(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kWindows1252High[byte - 0x80];
    return byte;
}

void AppendDisplayChar(std::string& out, std::string_view character) {
    if (character.size() == 1 && static_cast<uint8_t>(character[0]) >= 0x80)
        AppendUtf8(out, GetStrayByteCodePoint(static_cast<uint8_t>(character[0])));
    else
        out += character;
}

std::string GetDisplayText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t size = GetCharLength(text, at);
        AppendDisplayChar(out, text.substr(static_cast<size_t>(at), static_cast<size_t>(size)));
        at += size;
    }
    return out;
}

std::string ChangeTextCase(std::string_view text, std::string_view after, bool upper) {
    // The bytes after the text decide what its last stray bytes may become; three are enough
    // for the longest sequence.
    std::string out(text);
    out.append(after.substr(0, 3));
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t size = GetCharLength(out, at);
        char& first = out[static_cast<size_t>(at)];
        const uint8_t lead = static_cast<uint8_t>(first);
        if (lead < 0x80) {
            first = upper ? ToAsciiUpper(first) : ToAsciiLower(first);
        } else if (size == 2 && lead == 0xC3) {
            // U+00C0 to U+00FF: the second byte's low six bits over 0xC0.
            char& second = out[static_cast<size_t>(at) + 1];
            const uint8_t code = ChangeLatin1Case(0xC0 | (second & 0x3F), upper);
            second = static_cast<char>(0x80 | (code & 0x3F));
        } else if (size == 1) {
            first = static_cast<char>(ChangeLatin1Case(lead, upper));
            if (GetCharLength(out, at) != 1)
                first = static_cast<char>(lead);
        }
        at += size;
    }
    out.resize(text.size());
    return out;
}

int32_t GetCharClass(std::string_view character) {
    const uint8_t first = static_cast<uint8_t>(character[0]);
    if (character.size() == 1) {
        if (first < 0x80)
            return IsAsciiAlnum(static_cast<char>(first)) || first == '_' ? 1 : 0;
        return first == 0xA8 || first == 0xB8 || first >= 0xC0 ? 2 : 0;
    }
    return IsSymbolCodePoint(DecodeSequence(character)) ? 0 : 1;
}

} // namespace tollaven
