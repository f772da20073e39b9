#pragma once
// The link files a walk reads besides pages: Internet shortcuts (".url"), HTML Help projects
// (".hhp"), plain link lists (one address a line, '#' starting a comment line) and PAD files
// (an XML description of a program with its web and download addresses). Each hands its links
// to the page's collector.
#include <string_view>

namespace tollaven {

class CLinkCollector;
class CTagNode;

// `pageLocal` tells that the shortcut itself is a local file of the walk's own site: only then
// may a BASEURL that is a local path keep its links inside the walk.
void ReadInternetShortcut(std::string_view text, CLinkCollector& collector, bool pageLocal);
void ReadHelpProject(std::string_view text, CLinkCollector& collector);
void ReadLinkList(std::string_view text, CLinkCollector& collector);
// Reads the links of an XML document parsed into `document` when it is a PAD file (it marks the
// collector's page external then); true when it was one.
bool ReadPadLinks(CTagNode& document, CLinkCollector& collector);

} // namespace tollaven
