#include "core/text/wildcard.h"

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr size_t kMalformed = std::string_view::npos;

struct CClass {
    bool negated = false;
    std::string_view members; // a list, or "x-y" for a range
    size_t end = 0;           // the pattern position behind the ']'
};

// Reads the class that starts with the '[' at `pos`; end is kMalformed when the class is.
CClass ReadClass(std::string_view pattern, size_t pos) {
    CClass result;
    size_t start = pos + 1;
    if (start < pattern.size() && pattern[start] == '!') {
        result.negated = true;
        ++start;
    }
    size_t close = pattern.find(']', start);
    if (close == std::string_view::npos || close == start) {
        result.end = kMalformed;
        return result;
    }
    result.members = pattern.substr(start, close - start);
    bool hasDash = result.members.find('-') != std::string_view::npos;
    if (hasDash && (result.members.size() != 3 || result.members[1] != '-')) {
        result.end = kMalformed;
        return result;
    }
    result.end = close + 1;
    return result;
}

bool IsWellFormed(std::string_view pattern) {
    for (size_t pos = 0; pos < pattern.size();) {
        if (pattern[pos] != '[') {
            ++pos;
            continue;
        }
        pos = ReadClass(pattern, pos).end;
        if (pos == kMalformed)
            return false;
    }
    return true;
}

unsigned char Fold(char c, bool caseSensitive) {
    return static_cast<unsigned char>(caseSensitive ? c : ToAsciiLower(c));
}

bool IsInClass(const CClass& cls, char c, bool caseSensitive) {
    unsigned char value = Fold(c, caseSensitive);
    bool found = false;
    if (cls.members.size() == 3 && cls.members[1] == '-') {
        unsigned char a = Fold(cls.members[0], caseSensitive);
        unsigned char b = Fold(cls.members[2], caseSensitive);
        found = (a <= b) ? (a <= value && value <= b) : (b <= value && value <= a);
    } else {
        for (char member : cls.members)
            found = found || Fold(member, caseSensitive) == value;
    }
    return found != cls.negated;
}

// Whether the single-character element at `pos` ('?', a class or a plain character) takes
// `c`; `next` is the position behind it.
bool MatchesOne(std::string_view pattern, size_t pos, char c, bool caseSensitive, size_t& next) {
    char p = pattern[pos];
    if (p == '?') {
        next = pos + 1;
        return true;
    }
    if (p == '[') {
        CClass cls = ReadClass(pattern, pos);
        next = cls.end;
        return IsInClass(cls, c, caseSensitive);
    }
    next = pos + 1;
    return Fold(p, caseSensitive) == Fold(c, caseSensitive);
}

} // namespace

bool MatchWildcard(std::string_view text, std::string_view pattern, bool caseSensitive) {
    if (text.empty())
        return false;
    if (pattern.empty())
        return true;
    if (!IsWellFormed(pattern))
        return false;
    // One pass with a single resume point: after a mismatch only the last '*' is retried one
    // character further on, since anything an earlier star could take the last one can take
    // as well. No recursion, and no blow-up with the number of stars.
    size_t p = 0;
    size_t t = 0;
    size_t starPattern = std::string_view::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            starPattern = p;
            starText = t;
            continue;
        }
        size_t next = 0;
        if (p < pattern.size() && MatchesOne(pattern, p, text[t], caseSensitive, next)) {
            p = next;
            ++t;
            continue;
        }
        if (starPattern == std::string_view::npos)
            return false;
        p = starPattern;
        t = ++starText;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace tollaven
