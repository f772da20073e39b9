// What the content pane shows for the item chosen in the link list, and the rate graph's tick.

#include <string_view>

#include "core/items/data_item.h"
#include "core/url/link_type.h"
#include "core/url/url_parts.h"
#include "imaging/dib_section.h"
#include "links/base/link_status.h"
#include "links/forms/html_form.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "net/transfer/throughput_sampler.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/critical_section.h"
#include "ui/main/main_view.h"
#include "ui/main/rate_graph.h"
#include "ui/main/view_title_item.h"
#include "viewers/content/text_image_view.h"
#include "viewers/editor/syntax_rules.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

// Id with all bits set (0xFFFFFFFF), standing for a selection of several items. ShowItemContent
// handles it before the lookup, so FindItem is not asked for it.
constexpr uint32_t kSeveralItems = static_cast<uint32_t>(-1);
constexpr int kMessageTabSize = 13;
constexpr int kFormTabSize = 4;
constexpr int32_t kLanguageHtml = 1;
constexpr int32_t kLanguageC = 3;
constexpr int32_t kLanguageDetect = -1;
// Where the rate graph scrolls when its canvas is made: its right end, the newest second.
constexpr int kRateGraphScrollX = 1000;

// The extension of the address's last path segment, with its dot and ASCII letters folded to
// lower case (whatever the locale); empty for none.
std::string LowerExtension(std::string_view address) {
    // The query and fragment are cut off first, so that a dot in them is not taken for an
    // extension: "/a/b.CPP?x=1.html" gives ".cpp". With neither character present, find_first_of
    // returns npos and the whole address is kept.
    return ToAsciiLower(FindPathExtension(address.substr(0, address.find_first_of("?#"))));
}

// While the item on show is in one of these states, ShowItemContent leaves the pane alone, even if
// the item's stamp has moved.
bool IsStillChanging(int32_t status) {
    return status == kLinkStatusUnknown || status == kLinkStatusWaiting ||
           status == kLinkStatusProcessing || status == kLinkStatusParsing;
}

bool IsDownloaded(const CLinkItem& item) {
    // Read once, so that both comparisons see the same status. Local content is enough by itself,
    // whatever the status.
    const int32_t status = item.GetStatus();
    return status == kLinkStatusDownloaded || status == kLinkStatusParsed || item.HasLocalContent();
}

// Text without line numbers or colours, as the messages show.
void ShowPlainMessage(CTextImageView& pane, std::string_view text, int tabSize) {
    pane.SetShowLineNumbers(false, false);
    pane.SetTabSize(tabSize, false);
    pane.SetSyntaxRules(nullptr, false, false);
    pane.ShowMessage(text, true);
}

} // namespace

// Only records the lock; the pane follows at the next ShowItemContent, which replaces the id it is
// given with this one.
void CDownloaderView::SetSelectionLock(bool locked, uint32_t id) {
    m_selectionLocked = locked;
    m_lockedId = id;
}

void CDownloaderView::ShowNotAvailable() {
    // Uses m_content unchecked: the caller makes sure the pane exists, as ShowItemContent does on
    // entry.
    ShowPlainMessage(*m_content, kNotAvailableText, kMessageTabSize);
}

