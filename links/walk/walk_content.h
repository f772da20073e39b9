#pragma once
// What a fetched file is read as, and the reader that takes its links: a page, an XML document,
// an FTP listing or a link file. Kept apart from the walk's threads and files so that every
// content a server may send reaches it directly (the walk_content fuzz target).

#include <cstdint>
#include <string_view>

namespace tollaven {

class CLinkCollector;
class CLinkItem;
class IStopSignal;

// How much of a file of another type is looked at for an HTML page in disguise.
constexpr int32_t kContentSniffBytes = 300;

// Whether a node of `type` has its first bytes looked at before it is read.
bool IsSniffedType(int32_t type);

// The type whose reader takes a fetched file of a node of `type`, given the file's first bytes
// `head` (at most kContentSniffBytes, looked at only for a sniffed type): kLinkTypeHtml,
// kLinkTypeFtpList or kLinkTypeUrlList, or 0 when there is nothing to read. `retype` is set
// when the node itself becomes an HTML page (a page in disguise; an XML document keeps its type).
int32_t SniffReadType(int32_t type, std::string_view head, bool& retype);

// Reads the links of `text` as `readType` (from SniffReadType) into `collector`. A link file is
// told apart by the extension of `address`, the node's address or local path.
void ReadContentLinks(std::string_view text, int32_t readType, std::string_view address,
                      CLinkItem& node, CLinkCollector& collector, IStopSignal* stop);

} // namespace tollaven
