/*
 * Keeps the state of one link in a walked tree: its address, type, status and error, the
 * statistics records that count it, and its place in the duplicate index. The setters of type,
 * protocol, kind, category and status go through ChangeCounted, which moves the node from the old
 * value to the new one in its records. A status that enters or leaves Broken is then passed on to
 * the parent's count of broken children. Locks nest in one order: the item lock, the statistics
 * list lock, the statistics lock. A node leaves its project through LeaveProject, or in a run of
 * many through StartLeaving, whose caller already holds the locks.
 */
#include "links/tree/link_item.h"

#include <algorithm>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "core/log/log_registry.h"
#include "core/url/url_scheme.h"
#include "links/forms/html_form.h"
#include "links/site/link_filter.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_project.h"
#include "links/tree/link_stats.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

// The match is exact, case included: "desktop" is no root and goes on to the address tests.
bool IsShellRootName(std::string_view uri) {
    return uri == "My Computer" || uri == "Desktop" || uri == "Network Places" ||
           uri == "My Documents";
}

// Local nodes do not get here, since ProtocolOf answers an empty URL first; a scheme without a
// case becomes kLinkProtocolUnknown.
int32_t ProtocolOfScheme(int32_t scheme) {
    switch (scheme) {
    case kSchemeHttp:
        return kLinkProtocolHttp;
    case kSchemeHttps:
        return kLinkProtocolHttps;
    case kSchemeFtp:
        return kLinkProtocolFtp;
    case kSchemeMailto:
        return kLinkProtocolMailto;
    case kSchemeJavascript:
        return kLinkProtocolScript;
    default:
        return kLinkProtocolUnknown;
    }
}

// Each "\r\n", then "\n", then "\r" made one blank: a node's markup is shown on one line.
std::string BlankLineBreaks(std::string_view markup) {
    std::string text;
    text.reserve(markup.size());
    for (size_t i = 0; i < markup.size(); ++i) {
        // The pair is tested before the single characters, so "a\r\n\rb" gets two blanks: one for
        // the pair and one for the lone "\r".
        if (markup[i] == '\r' && i + 1 < markup.size() && markup[i + 1] == '\n') {
            text.push_back(' ');
            ++i;
        } else {
            text.push_back(markup[i] == '\r' || markup[i] == '\n' ? ' ' : markup[i]);
        }
    }
    return text;
}

// A counted field keeps its value when the new one is out of range, as ChangeCounted does.
void SetIfInRange(int32_t& field, int32_t value, int32_t limit) {
    // `limit` is exclusive. No statistics move here, so this suits a node that no record counts
    // yet.
    if (value >= 0 && value < limit)
        field = value;
}

} // namespace

// Only an absolute POSIX path is looked up on disk: a Windows form ("C:\\x", "\\\\srv\\x")
// would otherwise name a file relative to the working folder.
bool CLinkItem::IsDiskPath(std::string_view path) {
    return path.starts_with('/');
}

// With `classify` the node takes its name, address and type from the site's options; without it
// the fields keep their defaults for the caller to fill. The reference taken on the site item is
// given back by the destructor.
CLinkItem::CLinkItem(CSiteItem* siteItem, bool classify) : m_siteItem(siteItem) {
    if (m_siteItem != nullptr)
        m_siteItem->AddRef();
    if (!classify || siteItem == nullptr)
        return;
    m_name = siteItem->GetTextOption(kSiteName);
    m_uri = siteItem->GetTextOption(kSiteUri);
    m_referrer = siteItem->GetTextOption(kSiteReferrer);
    if (m_name.empty())
        m_name = m_uri;
    // Shell roots are tested first. They get neither a URL nor a path, so ProtocolOf later makes
    // them local.
    if (IsShellRootName(m_uri)) {
        m_type = kLinkTypeVirtualFolder;
    } else if (IsLocalPathString(m_uri)) {
        m_localPath = LocalPathOf(m_uri);
        // A path that is not an existing folder keeps the default type, and so does a Windows
        // form, for which the disk is not asked.
        if (IsDiskPath(m_localPath) && FolderExists(m_localPath))
            m_type = kLinkTypeLocalFolder;
    } else {
        m_url = m_uri;
    }
    // Nothing counts this node yet, so the fields may be set directly.
    SetProtocolFromUrl();
    // Has to follow SetProtocolFromUrl: SetPostData stores a body only when m_protocol is already
    // HTTP or HTTPS.
    if (!m_url.empty())
        SetPostData(siteItem);
}

