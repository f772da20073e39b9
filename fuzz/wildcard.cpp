// Matches hostile texts against hostile masks and compares with a slow, plainly written
// reference over a table of (text position, pattern element) pairs. Long masks with many
// stars must stay fast: libFuzzer's time limit catches any blow-up.
#include "core/text/wildcard.h"

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

namespace {

// One step of the mask. For kOne, accepts is indexed by the raw text byte, with case folding and
// negation already worked in, so matching needs a single lookup. For kStar the set stays empty and
// is not read.
struct CElement {
    enum EKind { kStar, kOne } kind = kOne;
    std::bitset<256> accepts;
};

// Folds ASCII letters only, 'A' (65) to 'a' (97). The unsigned result lets range ends above 0x7F
// compare in byte order.
unsigned char Fold(char c, bool caseSensitive) {
    if (!caseSensitive && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    return static_cast<unsigned char>(c);
}

// The mask as a list of elements; false for a malformed class.
bool Compile(std::string_view pattern, bool caseSensitive, std::vector<CElement>& out) {
    // The loop header does not advance i; each branch steps over what it used, one character or a
    // whole class.
    for (size_t i = 0; i < pattern.size();) {
        CElement element;
        char c = pattern[i];
        if (c == '*') {
            element.kind = CElement::kStar;
            ++i;
        } else if (c == '?') {
            element.accepts.set();
            ++i;
        } else if (c == '[') {
            size_t start = i + 1;
            bool negated = start < pattern.size() && pattern[start] == '!';
            if (negated)
                ++start;
            // The search starts behind the '!', so "[]" and "[!]" are malformed, as is a class
            // that is never closed. A ']' can therefore not be a member.
            size_t close = pattern.find(']', start);
            if (close == std::string_view::npos || close == start)
                return false;
            std::string_view members = pattern.substr(start, close - start);
            // A range is exactly three characters, as in "[a-c]". A '-' in any other class, such
            // as "[a-cx]" or "[-a]", makes the whole mask malformed.
            bool range = members.size() == 3 && members[1] == '-';
            if (!range && members.find('-') != std::string_view::npos)
                return false;
            for (int byte = 0; byte < 256; ++byte) {
                unsigned char folded = Fold(static_cast<char>(byte), caseSensitive);
                bool in = false;
                // The ends may come in either order: "[c-a]" accepts what "[a-c]" does. Without
                // case sensitivity 'B' folds to 'b' and falls inside too.
                if (range) {
                    unsigned char a = Fold(members[0], caseSensitive);
                    unsigned char b = Fold(members[2], caseSensitive);
                    in = (folded >= a && folded <= b) || (folded >= b && folded <= a);
                } else {
                    for (char m : members)
                        in = in || Fold(m, caseSensitive) == folded;
                }
                element.accepts[static_cast<size_t>(byte)] = in != negated;
            }
            i = close + 1;
        } else {
            for (int byte = 0; byte < 256; ++byte)
                element.accepts[static_cast<size_t>(byte)] =
                    Fold(static_cast<char>(byte), caseSensitive) == Fold(c, caseSensitive);
            ++i;
        }
        out.push_back(element);
    }
    return true;
}

bool ReferenceMatch(std::string_view text, std::string_view pattern, bool caseSensitive) {
    // Comes before the empty-mask test, so an empty text matches nothing, not even an empty mask
    // or "*".
    if (text.empty())
        return false;
    if (pattern.empty())
        return true;
    std::vector<CElement> elements;
    if (!Compile(pattern, caseSensitive, elements))
        return false;
    // reach[j]: the first i characters of the text can be taken by the first j elements.
    std::vector<bool> reach(elements.size() + 1, false);
    reach[0] = true;
    // Leading stars may take no characters, so the positions behind them are reachable before any
    // text is read: for "**a", reach starts as 1, 1, 1, 0.
    for (size_t j = 0; j < elements.size() && elements[j].kind == CElement::kStar; ++j)
        reach[j + 1] = true;
    for (char c : text) {
        // next[0] stays false, since no elements cannot take a character. For text "ab" and mask
        // "a*", reach goes from 1,0,0 to 0,1,1 after 'a' and to 0,0,1 after 'b', which is a match.
        std::vector<bool> next(elements.size() + 1, false);
        for (size_t j = 0; j < elements.size(); ++j) {
            const CElement& e = elements[j];
            if (e.kind == CElement::kStar) {
                // A star takes this character when it was reached before it, or after it.
                if (reach[j] || reach[j + 1])
                    next[j + 1] = true;
            } else if (reach[j] && e.accepts[static_cast<unsigned char>(c)]) {
                next[j + 1] = true;
            }
            // A star just reached may also take nothing. Going up in j matters here: next[j] was
            // settled by the step before, so a run of stars is passed in one sweep.
            if (next[j] && e.kind == CElement::kStar)
                next[j + 1] = true;
        }
        reach.swap(next);
    }
    // The text is used up here, so only a state behind the last element counts; a mask that fits
    // just the start of the text fails.
    return reach[elements.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    bool caseSensitive = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // The + 1 lets the mask take all of the rest and keeps the divisor above zero when the rest is
    // empty.
    size_t patternLength = data[1] % (rest.size() + 1);
    std::string pattern(rest.substr(0, patternLength));
    std::string text(rest.substr(patternLength));
    bool match = tollaven::MatchWildcard(text, pattern, caseSensitive);
    // Limits the reference's table to 65536 cells, since its cost is text length times mask
    // length. Longer inputs still run through MatchWildcard, only without the comparison.
    if (text.size() * (pattern.size() + 1) <= 1 << 16)
        Require(match == ReferenceMatch(text, pattern, caseSensitive));
    return 0;
}
