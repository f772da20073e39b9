/*
 * Stores incoming pieces in a caller's array or joins them into a caller's string. Both write
 * straight into that target, so Clear empties the caller's data too.
 */
#include "core/text/string_sinks.h"

#include "core/text/text_split.h"

namespace tollaven {

void CStringArraySink::Clear() {
    m_target.clear();
    m_writeIndex = 0;
    m_readIndex = 0;
}

bool CStringArraySink::Add(std::string_view text) {
    std::string_view piece = m_trim ? TrimWhiteSpace(text) : text;
    // The write index starts at the array's size on construction, so pieces are appended; a slot
    // is overwritten only if the array has grown by other means.
    if (m_writeIndex < m_target.size())
        m_target[m_writeIndex].assign(piece);
    else
        m_target.emplace_back(piece);
    ++m_writeIndex;
    return true;
}

bool CStringArraySink::GetNext(std::string& text) {
    text.clear();
    if (m_readIndex >= m_target.size())
        return false;
    text = m_target[m_readIndex++];
    return true;
}

void CStringJoinSink::Clear() {
    if (m_target != nullptr)
        m_target->clear();
    m_count = 0;
}

bool CStringJoinSink::Add(std::string_view text) {
    if (m_target == nullptr)
        return false;
    m_target->append(text);
    // The last piece gets a separator too: "a" and "b" with "," give "a,b,".
    m_target->append(m_separator);
    ++m_count;
    return true;
}

bool CStringJoinSink::GetNext(std::string& text) {
    text.clear();
    return false;
}

} // namespace tollaven
