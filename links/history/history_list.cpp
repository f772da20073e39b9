/*
 * Keeps lists of strings with the newest first and stores each as a small XML file in the user
 * data folder. Saving builds a tag tree from the entries and writes its text atomically; loading
 * parses the text into new entries that replace the old ones. Each list's lock guards its entries
 * and its stamp, which changes whenever Add or ParseFile changes the list.
 */
#include "links/history/history_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/files/file_system.h"
#include "core/files/local_file.h"
#include "core/settings/app_identity.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/tasks/singleton.h"
#include "core/text/string_sinks.h"
#include "core/text/string_write_stream.h"
#include "core/text/text_split.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

constexpr std::string_view kHistoryRoot = "History";
constexpr std::string_view kHistoryMarker = "X-History";
constexpr std::string_view kHistoryItem = "Item";
constexpr std::string_view kHistoryItemText = "Item %d";

// Constant initialisation makes the array usable from other static initialisers, whatever order
// they run in.
constinit std::array<CLazySingleton<CHistoryList>, kHistoryListCount> g_historyLists;

// Reads the whole file, or false when it cannot be read or is larger than `limit`.
bool ReadSmallFile(const std::string& path, int64_t limit, std::string& text) {
    CLocalFile file;
    if (!file.Open(path, kOpenReadOnly | kOpenRegularOnly))
        return false;
    const int64_t length = file.GetLength();
    if (length < 0 || length > limit)
        return false;
    // One byte more than allowed tells a file that grew since GetLength from one that did not.
    if (!file.ReadAll(text, limit + 1))
        return false;
    return static_cast<int64_t>(text.size()) <= limit;
}

// Every history file we write ends with the root's closing tag; one without it was cut short
// (a crash of an older writer, a disk that filled) and holds less than it did.
bool IsWholeHistoryText(std::string_view text) {
    const std::string_view trimmed = TrimWhiteSpace(text);
    const std::string closing = "</" + std::string(kHistoryRoot) + ">";
    // The length test comes first because the subtraction would wrap for a text shorter than the
    // tag. Trimming lets line ends follow the tag.
    return trimmed.size() >= closing.size() &&
           EqualsNoCase(trimmed.substr(trimmed.size() - closing.size()), closing);
}

} // namespace

// The caller holds m_lock. A second change within one tick still gets a new stamp: with stamp and
// tick count both 500 the difference is 0, so the stamp becomes 501.
void CHistoryList::RenewStamp() {
    const uint32_t now = GetTickCount32();
    // Compared as a difference so that the stamp keeps increasing when the tick count wraps.
    m_stamp = static_cast<int32_t>(now - m_stamp) > 0 ? now : m_stamp + 1;
}

uint32_t CHistoryList::GetStamp() const {
    std::lock_guard lock(m_lock);
    return m_stamp;
}

void CHistoryList::Add(std::string_view text, bool noCase, int32_t maximum) {
    if (text.empty())
        return;
    std::lock_guard lock(m_lock);
    // A limit of zero or less empties the list and does not keep the new text either.
    if (maximum <= 0) {
        m_entries.clear();
    } else {
        // Erasing before inserting moves a repeated text to the front in its new spelling: adding
        // "B" without regard to case to a, b, c gives B, a, c.
        std::erase_if(m_entries, [&](const std::string& entry) {
            return noCase ? EqualsNoCase(entry, text) : entry == text;
        });
        m_entries.insert(m_entries.begin(), std::string(text));
        // Without this test, resize would pad a shorter list with empty strings.
        if (m_entries.size() > static_cast<size_t>(maximum))
            m_entries.resize(static_cast<size_t>(maximum));
    }
    RenewStamp();
}

void CHistoryList::Enumerate(IStringSink& sink) const {
    // The sink runs under the lock, so a slow one holds up Add and saving.
    std::lock_guard lock(m_lock);
    for (const std::string& entry : m_entries)
        sink.Add(entry);
}

std::string CHistoryList::FormatFile(std::string_view attributeName) const {
    std::lock_guard lock(m_lock);
    return FormatEntries(attributeName);
}

