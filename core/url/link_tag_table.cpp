#include "core/url/link_tag_table.h"

#include <array>

#include "platform/kernel/ascii.h"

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

} // namespace

int GetLinkTagIndex(std::string_view name) {
    // Asked for every element of every page, most of which carry no link: the length and the
    // first letter rule nearly all of them out before any compare.
    if (name.empty())
        return -1;
    const char first = ToAsciiUpper(name.front());
    for (size_t row = 1; row < kLinkTags.size(); ++row) {
        const std::string_view tag = kLinkTags[row];
        if (tag.size() == name.size() && tag.front() == first && EqualsNoCase(name, tag))
            return static_cast<int>(row);
    }
    return -1;
}

std::string_view GetLinkTagLabel(int kind) {
    if (kind < 1 || kind >= static_cast<int>(kLinkTagLabels.size()))
        return kLinkTagLabels[0];
    return kLinkTagLabels[static_cast<size_t>(kind)];
}

} // namespace tollaven
