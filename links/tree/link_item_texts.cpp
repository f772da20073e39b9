/*
 * Turns a node's stored type, status, error and counters into words and picture numbers.
 * GetLinkItemColumnText passes the result column to GetResultText, which asks GetFetchedText first
 * and falls back to the status name. GetLinkItemIcon tests type and status in a fixed order and
 * leaves broken nodes to GetBrokenIcon. GetDisplayText holds the item lock while it calls
 * GetDisplayName, which takes it again, so the lock must be re-entrant. GetTaskStateText takes no
 * lock, because it works only on the codes passed in.
 */
#include "links/tree/link_item_texts.h"

#include <string_view>

#include "core/base/result_code.h"
#include "core/files/local_path.h"
#include "core/log/result_text.h"
#include "core/tasks/task_item.h"
#include "core/text/date_text.h"
#include "core/text/text_format.h"
#include "core/url/link_tag_table.h"
#include "core/url/link_type.h"
#include "links/tree/link_item.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

constexpr int32_t kTaskOperationListing = 8;

bool IsContentType(int32_t type) {
    // The range test rests on the numeric order of the link types: a type added between
    // kLinkTypeUrlList and kLinkTypeArchive counts as content without further change.
    return type == kLinkTypeText || (type >= kLinkTypeUrlList && type <= kLinkTypeArchive);
}

// What a fetched node holds; empty where the status text stays.
std::string_view GetFetchedText(bool local, int32_t type) {
    if (type == kLinkTypeHtml)
        return local ? "OK (local HTML)" : "OK (downloaded HTML)";
    if (IsContentType(type))
        return local ? "OK (local file)" : "OK (downloaded file)";
    // A local list of this type gets no wording here and so shows its status name.
    if (type == kLinkTypeFtpList && !local)
        return "OK (FTP list)";
    return {};
}

// These codes map to the same pictures as a stopped task's results in GetTaskStateText, so a
// change to one belongs in the other too.
int32_t GetBrokenIcon(int32_t error) {
    switch (error) {
    case kResultHttpRedirectOutside:
        return 10;
    case kResultStoppedByOwner:
        return 6;
    case kResultOk:
        return 20;
    case kResultStopped:
        return 1;
    default:
        return 7;
    }
}

} // namespace

std::string CLinkItem::GetDisplayName(bool withOccurrence) const {
    CScopedLock lock(GetDataItemLock());
    // The first occurrence stays bare: occurrence 1 of "a.html" shows "a.html", occurrence 2 shows
    // "a.html (2)".
    if (withOccurrence && m_occurrence > 1)
        return FormatString("%s (%d)", m_name, m_occurrence);
    return m_name;
}

std::string CLinkItem::GetDisplayText() const {
    CScopedLock lock(GetDataItemLock());
    // A drive root shows its whole path; every other node shows its name, with the occurrence from
    // 2 up.
    if (m_type == kLinkTypeLocalFolder && IsDriveRoot(m_localPath))
        return m_localPath;
    return GetDisplayName(true);
}

std::string CLinkItem::GetResultText() const {
    CScopedLock lock(GetDataItemLock());
    if (m_status == kLinkStatusParsed || m_status == kLinkStatusDownloaded) {
        const std::string_view fetched = GetFetchedText(m_protocol == kLinkProtocolLocal, m_type);
        // A fetched text is returned as it is, so the additions below only ever follow a status
        // name.
        if (!fetched.empty())
            return std::string(fetched);
    }
    std::string text(GetLinkStatusName(m_status));
    // Only these two errors are spelled out; a node broken for another reason shows the bare
    // status name.
    if (m_status == kLinkStatusBroken && m_error == kResultNotFound)
        text += ", not found";
    else if (m_status == kLinkStatusBroken && m_error == kResultAccessDenied)
        text += ", access denied";
    // Independent of the node's own error, so both additions can appear: the status name, then ",
    // not found, contains broken links".
    if (m_brokenChildren > 0)
        text += ", contains broken links";
    return text;
}

std::string GetLinkItemColumnText(const CLinkItem& item, int column, bool withOccurrence) {
    CScopedLock lock(GetDataItemLock());
    switch (column) {
    case kLinkColumnName:
        return item.GetDisplayName(withOccurrence);
    case kLinkColumnAddress:
        return item.GetAddress();
    case kLinkColumnReferrer:
        return item.GetReferrer();
    case kLinkColumnIndex:
        // Shown counting from one: the child at index 0 reads "1". The order number below is
        // shifted the same way.
        return FormatString("%d", item.GetIndexInParent() + 1);
    case kLinkColumnOrder:
        return FormatString("%d", item.GetOrderNumber() + 1);
    case kLinkColumnSize:
        return FormatSize(item.GetSize(0), kSizeShort, "");
    case kLinkColumnDate:
        return FormatDateTimeFixed(item.GetDate(), "");
    case kLinkColumnKind:
        return std::string(GetLinkTagLabel(item.GetLinkKind()));
    case kLinkColumnType:
        return std::string(GetLinkTypeName(item.GetType()));
    case kLinkColumnNote:
        return item.GetNote();
    case kLinkColumnResult:
        return item.GetResultText();
    default:
        return {};
    }
}

