// What a fetched page, link file, listing or folder links to: its content is read, parsed by its
// type and every link found becomes a child node through the page's link collector.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/folder_walk.h"
#include "core/files/local_file.h"
#include "core/files/local_path.h"
#include "core/shell/shell_folder_items.h"
#include "core/shell/shell_namespace.h"
#include "core/url/url_parts.h"
#include "core/url/url_resolve.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_content.h"
#include "links/walk/walk_project.h"

namespace tollaven {
namespace {

// Pages, link files and listings above this are not parsed: the tag tree of a page costs
// several times its size, and no real page comes near it.
constexpr int64_t kMaxParsedBytes = int64_t{32} << 20;

// Asked by the parsers: the walk is stopping, or the node itself was stopped. Parsers ask at
// every token and link, and the node's status is read under the item lock that every thread
// of the walk takes (a contended lock costs the holder a wake-up call), so the node is asked
// only every kNodeAskInterval questions (a few hundred microseconds of parsing, more than a
// typical page); the walk's own flag is asked every time.
class CParseStop : public IStopSignal {
public:
    // The walk's own thread is asked directly: parsers ask at every token.
    CParseStop(CWorkerThread& project, CLinkItem& node) : m_project(project), m_node(node) {}
    bool IsStopRequested() override {
        if (m_project.IsStopRequested())
            return true;
        if (++m_questions % kNodeAskInterval != 0)
            return false;
        return m_node.GetStatus() == kLinkStatusStopped;
    }
    // Asks the node now: for the decisions that follow a parse.
    bool IsStoppedNow() {
        return m_project.IsStopRequested() || m_node.GetStatus() == kLinkStatusStopped;
    }

private:
    static constexpr uint32_t kNodeAskInterval = 4096;

