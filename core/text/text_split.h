#pragma once
// Taking small texts apart: name=value attribute lists (tag attributes, stored settings, cookie
// and password files) and delimited lists.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/string_sink.h"

namespace tollaven {

// Reads `a="1" b='x y' c=3 d`: each name=value pair goes to `names` and `values` (the quotes
// of a quoted value are dropped; an unclosed quote runs to the end of the text), a name without
// '=' goes to `loneNames`. Any sink may be null. Returns the number of pairs; a sink that
// answers false ends the scan at once.
int ParseAttributeList(std::string_view text, IStringSink* names, IStringSink* values,
                       IStringSink* loneNames);
// Names and values alternate in one sink.
int ParseAttributeList(std::string_view text, IStringSink* namesAndValues, IStringSink* loneNames);

struct CAttributeMatch {
    std::string_view name;
    std::string_view value; // empty for a lone name
    bool hasValue = false;  // false for a name written without '='
};

// Finds the first attribute of the list whose whole name equals `wantedName`. False when none
// does or the wanted name is empty or blank.
bool FindAttribute(std::string_view text, std::string_view wantedName, CAttributeMatch& match,
                   bool ignoreCase);

// Hands each run before a separator to the sink (empty runs included) and the run after the
// last separator only when it is not empty. Nothing for an empty text or a separator of 0.
void SplitAtChar(std::string_view text, IStringSink& sink, char separator);
void SplitAtString(std::string_view text, IStringSink& sink, std::string_view separator);
// Splits at the separator into `pieces` (replacing what it held), each trimmed of white space
// at both ends when `trim` is set.
void SplitText(std::string_view text, std::vector<std::string>& pieces, char separator, bool trim);

// The text without white space at either end.
std::string_view TrimWhiteSpace(std::string_view text);
// The same, in place.
void TrimWhiteSpaceInPlace(std::string& text);
// Whether the text holds a byte below 0x20 or 0x7F.
bool HasControlCharacter(std::string_view text);

// The first word: behind leading white space, up to the next white space ("Negotiate" of
// "  Negotiate abc=="). Empty for a blank text.
std::string_view FindFirstWord(std::string_view text);
std::string GetFirstWord(std::string_view text);

} // namespace tollaven