int32_t GetLinkItemIcon(const CLinkItem& item, bool plainIcons) {
    CScopedLock lock(GetDataItemLock());
    const int32_t type = item.GetType();
    const int32_t status = item.GetStatus();
    // These types settle the picture whatever the status, so a mail link marked broken still gets
    // 6.
    switch (type) {
    case kLinkTypeMailto:
    case kLinkTypeScript:
        return 6;
    case kLinkTypeGenericUrl:
        return 25;
    case kLinkTypeForm:
        return 9;
    case kLinkTypeAnchor:
        return 21;
    default:
        break;
    }
    // Tested before the status switch, so a node of the redirect type keeps 10 even when its
    // status is broken.
    if (type == kLinkTypeHttpRedirect || status == kLinkStatusRedirected)
        return 10;
    if (status == kLinkStatusFiltered)
        return 6;
    if (status == kLinkStatusOffline)
        return 24;
    // Without plain icons, lists and folders leave here under any status still possible: a waiting
    // local folder gets 14, not the 2 for waiting. With plain icons they go on to the status
    // switch.
    if (!plainIcons) {
        // Lists and folders that the walk did not enter look different from those it did.
        const bool notEntered = status == kLinkStatusMaxRecursion || status == kLinkStatusExternal;
        if (type == kLinkTypeUrlList)
            return notEntered ? 27 : 25;
        if (type == kLinkTypeFtpList)
            return notEntered ? 16 : 13;
        if (type == kLinkTypeLocalFolder)
            return notEntered ? 15 : 14;
    }
    // Chooses within the picture pairs 11 and 12, 4 and 8, 22 and 23.
    const bool primary = item.IsPrimary();
    switch (status) {
    case kLinkStatusUnknown:
        return 0;
    case kLinkStatusWaiting:
        return 2;
    case kLinkStatusProcessing:
    case kLinkStatusParsing:
        return 3;
    case kLinkStatusParsed:
    case kLinkStatusDownloaded:
        // Broken children outrank the primary mark: a fetched page with one broken child gets 26
        // either way. With plain icons the page gets 4 or 8 and its broken children do not show.
        if (type == kLinkTypeHtml && !plainIcons)
            return item.GetBrokenChildren() > 0 ? 26 : (primary ? 11 : 12);
        return primary ? 4 : 8;
    case kLinkStatusInfoOnly:
        if (item.GetProtocol() == kLinkProtocolLocal)
            return 5;
        return primary ? 22 : 23;
    case kLinkStatusBroken:
        return GetBrokenIcon(item.GetError());
    case kLinkStatusNotSupported:
        return 7;
    case kLinkStatusStopped:
        return 1;
    // Lists and folders come this far only with plain icons; otherwise their not-entered pictures
    // were returned above.
    case kLinkStatusMaxRecursion:
        return 18;
    case kLinkStatusExternal:
        return 6;
    default:
        return 5;
    }
}

int32_t GetTaskStateText(int32_t state, int32_t result, int32_t kind, std::string* text) {
    // These two values stand for a state that the switch does not list.
    std::string_view words = "unknown";
    int32_t icon = 5;
    switch (state) {
    case kTaskNew:
        words = "new";
        icon = 0;
        break;
    case kTaskStopped:
        // The result code matters only for a stopped task, where it tells why the task stopped;
        // kResultOk there reads as suspended.
        switch (result) {
        case kResultStoppedByOwner:
            words = "skipped";
            icon = 6;
            break;
        case kResultOk:
            words = "suspended";
            icon = 20;
            break;
        case kResultStopped:
            words = "stopped";
            icon = 1;
            break;
        case kResultHttpRedirectOutside:
            words = "external redirect";
            icon = 10;
            break;
        // Any other result takes its wording from GetResultText and returns at once, past the
        // shared assignment at the end.
        default:
            if (text != nullptr)
                *text = GetResultText(result);
            return 7;
        }
        break;
    case kTaskQueued:
        words = "waiting";
        icon = 2;
        break;
    case kTaskRunning:
        words = "working";
        icon = 3;
        break;
    case kTaskFinished:
        icon = 4;
        // The operation changes the words of a finished task, but only file information changes
        // the picture, from 4 to 22.
        if (kind == kTaskOperationFileInfo) {
            words = "info OK";
            icon = 22;
        } else if (kind == kTaskOperationDownload || kind == kTaskOperationListing) {
            words = "downloaded";
        } else if (kind == kTaskOperationUpload) {
            words = "uploaded";
        } else {
            words = "finished";
        }
        break;
    case kTaskCompleted:
        words = "deleted";
        icon = 28;
        break;
    default:
        break;
    }
    // A caller that wants only the icon passes null.
    if (text != nullptr)
        *text = words;
    return icon;
}

double GetProgress(const CLinkItem& item) {
    CScopedLock lock(GetDataItemLock());
    // GetSize(1) changes place between the two calls: second argument for a local node, whose
    // first is a fixed 0, but first argument for a remote node, with GetSize(0) second.
    if (item.GetProtocol() == kLinkProtocolLocal)
        return GetPercentDone(0, item.GetSize(1));
    return GetPercentDone(item.GetSize(1), item.GetSize(0));
}

} // namespace tollaven
