#pragma once
// Copying the file of a link node (a downloaded file, or the local file a local node names) into
// a folder the user chose.
//
// A copy never costs the user a file: the destination is compared with the source as a file (a
// link or another spelling of the source is the source), and an existing file is replaced only
// by renaming a finished copy over it.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tollaven {

class CLinkItem;
class CRequestBroker;
class ILog;

// Copies the node's file to `target`: into it when it is an existing folder, else to that path.
// Returns true when a copy was made.
//
// When the destination exists the user is asked through `asker` (the process's request broker
// when null) whether to replace, skip, rename or number it, unless `storedAnswer` already holds
// an answer for all files (2 replace all, 3 cancel, 6 number all); the answer is stored there for
// the next file. `requestNumber` holds the number of a pending question, so that another thread
// can cancel it. Copies that fail are written to `log` (when given).
bool CopyToLocal(CLinkItem& node, std::string_view target, std::atomic<uint32_t>* requestNumber,
                 ILog* log, CRequestBroker* asker, int32_t& storedAnswer);

} // namespace tollaven
