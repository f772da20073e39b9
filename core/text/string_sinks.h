#pragma once
// Two receivers of split texts and lists: one collects the pieces into an array, one joins
// them into one text.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/string_sink.h"

namespace tollaven {

// Appends each piece to `target` (not owned), trimmed of white space when asked, and hands
// them out again one by one from the first.
class CStringArraySink : public IStringSink {
public:
    explicit CStringArraySink(std::vector<std::string>& target, bool trim = false)
        : m_target(target), m_writeIndex(target.size()), m_trim(trim) {}

    void Clear() override;
    bool Add(std::string_view text) override;
    bool GetNext(std::string& text) override;
    int GetCount() override { return static_cast<int>(m_target.size()); }

private:
    std::vector<std::string>& m_target;
    size_t m_writeIndex;
    size_t m_readIndex = 0;
    bool m_trim;
};

// Appends each piece and then the separator to `target` (not owned); with no target every
// piece is refused. Gives nothing back.
class CStringJoinSink : public IStringSink {
public:
    explicit CStringJoinSink(std::string* target, std::string separator = {})
        : m_target(target), m_separator(std::move(separator)) {}

    void Clear() override;
    bool Add(std::string_view text) override;
    bool GetNext(std::string& text) override;
    // The pieces added since the last Clear.
    int GetCount() override { return m_count; }

private:
    std::string* m_target;
    std::string m_separator;
    int m_count = 0;
};

} // namespace tollaven
