#include "core/tags/tag_parser.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/tags/tag_tokenizer.h"
#include "core/text/text_split.h"
#include "core/url/link_tag_table.h"
#include "core/url/short_name_table.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// HTML elements that never open, so their content and stray end tags stay with the parent:
// those that never have content, and those whose end tag pages commonly leave out.
constexpr std::array<std::string_view, 12> kHtmlLeafElements{
    "br", "hr", "meta", "frame", "param", "img", "input", "option", "link", "p", "div", "li",
};

constexpr CShortNameTable kHtmlLeafNames(kHtmlLeafElements);

bool IsHtmlLeafElement(std::string_view name) {
    return kHtmlLeafNames.Find(name) >= 0;
}

// Element names ignoring case, looked up without making a folded copy: a hash of the bytes
// folded to lower case as they are read.
struct SFoldedNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const {
        uint64_t hash = 14695981039346656037u;
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(ToAsciiLower(c))) * 1099511628211u;
        return static_cast<size_t>(hash);
    }
};

struct SFoldedNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};

bool StopRequested(IStopSignal* stop) {
    return stop != nullptr && stop->IsStopRequested();
}

struct SOpenElement {
    // Null for an element left out of the tree (SetLinkElementsOnly).
    CTagNode* node;
    // Where what the element holds is hung: the node, or that of the nearest element kept.
    CTagNode* holder;
    // HTML: how many elements of this name (folded to lower case) are open.
    uint32_t* sameNameCount;
    // The element's name, as its node has it.
    std::string_view name;
};

// What a parse keeps while it builds. A walk parses page after page on the same threads, each
// with the same few element names: a thread keeps these between its parses rather than
// allocating them again for every page.
struct SBuildState {
    std::vector<SOpenElement> open;
    // XML start tags beyond kMaxTagDepth: leaves that their end tags still close in order.
    std::vector<CTagNode*> cappedXml;
    std::unordered_map<std::string, uint32_t, SFoldedNameHash, SFoldedNameEqual> openByName;
    bool inUse = false;
};

// Names kept between parses; a page with more distinct names starts the next parse afresh.
constexpr size_t kKeptElementNames = 256;

// The thread's kept state for one parse, or a state of its own should a parse ever start
// inside another on the same thread.
class CBuildStateLease {
public:
    CBuildStateLease() : m_state(t_kept.inUse ? m_own : t_kept) {
        m_state.inUse = true;
        m_state.open.clear();
        m_state.cappedXml.clear();
        if (m_state.openByName.size() > kKeptElementNames) {
            m_state.openByName.clear();
        } else {
            for (auto& [name, count] : m_state.openByName)
                count = 0;
        }
    }
    ~CBuildStateLease() {
        m_state.inUse = false;
        // The open stack stops at kMaxTagDepth; the XML elements beyond it do not, and a
        // hostile document's worth of them is not kept for the rest of the thread's life.
        if (m_state.cappedXml.capacity() > kMaxTagDepth)
            std::vector<CTagNode*>().swap(m_state.cappedXml);
    }
    CBuildStateLease(const CBuildStateLease&) = delete;
    CBuildStateLease& operator=(const CBuildStateLease&) = delete;

    SBuildState& Get() { return m_state; }

private:
    static thread_local SBuildState t_kept;
    SBuildState m_own;
    SBuildState& m_state;
};

thread_local SBuildState CBuildStateLease::t_kept;

// Builds the tree token by token. `current` is the root or the innermost open element; the
// open elements are kept on a stack so that closing one never searches the tree.
class CTreeBuilder {
public:
    CTreeBuilder(CTagNode& root, ETagParseMode mode, bool textInFormsOnly, bool linkElementsOnly,
                 size_t linkElementLimit, SBuildState& state)
        : m_root(root), m_mode(mode), m_open(state.open), m_cappedXml(state.cappedXml),
          m_openByName(state.openByName), m_linkElementsLeft(linkElementLimit),
          m_mergesRepeats(linkElementLimit != 0) {
        if (textInFormsOnly && mode == ETagParseMode::kHtml)
            m_openForms = &SameNameCount("form");
        if (linkElementsOnly && mode == ETagParseMode::kHtml) {
            m_keptForms = &SameNameCount("form");
            m_keptObjects = &SameNameCount("object");
            m_openScripts = &SameNameCount("script");
        }
    }

    // Takes one token. False when the parse must end here.
    bool Take(std::string_view token, const CTagTokenizer& position);

private:
    using OpenElement = SOpenElement;

