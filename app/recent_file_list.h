#pragma once
// The queue files opened last, most recent first, kept in the user's settings store under
// "Recent File List" ("File1", "File2", ...): the program opens the first again at its next
// start when it still exists. No windows here.

#include <cstdint>
#include <string>
#include <vector>

namespace tollaven {

class CRecentFileList {
public:
    // At most `size` entries (0 keeps none; more than kMaxSize are not kept).
    explicit CRecentFileList(int32_t size);

    static constexpr int32_t kMaxSize = 20;

    // Replaces the entries by the stored ones; an entry missing from the store ends the list.
    void Load();
    // Writes the entries, and clears the stored ones past them; false when the store could
    // not be opened.
    bool Save() const;
    // Puts the path at the front, removing an equal entry and the oldest beyond the size.
    void Add(const std::string& path);

    const std::vector<std::string>& GetEntries() const { return m_entries; }

private:
    size_t m_size;
    std::vector<std::string> m_entries;
};

} // namespace tollaven