CLinkItem::~CLinkItem() {
    uint32_t lastLog = kNoLogId;
    {
        CScopedLock lock(GetDataItemLock());
        // A node that goes away takes its counts with it (before leaving the index, which would
        // make it count as a primary). A node of a project that was emptied is in no record any
        // more: whoever changes the list holds the item lock too, so it takes no second lock.
        if (!m_statsList.empty()) {
            CScopedLock listLock(GetLinkStatsListLock());
            // CountInto takes both locks again, so this relies on their being recursive.
            CountInto(false);
            for (CLinkStats* stats : m_statsList)
                stats->Release();
            m_statsList.Clear();
        }
        // The nodes of an address share its log: the last of them to go takes it along. A node
        // that left with its project's whole index is no longer in it, and its project let go
        // of the logs of all its addresses at once.
        if (m_indexNode != nullptr && m_prevDuplicate == nullptr && m_nextDuplicate == nullptr)
            lastLog = static_cast<uint32_t>(GetKind());
        // Comes after the counts and the log test, which both need the node's occurrence and chain
        // links as they were in the index.
        DetachFromIndex();
        ReleaseIndexNode(m_indexNode);
        ReleaseIndexNode(m_pathNode);
        if (m_siteItem != nullptr)
            m_siteItem->Release();
        m_siteItem = nullptr;
    }
    // Runs once the item lock is released, so whatever the log registry locks is not nested inside
    // it.
    if (lastLog != kNoLogId)
        RemoveProcessLogs({&lastLog, 1});
}

// The new node shares the site item and the project but copies no address or state, and nothing is
// read from the site's options.
CLinkItem* CLinkItem::Create() const {
    auto* item = new CLinkItem(m_siteItem, false);
    item->SetProject(GetProject());
    return item;
}

namespace {

// Its address is the family of link nodes.
constexpr char kLinkItemFamily = 0;

} // namespace

// The address of the constant serves as a type tag, so FromItem can check an item by comparing
// pointers. A class derived from this one passes the check as long as it keeps this answer.
const void* CLinkItem::GetItemFamily() const {
    return &kLinkItemFamily;
}

// Null for a null item or one of another family, so callers can pass any item and test the result.
CLinkItem* CLinkItem::FromItem(CBaseDataItem* item) {
    return item != nullptr && item->GetItemFamily() == &kLinkItemFamily
               ? static_cast<CLinkItem*>(item)
               : nullptr;
}

// A child that arrives already Broken is counted here, because its status changed before it had
// this parent. Later changes come through TellParentBroken.
void CLinkItem::OnChildAdded(CBaseDataItem* child) {
    auto* link = CLinkItem::FromItem(child);
    if (link != nullptr && link->m_status == kLinkStatusBroken)
        ChangeBrokenChildren(1);
}

// Takes back what OnChildAdded or TellParentBroken counted; a child that is not Broken at this
// moment has nothing to take back.
void CLinkItem::OnChildRemoved(CBaseDataItem* child) {
    auto* link = CLinkItem::FromItem(child);
    if (link != nullptr && link->m_status == kLinkStatusBroken)
        ChangeBrokenChildren(-1);
}

int32_t CLinkItem::GetTaskState() {
    return kTaskNew;
}

void CLinkItem::UpdateFromTask(CTaskStatus& status) {
    status = CTaskStatus();
}

// This class runs no transfer of its own, so there is no task to give, whatever the argument.
CTransferTask* CLinkItem::GetTask(bool) {
    return nullptr;
}

// With no transfer to start, the node ends as Broken and its parent's observers are told. A node
// that is Broken already keeps its earlier error, since SetBroken returns at once.
void CLinkItem::StartFetch() {
    SetBroken(kResultNotSupported, true);
}

bool CLinkItem::CanStop() const {
    CScopedLock lock(GetDataItemLock());
    return IsStoppable(m_status);
}

// The test and the change share one hold of the item lock, so a status change on another thread
// cannot fall between them. CanStop takes the lock a second time, which only a recursive lock
// allows. Returns 1 when the node was stopped.
int32_t CLinkItem::Stop(bool) {
    CScopedLock lock(GetDataItemLock());
    if (!CanStop())
        return 0;
    SetStatus(kLinkStatusStopped);
    return 1;
}

// The fetch ends before the record is detached, so a status changed by the stop still moves in
// that record. True means that another node follows this one in its duplicate chain.
bool CLinkItem::LeaveProject(CLinkStats* stats) {
    EndFetch();
    DropStats(stats);
    return GetNextDuplicate() != nullptr;
}

// Both are asked because a node whose status is no longer stoppable may still hold a task that has
// to be released.
bool CLinkItem::HasFetchToEnd() {
    CScopedLock lock(GetDataItemLock());
    return CanStop() || GetTask(false) != nullptr;
}

// HasFetchToEnd gives its lock back before Stop runs. If the fetch ends in between, Stop finds
// nothing to stop and the task is still released.
void CLinkItem::EndFetch() {
    if (!HasFetchToEnd())
        return;
    // A stop and a task's end are never made under a lock of the tree.
    Stop(true);
    ReleaseTask();
}

