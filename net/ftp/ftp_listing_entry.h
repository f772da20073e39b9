#pragma once
// What every listing layout does with an entry before handing it on.

#include <cstdint>
#include <string_view>

#include "net/ftp/ftp_listing_receiver.h"

namespace tollaven {

// Hands the entry to the receiver unless its name could lead the walker somewhere else than an
// entry of this folder: empty, "." or "..", a '/' inside, or a NUL or return (a line that a
// server broke or forged). True when handed on.
bool HandOverListedEntry(IFtpListingReceiver& receiver, std::string_view name,
                         std::string_view attributes, uint64_t size, int32_t flag,
                         const CDateTime& time, int32_t kind, std::string_view trailing = {});

// Servers that keep sizes in 32 bits print those of files from 2 GiB to 4 GiB as negative
// numbers; such a size is taken back as its low 32 bits.
uint64_t UnwrapListedSize(uint64_t size);

// Removes every '/' at the end of the name.
std::string_view TrimTrailingSlashes(std::string_view name);

} // namespace tollaven
