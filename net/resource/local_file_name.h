#pragma once
// The local file under which a remote resource is kept in the cache folder, and the small text
// functions that naming uses.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/server_address.h"

namespace tollaven {

// What a remote path escapes on its way to a file name: the characters that no file name of
// the other platform may hold, '/' so that the whole path becomes one name, and '%' so that an
// escaped and a literal character ("/a%2Fb" and "/a/b") never give the same name.
constexpr std::string_view kFileNameEscapes = "<>*?\"\\|/:%";

// The one naming mode that has callers: the whole remote path as one name in a site folder.
constexpr int kLocalNameFlat = 2;

// h = h * 33 + byte from 0, each byte read as a signed 8-bit value, modulo 2^32. The bytes are
// signed whatever `char` is on the target, so every build gives a resource the same name.
uint32_t HashText33(std::string_view text);

// The text with every character of `set` written as `prefix` and two upper-case hex digits.
std::string PercentEscape(std::string_view text, std::string_view set, char prefix);

// The local file of a remote resource under `folder` ('\\' in the folder is read as '/'), or an
// empty text for an empty host, scheme 0 or a mode other than kLocalNameFlat:
//   folder/scheme/[user@]host[ port]/name
// The name is the remote path with "[default]" behind an empty or '/'-terminated path, cut at
// '?', escaped with kFileNameEscapes, and given hash suffixes before its last '.': "_%.8X%.8X"
// (server address with user and password followed by the path, then the path alone) when the
// path holds an upper-case letter, and "_%.8X" or ".%.8X" of the query when it has one. A name
// with a query is dynamic: "[t.cccc].xdat" follows it, with the current time in seconds and
// the first counter from `firstCounter` (9998 at most) whose file does not exist yet; an empty
// text when all exist.
// The result never leaves `folder`: every component is one name of at most 255 bytes (a longer
// one keeps a prefix, '~', the hash of the whole name and its extension), and none is "." or
// "..".
std::string MakeLocalFileName(std::string_view folder, const CServerAddress& address,
                              std::string_view remotePath, int mode, int firstCounter);
// The same with the current time given, in seconds since 1970.
std::string MakeLocalFileNameAt(std::string_view folder, const CServerAddress& address,
                                std::string_view remotePath, int mode, int firstCounter,
                                int64_t nowSeconds);

} // namespace tollaven
