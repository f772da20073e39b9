#pragma once
// The text the content pane shows for a local file: its bytes as they are, each NUL as '?', and
// no more than its first kTextPreviewLimit bytes, so that a file of gigabytes neither freezes
// the window nor fills memory.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

// As much as a followed transfer log keeps.
inline constexpr int32_t kTextPreviewLimit = 4 * 1024 * 1024;

enum class ETextPreview {
    kRead,
    kCannotOpen,
    kCannotRead, // no regular file (a folder, a pipe), or a read error
};

// Reads the file into `text` (emptied first). A longer file is cut at the limit, back to the
// start of a UTF-8 character the cut would split, and ends with the line
// "\r\n[<size> more not shown]", the size as FormatSizeShort writes it.
ETextPreview ReadTextPreview(std::string_view path, std::string& text);

} // namespace tollaven
