#pragma once
// Wildcard masks of the include and exclude lists, the proxy skip list and URL masks.

#include <string_view>

namespace tollaven {

// Matches `text` against `pattern`:
//   '*' any run of characters (also none), '?' one character,
//   "[abc]" one of the listed characters, "[a-z]" one in the range (either order: "[z-a]" is
//   the same), "[!...]" one not in the class; any other character stands for itself.
// Letters compare in either case unless `caseSensitive` (ASCII only). An empty text matches
// nothing, an empty pattern every other text. A malformed class (empty, unclosed, or a '-'
// that is not the middle of exactly three characters) makes the pattern match nothing.
// Time grows with text length times pattern length at worst, whatever the number of stars.
bool MatchWildcard(std::string_view text, std::string_view pattern, bool caseSensitive);

} // namespace tollaven
