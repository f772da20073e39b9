#pragma once
// The remote modification time that a fetch leaves in its request, read back for the node.

#include <string_view>

#include "platform/kernel/date_time.h"

namespace tollaven {

// Reads `text` into `out` as ParseDateText does. The form the program itself writes
// ("%m/%d/%Y %H:%M:%S", two-digit fields and a four-digit year) is read directly: the walker
// reads it back for every fetched file, and the general parser tries every form a server may
// send before it gets to this one. Any other text goes to the general parser.
bool ReadRemoteTime(std::string_view text, CDateTime& out);

} // namespace tollaven
