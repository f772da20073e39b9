#pragma once
// Saving a data file so that a crash or a power cut leaves either the whole old file or the
// whole new one, never a mix or a stump: the text goes to a temporary file in the same folder,
// is flushed to the disk, and the temporary file is renamed over the old one.

#include <span>
#include <string>
#include <string_view>

namespace tollaven {

// Replaces the file at `path` by `content`. The new file gets exactly `mode` (the umask does not
// apply: files holding secrets pass 0600). The folder must exist. On failure the old file is
// untouched, no temporary file is left behind, and `error` (when given) receives the errno.
bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode,
                         int* error = nullptr);
// The same for content held in pieces, written one after another.
bool WriteFileAtomically(const std::string& path, std::span<const std::string> pieces,
                         unsigned mode, int* error = nullptr);

} // namespace tollaven
