#include "net/http/http_head_fields.h"

#include "core/files/byte_buffer.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr size_t npos = std::string_view::npos;
// Room for the lines of a usual answer without growing.
constexpr size_t kUsualLines = 24;

bool IsFoldIndent(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

CHeadFields::CHeadFields(const CByteBuffer& head)
    : CHeadFields(std::string_view(reinterpret_cast<const char*>(head.GetData()),
                                   static_cast<size_t>(head.GetLength()))) {}

CHeadFields::CHeadFields(std::string_view head) : m_head(head) {
    const size_t blank = head.find(kBlankLine);
    if (blank == npos)
        return;
    const size_t end = blank + kBlankLine.size();
    m_lines.reserve(kUsualLines);
    size_t lineStart = 0;
    while (lineStart < end) {
        const size_t lineFeed = head.find('\n', lineStart);
        if (lineFeed == npos || lineFeed >= end)
            break;
        SLine line{lineStart, lineFeed, lineFeed, false};
        while (line.fieldEnd + 1 < head.size() && IsFoldIndent(head[line.fieldEnd + 1])) {
            line.fieldEnd = head.find('\n', line.fieldEnd + 1);
            if (line.fieldEnd == npos || line.fieldEnd >= end) {
                line.unterminated = true;
                break;
            }
        }
        m_lines.push_back(line);
        lineStart = lineFeed + 1;
    }
}

template <typename Take>
int CHeadFields::ForEachValue(std::string_view name, Take take) const {
    if (name.empty())
        return 0;
    int count = 0;
    size_t i = 0;
    while (i < m_lines.size()) {
        const SLine& line = m_lines[i];
        if (!StartsWithNoCase(m_head.substr(line.start), name)) {
            ++i;
            continue;
        }
        if (line.unterminated)
            break;
        const size_t valueStart = line.start + name.size();
        ++count;
        if (!take(TrimWhiteSpace(m_head.substr(valueStart, line.fieldEnd - valueStart))))
            break;
        // The continuation lines of this field are no fields of their own.
        while (i < m_lines.size() && m_lines[i].start <= line.fieldEnd)
            ++i;
    }
    return count;
}

int CHeadFields::GetValues(std::string_view name, std::vector<std::string>* values) const {
    return ForEachValue(name, [values](std::string_view value) {
        if (values != nullptr)
            values->emplace_back(value);
        return true;
    });
}

bool CHeadFields::GetValue(std::string_view name, std::string& value) const {
    return ForEachValue(name, [&value](std::string_view found) {
               value.assign(found);
               return false;
           }) > 0;
}

} // namespace tollaven
