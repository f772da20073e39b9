/*
 * Holds the steps that come between reading a listing line and the receiver: the name check each
 * handed-over entry must pass, and small repairs to sizes and names.
 */
#include "net/ftp/ftp_listing_entry.h"

#include "core/url/url_resolve.h"

namespace tollaven {

bool IsSafeListedName(std::string_view name) {
    if (!IsPlainEntryName(name))
        return false;
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
        // signed and be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool HandOverListedEntry(IFtpListingReceiver& receiver, std::string_view name,
                         std::string_view attributes, uint64_t size, int32_t flag,
                         const CDateTime& time, int32_t kind, std::string_view trailing) {
    if (!IsSafeListedName(name))
        return false;
    receiver.AddEntry(name, attributes, size, flag, time, kind, trailing);
    return true;
}

uint64_t UnwrapListedSize(uint64_t size) {
    const auto value = static_cast<int64_t>(size);
    // So -1 becomes 4294967295 and -2147483648 becomes 2147483648.
    if (value >= -2147483648LL && value <= -1)
        return static_cast<uint32_t>(value);
    return size;
}

std::string_view TrimTrailingSlashes(std::string_view name) {
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    return name;
}

} // namespace tollaven
