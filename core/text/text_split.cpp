/*
 * Splits text into attributes, separated pieces and words, working on views so that copies are
 * made only where a result is stored as a string. Attribute parsing and lookup share one walker,
 * which reports each name-value pair or lone name to a callback and stops once a callback returns
 * false. The splitters that feed a sink stop in the same way when it refuses a piece. Trimming and
 * word search use the same ASCII white space test as the walker.
 */
#include "core/text/text_split.h"

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

size_t SkipSpaces(std::string_view text, size_t pos) {
    while (pos < text.size() && IsAsciiSpace(text[pos]))
        ++pos;
    return pos;
}

// One step of the attribute grammar, shared by the list parser and the finder. Returning false
// from a callback ends the walk. The callbacks are template parameters rather than std::function:
// a link's attribute is looked up for every tag of every page, and wrapping two lambdas cost
// more than walking a short attribute list.
template <typename OnPair, typename OnLoneName>
struct AttributeVisitor {
    OnPair onPair;         // (name, value) -> bool
    OnLoneName onLoneName; // (name) -> bool
};
// Spelled out for compilers that do not deduce an aggregate's arguments (clang before 17).
template <typename OnPair, typename OnLoneName>
AttributeVisitor(OnPair, OnLoneName) -> AttributeVisitor<OnPair, OnLoneName>;

// For the text a="1" b c = 2 this reports the pair a and 1, the lone name b, then the pair c and
// 2. Every round either returns or moves past at least one character, so the loop ends on any
// input.
template <typename OnPair, typename OnLoneName>
void WalkAttributes(std::string_view text, const AttributeVisitor<OnPair, OnLoneName>& visitor) {
    size_t pos = 0;
    for (;;) {
        pos = SkipSpaces(text, pos);
        if (pos >= text.size())
            return;
        size_t nameStart = pos;
        while (pos < text.size() && text[pos] != '=' && !IsAsciiSpace(text[pos]))
            ++pos;
        std::string_view name = text.substr(nameStart, pos - nameStart);
        if (pos >= text.size()) {
            visitor.onLoneName(name);
            return;
        }
        // White space after a name decides nothing yet, since an '=' may still follow it. If none
        // does, the name stands alone and the position is already at the start of the next name.
        if (IsAsciiSpace(text[pos])) {
            pos = SkipSpaces(text, pos);
            if (pos >= text.size() || text[pos] != '=') {
                if (!visitor.onLoneName(name))
                    return;
                continue;
            }
        }
        // Blanks after the '=' are skipped as well, so in "a= b=1" the value of a is "b=1". When
        // nothing follows the '=', the walk ends without reporting the name.
        pos = SkipSpaces(text, pos + 1); // past the '='
        if (pos >= text.size())
            return;
        std::string_view value;
        char quote = text[pos];
        if (quote == '"' || quote == '\'') {
            size_t close = text.find(quote, pos + 1);
            // Without a closing quote the value takes the rest of the text. A quote of the other
            // kind inside the value is ordinary text.
            size_t end = close == std::string_view::npos ? text.size() : close;
            value = text.substr(pos + 1, end - pos - 1);
            pos = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            size_t valueStart = pos;
            while (pos < text.size() && !IsAsciiSpace(text[pos]))
                ++pos;
            value = text.substr(valueStart, pos - valueStart);
        }
        if (!visitor.onPair(name, value))
            return;
    }
}

} // namespace

int ParseAttributeList(std::string_view text, IStringSink* names, IStringSink* values,
                       IStringSink* loneNames) {
    int count = 0;
    AttributeVisitor visitor{
        [&](std::string_view name, std::string_view value) {
            // Counted before the sinks are asked, so a pair that a sink refuses is included in the
            // result; lone names are not.
            ++count;
            if (names != nullptr && !names->Add(name))
                return false;
            return values == nullptr || values->Add(value);
        },
        [&](std::string_view name) { return loneNames == nullptr || loneNames->Add(name); },
    };
    WalkAttributes(text, visitor);
    return count;
}

