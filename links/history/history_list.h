#pragma once
// The most-recently-used lists: the addresses the user started and the texts searched for, most
// recent first. Each stored list is one small XML file in the data folder, saved whole on every
// change so that other running copies can read it back at once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/string_sink.h"

namespace tollaven {

// The stored lists: their index, file and attribute.
inline constexpr int kAddressHistoryList = 0;
inline constexpr std::string_view kAddressHistoryFile = "History.xml";
inline constexpr std::string_view kAddressHistoryAttribute = "URI";
inline constexpr int kFindHistoryList = 1;
inline constexpr std::string_view kFindHistoryFile = "FindHistory.xml";
inline constexpr std::string_view kFindHistoryAttribute = "w";

inline constexpr int kHistoryListCount = 10;
// A history file is a few kilobytes; a larger one is not ours and is left unread.
inline constexpr int64_t kMaxHistoryFileBytes = int64_t{4} << 20;
// History files hold what the user typed: private to the user, like the data folder.
inline constexpr unsigned kHistoryFileMode = 0600;
inline constexpr unsigned kDataFolderMode = 0700;

class CHistoryList {
public:
    // Puts `text` at the front, removing the entries equal to it (ignoring ASCII case when
    // `noCase`), and keeps at most `maximum` entries; a maximum of 0 or less empties the list.
    // An empty text changes nothing.
    void Add(std::string_view text, bool noCase, int32_t maximum);
    // Hands every entry, most recent first, to `sink`.
    void Enumerate(IStringSink& sink) const;
    // Renewed by every change; strictly increasing, so a reader can tell that it missed one.
    uint32_t GetStamp() const;

    // The file `fileName` in the user's data folder (made when missing), replaced whole or not
    // at all; false when it could not be written, and the old file stays.
    bool Save(std::string_view fileName, std::string_view attributeName) const;
    // Replaces the entries by those of the file: every "Item" element's attributes named
    // `attributeName` (ignoring case), trimmed, in file order. False, and the list unchanged,
    // when the file is missing, unreadable or larger than kMaxHistoryFileBytes.
    bool Load(std::string_view fileName, std::string_view attributeName);

    // The same on a path of the caller's. A file cut short (no closing "History" tag) gives
    // the entries read before the cut and false, so that the caller keeps the file.
    bool SaveToPath(const std::string& path, std::string_view attributeName) const;
    bool LoadFromPath(const std::string& path, std::string_view attributeName);
    // The file's text for the current entries.
    std::string FormatFile(std::string_view attributeName) const;
    // Replaces the entries by those of a file's text; never fails.
    void ParseFile(std::string_view text, std::string_view attributeName);

private:
    // Call with m_lock held.
    void RenewStamp();
    std::string FormatEntries(std::string_view attributeName) const;

    mutable std::mutex m_lock;
    uint32_t m_stamp = 0;
    std::vector<std::string> m_entries;
};

// The list `index`; an index outside 0..kHistoryListCount-1 is taken as 0. Made on first use and
// freed at exit.
CHistoryList* GetHistoryList(int index);

// The path of a history file: the user's data folder, made (mode kDataFolderMode) when missing,
// and the file name. Empty when the folder is unknown or cannot be made.
std::string GetHistoryFilePath(std::string_view fileName);

} // namespace tollaven
