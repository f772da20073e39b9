#pragma once
// Unicode's simple upper-case mapping for the UTF-16 units that user names are written in, as
// NTOWFv2 needs it: the same answer in every locale, with no locale data to load.

namespace tollaven {

// Latin (ASCII, Latin-1, Extended-A and Additional), Greek, Cyrillic, Armenian and the
// full-width Latin letters; any other unit comes back unchanged.
char16_t ToUnicodeUpper(char16_t unit);

} // namespace tollaven
