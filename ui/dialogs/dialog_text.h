#pragma once
// Texts the dialogs show: what came from a server or a file name made safe for a label or an
// edit field, and string-table texts with "%s" conversions filled in.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tollaven {

// The UTF-8 text with every control character (below 0x20, and 0x7F) shown as U+FFFD, so that
// a CR, LF or NUL from a server can neither break a line nor hide what follows it; invalid
// UTF-8 becomes U+FFFD too. Show it with Qt::PlainText.
QString ToDisplayText(std::string_view text);

// The string-table entry `id` with its "%s" conversions replaced by `args` in order ("%%" is a
// '%'); a conversion without an argument stays as it is written. Empty for an unknown id.
std::string FormatResourceText(uint32_t id, std::initializer_list<std::string_view> args);
// The same on a format text of the caller's.
std::string FormatTextArgs(std::string_view format, std::initializer_list<std::string_view> args);

} // namespace tollaven