    CWorkerThread& m_project;
    CLinkItem& m_node;
    uint32_t m_questions = 0;
};

// Where the page was served from, when a redirect within its server moved it: its links are
// relative to that address, as a browser reads them. Empty otherwise.
std::string ServedAddress(CLinkItem& node) {
    auto* remote = dynamic_cast<CRemoteLinkItem*>(&node);
    if (remote == nullptr)
        return {};
    const std::string served = remote->GetServedUrl();
    if (served.empty() || !CompareUrls(node.GetUrl(), served, false, false))
        return {};
    return served;
}

// Reads the content of the file at `path` of a node typed UNKNOWN .. FTPLIST into `text`, and
// the type whose reader takes it into `readType` (0 for nothing to read); false with the node
// made Broken when it cannot be read. A file above the parse limit gives an empty text and a
// note.
bool ReadContent(CLinkItem& node, const std::string& path, int32_t type, std::string& text,
                 int32_t& readType) {
    CLocalFile file;
    if (!file.Open(path, kOpenReadOnly | kOpenBinary | kOpenRegularOnly)) {
        node.SetBroken(file.GetLastError());
        return false;
    }
    char head[kContentSniffBytes];
    int32_t got = 0;
    if (IsSniffedType(type))
        got = std::max(file.Read(head, kContentSniffBytes), 0);
    bool retype = false;
    readType = SniffReadType(type, std::string_view(head, static_cast<size_t>(got)), retype);
    if (retype)
        node.SetType(kLinkTypeHtml);
    if (readType == 0)
        return true;
    if (IsSniffedType(type))
        file.SeekTo(0);
    const int64_t length = file.GetLength();
    if (length > kMaxParsedBytes) {
        node.SetNote("Not parsed: larger than 32 MiB.");
        return true;
    }
    if (!file.ReadAll(text, kMaxParsedBytes)) {
        node.SetBroken(kResultInvalidParameter);
        return false;
    }
    return true;
}

void EnumShellFolder(CLinkItem& node, CLinkCollector& collector, IStopSignal& stop) {
    if (stop.IsStopRequested())
        return;
    const std::shared_ptr<const CItemIdBytes> id = node.GetShellItemId();
    CItemIdList folder = id != nullptr ? CItemIdList(*id) : GetShellRoot(node.GetUri());
    if (folder.IsNull())
        folder = CItemIdList::FromPath(node.GetLocalPath());
    EnumShellFolderItems(folder, true, true, collector, &stop);
}

} // namespace

bool CWalkProject::IsReadForLinks(const CLinkItem& node) {
    const CSiteItem* site = node.GetSiteItem();
    const int32_t downloadKind = site != nullptr ? site->GetIntOption(kSiteDownloadKind) : 0;
    const int32_t type = node.GetType();
    return downloadKind != kDownloadKindFile && downloadKind != kDownloadKindMyComputer &&
           type >= kLinkTypeText && type <= kLinkTypeFtpList;
}

bool CWalkProject::HasLinksToRead(const CLinkItem& node) {
    const int32_t type = node.GetType();
    return type == kLinkTypeLocalFolder || type == kLinkTypeVirtualFolder || IsReadForLinks(node);
}

void CWalkProject::ParseContent(CLinkItem* node) {
    // The item lock is taken by the walker thread and every parse thread all the time, and a
    // contended acquisition costs a wake-up on both sides: a page takes it once for its fields
    // and its collector and once for the nodes of its links and its end (a page of many links
    // makes them in runs) before they join the tree, which takes the queue lock over the page
    // and, for a page of few links, one hold of the item lock (AddChildLinks).
    CParseStop stop(*this, *node);
    // A file with nothing to read (most nodes of a file download) ends with no links and gets
    // no collector.
    std::optional<CLinkCollector> collector;
    std::string url;
    std::string localPath;
    int32_t type = 0;
    bool readForLinks = false;
    {
        CScopedLock lock(GetDataItemLock());
        if (node->GetStatus() != kLinkStatusDownloaded || !node->IsPrimary())
            return;
        type = node->GetType();
        readForLinks = IsReadForLinks(*node);
        if (type != kLinkTypeLocalFolder && type != kLinkTypeVirtualFolder && !readForLinks) {
            // Nothing to read: the node ends in this hold rather than passing through Parsing
            // and a second hold, which every file of a file download would cost the walker.
            const bool stopped = stop.IsStoppedNow();
            node->SetStatus(stopped ? kLinkStatusStopped : kLinkStatusParsed, !stopped);
            if (stopped)
                return;
        } else {
            node->SetStatus(kLinkStatusParsing);
            url = node->GetUrl();
            localPath = node->GetLocalPath();
            collector.emplace(&stop, node, this, ServedAddress(*node));
        }
    }
    // Without links and without a folder's children to drop, joining the page's links would
    // change nothing: only the queue and item locks would be taken, which the walk's other
    // threads wait for.
    if (!collector)
        return;

    if (type == kLinkTypeLocalFolder) {
        const int32_t error = stop.IsStoppedNow() ? 0
                                                  : WalkFolderTree(localPath, &*collector, false,
                                                                   nullptr, false, &stop);
        if (!stop.IsStoppedNow() && error != 0 && error != 1) {
            node->SetBroken(error);
            return;
        }
    } else if (type == kLinkTypeVirtualFolder) {
        EnumShellFolder(*node, *collector, stop);
    } else if (readForLinks) {
        std::string text;
        int32_t readType = 0;
        if (!ReadContent(*node, localPath, type, text, readType))
            return;
        // A node stopped meanwhile is found by the parser's own questions or at the end.
        if (!text.empty() && !IsStopRequested())
            ReadContentLinks(text, readType, url.empty() ? localPath : url, *node, *collector,
                             &stop);
    }
    // The nodes are made before the hold that ends the page: they need the item lock only for
    // their look-ups in the index, which take it in short runs. Whether the node itself was
    // stopped is asked in that hold, not in one of its own before it.
    CDataItemArray found;
    if (collector && !IsStopRequested())
        found = collector->TakeResults();
    {
        CScopedLock lock(GetDataItemLock());
        if (stop.IsStoppedNow()) {
            node->SetStatus(kLinkStatusStopped);
            for (CBaseDataItem* item : found)
                item->Release();
            return;
        }
        if (collector) {
            CDataItemArray rest = collector->TakeResults();
            found.insert(found.end(), rest.begin(), rest.end());
        }
        node->SetStatus(kLinkStatusParsed, true);
    }
    const CPreparedLocalFiles files =
        collector ? collector->PrepareLocalFiles() : CPreparedLocalFiles();
    const CPreparedLocalFiles::CScope prepared(files);
    AddChildLinks(node, found);
}

} // namespace tollaven