// Takes no lock itself: FormatFile and SaveToPath call it with m_lock held.
std::string CHistoryList::FormatEntries(std::string_view attributeName) const {
    // The sink needs a vector it may change, and m_entries is const here.
    std::vector<std::string> entries = m_entries;
    CStringArraySink list(entries);
    CTagNode document;
    document.BuildItemList(list, kHistoryRoot, kHistoryMarker, kHistoryItemText, kHistoryItem,
                           attributeName);
    CStringWriteStream stream;
    document.Write(stream, "  ", "", "\r\n", kTagMaskAll, false);
    return stream.GetText();
}

// Parsing works on locals, so the lock is held only for the swap at the end. A text without usable
// items leaves the list empty.
void CHistoryList::ParseFile(std::string_view text, std::string_view attributeName) {
    CTagNode document;
    CTagParser(ETagParseMode::kXml).ParseText(document, text, nullptr);
    std::vector<CTagNode*> items;
    document.FindAll(kHistoryItem, true, true, items);
    std::vector<std::string> entries;
    for (const CTagNode* item : items) {
        std::vector<std::string> names;
        std::vector<std::string> values;
        CStringArraySink nameSink(names);
        CStringArraySink valueSink(values);
        item->ParseAttributes(&nameSink, &valueSink);
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (!EqualsNoCase(names[i], attributeName))
                continue;
            // Entries come back trimmed, and one of white space alone is dropped.
            const std::string_view value = TrimWhiteSpace(values[i]);
            if (!value.empty())
                entries.emplace_back(value);
        }
    }
    std::lock_guard lock(m_lock);
    m_entries = std::move(entries);
    RenewStamp();
}

bool CHistoryList::SaveToPath(const std::string& path, std::string_view attributeName) const {
    // Held while writing, so that of two saves of one list the later one's entries stay.
    std::lock_guard lock(m_lock);
    return WriteFileAtomically(path, FormatEntries(attributeName), kHistoryFileMode);
}

// False does not always mean unchanged: an unreadable or oversized file leaves the entries alone,
// while one cut short replaces them with whatever could be parsed.
bool CHistoryList::LoadFromPath(const std::string& path, std::string_view attributeName) {
    std::string text;
    if (!ReadSmallFile(path, kMaxHistoryFileBytes, text))
        return false;
    ParseFile(text, attributeName);
    return IsWholeHistoryText(text);
}

bool CHistoryList::Save(std::string_view fileName, std::string_view attributeName) const {
    const std::string path = GetHistoryFilePath(fileName);
    return !path.empty() && SaveToPath(path, attributeName);
}

bool CHistoryList::Load(std::string_view fileName, std::string_view attributeName) {
    const std::string path = GetHistoryFilePath(fileName);
    return !path.empty() && LoadFromPath(path, attributeName);
}

CHistoryList* GetHistoryList(int index) {
    // An index out of range, such as -1, gets the first list, so callers need not check it.
    if (index < 0 || index >= kHistoryListCount)
        index = 0;
    return g_historyLists[static_cast<size_t>(index)].Get();
}

// Creates the folder when it is not there yet, for loading as well as saving. An empty answer
// means there is no usable folder.
std::string GetHistoryFilePath(std::string_view fileName) {
    std::string folder;
    if (!GetAppIdentity()->BuildUserDataFolder(folder, {}, false) || folder.empty())
        return {};
    const size_t parentEnd = folder.find_last_of('/');
    if (parentEnd != std::string::npos && parentEnd > 0 &&
        !CreateFolderPath(std::string_view(folder).substr(0, parentEnd)))
        return {};
    // The last folder is made apart from its parents so that it is created with kDataFolderMode.
    // An existing one is fine.
    if (::mkdir(folder.c_str(), kDataFolderMode) != 0 && errno != EEXIST)
        return {};
    // EEXIST is also reported when a plain file has that name, so the folder is checked here.
    if (!FolderExists(folder))
        return {};
    return folder + "/" + std::string(fileName);
}

} // namespace tollaven
