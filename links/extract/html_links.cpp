/*
 * Walks a parsed page depth first on an explicit stack and hands the addresses its elements carry
 * to a sink. Each stack entry pairs a node with the context it inherits, and the sink's answer to
 * an element's link becomes the context of that element's children, so a sink can pass state down
 * the tree. A short-lived CElementLinks serves one element and chooses between a plain attribute
 * table and the special rules of A, OBJECT and META. FindRefreshUrl scans the content of a META
 * refresh and can also be called on its own.
 */
#include "links/extract/html_links.h"

#include <string>
#include <utility>
#include <vector>

#include "core/url/link_tag_table.h"
#include "links/base/link_status.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// Rows of GetLinkTagIndex.
enum ELinkElement : int {
    // The numbers must keep step with the rows GetLinkTagIndex answers. Counting from 1 lets the
    // walk take a row of 0 or less as an element without links.
    kElementA = 1,
    kElementImg,
    kElementLink,
    kElementArea,
    kElementForm,
    kElementInput,
    kElementFrame,
    kElementIframe,
    kElementLayer,
    kElementIlayer,
    kElementScript,
    kElementEmbed,
    kElementObject,
    kElementApplet,
    kElementBody,
    kElementTable,
    kElementTd,
    kElementTh,
    kElementBgsound,
    kElementMeta,
};

// The elements whose links are attributes read one by one, in the order they are reported.
struct SAttributeLink {
    int element;
    int32_t kind;
    std::string_view attribute;
};

// A, OBJECT and META are absent because they need fallbacks or conditions, which Report handles in
// its own cases. Where an element has two rows, the order also decides the context: for LAYER, SRC
// comes after BACKGROUND, so the answer to SRC is the one its children inherit.
constexpr SAttributeLink kAttributeLinks[] = {
    {kElementImg, kLinkKindImgSrc, "SRC"},
    {kElementLink, kLinkKindLinkHref, "HREF"},
    {kElementArea, kLinkKindAreaHref, "HREF"},
    {kElementForm, kLinkKindFormAction, "ACTION"},
    {kElementInput, kLinkKindInputSrc, "SRC"},
    {kElementFrame, kLinkKindFrameSrc, "SRC"},
    {kElementIframe, kLinkKindIframeSrc, "SRC"},
    {kElementLayer, kLinkKindLayerBackground, "BACKGROUND"},
    {kElementLayer, kLinkKindLayerSrc, "SRC"},
    {kElementIlayer, kLinkKindIlayerBackground, "BACKGROUND"},
    {kElementIlayer, kLinkKindIlayerSrc, "SRC"},
    {kElementScript, kLinkKindScriptSrc, "SRC"},
    {kElementEmbed, kLinkKindEmbedSrc, "SRC"},
    {kElementApplet, kLinkKindAppletArchive, "ARCHIVE"},
    {kElementApplet, kLinkKindAppletCodebase, "CODEBASE"},
    {kElementBody, kLinkKindBodyBackground, "BACKGROUND"},
    {kElementTable, kLinkKindTableBackground, "BACKGROUND"},
    {kElementTd, kLinkKindTdBackground, "BACKGROUND"},
    {kElementTh, kLinkKindThBackground, "BACKGROUND"},
    {kElementBgsound, kLinkKindBgsoundSrc, "SRC"},
};

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Made afresh for one element and used for one Report call. Report sets m_element before anything
// else, and the other methods rely on it. m_context starts as the inherited context, so an element
// that reports nothing passes its parent's context on unchanged.
class CElementLinks {
public:
    CElementLinks(ILinkSink& sink, uint32_t mask, intptr_t context)
        : m_sink(sink), m_mask(mask), m_parentContext(context), m_context(context) {}

    // Reports the links of the element, of GetLinkTagIndex row `row`; the context for its
    // children.
    intptr_t Report(const CTagNode& element, int row) {
        m_element = &element;
        switch (row) {
        case kElementA:
            if (!ReportAttribute(kLinkKindAHref, "HREF") &&
                !ReportAttribute(kLinkKindAHref, "XHREF"))
                ReportAttribute(kLinkKindAName, "NAME");
            break;
        case kElementObject:
            if (!ReportAttribute(kLinkKindObjectSrc, "SRC"))
                ReportObjectParam(element);
            break;
        case kElementMeta:
            ReportMeta();
            break;
        default:
            for (const SAttributeLink& link : kAttributeLinks) {
                if (link.element == row)
                    ReportAttribute(link.kind, link.attribute);
            }
            break;
        }
        return m_context;
    }

private:
    // True when the attribute is present (reported or not), so that "A" falls back only when
    // HREF is missing.
    bool ReportAttribute(int32_t kind, std::string_view name) {
        std::string_view value;
        if (!m_element->FindAttributeValue(name, value))
            return false;
        ReportValue(kind, value);
        return true;
    }

