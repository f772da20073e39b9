// What a fetched file is read as, and the reader that takes its links.
#include "links/walk/walk_content.h"

#include <string>

#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/url/link_type.h"
#include "core/url/url_parts.h"
#include "links/extract/html_links.h"
#include "links/extract/link_collector.h"
#include "links/extract/link_files.h"
#include "links/tree/link_item.h"
#include "net/ftp/ftp_listing.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// An XML document is one that starts with its declaration, after a byte-order mark and blanks.
bool StartsAsXml(std::string_view text) {
    // The mark is dropped once and before the blanks, so a text with blanks ahead of the mark does
    // not count as XML.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    return text.starts_with("<?xml");
}

// The first element among the nodes walked decides alone: siblings that are not elements are
// passed over, and a document without an element gives false.
bool IsXhtmlRoot(const CTagNode& document) {
    for (const CTagNode* node = document.FindNodeAfterType(kTagProcessing); node != nullptr;
         node = node->GetNextSibling()) {
        if (IsElementType(node->GetType()))
            return EqualsNoCase(node->GetName(), "html");
    }
    return false;
}

void ReadPageLinks(std::string_view text, CLinkCollector& collector, IStopSignal* stop) {
    if (StartsAsXml(text)) {
        CTagNode document;
        CTagParser(ETagParseMode::kXml).ParseText(document, text, stop);
        // ReadPadLinks runs first, and true from it ends the reading. Otherwise only a document
        // whose root is html goes on, and its text is parsed a second time below, now in HTML
        // mode; one with the root rss, say, stops here.
        if (ReadPadLinks(document, collector) || !IsXhtmlRoot(document))
            return;
    }
    CTagNode document;
    CTagParser parser(ETagParseMode::kHtml);
    parser.SetTextInFormsOnly(true);
    parser.SetLinkElementsOnly(true);
    parser.SetLinkElementLimit(kMaxPageLinks);
    parser.ParseText(document, text, stop);
    ExtractLinks(document, collector, -1, kAllLinkKinds, stop);
}

void ReadLinkFile(std::string_view text, std::string_view address, CLinkItem& node,
                  CLinkCollector& collector) {
    const std::string_view extension = FindPathExtension(address);
    if (EqualsNoCase(extension, ".url")) {
        const int32_t category = node.GetCategory();
        const bool pageLocal = category != kLinkCategoryOtherSite &&
                               category != kLinkCategoryExternal &&
                               node.GetProtocol() == kLinkProtocolLocal;
        ReadInternetShortcut(text, collector, pageLocal);
    } else if (EqualsNoCase(extension, ".hhp")) {
        ReadHelpProject(text, collector);
    } else {
        // Every other extension, or none at all, is read as a plain link list.
        ReadLinkList(text, collector);
    }
}

} // namespace

bool IsSniffedType(int32_t type) {
    // The range test relies on the order of the link type constants: a type placed between these
    // two is sniffed as well.
    return type == kLinkTypeText || (type >= kLinkTypeFile && type <= kLinkTypeArchive);
}

int32_t SniffReadType(int32_t type, std::string_view head, bool& retype) {
    retype = false;
    if (IsSniffedType(type)) {
        // Cuts a longer head to 300 bytes, so a tag must lie wholly within them: a six-byte <html>
        // at offset 294 is found, one at 295 is not.
        head = head.substr(0, kContentSniffBytes);
        // An XML document served as text (PAD files come as text/xml) is read for its links too,
        // keeping its type.
        const bool xml = StartsAsXml(head);
        if (!xml && ToAsciiLower(head).find("<html>") == std::string::npos)
            return 0;
        // Past the test above, a head that is not XML must hold the tag, so only such a node
        // changes its type.
        retype = !xml;
        return kLinkTypeHtml;
    }
    // These three types choose their reader without a look at head; any other type gives 0.
    return type == kLinkTypeHtml || type == kLinkTypeFtpList || type == kLinkTypeUrlList ? type : 0;
}

void ReadContentLinks(std::string_view text, int32_t readType, std::string_view address,
                      CLinkItem& node, CLinkCollector& collector, IStopSignal* stop) {
    switch (readType) {
    case kLinkTypeHtml:
        ReadPageLinks(text, collector, stop);
        break;
    case kLinkTypeFtpList:
        ParseFtpListing(collector, text, stop);
        break;
    case kLinkTypeUrlList:
        ReadLinkFile(text, address, node, collector);
        break;
    // A readType of 0 ends here and leaves the collector as it was.
    default:
        break;
    }
}

} // namespace tollaven