void CDownloaderView::ShowItemContent(uint32_t id) {
    if (m_content == nullptr || m_project == nullptr)
        return;
    // Comes before the test for several items, so that a multiple selection made under the lock
    // still shows the locked item.
    if (m_selectionLocked)
        id = m_lockedId;
    if (id == kSeveralItems) {
        if (!m_selectionLocked) {
            // Replaces the previous id, so that going back to the item shown before loads it again
            // instead of passing for unchanged.
            m_shownId = kSeveralItems;
            ShowPlainMessage(*m_content, kMultipleItemsText, kMessageTabSize);
        }
        return;
    }
    // An item found here is released on both ways out below, the early return and the end; a new
    // return in between needs its own Release.
    CLinkItem* item = m_project->FindItem(id, true);
    if (item == nullptr) {
        m_shownId = 0;
        m_content->Clear();
        return;
    }
    // A repeated call for the same item reloads only once the item has settled and its stamp
    // differs: shown at stamp 5, it is left alone at 5, and at 6 too while it is still processing.
    if (id == m_shownId &&
        (IsStillChanging(item->GetStatus()) || item->GetStamp() == m_shownStamp)) {
        item->Release();
        return;
    }
    m_shownId = id;
    // Taken before the content is loaded, so that a stamp which moves during the load differs at
    // the next call and brings a reload.
    m_shownStamp = item->GetStamp();
    const std::string address = item->GetAddress();
    if (m_contentTitle != nullptr)
        m_contentTitle->SetText(address);
    if (item->GetType() == kLinkTypeForm) {
        std::string form;
        {
            // The lock covers only the copying of the source; the pane works on the copy after the
            // lock is gone. An item without a form leaves the text empty.
            CScopedLock lock(GetDataItemLock());
            if (const CHtmlForm* source = item->GetForm())
                form = source->GetSource();
        }
        m_content->SetShowLineNumbers(false, false);
        m_content->SetTabSize(kFormTabSize, false);
        m_content->SetSyntaxRules(new CSyntaxRules(kLanguageHtml), true, false);
        m_content->ShowMessage(form, true);
    } else if (!ShowDownloadedItem(*item, LowerExtension(address))) {
        ShowNotAvailable();
    }
    item->Release();
}

// False makes the caller show the "not available" text, both for an item refused here and for a
// file the pane failed to load.
bool CDownloaderView::ShowDownloadedItem(CLinkItem& item, const std::string& extension) {
    const int32_t type = item.GetType();
    // A broken item is refused first, since IsDownloaded would accept one that has local content.
    // The range test relies on the numeric order of the link types: a type outside it is refused
    // before the switch is reached.
    if (item.GetStatus() == kLinkStatusBroken || !IsDownloaded(item) || type < kLinkTypeText ||
        type > kLinkTypeHttpRedirect)
        return false;
    const std::string path = item.GetLocalPath();
    switch (type) {
    case kLinkTypeText: {
        // Exact comparison is enough because LowerExtension has folded the case: "main.CPP" gets
        // the C rules, "notes.txt" has its language detected.
        const bool code =
            extension == ".h" || extension == ".hpp" || extension == ".c" || extension == ".cpp";
        m_content->SetSyntaxRules(new CSyntaxRules(code ? kLanguageC : kLanguageDetect), true,
                                  false);
        m_content->SetShowLineNumbers(true, false);
        return m_content->LoadTextFile(path, true);
    }
    case kLinkTypeUrlList:
    case kLinkTypeFtpList:
    case kLinkTypeHttpRedirect:
        m_content->SetSyntaxRules(nullptr, false, false);
        m_content->SetShowLineNumbers(true, false);
        return m_content->LoadTextFile(path, true);
    case kLinkTypeHtml:
        m_content->SetShowLineNumbers(true, false);
        return m_content->LoadHtmlFile(path, true, false);
    case kLinkTypeImage:
        return m_content->LoadImageFile(path, 0);
    default:
        return false;
    }
}

void CDownloaderView::DrawRateGraph() {
    if (m_graph == nullptr || m_services.sampler == nullptr)
        return;
    CThroughputSampler& sampler = *m_services.sampler;
    // The sampler moves on before its history and peak are read, so the graph is drawn from the
    // advanced state.
    sampler.Advance();
    const std::vector<int64_t> values = sampler.GetHistory();
    // Copied before SetCanvasSize, to tell below whether this tick changed the size.
    const CPixelSize before = m_graph->GetCanvas().GetSize();
    const int width = static_cast<int>(values.size());
    m_graph->SetCanvasSize(width, kRateGraphHeight);
    const CPixelSize after = m_graph->GetCanvas().GetSize();
    PaintRateGraph(m_graph->GetCanvas(), values, sampler.GetPeak());
    // Scrolls only when the canvas size changed; on the other ticks the graph stays where the user
    // scrolled it.
    if (before.m_width != after.m_width || before.m_height != after.m_height)
        m_graph->ScrollTo(kRateGraphScrollX, 0);
    m_graph->update();
}

} // namespace tollaven
