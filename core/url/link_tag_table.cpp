/*
 * Turns an element name into a row number and a link kind into its label. The two numberings are
 * separate, because one element can have several kinds of link: row 2 is "IMG", kind 2 is "A
 * NAME". Each function reads only its own table, built at compile time.
 */
#include "core/url/link_tag_table.h"

#include <array>
#include <cstdint>

#include "core/url/short_name_table.h"

namespace tollaven {
namespace {

constexpr std::array<std::string_view, 21> kLinkTags{
    "",       "A",      "IMG",   "LINK",   "AREA",   "FORM",    "INPUT",
    "FRAME",  "IFRAME", "LAYER", "ILAYER", "SCRIPT", "EMBED",   "OBJECT",
    "APPLET", "BODY",   "TABLE", "TD",     "TH",     "BGSOUND", "META",
};

constexpr std::array<std::string_view, 26> kLinkTagLabels{
    "Not tagged",       "A HREF",
    "A NAME",           "IMG SRC",
    "LINK HREF ",       "AREA HREF",
    "FORM ACTION",      "INPUT SRC",
    "FRAME SRC",        "IFRAME SRC",
    "LAYER SRC",        "LAYER BACKGROUND",
    "ILAYER SRC",       "ILAYER BACKGROUND",
    "SCRIPT SRC",       "EMBED SRC",
    "OBJECT SRC",       "APPLET ARCHIVE",
    "APPLET CODEBASE",  "BODY BACKGROUND",
    "TABLE BACKGROUND", "TD BACKGROUND",
    "TH BACKGROUND",    "BGSOUND SRC",
    "META REFRESH",     "META EMAIL",
};

// Rows 1 and on, for the look-up.
constexpr CShortNameTable kLinkTagNames = [] {
    // Row 0 stays out, since the table rejects empty names at compile time.
    std::array<std::string_view, kLinkTags.size() - 1> names{};
    for (size_t row = 1; row < kLinkTags.size(); ++row)
        names[row - 1] = kLinkTags[row];
    return CShortNameTable(names);
}();

} // namespace

int GetLinkTagIndex(std::string_view name) {
    const int position = kLinkTagNames.Find(name);
    // Positions start one below rows: "img" is found at 1 and gives row 2.
    return position < 0 ? -1 : position + 1;
}

std::string_view GetLinkTagLabel(int kind) {
    if (kind < 1 || kind >= static_cast<int>(kLinkTagLabels.size()))
        return kLinkTagLabels[0];
    return kLinkTagLabels[static_cast<size_t>(kind)];
}

} // namespace tollaven
