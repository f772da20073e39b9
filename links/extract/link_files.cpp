/*
 * Finds the links in four kinds of text and hands them one by one to the page's collector, which
 * resolves them and makes the nodes. Three readers go line by line through ForEachTrimmedLine and
 * keep their state in the lambda they pass: a line counter from 0 and, where the format has
 * sections, the section they are in. The fourth, ReadPadLinks, looks up fixed paths in a parsed
 * XML tree instead. Each of them asks the collector for a stop request between links or lines.
 * Changes to the collector's base address or external mark are made before the links they are
 * meant for.
 */
#include "links/extract/link_files.h"

#include <cstdint>
#include <string>

#include "core/files/local_path.h"
#include "core/tags/tag_node.h"
#include "links/base/link_status.h"
#include "links/extract/link_collector.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Calls `visit(line, leftBlanks)` for each line of the text, both ends trimmed of blanks; a
// false answer ends the reading.
template <typename TVisit>
void ForEachTrimmedLine(std::string_view text, CLinkCollector& collector, TVisit visit) {
    // The last line needs no '\n', and a '\n' at the very end adds no empty line after it. Empty
    // lines are visited too, because the callers count lines in the visit.
    size_t at = 0;
    while (at < text.size() && !collector.IsStopRequested()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The blanks cut off at the left are the column at which the trimmed line starts in the
        // text.
        size_t left = 0;
        while (left < line.size() && IsAsciiSpace(line[left]))
            ++left;
        line.remove_prefix(left);
        while (!line.empty() && IsAsciiSpace(line.back()))
            line.remove_suffix(1);
        if (!visit(line, static_cast<int32_t>(left)))
            return;
    }
}

// kSectionOther stands both for the lines before the first header and for sections that hold no
// links.
enum EHelpSection { kSectionOther = 0, kSectionOptions, kSectionFiles, kSectionAlias, kSectionMap };

// The whole trimmed line must be the header: "[FILES] x" gives kSectionOther.
EHelpSection SectionOf(std::string_view line) {
    if (EqualsNoCase(line, "[OPTIONS]"))
        return kSectionOptions;
    if (EqualsNoCase(line, "[FILES]"))
        return kSectionFiles;
    if (EqualsNoCase(line, "[ALIAS]"))
        return kSectionAlias;
    if (EqualsNoCase(line, "[MAP]"))
        return kSectionMap;
    return kSectionOther;
}

// The key at the start of the line in the case the line writes it, or "" when it is not there.
std::string_view KeyAsWritten(std::string_view line, std::string_view key) {
    // The result is cut from the line and not from `key`, because ResolveKeyValueLink wants the
    // key as the line writes it.
    return StartsWithNoCase(line, key) ? line.substr(0, key.size()) : std::string_view();
}

// Paths below the root element; links are resolved in this order.
constexpr const char* kPadLinkPaths[] = {
    "Company_Info/Company_WebSite_URL",
    "Web_Info/Application_URLs/Application_Info_URL",
    "Web_Info/Application_URLs/Application_Order_URL",
    "Web_Info/Application_URLs/Application_Screenshot_URL",
    "Web_Info/Application_URLs/Application_Icon_URL",
    "Web_Info/Application_URLs/Application_XML_File_URL",
    "Web_Info/Download_URLs/Primary_Download_URL",
    "Web_Info/Download_URLs/Secondary_Download_URL",
    "Web_Info/Download_URLs/Additional_Download_URL_1",
    "Web_Info/Download_URLs/Additional_Download_URL_2",
};

// Looks only at the direct children of the root, not deeper.
bool HasPadVersionInfo(const CTagNode& root) {
    for (size_t i = 0; i < root.GetChildCount(); ++i) {
        const CTagNode* child = root.GetChild(i);
        if (!IsElementType(child->GetType()))
            continue;
        std::string_view name = child->GetName();
        // An empty element keeps the '/' of "<MASTER_PAD_VERSION_INFO/>" in its name.
        if (child->GetType() == kTagEmptyElement && name.ends_with('/'))
            name.remove_suffix(1);
        if (EqualsNoCase(name, "MASTER_PAD_VERSION_INFO"))
            return true;
    }
    return false;
}

} // namespace

