#pragma once
// The field lines of a response head, found in one pass over its bytes, so that reading the
// dozen fields an answer is asked for does not scan the head a dozen times.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

class CByteBuffer;

class CHeadFields {
public:
    // Only lines that start before the end of the head's first blank line are fields; a head
    // without a blank line has none. The head's bytes must outlive this object unchanged.
    CHeadFields() = default;
    explicit CHeadFields(std::string_view head);
    explicit CHeadFields(const CByteBuffer& head);

    // Indexes another head, keeping the room of the last index: a session indexes one head
    // per answer without an allocation.
    void Assign(std::string_view head);
    // Whether this indexes exactly these bytes (the same place and length).
    bool IsOver(std::string_view head) const {
        return head.data() == m_head.data() && head.size() == m_head.size();
    }

    // Appends the value of every field named `name` (a field name with its colon and without a
    // line feed, "Set-Cookie:", any letter case) in order, trimmed of white space at both ends;
    // `values` may be null to count only. A folded field (continued on lines that start with a
    // blank or tab) keeps its inner line breaks. Returns the number of values.
    int GetValues(std::string_view name, std::vector<std::string>* values) const;
    // The first such value; false, with `value` unchanged, when the field is absent.
    bool GetValue(std::string_view name, std::string& value) const;
    // The same as a view into the head.
    bool FindValue(std::string_view name, std::string_view& value) const;
    // Calls `take` with each value of the field `name` (as GetValues gives them, as views into
    // the head) while it returns true; returns how many it got.
    template <typename Take>
    int ForEachValue(std::string_view name, Take take) const;

private:
    struct SLine {
        size_t start;
        // The line feed that ends the line, and the one that ends the field when the lines
        // behind it continue it.
        size_t lineFeed;
        size_t fieldEnd;
        // Where the line's name ends (its first colon; the line feed when it has none), with
        // the first and last letters before it folded to lower case, as NameKey makes it: a
        // line whose key differs from a name's is not that field, without a compare.
        uint64_t nameKey;
        // The field's continuation runs past the head: reading stops at it.
        bool unterminated;
    };
    // No name key: the name has no colon or several, and every line is compared.
    static constexpr uint64_t kAnyName = ~uint64_t{0};

    void AddLine(size_t start, size_t lineFeed);
    // Sets where each field ends, continuation lines included.
    void MarkFolds();
    // The key of a text whose name ends `nameEnd` bytes in.
    static uint64_t NameKey(std::string_view text, size_t nameEnd);
    // The key of a field name, when its colon is its only one; kAnyName otherwise.
    static uint64_t KeyOfName(std::string_view name);
    // Whether the line starts with `name`, whose key is `nameKey`.
    bool StartsWithName(const SLine& line, std::string_view name, uint64_t nameKey) const {
        return (nameKey == kAnyName || line.nameKey == nameKey) && StartsWithNameText(line, name);
    }
    bool StartsWithNameText(const SLine& line, std::string_view name) const;
    // The value of the field on `line` behind a name of `nameSize` bytes, trimmed.
    std::string_view ValueOf(const SLine& line, size_t nameSize) const;

    std::string_view m_head;
    std::vector<SLine> m_lines;
};

template <typename Take>
int CHeadFields::ForEachValue(std::string_view name, Take take) const {
    if (name.empty())
        return 0;
    const uint64_t nameKey = KeyOfName(name);
    int count = 0;
    size_t i = 0;
    while (i < m_lines.size()) {
        const SLine& line = m_lines[i];
        if (!StartsWithName(line, name, nameKey)) {
            ++i;
            continue;
        }
        if (line.unterminated)
            break;
        ++count;
        if (!take(ValueOf(line, name.size())))
            break;
        // The continuation lines of this field are no fields of their own.
        while (i < m_lines.size() && m_lines[i].start <= line.fieldEnd)
            ++i;
    }
    return count;
}

} // namespace tollaven
