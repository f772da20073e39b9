/*
 * Turns the links of one page, or the entries of an FTP, folder or shell listing, into nodes for
 * the link tree. Links from the page walk are first planned, that is decoded, resolved and queued;
 * ResolvePending later builds their nodes in queue order, and TakeResults hands the nodes over
 * with their references. Listing entries skip the queue and become nodes at once. All of this
 * shares the page's address, levels, external flag and recursion limit, which the constructor sets
 * up and SetExternalPage can change. New remote addresses are also gathered on the side, for
 * PrepareLocalFiles to work on once the queue is flushed.
 */
#include "links/extract/link_collector.h"

#include <memory>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/shell/shell_namespace.h"
#include "core/tags/tag_node.h"
#include "core/text/string_write_stream.h"
#include "core/url/file_kind.h"
#include "core/url/url_resolve.h"
#include "core/url/url_scheme.h"
#include "links/extract/link_entities.h"
#include "links/forms/html_form.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_project.h"
#include "net/ftp/ftp_listing_entry.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Keeps the links that the walk filter refuses as Filtered nodes. It has no key: start-up
// leaves it 0, so refused links are dropped.
constexpr uint16_t kSettingKeepFilteredLinks = 0x1012;

// Tells links that are part of showing a page from links that lead elsewhere; FetchModeOf may
// fetch the former beyond the recursion limit. The two ranges depend on the numeric order of the
// link kinds, so a kind inserted between their ends becomes embedded without any change here.
bool IsEmbeddedKind(int32_t kind) {
    return kind == kLinkKindImgSrc || kind == kLinkKindLinkHref ||
           (kind >= kLinkKindFrameSrc && kind <= kLinkKindAppletArchive) ||
           (kind >= kLinkKindBodyBackground && kind <= kLinkKindBgsoundSrc);
}

bool IsFetchedProtocol(int32_t protocol) {
    return protocol == kLinkProtocolHttp || protocol == kLinkProtocolHttps ||
           protocol == kLinkProtocolFtp;
}

// A site with one of these download kinds gets no FORM nodes and no links that consist of a
// fragment alone.
bool IsDownloadingKind(int32_t kind) {
    return kind == kDownloadKindFile || kind == kDownloadKindPage || kind == kDownloadKindSite;
}