void ReadInternetShortcut(std::string_view text, CLinkCollector& collector, bool pageLocal) {
    int32_t lineNumber = -1;
    enum { kNone, kDefault, kShortcut } expect = kNone;
    ForEachTrimmedLine(text, collector, [&](std::string_view line, int32_t) {
        ++lineNumber;
        if (line.empty())
            return true;
        // A header's state reaches just the next line that is not empty; empty lines return above
        // and leave it in place.
        const auto was = expect;
        expect = kNone;
        if (line == "[DEFAULT]") {
            expect = kDefault;
        } else if (line == "[InternetShortcut]") {
            expect = kShortcut;
        } else if (was == kDefault && StartsWithNoCase(line, "BASEURL=")) {
            const std::string_view base = line.substr(8);
            // The new base holds for the links resolved after this line, so a URL further down is
            // resolved against it.
            collector.SetPageAddress(base);
            collector.SetExternalPage(!pageLocal || !IsLocalPathString(base));
        } else if (was == kShortcut && StartsWithNoCase(line, "URL=")) {
            std::string_view url = line.substr(4);
            while (!url.empty() && IsAsciiSpace(url.front()))
                url.remove_prefix(1);
            // Column 4 is the length of "URL=" in the trimmed line; the link itself starts after
            // any further blanks.
            collector.ResolveLink(url, line, 4, lineNumber, kLinkKindNotTagged);
        }
        return true;
    });
}

void ReadHelpProject(std::string_view text, CLinkCollector& collector) {
    int32_t lineNumber = -1;
    EHelpSection section = kSectionOther;
    ForEachTrimmedLine(text, collector, [&](std::string_view line, int32_t column) {
        ++lineNumber;
        if (line.empty())
            return true;
        // Any line that starts with '[' ends the section before it, even when its name is unknown.
        if (line.front() == '[') {
            section = SectionOf(line);
            return true;
        }
        // A copy for this line alone: the collector moves it on by the value's offset, and
        // `lineNumber` must go on counting lines.
        int32_t position = lineNumber;
        switch (section) {
        case kSectionFiles:
            collector.ResolveLink(line, line, column, lineNumber, kLinkKindNotTagged);
            break;
        case kSectionOptions:
            for (const std::string_view key : {"Contents file", "Default topic", "Index file"}) {
                const std::string_view written = KeyAsWritten(line, key);
                if (!written.empty()) {
                    collector.ResolveKeyValueLink(line, written, position, kLinkKindNotTagged);
                    // Leaves the loop over the keys, not the switch; a line can begin with only
                    // one of them.
                    break;
                }
            }
            break;
        case kSectionMap:
            if (const std::string_view written = KeyAsWritten(line, "#include"); !written.empty())
                collector.ResolveKeyValueLink(line, written, position, kLinkKindNotTagged);
            break;
        case kSectionAlias:
            // The name before '=' is not compared with anything: "IDH_START=start.htm" leads to
            // "start.htm".
            collector.ResolveAssignmentLink(line, position, kLinkKindNotTagged);
            break;
        case kSectionOther:
            break;
        }
        return true;
    });
}

void ReadLinkList(std::string_view text, CLinkCollector& collector) {
    int32_t lineNumber = -1;
    ForEachTrimmedLine(text, collector, [&](std::string_view line, int32_t) {
        ++lineNumber;
        // Comment and empty lines are counted above before they are passed over, so the line
        // numbers match the text.
        if (!line.empty() && line.front() != '#')
            collector.ResolveLink(line, line, 0, lineNumber, kLinkKindNotTagged);
        return true;
    });
}

bool ReadPadLinks(CTagNode& document, CLinkCollector& collector) {
    CTagNode* root = document.FindNodeAfterType(kTagProcessing);
    // The root element is the first element after the declaration; text between them (line
    // breaks) is passed over.
    while (root != nullptr && root->GetType() != kTagClosedElement &&
           root->GetType() != kTagOpenElement)
        root = root->GetNextSibling();
    // Up to here the collector is untouched, so after a false answer the caller can still treat
    // the document as something else.
    if (root == nullptr || !EqualsNoCase(root->GetName(), "XML_DIZ_INFO") ||
        !HasPadVersionInfo(*root))
        return false;
    // Comes before the first ResolveLink, so that all links of the file are taken as those of an
    // external page.
    collector.SetExternalPage(true);
    for (const char* path : kPadLinkPaths) {
        if (collector.IsStopRequested())
            break;
        std::string value;
        if (!root->GetTextByPath(path, value, false))
            continue;
        std::string_view link = value;
        while (!link.empty() && IsAsciiSpace(link.front()))
            link.remove_prefix(1);
        while (!link.empty() && IsAsciiSpace(link.back()))
            link.remove_suffix(1);
        // The value comes from the tree and not from a line of text, so the markup is empty and
        // the column and line are -1.
        if (!link.empty())
            collector.ResolveLink(link, "", -1, -1, kLinkKindNotTagged);
    }
    return true;
}

} // namespace tollaven