// With one sink in both roles, names and values arrive in turn, because each name is added just
// before its value.
int ParseAttributeList(std::string_view text, IStringSink* namesAndValues, IStringSink* loneNames) {
    return ParseAttributeList(text, namesAndValues, namesAndValues, loneNames);
}

bool FindAttribute(std::string_view text, std::string_view wantedName, CAttributeMatch& match,
                   bool ignoreCase) {
    // Reset first, so that a failed search does not leave an earlier result behind.
    match = CAttributeMatch{};
    // The walker reports an empty name for text such as "=x", which an empty wanted name would
    // otherwise match. Trimming serves this test only; the comparison uses the name as given.
    if (TrimWhiteSpace(wantedName).empty())
        return false;
    auto same = [&](std::string_view name) {
        return ignoreCase ? EqualsNoCase(name, wantedName) : name == wantedName;
    };
    bool found = false;
    AttributeVisitor visitor{
        [&](std::string_view name, std::string_view value) {
            if (!same(name))
                return true;
            // Returning false after this ends the walk, so the first of several equal names wins.
            match = CAttributeMatch{name, value, true};
            found = true;
            return false;
        },
        [&](std::string_view name) {
            if (!same(name))
                return true;
            // The last field is false here and true for a pair, which tells a lone name from one
            // with an empty value.
            match = CAttributeMatch{name, {}, false};
            found = true;
            return false;
        },
    };
    WalkAttributes(text, visitor);
    return found;
}

void SplitAtChar(std::string_view text, IStringSink& sink, char separator) {
    if (text.empty() || separator == '\0')
        return;
    SplitAtString(text, sink, std::string_view(&separator, 1));
}

void SplitAtString(std::string_view text, IStringSink& sink, std::string_view separator) {
    if (text.empty() || separator.empty())
        return;
    size_t start = 0;
    for (;;) {
        size_t hit = text.find(separator, start);
        if (hit == std::string_view::npos)
            break;
        if (!sink.Add(text.substr(start, hit - start)))
            return;
        start = hit + separator.size();
    }
    // Empty pieces between separators are kept, but not one after the last separator: "a,,b,"
    // gives "a", "" and "b".
    if (start < text.size())
        sink.Add(text.substr(start));
}

void SplitText(std::string_view text, std::vector<std::string>& pieces, char separator, bool trim) {
    // Clearing comes before reading, so the text must not be a view into one of these strings.
    pieces.clear();
    if (text.empty() || separator == '\0')
        return;
    size_t start = 0;
    for (;;) {
        size_t hit = text.find(separator, start);
        std::string_view piece = text.substr(
            start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
        // Tested before trimming: with trim, "a, " still gives a second, empty piece, while "a,"
        // gives only "a".
        if (hit == std::string_view::npos && piece.empty())
            break;
        pieces.emplace_back(trim ? TrimWhiteSpace(piece) : piece);
        if (hit == std::string_view::npos)
            break;
        start = hit + 1;
    }
}

std::string_view TrimWhiteSpace(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsAsciiSpace(text[begin]))
        ++begin;
    size_t end = text.size();
    // The bound at begin keeps text made only of white space from being scanned twice and gives an
    // empty view.
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void TrimWhiteSpaceInPlace(std::string& text) {
    const std::string_view trimmed = TrimWhiteSpace(text);
    // The trimmed view points into the string itself, so the distance between the two pointers is
    // the number of leading blanks. It must be taken before the string changes. The tail goes
    // first, while positions still count from the old start: for "  ab " that is erase from 4,
    // then the first 2.
    const size_t begin = static_cast<size_t>(trimmed.data() - text.data());
    text.erase(begin + trimmed.size());
    text.erase(0, begin);
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes of 0x80 and above would be negative and pass for control
        // characters; as unsigned values, UTF-8 text is not flagged. Tabs and line breaks are.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// The result is a view into the text and lives no longer than it; blank text gives an empty one.
std::string_view FindFirstWord(std::string_view text) {
    size_t start = SkipSpaces(text, 0);
    size_t end = start;
    while (end < text.size() && !IsAsciiSpace(text[end]))
        ++end;
    return text.substr(start, end - start);
}

std::string GetFirstWord(std::string_view text) {
    return std::string(FindFirstWord(text));
}

} // namespace tollaven