// Only kLeft means the node is out. For kFetching and kChained its records and index entries are
// untouched and kLinkItemLeaving stays set, so the caller has to finish the work: end the fetch
// without these locks, or deal with the chain.
CLinkItem::ELeaveStep CLinkItem::StartLeaving(CLinkStats* stats, uint32_t& log) {
    // The fields are read directly: the caller holds the locks over a run of many nodes.
    ChangeFlags(kLinkItemLeaving, 0);
    // Duplicates share one log, so only the head of a chain reports it: in a chain A, B, C the id
    // comes from A, while B and C give kNoLogId.
    log = m_prevDuplicate == nullptr ? static_cast<uint32_t>(GetKind()) : kNoLogId;
    if (IsStoppable(m_status) || GetTask(false) != nullptr)
        return ELeaveStep::kFetching;
    if (m_prevDuplicate != nullptr || m_nextDuplicate != nullptr)
        return ELeaveStep::kChained;
    LeaveWithWholeIndex(stats);
    return ELeaveStep::kLeft;
}

// The caller holds the item lock and the statistics list lock, as DetachStatsLocked needs. The
// links of neighbours in a chain are not repaired here; StartLeaving avoids that case by returning
// kChained first.
void CLinkItem::LeaveWithWholeIndex(CLinkStats* stats) {
    DetachStatsLocked(stats, false);
    // The index usually goes with the project, but when a node held outside it keeps part of
    // the index alive, no entry there may still point at a node that left.
    if (m_indexNode != nullptr && m_indexNode->m_lastDuplicate == this)
        m_indexNode->m_lastDuplicate = m_prevDuplicate;
    for (CLinkIndex** node : {&m_indexNode, &m_pathNode}) {
        if (*node != nullptr) {
            // Without a next duplicate this passes null, which frees the entry, lowers the mark of
            // a numbered name's base and releases a name derived from the path.
            if ((*node)->GetPrimary() == this)
                (*node)->SetPrimary(m_nextDuplicate);
            // The count drops before the reference, because Release may delete the index node.
            --(*node)->m_count;
            (*node)->Release();
            *node = nullptr;
        }
    }
    m_prevDuplicate = m_nextDuplicate = nullptr;
    // An occurrence below 2 means primary, so a node that outlives its project stands for itself.
    m_occurrence = 1;
    ChangeFlags(0, kLinkItemLeaving);
}

// --- Fields ---

void CLinkItem::SetProject(ILinkProject* project) {
    CScopedLock lock(GetDataItemLock());
    m_project = project;
}

ILinkProject* CLinkItem::GetProject() const {
    CScopedLock lock(GetDataItemLock());
    return m_project;
}

// Strings are returned as copies made under the lock, so a later change does not reach the caller.
// Pointers carry no reference: a caller that needs the object to last keeps the item lock or takes
// a reference. `field` may be an expression, as for GetAddress.
#define TOLLAVEN_LOCKED_GETTER(type, name, field)                                                  \
    type CLinkItem::name() const {                                                                 \
        CScopedLock lock(GetDataItemLock());                                                       \
        return field;                                                                              \
    }

TOLLAVEN_LOCKED_GETTER(int32_t, GetLevel, m_level)
TOLLAVEN_LOCKED_GETTER(int32_t, GetSiteLevel, m_siteLevel)
TOLLAVEN_LOCKED_GETTER(int32_t, GetSourceColumn, m_sourceColumn)
TOLLAVEN_LOCKED_GETTER(int32_t, GetSourceLine, m_sourceLine)
TOLLAVEN_LOCKED_GETTER(int32_t, GetLinkKind, m_linkKind)
TOLLAVEN_LOCKED_GETTER(int32_t, GetCategory, m_category)
TOLLAVEN_LOCKED_GETTER(int32_t, GetType, m_type)
TOLLAVEN_LOCKED_GETTER(int32_t, GetError, m_error)
TOLLAVEN_LOCKED_GETTER(int32_t, GetStatus, m_status)
TOLLAVEN_LOCKED_GETTER(int32_t, GetProtocol, m_protocol)
TOLLAVEN_LOCKED_GETTER(int32_t, GetOccurrence, m_occurrence)
TOLLAVEN_LOCKED_GETTER(int32_t, GetBrokenChildren, m_brokenChildren)
TOLLAVEN_LOCKED_GETTER(std::string, GetName, m_name)
TOLLAVEN_LOCKED_GETTER(std::string, GetUrl, m_url)

bool CLinkItem::IsUrl(std::string_view url) const {
    // Compares in place and spares the copy that GetUrl would make.
    CScopedLock lock(GetDataItemLock());
    return m_url == url;
}
TOLLAVEN_LOCKED_GETTER(std::string, GetLocalPath, m_localPath)
TOLLAVEN_LOCKED_GETTER(std::string, GetTagMarkup, m_tagMarkup)
TOLLAVEN_LOCKED_GETTER(std::string, GetUri, m_uri)
TOLLAVEN_LOCKED_GETTER(std::string, GetNote, m_note)
TOLLAVEN_LOCKED_GETTER(std::string, GetReferrer, m_referrer)
TOLLAVEN_LOCKED_GETTER(std::string, GetFragment, m_fragment)
TOLLAVEN_LOCKED_GETTER(std::string, GetPostData, m_postData)
TOLLAVEN_LOCKED_GETTER(std::string, GetAddress, m_url.empty() ? m_localPath : m_url)
TOLLAVEN_LOCKED_GETTER(CLinkIndex*, GetIndexNode, m_indexNode)
TOLLAVEN_LOCKED_GETTER(CLinkIndex*, GetPathNode, m_pathNode)
TOLLAVEN_LOCKED_GETTER(CLinkItem*, GetNextDuplicate, m_nextDuplicate)
TOLLAVEN_LOCKED_GETTER(CLinkItem*, GetPreviousDuplicate, m_prevDuplicate)