    void ReportValue(int32_t kind, std::string_view value) {
        // The kind is tested first because the shift below needs a count that is not negative:
        // kind 3 tests bit 2, the mask value 4. A link refused here leaves m_context as it was.
        if (kind <= 0 || (m_mask & (1u << (kind - 1))) == 0 || value.empty())
            return;
        // Every link of the element gets its parent's context; the children get the last answer.
        m_context = m_sink.OnLink(kind, value, *m_element, m_parentContext);
    }

    // An OBJECT without SRC names its file in <param name="Local" value="...">; both names as
    // the page writes them.
    void ReportObjectParam(const CTagNode& object) {
        for (size_t i = 0; i < object.GetChildCount(); ++i) {
            const CTagNode* child = object.GetChild(i);
            // Text and other children are passed over. The first param child ends the search,
            // whether or not it gave a link.
            if (!IsElementType(child->GetType()) || child->GetName() != "param")
                continue;
            std::string_view name;
            std::string_view value;
            if (child->FindAttributeValue("name", name, false) && name == "Local" &&
                child->FindAttributeValue("value", value, false))
                ReportValue(kLinkKindObjectSrc, value);
            return;
        }
    }

    void ReportMeta() {
        std::string_view content;
        if (!m_element->FindAttributeValue("CONTENT", content))
            return;
        std::string_view equiv;
        // HTTP-EQUIV takes precedence: when it is present, NAME is not looked at, even if the
        // value is something other than "refresh".
        if (m_element->FindAttributeValue("HTTP-EQUIV", equiv)) {
            if (EqualsNoCase(TrimBlanks(equiv), "refresh")) {
                if (const auto url = FindRefreshUrl(content))
                    ReportValue(kLinkKindMetaRefresh, *url);
            }
            return;
        }
        std::string_view name;
        if (!m_element->FindAttributeValue("NAME", name) ||
            !EqualsNoCase(TrimBlanks(name), "email"))
            return;
        content = TrimBlanks(content);
        if (content.empty())
            return;
        if (StartsWithNoCase(content, "mailto:")) {
            ReportValue(kLinkKindMetaEmail, content);
        } else {
            // The sink gets a view into this local string, so the view is good only during the
            // OnLink call. A CONTENT of "info" is reported as "mailto:info".
            const std::string address = "mailto:" + std::string(content);
            ReportValue(kLinkKindMetaEmail, address);
        }
    }

    ILinkSink& m_sink;
    const uint32_t m_mask;
    const intptr_t m_parentContext;
    intptr_t m_context;
    const CTagNode* m_element = nullptr;
};

bool IsElement(ETagType type) {
    return type == kTagOpenElement || type == kTagClosedElement;
}

} // namespace

void ExtractLinks(const CTagNode& node, ILinkSink& sink, intptr_t context, uint32_t kindMask,
                  IStopSignal* stop) {
    std::vector<std::pair<const CTagNode*, intptr_t>> pending;
    // Enough for the open elements of most pages: the stack grows once or not at all.
    pending.reserve(256);
    pending.emplace_back(&node, context);
    while (!pending.empty()) {
        if (stop != nullptr && stop->IsStopRequested())
            return;
        // The pair is copied, not bound by reference, because pop_back destroys the entry and the
        // pushes below may move the whole stack.
        const auto [current, inherited] = pending.back();
        pending.pop_back();
        intptr_t forChildren = inherited;
        if (IsElement(current->GetType())) {
            const int row = GetLinkTagIndex(current->GetName());
            if (row > 0) {
                CElementLinks links(sink, kindMask, inherited);
                forChildren = links.Report(*current, row);
            }
            // The element's own SRC has been reported by now; only its children are left off the
            // stack.
            if (row == kElementScript)
                continue;
        }
        // Children go on the stack last first, so they come off in document order.
        const CTagNode::Children& children = current->GetChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(child->get(), forChildren);
    }
}

// Scans once with a state that only moves forward. A ';' is optional and shifts the letters up by
// one: "5; URL=a" goes 1, 2, 3, 4 and is accepted at '=' in state 4, while "URL=a" goes 1, 2, 3
// and is accepted in state 3. Characters that fit no step are skipped without a reset, so blanks
// between the letters and the '=' do no harm. The result is a view into `content` and may be
// empty.
std::optional<std::string_view> FindRefreshUrl(std::string_view content) {
    int state = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = ToAsciiLower(content[i]);
        if (c == ';' && state == 0) {
            state = 1;
        } else if (c == 'u' && state <= 1) {
            ++state;
        } else if (c == 'r' && (state == 1 || state == 2)) {
            ++state;
        } else if (c == 'l' && (state == 2 || state == 3)) {
            ++state;
        } else if (c == '=' && (state == 3 || state == 4)) {
            std::string_view url = TrimBlanks(content.substr(i + 1));
            // The size test keeps a lone quote from being taken as both ends of a pair.
            if (url.size() >= 2 && (url.front() == '"' || url.front() == '\'') &&
                url.back() == url.front())
                url = TrimBlanks(url.substr(1, url.size() - 2));
            return url;
        }
    }
    return std::nullopt;
}

} // namespace tollaven
