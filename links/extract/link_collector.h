#pragma once
// The links of one parsed page, listing or folder made into new link tree nodes: each link is
// resolved against the page, given its type, protocol, category and level, judged by the job's
// walk filter and recursion limit, and kept in the order found. The walker hangs the nodes under
// the page afterwards (CWalkProject::AddChildLinks).
//
// A collector lives for one parse on one thread; the nodes it makes belong to nobody else until
// the walker takes them, so their fields are set without the item lock (CLinkItem::FillNew),
// which is taken only to look their addresses up in the project's index.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/stop_signal.h"
#include "core/files/folder_walk.h"
#include "core/items/data_item.h"
#include "core/shell/shell_folder_items.h"
#include "core/url/link_type.h"
#include "links/extract/html_links.h"
#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "net/ftp/ftp_listing_receiver.h"

namespace tollaven {

class CLinkItem;
class CSiteItem;
class ILinkProject;

// The base of FORM actions found in local pages: a host that resolves nowhere.
inline constexpr char kLocalFormBase[] = "http://local-form.invalid/";

// The links whose nodes are looked up or queued under one hold of the item lock: a fraction of a
// millisecond of work, so that no other thread waits long for the lock.
inline constexpr size_t kLinksPerLockHold = 32;

// The most links one page, link file or listing of links adds. Beyond them a page costs what its
// text costs: a page of a million links would otherwise cost a node, a look-up and a fetch each.
inline constexpr size_t kMaxPageLinks = 100000;

class CLinkCollector : public ILinkSink,
                       public IFtpListingReceiver,
                       public IFolderEntryReceiver,
                       public IShellItemReceiver {
public:
    // For the page node; `stop` (may be null) is asked before each link. `baseAddress`, when
    // not empty, replaces the page's address as the base of its links (the address a page was
    // served from after a redirect within its host).
    CLinkCollector(IStopSignal* stop, CLinkItem* page, ILinkProject* project,
                   std::string_view baseAddress = {});
    ~CLinkCollector() override;
    CLinkCollector(const CLinkCollector&) = delete;
    CLinkCollector& operator=(const CLinkCollector&) = delete;

    // Links of a page on another site are not walked further: their recursion limit is 1.
    void SetExternalPage(bool external);
    bool IsExternalPage() const { return m_externalPage; }
    // The base against which the following links are resolved.
    void SetPageAddress(std::string_view address) {
        ResolvePending();
        m_pageAddress.assign(address);
        // The same text may lead elsewhere from the new base.
        m_linksWritten.clear();
    }
    const std::string& GetPageAddress() const { return m_pageAddress; }
    bool IsStopRequested() const;

    // ILinkSink: a link of the HTML extraction. Its address is resolved at once; its node is
    // made with the page's other links, when the results are taken.
    intptr_t OnLink(int32_t kind, std::string_view value, const CTagNode& element,
                    intptr_t context) override;
    // One link with its markup and position; kind 6 carries the form's text. 1 when a node
    // joined the results.
    int32_t ResolveLink(std::string_view link, std::string_view markup, int32_t column,
                        int32_t line, int32_t kind, std::string_view formText = {});
    // A link-file line that begins with `key` (as written): the value after blanks, '=' and
    // blanks is a link whose markup is the whole line. `position` is the line's number and
    // moves on by the value's offset.
    int32_t ResolveKeyValueLink(std::string_view line, std::string_view key, int32_t& position,
                                int32_t kind);
    // A "name=value" line: the value after the first '=' (and any further '=' and blanks).
    int32_t ResolveAssignmentLink(std::string_view line, int32_t& position, int32_t kind);

    // IFtpListingReceiver: an entry of the FTP listing that is the page.
    void AddEntry(std::string_view name, std::string_view attributes, uint64_t size, int32_t flag,
                  const CDateTime& time, int32_t kind, std::string_view trailing) override;
    // IFolderEntryReceiver: an entry of the local folder that is the page.
    void AddFolderEntry(std::string_view name, int64_t size, uint32_t attributes,
                        const CDateTime& modified, int kind, std::string_view folder) override;

    // IShellItemReceiver: an item of the shell folder that is the page.
    bool AddShellItem(const CItemIdList& item, std::string_view name, uint32_t attributes) override;

    // The nodes made so far, each with one reference, which the caller takes over.
    CDataItemArray TakeResults();
    // The links found whose nodes TakeResults has yet to make.
    size_t GetPendingCount() const { return m_pending.size(); }
    // Names and looks up the local files of the new addresses among the nodes made so far,
    // for their registration to take (link_local_file.h); call it without the item lock, while
    // the nodes are still the caller's.
    CPreparedLocalFiles PrepareLocalFiles();

    // The shell roots that head a local walk: "Desktop", then each folder of "My Computer", as
    // VIRTUALFOLDER nodes of another site with their shell item lists, Is External unless
    // `waiting`. Each node joins `roots` with one reference.
    static void AddShellRoots(CSiteItem* site, ILinkProject* project, bool waiting,
                              CDataItemArray& roots);

    // The fetch bits of a new node by its status, link kind, category and the job's options.
    static void ApplyFetchMode(CLinkItem* node, const CSiteItem* site);

    // Makes a node Not supported that would otherwise read a local file because a remote page
    // (or a remote server's redirect) named one: `link` as written becomes its name.
    static void RefuseLocalLink(CLinkItem* node, std::string_view link);

private:
    // Where a link leads, found from its text and the page alone.
    enum class ELinkRoute { kAddress, kLocalRefused, kForm, kBroken, kMailOrScript, kUnsupported };
    struct SLinkTarget {
        ELinkRoute route = ELinkRoute::kAddress;
        // The resolved address; for a form the action as written.
        std::string address;
        ELinkType type = kLinkTypeFile;
        bool sameSite = false;
    };
    // A link resolved, waiting for its node.
    struct SPendingLink {
        int32_t kind = 0;
        int32_t column = 0;
        int32_t line = 0;
        std::string decoded;  // references decoded, fragment cut off
        std::string fragment; // from the '#' on
        std::string markup;
        std::string formText;
        SLinkTarget target;
    };
    SLinkTarget FindTarget(const std::string& decoded, const std::string& fragment,
                           int32_t kind) const;
    // Whether a link as written is one more than the page may add, or repeats one before it
    // (the same kind and text); notes it otherwise. A form's action is never a repeat: its
    // fields make it a request of its own.
    bool IsRepeatOrTooMany(int32_t kind, std::string_view link);
    // Whether a planned link leads where an earlier link of the same kind did, with the same
    // fragment: its node would only be that one's duplicate under the same page. Notes it
    // otherwise.
    bool IsRepeatedTarget(const SPendingLink& link);
    // The work on a link that needs no node; false for a link that makes none.
    bool PlanLink(std::string_view link, std::string_view markup, int32_t column, int32_t line,
                  int32_t kind, std::string_view formText, SPendingLink& out) const;
    // Makes the node of a planned link, without the item lock. 1 when it joined the results.
    int32_t BuildNode(const SPendingLink& link);
    // BuildNode for a link that resolved to an address.
    int32_t BuildAddressNode(const SLinkTarget& target, CLinkItem::CNewFields fields);
    // Notes the new remote nodes made since the last call whose addresses the project's index
    // has no primary for: PrepareLocalFiles names their local files.
    void NoteNewLocalFiles();
    // The fetch bits for a new node's status (which it may change), link kind and category.
    static uint32_t FetchModeOf(int32_t& status, int32_t kind, int32_t category,
                                const CSiteItem* site);
    // Makes the nodes of the links OnLink planned, in the order found.
    void ResolvePending();
    int32_t ResolveMailOrScript(CLinkItem* node, std::string_view resolved);
    // A node that is never fetched: Not supported, named `name`, at `url` (may be empty).
    int32_t ResolveUnsupported(CLinkItem* node, std::string_view name, std::string_view url);
    CLinkItem* NewNode();
    // A node one level below the page for an entry of it at `address`.
    CLinkItem* NewEntryNode(std::string_view address, std::string_view name);
    // A node for an entry of the listing or folder that is the page; null when its name does
    // not resolve.
    CLinkItem* NewListedNode(std::string_view name, int64_t size, const CDateTime& date);
    int32_t Keep(CLinkItem* node);
    int32_t Drop(CLinkItem* node);
    // The walk filter's answer; a refused node is Filtered and kept only with `keepFiltered`.
    bool PassFilter(CLinkItem* node, int32_t& result);
    int32_t ResolveForm(CLinkItem* node, std::string_view link, std::string_view formText);
    int32_t ResolveLocalRefusal(CLinkItem* node, std::string_view link);
    int32_t DownloadKind() const;

    IStopSignal* m_stop;
    std::string m_pageAddress;
    int32_t m_pageLevel = 0;
    int32_t m_pageSiteLevel = 0;
    bool m_treatSubdomains = false;
    bool m_keepFiltered = false;
    int32_t m_pageType = 0;
    CSiteItem* m_siteItem = nullptr;
    CDataItemArray m_results;
    std::vector<SPendingLink> m_pending;
    // Repeats are merged as they are found: the links as written, and where they lead.
    std::unordered_set<std::string> m_linksWritten;
    std::unordered_set<std::string> m_linkTargets;
    size_t m_linksTaken = 0;
    // Remote nodes of m_results whose index look-up NoteNewLocalFiles has yet to make.
    std::vector<SLocalFileQuery> m_unnoted;
    // Of nodes of m_results, or taken from there.
    std::vector<SLocalFileQuery> m_newLocalFiles;
    ILinkProject* m_project;
    bool m_externalPage = false;
    int32_t m_recursionLimit = 0;
    bool m_pageIsLocal = false;
    // The path that the paths of virtual shell items start with.
    std::string m_shellParent;
};

} // namespace tollaven
