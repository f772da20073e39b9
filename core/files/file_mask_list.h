#pragma once
// An include list and an exclude list of wildcard masks: the proxy skip list and the base of
// the link filter. No lock of its own; its owner locks around it.

#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

class CFileMaskList {
public:
    // Both lists empty and off.
    CFileMaskList() = default;
    // Both lists from texts split at `delimiter`, and both on.
    CFileMaskList(std::string_view includeText, std::string_view excludeText, char delimiter);
    virtual ~CFileMaskList() = default;

    // Empties both lists and turns both off.
    void Clear();

    // Whether `name` (trimmed of white space) passes: when the include list is on and holds a
    // mask the name must match one of them, and when the exclude list is on it must match none.
    virtual bool Match(std::string_view name, bool caseSensitive) const;

    bool IsIncludeEnabled() const { return m_includeEnabled; }
    void SetIncludeEnabled(bool enabled) { m_includeEnabled = enabled; }
    bool IsExcludeEnabled() const { return m_excludeEnabled; }
    void SetExcludeEnabled(bool enabled) { m_excludeEnabled = enabled; }

    // The masks, each followed by `separator`: "a;b;" (empty for an empty list).
    std::string GetIncludeText(char separator) const;
    std::string GetExcludeText(char separator) const;
    // Replaces a list with the pieces of `text` split at any character of `delimiters`, each
    // trimmed; empty pieces are dropped and "*.*" is kept as "*".
    void SetIncludeText(std::string_view text, std::string_view delimiters);
    void SetExcludeText(std::string_view text, std::string_view delimiters);

    const std::vector<std::string>& GetIncludeMasks() const { return m_include; }
    const std::vector<std::string>& GetExcludeMasks() const { return m_exclude; }

private:
    bool m_includeEnabled = false;
    bool m_excludeEnabled = false;
    std::vector<std::string> m_include;
    std::vector<std::string> m_exclude;
};

} // namespace tollaven
