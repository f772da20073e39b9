#pragma once
// The HTML elements that carry links, and the labels of the link kinds the link extractor
// reports (shown in the link views).

#include <string_view>

namespace tollaven {

// The row of an element name (ignoring case): 1 "A", 2 "IMG", 3 "LINK", 4 "AREA", 5 "FORM",
// 6 "INPUT", 7 "FRAME", 8 "IFRAME", 9 "LAYER", 10 "ILAYER", 11 "SCRIPT", 12 "EMBED",
// 13 "OBJECT", 14 "APPLET", 15 "BODY", 16 "TABLE", 17 "TD", 18 "TH", 19 "BGSOUND", 20 "META";
// -1 for an empty or unknown name.
int GetLinkTagIndex(std::string_view name);

// The label of a link kind 1..25 ("A HREF", "IMG SRC" ...); "Not tagged" for any other value.
std::string_view GetLinkTagLabel(int kind);

} // namespace tollaven