// Moves `offset` past blanks and '=' in any mix and returns the rest, so the caller learns both
// the value and where it begins. At the end of the text the result is empty.
std::string_view SkipBlanksAndEquals(std::string_view text, size_t& offset) {
    while (offset < text.size() && (IsAsciiSpace(text[offset]) || text[offset] == '='))
        ++offset;
    return text.substr(offset);
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// `page` must not be null, while `stop` may be. A base address, when given, replaces the page's
// own address for resolving links.
CLinkCollector::CLinkCollector(IStopSignal* stop, CLinkItem* page, ILinkProject* project,
                               std::string_view baseAddress)
    : m_stop(stop), m_project(project) {
    const CSettingsStore* settings = GetSettingsStore();
    m_treatSubdomains = settings->GetIntValue(kSettingTreatSubdomains) != 0;
    m_keepFiltered = settings->GetIntValue(kSettingKeepFilteredLinks) != 0;
    // One hold of the item lock for the page's fields, which its getters take one by one.
    CScopedLock lock(GetDataItemLock());
    m_pageAddress = baseAddress.empty() ? page->GetAddress() : std::string(baseAddress);
    m_pageLevel = page->GetLevel();
    // A start node named after a shell root has no path: its name heads its items' paths.
    m_shellParent = page->GetLocalPath();
    if (m_shellParent.empty())
        m_shellParent = page->GetUri();
    m_pageSiteLevel = page->GetSiteLevel();
    m_pageType = page->GetType();
    m_pageIsLocal = IsLocalPathString(m_pageAddress);
    m_siteItem = page->GetSiteItem();
    // The reference is held until the destructor, since nodes are made and options read through
    // m_siteItem long after this call. Without a site item there is no filter, and the download
    // kind counts as 0.
    if (m_siteItem != nullptr) {
        m_siteItem->AddRef();
        m_recursionLimit = m_siteItem->GetIntOption(kSiteRecursion);
    }
    const int32_t category = page->GetCategory();
    // Comes last because it sets the recursion limit from m_siteItem. It also flushes the queue,
    // which is still empty here.
    SetExternalPage(category == kLinkCategoryOtherSite || category == kLinkCategoryExternal);
}

CLinkCollector::~CLinkCollector() {
    for (CBaseDataItem* item : m_results)
        item->Release();
    if (m_siteItem != nullptr)
        m_siteItem->Release();
}

void CLinkCollector::SetExternalPage(bool external) {
    // BuildNode reads the external flag and the recursion limit, so links queued earlier must
    // become nodes before either changes.
    ResolvePending();
    m_externalPage = external;
    if (external)
        m_recursionLimit = 1;
    else if (m_siteItem != nullptr)
        m_recursionLimit = m_siteItem->GetIntOption(kSiteRecursion);
}

bool CLinkCollector::IsStopRequested() const {
    return m_stop != nullptr && m_stop->IsStopRequested();
}

int32_t CLinkCollector::DownloadKind() const {
    return m_siteItem != nullptr ? m_siteItem->GetIntOption(kSiteDownloadKind) : 0;
}

CDataItemArray CLinkCollector::TakeResults() {
    // Links may still be queued and would be missing from the result without this flush. The swap
    // then passes the references to the caller and leaves m_results empty, so the destructor does
    // not release those nodes.
    ResolvePending();
    CDataItemArray taken;
    taken.swap(m_results);
    return taken;
}

CLinkItem* CLinkCollector::NewNode() {
    return CRemoteLinkItem::Create(m_siteItem, false, m_project);
}

// An entry lies one level below the page and on its site, so both levels go up by one: a page at
// levels 2 and 1 gives an entry at 3 and 2. The caller owns the returned reference until it calls
// Keep or Drop.
CLinkItem* CLinkCollector::NewEntryNode(std::string_view address, std::string_view name) {
    CLinkItem* node = NewNode();
    node->SetUrl(address);
    node->SetUri(name);
    node->SetName(name);
    node->SetReferrer(m_pageAddress);
    node->SetLevel(m_pageLevel + 1, m_pageSiteLevel + 1);
    return node;
}

// Null when the name does not resolve to an address; callers then skip the entry. A size of -1 is
// what they pass for anything other than a file.
CLinkItem* CLinkCollector::NewListedNode(std::string_view name, int64_t size,
                                         const CDateTime& date) {
    // "./" keeps a name such as "mailto:x" an entry of the folder, not an address of its own.
    const std::string address = ResolveUrl(m_pageAddress, "./" + std::string(name), true);
    if (address.empty())
        return nullptr;
    CLinkItem* node = NewEntryNode(address, name);
    node->SetSize(size, 0);
    if (date.IsValid())
        node->SetDate(date);
    return node;
}

// Every node is made with the collector's project (NewNode).
int32_t CLinkCollector::Keep(CLinkItem* node) {
    // Takes over the caller's reference. Keep answers 1 and Drop 0, so their results serve
    // directly as the number of nodes added.
    m_results.push_back(node);
    return 1;
}

int32_t CLinkCollector::Drop(CLinkItem* node) {
    node->Release();
    return 0;
}

// True means the caller still owns the node and goes on with it. On false the node has already
// been kept as Filtered or released, so the caller must not touch it again and returns `result` if
// it has a count to report. Callers fill in the address, type and category beforehand, because the
// filter judges the node itself.
bool CLinkCollector::PassFilter(CLinkItem* node, int32_t& result) {
    // The collector's nodes are its own until they join the tree.
    if (m_siteItem == nullptr || m_siteItem->GetFilter().AcceptNew(*node))
        return true;
    node->SetStatus(kLinkStatusFiltered);
    if (!m_keepFiltered) {
        result = Drop(node);
        return false;
    }
    if (m_externalPage)
        node->SetCategory(kLinkCategoryExternal);
    result = Keep(node);
    return false;
}

intptr_t CLinkCollector::OnLink(int32_t kind, std::string_view value, const CTagNode& element,
                                intptr_t context) {
    // The walk's context has no use here: it is returned unchanged on every path.
    if (IsStopRequested())
        return context;
    if (kind == kLinkKindFormAction && IsDownloadingKind(DownloadKind()))
        return context;
    // Asked before the form is written out and the address resolved, so repeats and links over the
    // limit cost little.
    if (IsRepeatOrTooMany(kind, value))
        return context;
    std::string formText;
    if (kind == kLinkKindFormAction) {
        CStringWriteStream stream;
        element.Write(stream, " ", "", "\r\n", kTagMaskAll, false);
        formText = stream.GetText();
    }
    // The plan holds its own copies of the markup, position and form text, because the node is
    // built after this call has returned and `value` is only a view.
    SPendingLink link;
    if (PlanLink(value, element.GetMarkup(), element.GetColumn(), element.GetLine(), kind, formText,
                 link) &&
        !IsRepeatedTarget(link))
        m_pending.push_back(std::move(link));
    return context;
}

// Changes state as it answers, so it must be asked once per link: a second call with the same link
// would report a repeat. The same text under another kind is a different link. Forms are never
// repeats, as two with the same ACTION may hold different fields, but they do count towards the
// limit. Repeats do not count.
bool CLinkCollector::IsRepeatOrTooMany(int32_t kind, std::string_view link) {
    if (m_linksTaken >= kMaxPageLinks)
        return true;
    if (kind != kLinkKindFormAction &&
        !m_linksWritten.insert(std::to_string(kind) + ' ' + std::string(link)).second)
        return true;
    ++m_linksTaken;
    return false;
}

// Second check, after resolving: it catches links that are written differently but lead to the
// same address, such as "a.html" and "./a.html". The fragment is part of the key, so "a.html#x"
// and "a.html#y" both stay. As in IsRepeatOrTooMany, asking records the link.
bool CLinkCollector::IsRepeatedTarget(const SPendingLink& link) {
    if (link.kind == kLinkKindFormAction)
        return false;
    const SLinkTarget& target = link.target;
    // A link that leads to no address is told apart by what it says.
    const std::string& where = target.route == ELinkRoute::kAddress ? target.address : link.decoded;
    std::string key =
        std::to_string(link.kind) + ' ' + std::to_string(static_cast<int>(target.route));
    key.append(1, ' ').append(where).append(link.fragment);
    return !m_linkTargets.insert(std::move(key)).second;
}

int32_t CLinkCollector::ResolveLink(std::string_view link, std::string_view markup, int32_t column,
                                    int32_t line, int32_t kind, std::string_view formText) {
    // Queued links go first, so m_results keeps the order in which the links were handed in.
    ResolvePending();
    if (IsRepeatOrTooMany(kind, link))
        return 0;
    SPendingLink pending;
    if (!PlanLink(link, markup, column, line, kind, formText, pending) || IsRepeatedTarget(pending))
        return 0;
    const int32_t added = BuildNode(pending);
    NoteNewLocalFiles();
    return added;
}

void CLinkCollector::ResolvePending() {
    // The nodes are this thread's until the walker takes them, so they are made without the
    // item lock, which every thread of a walk wants: only their look-ups in the project's index
    // take it.
    for (const SPendingLink& link : m_pending)
        BuildNode(link);
    m_pending.clear();
    NoteNewLocalFiles();
}

void CLinkCollector::NoteNewLocalFiles() {
    // Held over a run of nodes: a page costs a few acquisitions, and a page of thousands of
    // links still lets the other threads in between runs.
    for (size_t done = 0; done < m_unnoted.size();) {
        CScopedLock lock(GetDataItemLock());
        // The index is asked for again under each hold and not carried over from one to the next.
        // Without a project or an index, every query goes into the list.
        CLinkIndex* index = m_project != nullptr ? m_project->GetLinkIndex() : nullptr;
        for (size_t run = 0; run < kLinksPerLockHold && done < m_unnoted.size(); ++run, ++done) {
            // A duplicate takes its primary's file: nothing to name for it.
            SLocalFileQuery& query = m_unnoted[done];
            if (index == nullptr || !index->HasPrimaryFor(query.url))
                m_newLocalFiles.push_back(std::move(query));
        }
    }
    // The queries taken over above were moved from, so the list must be emptied before new nodes
    // are noted.
    m_unnoted.clear();
}

// Does the part of the work that needs no node: it sorts out links that get none, splits off the
// fragment and finds the target. False means the link is dropped and `out` may be half filled.
bool CLinkCollector::PlanLink(std::string_view link, std::string_view markup, int32_t column,
                              int32_t line, int32_t kind, std::string_view formText,
                              SPendingLink& out) const {
    const bool ignoreEmpty = m_siteItem != nullptr && m_siteItem->GetFilter().GetIgnoreEmpty();
    if ((link.empty() && ignoreEmpty) || kind == kLinkKindAName)
        return false;
    const int32_t downloadKind = DownloadKind();
    if (kind == kLinkKindFormAction && IsDownloadingKind(downloadKind))
        return false;

    // References first: "&#35;" and "&#x23;" are a '#' of the address, not its fragment.
    out.decoded = DecodeLinkEntities(link);
    // Cuts at the first '#', which stays with the fragment: "a.html#top" becomes "a.html" and
    // "#top". For "#top" alone the address part is empty, and such a link is dropped on a
    // downloading site because it leads back to the page itself.
    if (const size_t hash = out.decoded.find('#'); hash != std::string::npos) {
        out.fragment = out.decoded.substr(hash);
        out.decoded.resize(hash);
    }
    if (out.decoded.empty() && IsDownloadingKind(downloadKind))
        return false;
    out.kind = kind;
    out.column = column;
    out.line = line;
    out.markup.assign(markup);
    out.formText.assign(formText);
    out.target = FindTarget(out.decoded, out.fragment, kind);
    return true;
}

int32_t CLinkCollector::BuildNode(const SPendingLink& link) {
    const SLinkTarget& target = link.target;
    CLinkItem::CNewFields fields;
    fields.fragment = link.fragment;
    fields.uri = link.decoded;
    fields.referrer = m_pageAddress;
    fields.tagMarkup = link.markup;
    fields.column = link.column;
    fields.line = link.line;
    fields.linkKind = link.kind;
    fields.level = m_pageLevel + 1;
    fields.status = kLinkStatusWaiting;
    // Address links get their node only after the remaining fields are worked out, so they branch
    // off before the common NewNode below.
    if (target.route == ELinkRoute::kAddress)
        return BuildAddressNode(target, std::move(fields));

    CLinkItem* node = NewNode();
    node->FillNew(std::move(fields));
    switch (target.route) {
    case ELinkRoute::kLocalRefused:
        return ResolveLocalRefusal(node, link.decoded);
    case ELinkRoute::kForm:
        return ResolveForm(node, target.address, link.formText);
    case ELinkRoute::kBroken:
        node->SetName(link.decoded);
        node->SetBroken(kResultInvalidParameter);
        return Keep(node);
    case ELinkRoute::kMailOrScript:
        return ResolveMailOrScript(node, target.address);
    case ELinkRoute::kUnsupported:
        return ResolveUnsupported(node, target.address, target.address);
    case ELinkRoute::kAddress: // made by BuildAddressNode
        break;
    }
    return Drop(node);
}

int32_t CLinkCollector::BuildAddressNode(const SLinkTarget& target, CLinkItem::CNewFields fields) {
    fields.name = target.address;
    // For kLinkTypeFile the type is left as `fields` has it.
    if (target.type != kLinkTypeFile)
        fields.type = target.type;
    fields.SetAddress(target.address);
    const std::string& address = fields.GetAddress();
    // SetAddress may store the address in another form. The comparison made while planning holds
    // only for the text it was made with, so it is repeated when the two differ.
    const bool sameSite = address == target.address
                              ? target.sameSite
                              : CompareUrls(m_pageAddress, address, false, m_treatSubdomains);
    if (sameSite) {
        fields.siteLevel = m_pageSiteLevel + 1;
        fields.category = kLinkCategorySameSite;
    } else {
        fields.category = kLinkCategoryOtherSite;
    }
    // These copies are needed because `fields` is moved into the node below, while the status, the
    // folder test and the file query still depend on them.
    const int32_t level = fields.level;
    const int32_t kind = fields.linkKind;
    int32_t category = fields.category;
    const int32_t type = fields.type;
    const bool local = CLinkItem::ProtocolOf(fields.type, fields.url) == kLinkProtocolLocal;
    const std::string localPath = local ? fields.localPath : std::string();
    const std::string url = local ? std::string() : fields.url;

    CLinkItem* node = NewNode();
    node->FillNew(std::move(fields));
    int32_t result = 0;
    if (!PassFilter(node, result))
        return result;
    const bool followExternal =
        m_siteItem != nullptr && m_siteItem->GetFilter().GetFollowExternal();
    int32_t status = kLinkStatusWaiting;
    bool localFolder = false;
    // The first case that fits wins: an external page outranks a link to another site, and both
    // outrank the recursion limit. With a limit of 3, a link on a page at level 2 has level 3 and
    // gets MaxRecursion. A local folder is taken up only from a folder listing; a link to one from
    // any other page is NotSupported.
    if (m_externalPage) {
        category = kLinkCategoryExternal;
        status = kLinkStatusExternal;
    } else if (category == kLinkCategoryOtherSite && !followExternal) {
        status = kLinkStatusExternal;
    } else if (level >= m_recursionLimit) {
        status = kLinkStatusMaxRecursion;
    } else if (local && FolderExists(localPath)) {
        localFolder = m_pageType == kLinkTypeLocalFolder;
        if (!localFolder)
            status = kLinkStatusNotSupported;
    }
    // FetchModeOf may change `status`, for example from MaxRecursion back to Waiting, so it must
    // run before the status is stored.
    const uint32_t flags = FetchModeOf(status, kind, category, m_siteItem);
    node->FillNewState(status, category, flags);
    if (localFolder) {
        node->SetType(kLinkTypeLocalFolder);
        // The name is the last part of the path: "/docs/img" gives "img". Without a '/', rfind
        // gives npos, which plus 1 wraps to 0 and leaves the whole path.
        node->SetName(std::string_view(localPath).substr(localPath.rfind('/') + 1));
        node->SetDate(GetPathModifiedTime(localPath));
    }
    // The key of a new remote node is its URL: nothing gave it POST text.
    if (!local && !url.empty() && CLinkItem::IsIndexableAs(status, type))
        m_unnoted.push_back({node, url, level});
    return Keep(node);
}

// Works on the addresses NoteNewLocalFiles has passed on, so links still in the queue are not
// covered; flush it first, as TakeResults does.
CPreparedLocalFiles CLinkCollector::PrepareLocalFiles() {
    CPreparedLocalFiles files;
    files.Prepare(m_siteItem, m_newLocalFiles);
    return files;
}

CLinkCollector::SLinkTarget CLinkCollector::FindTarget(const std::string& decoded,
                                                       const std::string& fragment,
                                                       int32_t kind) const {
    SLinkTarget found;
    std::string target = decoded;
    const bool fileLink = StartsWithNoCase(target, "file://");
    if (fileLink)
        target.erase(0, 7);
    // Tested before everything else, so that a form on a web page with a local ACTION is refused
    // too. Local targets are open only to a local page that is not external.
    if ((fileLink || (!target.empty() && IsLocalPath(target))) &&
        (!m_pageIsLocal || m_externalPage)) {
        found.route = ELinkRoute::kLocalRefused;
        return found;
    }
    // Comes before the test for an empty target: a form without an ACTION address is still a form,
    // not a broken link.
    if (kind == kLinkKindFormAction) {
        found.route = ELinkRoute::kForm;
        found.address = std::move(target);
        return found;
    }
    if (target.empty() && fragment.empty()) {
        found.route = ELinkRoute::kBroken;
        return found;
    }
    // "gopher://h/" or "data:..." is an address of its own, not a path on the page's server.
    if (StartsWithForeignScheme(target)) {
        found.route = ELinkRoute::kUnsupported;
        found.address = std::move(target);
        return found;
    }
    // Only a fragment is left in this case, so the link leads to the page itself. The "//host/x"
    // case further down is for local pages, which have no web scheme to lend: "http:" is put in
    // front.
    if (target.empty())
        found.address = m_pageAddress;
    else if (fileLink) // as written: the bare path "/p" of "file:///p" would be a web host's
        found.address = ResolveUrl(m_pageAddress, decoded, false);
    else if (target.size() >= 2 && target.starts_with("//") && m_pageIsLocal)
        found.address = ResolveUrl("http:" + target, "", false);
    else
        found.address = ResolveUrl(m_pageAddress, target, false);
    if (found.address.empty()) {
        found.route = ELinkRoute::kBroken;
        return found;
    }
    if (StartsWithNoCase(found.address, "mailto:") ||
        StartsWithNoCase(found.address, "javascript:")) {
        found.route = ELinkRoute::kMailOrScript;
        return found;
    }
    // Only what a walk can fetch waits: an "ftps://" or "sftp://" address, even on the page's
    // own host, or the address of a page that a blank leads, would wait with no protocol.
    if (!IsLocalPathString(found.address) &&
        !IsFetchedProtocol(CLinkItem::ProtocolOf(kLinkTypeUnknown, found.address))) {
        found.route = ELinkRoute::kUnsupported;
        return found;
    }
    found.type = GetFileKind("", found.address);
    found.sameSite = CompareUrls(m_pageAddress, found.address, false, m_treatSubdomains);
    return found;
}

// A script gets an empty URL and keeps its text only as the name, while a mail address is stored
// as both.
int32_t CLinkCollector::ResolveMailOrScript(CLinkItem* node, std::string_view resolved) {
    const bool mail = StartsWithNoCase(resolved, "mailto:");
    node->SetType(mail ? kLinkTypeMailto : kLinkTypeScript);
    return ResolveUnsupported(node, resolved, mail ? resolved : std::string_view());
}

int32_t CLinkCollector::ResolveUnsupported(CLinkItem* node, std::string_view name,
                                           std::string_view url) {
    node->SetName(name);
    node->SetUrl(url);
    node->SetProtocolFromUrl();
    node->SetStatus(kLinkStatusNotSupported);
    node->SetCategory(kLinkCategoryUnsupported);
    int32_t result = 0;
    if (!PassFilter(node, result))
        return result;
    return Keep(node);
}

void CLinkCollector::RefuseLocalLink(CLinkItem* node, std::string_view link) {
    node->SetName(link);
    node->SetStatus(kLinkStatusNotSupported);
    node->SetCategory(kLinkCategoryUnsupported);
}

// The filter is not asked, so a refused local link appears in the results whatever the site's
// filter says. The node gets a name but no URL.
int32_t CLinkCollector::ResolveLocalRefusal(CLinkItem* node, std::string_view link) {
    RefuseLocalLink(node, link);
    return Keep(node);
}

int32_t CLinkCollector::ResolveForm(CLinkItem* node, std::string_view link,
                                    std::string_view formText) {
    node->SetName("FORM Action=\"" + std::string(link) + "\"");
    node->SetType(kLinkTypeForm);
    node->SetForm(std::make_unique<CHtmlForm>());
    // A page on disk has no server to send a form to, so kLocalFormBase stands in as the base
    // there.
    const std::string target =
        ResolveUrl(m_pageIsLocal ? std::string_view(kLocalFormBase) : m_pageAddress, link, false);
    node->SetUrl(target);
    if (!m_pageIsLocal) {
        // Only a page whose level and site level are equal can have a same-site form. The last
        // argument is false where address links pass m_treatSubdomains, so that setting has no say
        // here. For a local page the category is left as the new node has it.
        if (m_pageLevel == m_pageSiteLevel && CompareUrls(m_pageAddress, target, false, false)) {
            node->SetLevel(node->GetLevel(), m_pageSiteLevel + 1);
            node->SetCategory(kLinkCategorySameSite);
        } else {
            node->SetCategory(m_externalPage ? kLinkCategoryExternal : kLinkCategoryOtherSite);
        }
    }
    {
        CScopedLock lock(GetDataItemLock());
        if (CHtmlForm* form = node->GetForm())
            form->SetSource(formText, target);
    }
    // Nothing is to be fetched for a form node, so it goes straight to Parsed and not to Waiting.
    node->SetStatus(kLinkStatusParsed);
    int32_t result = 0;
    if (!PassFilter(node, result))
        return result;
    return Keep(node);
}

int32_t CLinkCollector::ResolveKeyValueLink(std::string_view line, std::string_view key,
                                            int32_t& position, int32_t kind) {
    if (!line.starts_with(key))
        return 0;
    // For the line "URL = a.html" and the key "URL", the offset starts at 3, moves past " = " to
    // 6, and the value is "a.html". `position` advances by those 6 even when the link is then
    // dropped.
    size_t offset = key.size();
    const std::string_view value = TrimRight(SkipBlanksAndEquals(line, offset));
    position += static_cast<int32_t>(offset);
    const size_t before = m_results.size();
    const int32_t added = ResolveLink(value, line, 0, position, kind);
    // ResolveLink may first build queued links, so a longer list alone does not prove that this
    // line gave a node. A result other than 0 does, and then the last entry is that node.
    if (added != 0 && m_results.size() > before)
        static_cast<CLinkItem*>(m_results.back())->SetTagMarkup(line);
    return added;
}

int32_t CLinkCollector::ResolveAssignmentLink(std::string_view line, int32_t& position,
                                              int32_t kind) {
    // The text before the first '=' serves as the key, so "File1=a.html" is read with the key
    // "File1". A line that starts with '=' has no key and adds nothing.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return 0;
    return ResolveKeyValueLink(line, line.substr(0, equals), position, kind);
}

// For nodes whose status and category are already set. FetchModeOf works on a copy of the status,
// which is written back even when no flag results.
void CLinkCollector::ApplyFetchMode(CLinkItem* node, const CSiteItem* site) {
    int32_t status = node->GetStatus();
    const uint32_t flags = FetchModeOf(status, node->GetLinkKind(), node->GetCategory(), site);
    if (flags != 0)
        node->ChangeFlags(flags, 0);
    node->SetStatus(status);
}

// Returns the download flags and may turn `status` from MaxRecursion into Waiting. An image at the
// limit, on a site that gets embedded files, is still fetched in full; with kSiteFinishOnMaxRec,
// other links at the limit are asked for information only. Both exceptions come before the test
// for other sites, so they also reach a link to another host that was stopped by the limit. A null
// site gives neither.
uint32_t CLinkCollector::FetchModeOf(int32_t& status, int32_t kind, int32_t category,
                                     const CSiteItem* site) {
    const int32_t downloadKind = site != nullptr ? site->GetIntOption(kSiteDownloadKind) : 0;
    if (status == kLinkStatusMaxRecursion && IsEmbeddedKind(kind) && site != nullptr &&
        (site->GetIntOption(kSiteGetEmbedded) != 0 || downloadKind == kDownloadKindPage)) {
        status = kLinkStatusWaiting;
        return kLinkItemFullDownload;
    }
    if (status == kLinkStatusMaxRecursion && site != nullptr &&
        site->GetIntOption(kSiteFinishOnMaxRec) != 0) {
        status = kLinkStatusWaiting;
        return kLinkItemInfoOnly;
    }
    if (status == kLinkStatusExternal || category == kLinkCategoryOtherSite ||
        category == kLinkCategoryExternal)
        return 0;
    return downloadKind != kDownloadKindNone ? kLinkItemFullDownload : 0;
}

void CLinkCollector::AddEntry(std::string_view name, std::string_view, uint64_t size, int32_t flag,
                              const CDateTime& time, int32_t kind, std::string_view) {
    if (IsStopRequested() || !IsSafeListedName(name))
        return;
    // The listing parser gives a link's own name: the server follows it when it is asked for.
    CLinkItem* node =
        NewListedNode(name, kind == kFtpEntryFile ? static_cast<int64_t>(size) : -1, time);
    if (node == nullptr)
        return;
    if (kind == kFtpEntryFolder)
        node->SetType(kLinkTypeFtpList);
    else if (kind == kFtpEntryLink)
        node->SetType(kLinkTypeFtpLink);
    else
        node->SetType(GetFileKind("", name));
    node->SetCategory(kLinkCategorySameSite);
    node->SetStatus(kLinkStatusWaiting);
    int32_t result = 0;
    // Placed after the type and category but before the final status, since a refused node gets
    // its own status or is released.
    if (!PassFilter(node, result))
        return;
    const bool fetchesFiles = IsDownloadingKind(DownloadKind());
    if (m_externalPage) {
        node->SetCategory(kLinkCategoryExternal);
        node->SetStatus(kLinkStatusExternal);
    } else if (kind == kFtpEntryFile && flag != 0 && !fetchesFiles) {
        node->SetStatus(kLinkStatusInfoOnly);
    } else if (node->GetLevel() >= m_recursionLimit) {
        node->SetStatus(kLinkStatusMaxRecursion);
    }
    ApplyFetchMode(node, m_siteItem);
    Keep(node);
}

void CLinkCollector::AddFolderEntry(std::string_view name, int64_t size, uint32_t,
                                    const CDateTime& modified, int kind, std::string_view) {
    if (IsStopRequested() || !IsPlainEntryName(name))
        return;
    CLinkItem* node = NewListedNode(name, kind == kFolderEntryFile ? size : -1, modified);
    if (node == nullptr)
        return;
    node->SetType(kind == kFolderEntryFolder ? kLinkTypeLocalFolder : GetFileKind("", name));
    node->SetCategory(kLinkCategorySameSite);
    node->SetStatus(kLinkStatusWaiting);
    int32_t result = 0;
    if (!PassFilter(node, result))
        return;
    if (m_externalPage)
        node->SetCategory(kLinkCategoryExternal);
    else if (node->GetLevel() < m_recursionLimit)
        node->SetStatus(kLinkStatusWaiting);
    else if (kind == kFolderEntryFile && node->GetType() != kLinkTypeHtml)
        node->SetStatus(kLinkStatusInfoOnly);
    else
        node->SetStatus(kLinkStatusMaxRecursion);
    Keep(node);
}

// False ends the listing and is given only on a stop; an item that is skipped, refused or dropped
// still answers true, so the rest are listed.
bool CLinkCollector::AddShellItem(const CItemIdList& item, std::string_view name,
                                  uint32_t attributes) {
    if (IsStopRequested())
        return false;
    const bool fileSystem = (attributes & kShellItemFileSystem) != 0;
    std::string path;
    // A file system item needs a path and any other item needs a name, since its path is built
    // from that. Under the parent "Desktop", an item named "Tools" gets the path
    // "Desktop/<Tools>".
    if (fileSystem ? !item.GetItemPath(path) : name.empty())
        return true;
    if (!fileSystem)
        path = m_shellParent + "/<" + std::string(name) + ">";
    // Virtual items get an empty URL, and their made-up path is stored as the local path below.
    CLinkItem* node = NewEntryNode(fileSystem ? std::string_view(path) : std::string_view(), name);
    const std::string_view special = GetSpecialFolderName(item);
    node->SetUri(special.empty() ? std::string_view(path) : special);
    node->SetShellItemId(item.GetBytes());
    // A symbolic link is listed as a file: nothing walks out of the folder through it.
    const bool folder = (attributes & kShellItemFolder) != 0 && (attributes & kShellItemLink) == 0;
    if (!fileSystem) {
        node->SetLocalPath(path);
        node->SetType(folder ? kLinkTypeVirtualFolder : kLinkTypeVirtualObject);
        // A virtual object has nothing to fetch, so it counts as Downloaded from the start.
        node->SetStatus(folder ? kLinkStatusExternal : kLinkStatusDownloaded);
    } else if (folder) {
        node->SetType(kLinkTypeLocalFolder);
        node->SetStatus(kLinkStatusWaiting);
    } else {
        node->SetType(GetFileKind("", name));
        node->SetSize(GetPathSize(path), 0);
        node->SetStatus(kLinkStatusExternal);
    }
    if (fileSystem)
        node->SetDate(GetPathModifiedTime(path));
    node->SetCategory(m_externalPage ? kLinkCategoryExternal : kLinkCategorySameSite);
    int32_t result = 0;
    if (!PassFilter(node, result))
        return true;
    // Runs last and overrides whichever status was set above. On an external page the limit is 1,
    // so an entry at level 1 or deeper ends as MaxRecursion.
    if (node->GetLevel() >= m_recursionLimit)
        node->SetStatus(kLinkStatusMaxRecursion);
    Keep(node);
    return true;
}

namespace {

// The folders of "My Computer", in the order listed.
class CShellRootList : public IShellItemReceiver {
public:
    bool AddShellItem(const CItemIdList& item, std::string_view name, uint32_t) override {
        // The name is copied because the view belongs to the caller, while the list is read after
        // the enumeration has ended.
        items.emplace_back(item, std::string(name));
        return true;
    }
    std::vector<std::pair<CItemIdList, std::string>> items;
};

} // namespace

// Adds the desktop and then the items of "My Computer" to `roots`, whose owner takes over a
// reference to each node. `waiting` chooses between nodes that are ready to be walked and nodes
// that are only shown as External.
void CLinkCollector::AddShellRoots(CSiteItem* site, ILinkProject* project, bool waiting,
                                   CDataItemArray& roots) {
    CShellRootList list;
    list.items.emplace_back(CItemIdList::Desktop(), kShellRootDesktop);
    EnumShellFolderItems(CItemIdList::MyComputer(), true, false, list, nullptr);
    for (size_t i = 0; i < list.items.size(); ++i) {
        const auto& [item, name] = list.items[i];
        CLinkItem* node = CRemoteLinkItem::Create(site, false, project);
        node->SetUrl({});
        node->SetName(name);
        // Virtual folders have no URL; the name doubles as the local path, and a collector made
        // for this node puts it in front of the paths of the items inside.
        node->SetLocalPath(name);
        node->SetUri(i == 0 ? std::string_view(kShellRootDesktop) : std::string_view(name));
        node->SetType(kLinkTypeVirtualFolder);
        node->SetCategory(kLinkCategoryOtherSite);
        node->SetStatus(waiting ? kLinkStatusWaiting : kLinkStatusExternal);
        node->SetShellItemId(item.GetBytes());
        roots.push_back(node);
    }
}

} // namespace tollaven