#undef TOLLAVEN_LOCKED_GETTER

std::string CLinkItem::GetIndexKey() const {
    CScopedLock lock(GetDataItemLock());
    std::string joined;
    const std::string_view key = GetIndexKeyLocked(joined);
    // The view may point into a member, so it is copied before the lock goes. `joined` is filled
    // only for a key with post data and then holds at least the "/", so empty surely means the
    // view is of a member.
    return joined.empty() ? std::string(key) : joined;
}

std::string_view CLinkItem::GetIndexKeyLocked(std::string& joined) const {
    if (m_url.empty())
        return m_localPath;
    if (m_postData.empty())
        return m_url;
    joined = m_url + "/" + m_postData;
    return joined;
}

void CLinkItem::SetLevel(int32_t level, int32_t siteLevel) {
    CScopedLock lock(GetDataItemLock());
    m_level = level;
    m_siteLevel = siteLevel;
    // The stamp moves but no observer is called, unlike in the text setters below.
    TouchStamp();
}

void CLinkItem::SetSourcePosition(int32_t column, int32_t line) {
    CScopedLock lock(GetDataItemLock());
    m_sourceColumn = column;
    m_sourceLine = line;
    TouchStamp();
}

// The plain text fields change under the lock and touch the stamp; views read them on their
// next pass.
#define TOLLAVEN_TEXT_SETTER(name, field)                                                          \
    void CLinkItem::name(std::string_view text) {                                                  \
        CScopedLock lock(GetDataItemLock());                                                       \
        field = text;                                                                              \
        TouchStamp();                                                                              \
        NotifyObservers(kDataItemChangedData);                                                     \
    }

TOLLAVEN_TEXT_SETTER(SetName, m_name)
TOLLAVEN_TEXT_SETTER(SetUri, m_uri)
TOLLAVEN_TEXT_SETTER(SetNote, m_note)
TOLLAVEN_TEXT_SETTER(SetReferrer, m_referrer)
TOLLAVEN_TEXT_SETTER(SetFragment, m_fragment)

#undef TOLLAVEN_TEXT_SETTER