    CTagNode& Current() const { return m_open.empty() ? m_root : *m_open.back().holder; }
    // Whether a token becomes a node: every one, unless only link elements are kept and no FORM
    // (whose whole content its form text needs) or OBJECT (whose first child may name its file)
    // is open.
    bool KeepsAll() const {
        return m_keptForms == nullptr || *m_keptForms != 0 || *m_keptObjects != 0;
    }
    // Outside KeepsAll: whether a start tag becomes a node (SetLinkElementLimit).
    bool KeepsLinkElement(std::string_view token, std::string_view name);
    CTagNode* Append(std::string_view token, std::string_view name, ETagType type,
                     const CTagTokenizer& position);
    void OpenStartTag(CTagNode* node, std::string_view name);
    bool TakeEndTag(std::string_view token, std::string_view name, const CTagTokenizer& position);
    bool TakeXmlEndTag(std::string_view name);
    bool TakeHtmlEndTag(std::string_view name);
    void CloseTop(ETagType type);
    // How many elements of this name (ignoring case) are open.
    uint32_t& SameNameCount(std::string_view name);
    bool IsOpen(std::string_view name) const;

    CTagNode& m_root;
    ETagParseMode m_mode;
    std::vector<OpenElement>& m_open;
    std::vector<CTagNode*>& m_cappedXml;
    std::unordered_map<std::string, uint32_t, SFoldedNameHash, SFoldedNameEqual>& m_openByName;
    // How many FORM elements are open, when text outside them is left out; else null.
    const uint32_t* m_openForms = nullptr;
    // How many FORM and OBJECT elements are open, when only link elements are kept; else null.
    const uint32_t* m_keptForms = nullptr;
    const uint32_t* m_keptObjects = nullptr;
    const uint32_t* m_openScripts = nullptr;
    // SetLinkElementLimit: the link elements that may still be kept, and the tags of those
    // kept (views into the parsed text).
    size_t m_linkElementsLeft;
    const bool m_mergesRepeats;
    std::unordered_set<std::string_view> m_keptLinkTags;
};

bool CTreeBuilder::KeepsLinkElement(std::string_view token, std::string_view name) {
    if (GetLinkTagIndex(name) <= 0)
        return false;
    if (!m_mergesRepeats)
        return true;
    if (m_linkElementsLeft == 0)
        return false;
    // A FORM's fields and an OBJECT's first child belong to it, and are kept whole anyway; a
    // SCRIPT left out would hand its content to the links, and the links inside one are not
    // read, so none of them stands for a later one.
    const bool mergeable = *m_openScripts == 0 && !EqualsNoCase(name, "form") &&
                           !EqualsNoCase(name, "object") && !EqualsNoCase(name, "script");
    if (mergeable && !m_keptLinkTags.insert(token).second)
        return false;
    --m_linkElementsLeft;
    return true;
}

bool CTreeBuilder::Take(std::string_view token, const CTagTokenizer& position) {
    // Text left out of the tree is not looked at: it is most of a page's bytes. A text token
    // holds no '<', so it stays text whatever trimming takes off.
    if (m_openForms != nullptr && *m_openForms == 0 && !token.empty() && token.front() != '<')
        return true;
    // Outside any open element white space means nothing; inside one it is content.
    if (Current().GetType() != kTagOpenElement)
        token = TrimWhiteSpace(token);
    if (token.empty())
        return true;
    ETagType type = CTagParser::Classify(token, m_mode);
    if (type == kTagMalformed)
        return false;
    std::string_view name = CTagParser::GetTagName(token);
    if (type == kTagClosedElement)
        return TakeEndTag(token, name, position);
    if (type == kTagOpenElement && name.empty()) {
        // "<<>": kept, but never opened.
        if (KeepsAll())
            Append(token, name, kTagMalformed, position);
        return true;
    }
    const bool kept = KeepsAll() || (type == kTagOpenElement && KeepsLinkElement(token, name));
    CTagNode* node = kept ? Append(token, name, type, position) : nullptr;
    if (type == kTagOpenElement)
        OpenStartTag(node, name);
    return true;
}

// A new node under the current element.
CTagNode* CTreeBuilder::Append(std::string_view token, std::string_view name, ETagType type,
                               const CTagTokenizer& position) {
    std::unique_ptr<CTagNode> node = m_root.Create();
    node->SetParsed(type, token, name, position.GetColumn(), position.GetLine(),
                    position.GetOffset());
    return Current().AppendChild(std::move(node));
}

// `node` is null for an HTML element left out of the tree; `name` is the token's.
void CTreeBuilder::OpenStartTag(CTagNode* node, std::string_view name) {
    if (m_mode == ETagParseMode::kXml) {
        if (m_open.size() < kMaxTagDepth)
            m_open.push_back({node, node, nullptr, node->GetName()});
        else
            m_cappedXml.push_back(node);
        return;
    }
    if (m_open.size() >= kMaxTagDepth)
        return;
    if (node != nullptr)
        name = node->GetName();
    if (IsHtmlLeafElement(name))
        return;
    uint32_t& count = SameNameCount(name);
    ++count;
    m_open.push_back({node, node != nullptr ? node : &Current(), &count, name});
}

