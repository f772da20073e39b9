#pragma once
// What every listing layout does with an entry before handing it on.

#include <cstdint>
#include <string_view>

#include "net/ftp/ftp_listing_receiver.h"

namespace tollaven {

// Whether a listed name may be handed on: it names an entry of the listed folder
// (IsPlainEntryName) and holds no control character, which a server sends only in a line it broke
// or forged and which would break the request line that asks for the entry.
bool IsSafeListedName(std::string_view name);

// Hands the entry to the receiver when IsSafeListedName takes its name. True when handed on.
bool HandOverListedEntry(IFtpListingReceiver& receiver, std::string_view name,
                         std::string_view attributes, uint64_t size, int32_t flag,
                         const CDateTime& time, int32_t kind, std::string_view trailing = {});

// Servers that keep sizes in 32 bits print those of files from 2 GiB to 4 GiB as negative
// numbers; such a size is taken back as its low 32 bits.
uint64_t UnwrapListedSize(uint64_t size);

// Removes every '/' at the end of the name.
std::string_view TrimTrailingSlashes(std::string_view name);

} // namespace tollaven