void CLinkItem::SetTagMarkup(std::string_view markup) {
    // Built before the lock is taken, so other threads do not wait while a long markup is
    // converted.
    std::string text = BlankLineBreaks(markup);
    CScopedLock lock(GetDataItemLock());
    m_tagMarkup = std::move(text);
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

// A local path is kept absolute where it can be: "file:" addresses name their path and "~/"
// starts at the home folder. Windows forms stay as written; they are never looked up on disk.
std::string CLinkItem::LocalPathOf(std::string_view text) {
    if (StartsWithNoCase(text, "file:"))
        return LocalPathFromFileUrl(text);
    // Dropping only the "~" keeps the slash: with the home folder "/home/u", "~/a.html" becomes
    // "/home/u/a.html". A bare "~" or "~name/x" stays as written.
    if (text.starts_with("~/"))
        return GetHomeFolder() + std::string(text.substr(1));
    return std::string(text);
}

void CLinkItem::SetUrl(std::string_view text) {
    CScopedLock lock(GetDataItemLock());
    // Done while the fields still hold the old address, since the index key is built from them.
    UnregisterAddress(nullptr);
    StoreAddress(text, m_url, m_localPath);
    SetViewState(-1);
    // Reads m_url, so it has to follow StoreAddress.
    SetProtocolFromUrl();
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

// Leaves m_url alone, so a remote node stays remote and only the file it names changes.
void CLinkItem::SetLocalPath(std::string_view path) {
    CScopedLock lock(GetDataItemLock());
    m_localPath = path;
    SetViewState(-1);
    // The reserved file name belonged to the old path, so a remote node gives it back. Local nodes
    // are left out because their path is their index key.
    if (IsIndexable() && m_protocol != kLinkProtocolLocal && m_project != nullptr &&
        m_project->GetLinkIndex() != nullptr)
        ReleasePathReservations();
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

void CLinkItem::SetPostData(const CSiteItem* siteItem) {
    CScopedLock lock(GetDataItemLock());
    m_postData.clear();
    // Other protocols, a site without posting and a null site item all leave the body empty, and
    // the index key is then the URL alone.
    if (siteItem != nullptr && siteItem->GetIntOption(kSiteEnablePost) != 0 &&
        (m_protocol == kLinkProtocolHttp || m_protocol == kLinkProtocolHttps)) {
        // The prefix tells the two sources apart: the text "a" is kept as "data:a" and a file
        // named "a" as "file:a", which also gives them different index keys.
        if (siteItem->GetIntOption(kSiteUsePostFile) != 0)
            m_postData = "file:" + siteItem->GetTextOption(kSitePostFilePath);
        else
            m_postData = "data:" + siteItem->GetTextOption(kSitePostData);
    }
    TouchStamp();
}

// The node keeps ownership, so the pointer lasts only until the next SetForm or the end of the
// node.
CHtmlForm* CLinkItem::GetForm() const {
    CScopedLock lock(GetDataItemLock());
    return m_form.get();
}

void CLinkItem::SetForm(std::unique_ptr<CHtmlForm> form) {
    {
        CScopedLock lock(GetDataItemLock());
        m_form.swap(form);
        TouchStamp();
    }
    // `form` now holds the old form, deleted here after the lock is released.
}

// The type is asked before the URL: a script node without a URL is kLinkProtocolScript, not local.
// Only then does an empty URL mean a local node.
int32_t CLinkItem::ProtocolOf(int32_t type, std::string_view url) {
    if (type == kLinkTypeMailto)
        return kLinkProtocolMailto;
    if (type == kLinkTypeScript)
        return kLinkProtocolScript;
    if (url.empty())
        return kLinkProtocolLocal;
    return ProtocolOfScheme(GetUrlScheme(url, true));
}

void CLinkItem::SetProtocolFromUrl() {
    CScopedLock lock(GetDataItemLock());
    SetProtocol(ProtocolOf(m_type, m_url));
}

// --- A new node's fields in one step ---

void CLinkItem::StoreAddress(std::string_view text, std::string& url, std::string& localPath) {
    // One field is filled and the other cleared, because an empty URL is how the rest of the class
    // recognises a local node.
    if (IsLocalPathString(text)) {
        localPath = LocalPathOf(text);
        url.clear();
    } else {
        url = text;
        localPath.clear();
    }
}

void CLinkItem::CNewFields::SetAddress(std::string_view address) {
    StoreAddress(address, url, localPath);
    // Set even for an empty address. Without it FillNew leaves the protocol at its default.
    hasAddress = true;
}

// Writes the fields without a lock, statistics or observers, so it is meant for a node that no
// other thread and no record knows yet. The strings are moved out of `fields`.
void CLinkItem::FillNew(CNewFields&& fields) {
    m_name = std::move(fields.name);
    m_uri = std::move(fields.uri);
    m_referrer = std::move(fields.referrer);
    m_fragment = std::move(fields.fragment);
    m_tagMarkup = BlankLineBreaks(fields.tagMarkup);
    m_url = std::move(fields.url);
    m_localPath = std::move(fields.localPath);
    m_sourceColumn = fields.column;
    m_sourceLine = fields.line;
    m_level = fields.level;
    m_siteLevel = fields.siteLevel;
    SetIfInRange(m_linkKind, fields.linkKind, kLinkKindCount);
    SetIfInRange(m_type, fields.type, kLinkTypeCount);
    SetIfInRange(m_category, fields.category, kLinkCategoryCount);
    SetIfInRange(m_status, fields.status, kLinkStatusCount);
    // Comes after the type and the URL, from which the protocol follows. It uses m_type rather
    // than fields.type, so a rejected type does not decide the protocol.
    if (fields.hasAddress)
        SetIfInRange(m_protocol, ProtocolOf(m_type, m_url), kLinkProtocolCount);
    m_error = 0;
    if (fields.flags != 0)
        ChangeFlags(fields.flags, 0);
    TouchNewStamp();
}

// Bound to the same condition as FillNew: the status and category change without any record
// hearing of it.
void CLinkItem::FillNewState(int32_t status, int32_t category, uint32_t flags) {
    SetIfInRange(m_status, status, kLinkStatusCount);
    SetIfInRange(m_category, category, kLinkCategoryCount);
    ChangeFlags(flags, 0);
    TouchNewStamp();
}

int32_t CLinkItem::GetScheme() const {
    CScopedLock lock(GetDataItemLock());
    // A node without a URL answers -1, the same value the filter facts carry for it.
    return m_url.empty() ? -1 : GetUrlScheme(m_url, true);
}

SLinkFilterFacts CLinkItem::GetFilterFactsLocked() const {
    SLinkFilterFacts facts;
    facts.category = m_category;
    facts.scheme = m_url.empty() ? -1 : GetUrlScheme(m_url, true);
    facts.linkKind = m_linkKind;
    facts.type = m_type;
    // A view of the node's own string, so the facts may be used only while the item lock is held.
    facts.address = m_url.empty() ? std::string_view(m_localPath) : std::string_view(m_url);
    return facts;
}

// --- Counted setters ---

CLinkNodeCounts CLinkItem::GetCountsLocked() const {
    CLinkNodeCounts counts;
    counts.type = m_type;
    counts.status = m_status;
    counts.category = m_category;
    counts.protocol = m_protocol;
    counts.kind = m_linkKind;
    counts.hasBrokenChildren = m_brokenChildren > 0;
    // Occurrences 0 and 1 both count as primary; from 2 on the node is a duplicate.
    counts.isPrimary = m_occurrence < 2;
    counts.firstSize = GetSizeLocked(0);
    counts.secondSize = GetSizeLocked(1);
    return counts;
}

void CLinkItem::CountInto(bool add) {
    CScopedLock lock(GetDataItemLock());
    // Whoever changes the list holds the item lock too, so a node in no record (every node
    // while a queue file is read) takes no second lock.
    if (m_statsList.empty())
        return;
    CScopedLock listLock(GetLinkStatsListLock());
    const CLinkNodeCounts counts = GetCountsLocked();
    for (CLinkStats* stats : m_statsList)
        stats->CountNode(counts, add);
}

// For changes that touch several counted values at once. The caller takes `before` with
// GetCountsLocked, makes the change and calls this in one hold of the item lock; otherwise another
// change could slip in and the records would take out values they never counted.
void CLinkItem::MoveCounts(const CLinkNodeCounts& before) {
    CScopedLock lock(GetDataItemLock());
    if (m_statsList.empty())
        return;
    const CLinkNodeCounts now = GetCountsLocked();
    if (now == before)
        return;
    CScopedLock listLock(GetLinkStatsListLock());
    for (CLinkStats* stats : m_statsList) {
        stats->CountNode(before, false);
        stats->CountNode(now, true);
    }
}

// Returns 1 only when the value changed, which the setters use to decide whether to notify. It
// calls no observers itself.
int32_t CLinkItem::ChangeCounted(int32_t& field, int32_t value, ELinkCountDimension dimension,
                                 int32_t limit) {
    CScopedLock lock(GetDataItemLock());
    // An out-of-range value would be counted outside the statistics' arrays and stored.
    if (value < 0 || value >= limit || field == value)
        return 0;
    // A node in no record yet (one being made) takes no second lock: whoever changes the list
    // holds the item lock too.
    if (!m_statsList.empty()) {
        // Readers see the node leave the old value and reach the new one in one step.
        CScopedLock listLock(GetLinkStatsListLock());
        CScopedLock statsLock(GetLinkStatsLock());
        const bool primary = m_occurrence < 2;
        for (CLinkStats* stats : m_statsList)
            stats->Move(dimension, field, value, primary);
    }
    // Written after the loop, because Move takes the old value from `field`.
    field = value;
    TouchStamp();
    return 1;
}

// Changes the type alone: the protocol, which ProtocolOf also derives from the type, stays until
// it is set again.
int32_t CLinkItem::SetType(int32_t type) {
    CScopedLock lock(GetDataItemLock());
    if (ChangeCounted(m_type, type, ELinkCountDimension::kType, kLinkTypeCount) == 0)
        return 0;
    SetViewState(-1);
    NotifyObservers(kDataItemChangedData);
    return 1;
}

int32_t CLinkItem::SetProtocol(int32_t protocol) {
    CScopedLock lock(GetDataItemLock());
    if (ChangeCounted(m_protocol, protocol, ELinkCountDimension::kProtocol, kLinkProtocolCount) ==
        0)
        return 0;
    NotifyObservers(kDataItemChangedData);
    return 1;
}

int32_t CLinkItem::SetLinkKind(int32_t kind) {
    CScopedLock lock(GetDataItemLock());
    if (ChangeCounted(m_linkKind, kind, ELinkCountDimension::kKind, kLinkKindCount) == 0)
        return 0;
    NotifyObservers(kDataItemChangedData);
    return 1;
}

int32_t CLinkItem::SetCategory(int32_t category) {
    {
        CScopedLock lock(GetDataItemLock());
        if (ChangeCounted(m_category, category, ELinkCountDimension::kCategory,
                          kLinkCategoryCount) == 0)
            return 0;
        NotifyObservers(kDataItemChangedData);
    }
    // The parent's observers are told after this method has given its lock back, unlike the node's
    // own. SetStatus and SetBroken do the same.
    NotifyParentObservers(kLinkItemChildChanged);
    return 1;
}

// Entering or leaving Broken changes the parent's count of broken children.
void CLinkItem::TellParentBroken(bool wasBroken) {
    // Runs after the status was written, with `wasBroken` read before. Broken to Parsed gives the
    // parent -1, Parsed to Broken gives +1, and Parsed to Downloaded sends nothing.
    const bool isBroken = m_status == kLinkStatusBroken;
    if (wasBroken == isBroken)
        return;
    // The parent comes with a reference, which keeps it alive during the call and is released
    // below.
    CBaseDataItem* parent = GetParent(true);
    if (parent == nullptr)
        return;
    // A parent that is not a link node keeps no such count and is passed over.
    if (auto* link = CLinkItem::FromItem(parent))
        link->AdjustBrokenChildren(isBroken ? 1 : -1);
    parent->Release();
}

int32_t CLinkItem::SetStatus(int32_t status, bool notifyParent) {
    {
        CScopedLock lock(GetDataItemLock());
        const bool wasBroken = m_status == kLinkStatusBroken;
        if (ChangeCounted(m_status, status, ELinkCountDimension::kStatus, kLinkStatusCount) == 0)
            return 0;
        // An error belongs to the status it came with, so a change clears it, while setting the
        // same status again returns above and keeps it. A node that breaks for a known reason goes
        // through SetBroken instead.
        m_error = 0;
        TellParentBroken(wasBroken);
        NotifyObservers(status == kLinkStatusParsed ? kLinkItemChangedParsed
                                                    : kDataItemChangedData);
    }
    if (notifyParent)
        NotifyParentObservers(kLinkItemChildChanged);
    return 1;
}

int32_t CLinkItem::SetBroken(int32_t error, bool notifyParent) {
    {
        CScopedLock lock(GetDataItemLock());
        // The first error stays: a second failure neither replaces it nor counts the node twice
        // with its parent.
        if (m_status == kLinkStatusBroken)
            return 0;
        // The result needs no test, since the status is known to differ. m_error is set
        // afterwards, so observers see both values together.
        ChangeCounted(m_status, kLinkStatusBroken, ELinkCountDimension::kStatus, kLinkStatusCount);
        m_error = error;
        TellParentBroken(false);
        NotifyObservers(kDataItemChangedData);
    }
    if (notifyParent)
        NotifyParentObservers(kLinkItemChildChanged);
    return 1;
}

// The node is counted among the nodes with broken children while it has at least one.
bool CLinkItem::ChangeBrokenChildren(int32_t delta) {
    CScopedLock lock(GetDataItemLock());
    if (delta == 0)
        return false;
    const bool had = m_brokenChildren > 0;
    // The count stops at 0: a delta of -1 on 0 leaves it there, and the records then hear nothing.
    m_brokenChildren = std::max(0, m_brokenChildren + delta);
    const bool has = m_brokenChildren > 0;
    // Only the step between none and some matters to the records: 1 to 0 takes the node out, 0 to
    // 1 puts it in, and 2 to 1 changes nothing there.
    if (had != has) {
        CScopedLock listLock(GetLinkStatsListLock());
        for (CLinkStats* stats : m_statsList)
            stats->CountBrokenParent(has, m_occurrence < 2);
    }
    return true;
}

// Used when a child's status changes. It adds the stamp and the notification that OnChildAdded and
// OnChildRemoved leave out.
int32_t CLinkItem::AdjustBrokenChildren(int32_t delta) {
    CScopedLock lock(GetDataItemLock());
    if (!ChangeBrokenChildren(delta))
        return 0;
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
    return 1;
}

int32_t CLinkItem::SetSize(int64_t value, int which) {
    CScopedLock lock(GetDataItemLock());
    if (which != 0 && which != 1)
        return 0;
    const int64_t old = CBaseDataItem::GetSize(which);
    const int64_t difference = CBaseDataItem::SetSize(value, which);
    // Duplicates stay out of the byte totals, so an address linked from many pages adds its size
    // once. The records get the difference, not the new size.
    if (difference != 0 && m_occurrence < 2) {
        CScopedLock listLock(GetLinkStatsListLock());
        for (CLinkStats* stats : m_statsList)
            stats->AddBytes(difference, which == 0 ? kLinkStatsTotalBytes : kLinkStatsLocalBytes);
    }
    return old != value ? 1 : 0;
}

// --- Statistics ---

void CLinkItem::AddStats(CLinkStats* stats) {
    if (stats == nullptr)
        return;
    CScopedLock lock(GetDataItemLock());
    CScopedLock listLock(GetLinkStatsListLock());
    // A second call with the same record does nothing; otherwise the node would be counted twice
    // and hold a reference too many.
    if (m_statsList.Contains(stats))
        return;
    stats->AddRef();
    m_statsList.Add(stats);
    // The records attached before see the node once already; only the new one counts it now.
    stats->CountNode(GetCountsLocked(), true);
}

// Counts the node out, so the totals of the record go down with it.
void CLinkItem::RemoveStats(CLinkStats* stats) {
    DetachStats(stats, true);
}

// Detaches without counting out, so the totals of the record still include the node.
void CLinkItem::DropStats(CLinkStats* stats) {
    DetachStats(stats, false);
}

void CLinkItem::DetachStats(CLinkStats* stats, bool countOut) {
    CScopedLock lock(GetDataItemLock());
    CScopedLock listLock(GetLinkStatsListLock());
    DetachStatsLocked(stats, countOut);
}

void CLinkItem::DetachStatsLocked(CLinkStats* stats, bool countOut) {
    // A record that is not attached, null included, is ignored, so detaching twice does no harm.
    // The caller holds the item lock and the list lock.
    if (!m_statsList.Contains(stats))
        return;
    if (countOut)
        stats->CountNode(GetCountsLocked(), false);
    m_statsList.Remove(stats);
    // Comes last, because the list's reference may be the final one and the record is then
    // deleted.
    stats->Release();
}

void CLinkItem::AddStatsBytes(const std::array<int64_t, 3>& values) {
    if (values[0] == 0 && values[1] == 0 && values[2] == 0)
        return;
    CScopedLock lock(GetDataItemLock());
    CScopedLock listLock(GetLinkStatsListLock());
    // Held over the whole loop, so readers see the three values arrive in all records in one step.
    CScopedLock statsLock(GetLinkStatsLock());
    for (CLinkStats* stats : m_statsList)
        stats->AddBytes(values);
}

// --- Status questions ---

bool CLinkItem::IsPrimary() const {
    CScopedLock lock(GetDataItemLock());
    return m_occurrence < 2;
}

CLinkItem* CLinkItem::GetPrimary() {
    CScopedLock lock(GetDataItemLock());
    // Falls back to this node when the index entry is gone or has no primary, so the result is
    // never null. It carries no reference; GetPrimaryReference is for use beyond the lock.
    if (m_occurrence < 2 || m_indexNode == nullptr || m_indexNode->GetPrimary() == nullptr)
        return this;
    return m_indexNode->GetPrimary();
}

CLinkItem* CLinkItem::GetPrimaryReference() {
    CScopedLock lock(GetDataItemLock());
    CLinkItem* primary = GetPrimary();
    // The index may still name a primary whose last reference is gone and whose destructor waits
    // for the item lock. TryAddRef refuses such a node, and this one is returned instead. Either
    // way the caller has one reference to release.
    if (primary != this && primary->TryAddRef())
        return primary;
    AddRef();
    return this;
}

bool CLinkItem::IsAvailable() const {
    CScopedLock lock(GetDataItemLock());
    // The listed types need no fetched content and are available at once, whatever their status;
    // the rest must be Parsed or Downloaded.
    switch (m_type) {
    case kLinkTypeHttpRedirect:
    case kLinkTypeForm:
    case kLinkTypeGenericUrl:
    case kLinkTypeMailto:
    case kLinkTypeScript:
        return true;
    default:
        return m_status == kLinkStatusParsed || m_status == kLinkStatusDownloaded;
    }
}

bool CLinkItem::IsEndedUnfetched() const {
    CScopedLock lock(GetDataItemLock());
    switch (m_status) {
    case kLinkStatusStopped:
    case kLinkStatusMaxRecursion:
    case kLinkStatusFiltered:
    case kLinkStatusExternal:
    case kLinkStatusBroken:
    case kLinkStatusInfoOnly:
        return true;
    default:
        return false;
    }
}

bool CLinkItem::IsDone() const {
    CScopedLock lock(GetDataItemLock());
    return IsEndedUnfetched() || m_status == kLinkStatusParsed || m_status == kLinkStatusDownloaded;
}

// Asks for a node whose turn is over without content, so one still waiting or running is refused.
// Local nodes have nothing to fetch.
bool CLinkItem::CanFetch() const {
    CScopedLock lock(GetDataItemLock());
    return IsEndedUnfetched() && m_protocol != kLinkProtocolLocal;
}

// Stricter than CanFetch by one status: an InfoOnly node can be fetched but not downloaded.
bool CLinkItem::CanDownload() const {
    CScopedLock lock(GetDataItemLock());
    return CanFetch() && m_status != kLinkStatusInfoOnly;
}

bool CLinkItem::HasLocalContent() const {
    CScopedLock lock(GetDataItemLock());
    if (m_status == kLinkStatusParsed || m_status == kLinkStatusDownloaded)
        return true;
    // Only a local node is looked up on disk; a remote one needs a finished status even if a file
    // lies at its path. Testing the status first spares finished nodes the lookup.
    return m_protocol == kLinkProtocolLocal && IsDiskPath(m_localPath) &&
           PathExists(m_localPath, false);
}

bool CLinkItem::IsIndexable() const {
    CScopedLock lock(GetDataItemLock());
    return IsIndexableAs(m_status, m_type);
}

// Takes the values as arguments, so it can also answer for a status or type the node does not have
// yet. Both switches have to pass: a Filtered page is out by its status, a Parsed form by its
// type.
bool CLinkItem::IsIndexableAs(int32_t status, int32_t type) {
    switch (status) {
    case kLinkStatusUnknown:
    case kLinkStatusNotSupported:
    case kLinkStatusFiltered:
        return false;
    default:
        break;
    }
    switch (type) {
    case kLinkTypeForm:
    case kLinkTypeGenericUrl:
    case kLinkTypeScript:
    case kLinkTypeAnchor:
    case kLinkTypeVirtualObject:
    case kLinkTypeVirtualFolder:
        return false;
    default:
        return true;
    }
}

} // namespace tollaven
