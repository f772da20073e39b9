#include "net/http/http_head_fields.h"

#include "core/files/byte_buffer.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr size_t npos = std::string_view::npos;
// Room for the lines of a usual answer without growing.
constexpr size_t kUsualLines = 24;

bool IsFoldIndent(char c) {
    return c == ' ' || c == '\t';
}

// Whether the line feed at `lineFeed` is the first of a "\r\n\r\n".
bool EndsBlankLine(std::string_view head, size_t lineFeed) {
    return lineFeed > 0 && head[lineFeed - 1] == '\r' &&
           head.substr(lineFeed + 1).starts_with(std::string_view("\r\n"));
}

} // namespace

CHeadFields::CHeadFields(const CByteBuffer& head)
    : CHeadFields(std::string_view(reinterpret_cast<const char*>(head.GetData()),
                                   static_cast<size_t>(head.GetLength()))) {}

CHeadFields::CHeadFields(std::string_view head) {
    Assign(head);
}

void CHeadFields::Assign(std::string_view head) {
    m_head = head;
    m_lines.clear();
    m_lines.reserve(kUsualLines);
    // The first "\r\n\r\n" has its first line feed at the end of a line, so walking the lines
    // finds it without a search of its own.
    size_t lineStart = 0;
    for (;;) {
        const size_t lineFeed = head.find('\n', lineStart);
        if (lineFeed == npos) {
            m_lines.clear();
            return;
        }
        AddLine(lineStart, lineFeed);
        lineStart = lineFeed + 1;
        if (EndsBlankLine(head, lineFeed))
            break;
    }
    // The blank line is a line of the head too.
    AddLine(lineStart, lineStart + 1);
    MarkFolds();
}

void CHeadFields::AddLine(size_t start, size_t lineFeed) {
    const std::string_view line = m_head.substr(start, lineFeed - start);
    const size_t colon = line.find(':');
    m_lines.push_back(
        {start, lineFeed, lineFeed, NameKey(line, colon == npos ? line.size() : colon), false});
}

void CHeadFields::MarkFolds() {
    // A field goes on over every line behind it that starts with a blank or tab.
    SLine& last = m_lines.back();
    last.unterminated =
        last.lineFeed + 1 < m_head.size() && IsFoldIndent(m_head[last.lineFeed + 1]);
    for (size_t i = m_lines.size() - 1; i-- > 0;) {
        const SLine& next = m_lines[i + 1];
        if (IsFoldIndent(m_head[next.start])) {
            m_lines[i].fieldEnd = next.fieldEnd;
            m_lines[i].unterminated = next.unterminated;
        }
    }
}

uint64_t CHeadFields::NameKey(std::string_view text, size_t nameEnd) {
    uint64_t key = uint64_t{nameEnd} << 16;
    if (nameEnd > 0) {
        key |= uint64_t{static_cast<unsigned char>(ToAsciiLower(text[0]))} << 8;
        key |= static_cast<unsigned char>(ToAsciiLower(text[nameEnd - 1]));
    }
    return key;
}

uint64_t CHeadFields::KeyOfName(std::string_view name) {
    const size_t colon = name.find(':');
    if (colon == npos || name.find(':', colon + 1) != npos)
        return kAnyName;
    return NameKey(name, colon);
}

bool CHeadFields::StartsWithNameText(const SLine& line, std::string_view name) const {
    return StartsWithNoCase(m_head.substr(line.start), name);
}

std::string_view CHeadFields::ValueOf(const SLine& line, size_t nameSize) const {
    const size_t valueStart = line.start + nameSize;
    return TrimWhiteSpace(m_head.substr(valueStart, line.fieldEnd - valueStart));
}

int CHeadFields::GetValues(std::string_view name, std::vector<std::string>* values) const {
    return ForEachValue(name, [values](std::string_view value) {
        if (values != nullptr)
            values->emplace_back(value);
        return true;
    });
}

bool CHeadFields::GetValue(std::string_view name, std::string& value) const {
    std::string_view found;
    if (!FindValue(name, found))
        return false;
    value.assign(found);
    return true;
}

bool CHeadFields::FindValue(std::string_view name, std::string_view& value) const {
    return ForEachValue(name, [&value](std::string_view found) {
               value = found;
               return false;
           }) > 0;
}

} // namespace tollaven
