#pragma once
// Loading and saving the data files of the user data folder. A load reports a missing file (a
// first run), a whole one, or a failed one: unreadable, of the wrong form, not deciphered, or
// read only in part. A failed file is moved aside as "<name>.bad" before anything could be
// saved over it, and its store keeps what could be read; a failed file that cannot be moved
// stays where it is and is never saved over in this run. Every failure is written to standard
// error; the user is not troubled with it.

#include <cstdint>
#include <functional>
#include <string>

namespace tollaven {

enum class EDataFileLoad { kMissing, kWhole, kFailed };

// Runs `load` on the file at `path`: it answers an empty text when it read the file whole, else
// why it did not ("it was cut short").
EDataFileLoad LoadDataFile(const std::string& path, const std::function<std::string()>& load);
// Runs `save` (true when it wrote) unless the file failed to load and stayed in place; false
// when nothing was written.
bool SaveDataFile(const std::string& path, const std::function<bool()>& save);

// The stores' files in the user data folder, each through the two functions above.
EDataFileLoad LoadPasswordsAtStart();
bool SavePasswordsAtExit();
EDataFileLoad LoadCookiesAtStart();
bool SaveCookiesAtExit();

// History list 0 is "History.xml" (items named by "URI"), list 1 "FindHistory.xml" ("w").
EDataFileLoad LoadHistoryFile(int index);
// Saves the list and, when it was written, tells the other copies (code 4).
bool SaveHistoryFile(int index);

} // namespace tollaven