bool CTreeBuilder::TakeEndTag(std::string_view token, std::string_view name,
                              const CTagTokenizer& position) {
    if (m_mode == ETagParseMode::kXml)
        return TakeXmlEndTag(name);
    if (!TakeHtmlEndTag(name) && KeepsAll()) {
        // An end tag with nothing open to close is kept as written.
        Append(token, name, kTagMalformed, position);
    }
    return true;
}

bool CTreeBuilder::TakeXmlEndTag(std::string_view name) {
    if (!m_cappedXml.empty()) {
        if (m_cappedXml.back()->GetName() != name)
            return false;
        m_cappedXml.back()->SetType(kTagClosedElement);
        m_cappedXml.pop_back();
        return true;
    }
    // An end tag never closes the root, whatever its name: the root has no start tag.
    if (m_open.empty() || m_open.back().name != name)
        return false;
    CloseTop(kTagClosedElement);
    return true;
}

bool CTreeBuilder::TakeHtmlEndTag(std::string_view name) {
    if (m_open.empty())
        return false;
    if (EqualsNoCase(m_open.back().name, name)) {
        CloseTop(kTagClosedElement);
        return true;
    }
    // Only walk up when an element of this name is open: a page full of stray end tags under
    // deep nesting must not cost a walk per tag.
    if (!IsOpen(name))
        return false;
    while (!EqualsNoCase(m_open.back().name, name))
        CloseTop(kTagOpenElement);
    CloseTop(kTagClosedElement);
    return true;
}

// Leaves the innermost open element with the given type: closed by its end tag, or left open
// when an end tag further out passes it.
void CTreeBuilder::CloseTop(ETagType type) {
    OpenElement top = m_open.back();
    m_open.pop_back();
    if (top.node != nullptr)
        top.node->SetType(type);
    if (top.sameNameCount != nullptr)
        --*top.sameNameCount;
}

uint32_t& CTreeBuilder::SameNameCount(std::string_view name) {
    auto found = m_openByName.find(name);
    if (found != m_openByName.end())
        return found->second;
    return m_openByName.emplace(ToAsciiLower(name), 0).first->second;
}

bool CTreeBuilder::IsOpen(std::string_view name) const {
    auto found = m_openByName.find(name);
    return found != m_openByName.end() && found->second > 0;
}

void RunParse(CTagNode& root, CTagTokenizer& tokenizer, ETagParseMode mode, bool textInFormsOnly,
              bool linkElementsOnly, size_t linkElementLimit, IStopSignal* stop) {
    root.Clear();
    if (StopRequested(stop))
        return;
    CBuildStateLease state;
    CTreeBuilder builder(root, mode, textInFormsOnly, linkElementsOnly,
                         linkElementsOnly ? linkElementLimit : 0, state.Get());
    std::string_view token;
    while (tokenizer.Next(token)) {
        if (StopRequested(stop))
            return;
        if (!builder.Take(token, tokenizer))
            return;
    }
}

} // namespace

void CTagParser::Parse(CTagNode& root, IByteStream& stream, IStopSignal* stop) const {
    CTagTokenizer tokenizer(stream);
    // A stream's tokens do not outlive the next one, and an element left out keeps its name
    // only as a view of its token.
    RunParse(root, tokenizer, m_mode, m_textInFormsOnly, false, 0, stop);
}

void CTagParser::ParseText(CTagNode& root, std::string_view text, IStopSignal* stop) const {
    root.Clear();
    if (StopRequested(stop))
        return;
    // The text is read where it lies, as a stream over it would give it.
    CTagTokenizer tokenizer(text);
    RunParse(root, tokenizer, m_mode, m_textInFormsOnly, m_linkElementsOnly, m_linkElementLimit,
             stop);
}

ETagType CTagParser::Classify(std::string_view token, ETagParseMode mode) {
    if (token.empty() || token.front() != '<')
        return kTagText;
    if (token.size() < 3 || token.back() != '>')
        return kTagMalformed;
    switch (token[1]) {
    case '/':
        return kTagClosedElement;
    case '!':
        return kTagDeclaration;
    case '?':
        return kTagProcessing;
    default:
        break;
    }
    if (mode == ETagParseMode::kXml && token[token.size() - 2] == '/')
        return kTagEmptyElement;
    return kTagOpenElement;
}

std::string_view CTagParser::GetTagName(std::string_view token) {
    if (token.size() < 3 || token.front() != '<' || token.back() != '>' ||
        token.starts_with("<!--"))
        return {};
    // Asked for every tag of every page: plain scans, as a search for a set of characters
    // costs a call per character.
    size_t begin = 0;
    while (begin < token.size() && (token[begin] == '<' || token[begin] == '/'))
        ++begin;
    size_t end = token.size();
    while (end > begin && token[end - 1] == '>')
        --end;
    if (begin == end)
        return {};
    for (size_t i = begin + 1; i < end; ++i) {
        if (IsTagNameBreak(token[i]))
            return token.substr(begin, i - begin);
    }
    return token.substr(begin, end - begin);
}

} // namespace tollaven
