/*
 * Builds, searches and frees a tree of markup nodes, and serves as a store of named values on top
 * of it. Each node owns its list of children and keeps its own tag or text as finished markup; a
 * parent pointer and an index let a walk continue from any node. Named values pass through
 * ReadString or WriteString, which clean the name, to GetTextByPath or SetTextByPath, and both of
 * these reach the element with FindOrAddPath. Numbers are stored as decimal text. Freed node
 * memory is kept in a cache for each thread.
 */
#include "core/tags/tag_node.h"

#include <algorithm>

#include "core/text/entity_codec.h"
#include "core/text/number_parse.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

bool NamesEqual(std::string_view a, std::string_view b, bool caseSensitive) {
    return caseSensitive ? a == b : EqualsNoCase(a, b);
}

bool IsElement(ETagType type) {
    return type == kTagOpenElement || type == kTagClosedElement || type == kTagEmptyElement;
}

// Text for markup and attribute values: the five characters XML reserves become entities. Bytes
// of 0x80 and above stay as they are, since the files are UTF-8 and say so.
void AppendEncoded(std::string& out, std::string_view text) {
    EncodeEntities(out, text, kXmlEncodingTable, {}, {}, EHighBytes::kCopy);
}

// An element name that a path step may use: the characters that would break the start tag or
// its read-back become '_'. Reading replaces fewer of them than writing does, as the stored files
// have always been read.
std::string SanitizePath(std::string_view path, std::string_view replaced) {
    // Slashes are left alone, so "Main Window/Left" becomes "Main_Window/Left" and still splits
    // into two steps.
    std::string out(path);
    for (char& c : out) {
        if (replaced.find(c) != std::string_view::npos)
            c = '_';
    }
    return out;
}

// The freed node blocks one thread keeps: about a megabyte, the tree of a large page. None
// under AddressSanitizer, which must see every node's memory come and go.
#if defined(__SANITIZE_ADDRESS__)
#define TOLLAVEN_TAG_NODE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLLAVEN_TAG_NODE_ASAN 1
#endif
#endif
#ifdef TOLLAVEN_TAG_NODE_ASAN
// With a limit of 0, Push refuses every block, so each allocation and release reaches the heap.
constexpr size_t kKeptNodeBlocks = 0;
#else
constexpr size_t kKeptNodeBlocks = 8192;
#endif

// Laid over a freed node's memory: the link lies in the block itself, so the list of kept blocks
// needs no allocation of its own.
struct SFreeNodeBlock {
    SFreeNodeBlock* next;
};

class CNodeBlockCache {
public:
    ~CNodeBlockCache() {
        Release();
        // Nodes freed later on this thread (by objects destroyed after it) go to the heap.
        m_closed = true;
    }
    void Release() {
        while (m_head != nullptr)
            ::operator delete(Pop());
    }
    // The cache must not be empty; callers test that first.
    void* Pop() {
        SFreeNodeBlock* block = m_head;
        m_head = block->next;
        --m_count;
        return block;
    }
    // False when the block is not kept.
    bool Push(void* memory) {
        if (m_closed || m_count >= kKeptNodeBlocks)
            return false;
        auto* block = static_cast<SFreeNodeBlock*>(memory);
        block->next = m_head;
        m_head = block;
        ++m_count;
        return true;
    }
    bool IsEmpty() const { return m_head == nullptr; }

private:
    SFreeNodeBlock* m_head = nullptr;
    size_t m_count = 0;
    bool m_closed = false;
};

// One cache for each thread needs no lock. A node freed on another thread than the one that made
// it joins the freeing thread's cache, which works because all blocks come from the same global
// heap.
thread_local CNodeBlockCache t_nodeBlocks;

constexpr std::string_view kReadReplaced = " \"'\t";
constexpr std::string_view kWriteReplaced = " \"'\t<>";

} // namespace

CTagNode::~CTagNode() {
    DeleteChildren();
}

void* CTagNode::operator new(size_t size) {
    // Only blocks of exactly this size are interchangeable; a derived class of another size uses
    // the heap both here and in operator delete.
    if (size == sizeof(CTagNode) && !t_nodeBlocks.IsEmpty())
        return t_nodeBlocks.Pop();
    return ::operator new(size);
}

void CTagNode::ReleaseKeptMemory() {
    // Frees the calling thread's blocks only; the cache stays open and fills again with later
    // deletes.
    t_nodeBlocks.Release();
}

void CTagNode::operator delete(void* memory, size_t size) noexcept {
    if (memory == nullptr)
        return;
    if (size == sizeof(CTagNode) && t_nodeBlocks.Push(memory))
        return;
    ::operator delete(memory);
}

void CTagNode::DeleteChildren() {
    // A list of children is destroyed only after the lists of its nodes' children have been
    // taken out, so no destructor ever descends: the depth of the tree costs heap, not stack.
    // Moving whole lists rather than nodes leaves the leaves, most of a tree, where they are.
    if (m_children == nullptr)
        return;
    std::vector<std::unique_ptr<Children>> pending;
    pending.push_back(std::move(m_children));
    while (!pending.empty()) {
        // In a chain where a holds b and b holds c, the list with b is moved out of a before a is
        // destroyed, so a's destructor finds no children. The list with c is then taken out of b
        // in the next round.
        std::unique_ptr<Children> list = std::move(pending.back());
        pending.pop_back();
        for (const std::unique_ptr<CTagNode>& child : *list) {
            if (child->m_children != nullptr)
                pending.push_back(std::move(child->m_children));
        }
    }
}

std::unique_ptr<CTagNode> CTagNode::Create() const {
    return std::make_unique<CTagNode>();
}

// Copies the node's own content only. Children, parent and index stay untouched, so the receiving
// node keeps its place in its tree.
void CTagNode::CopyFrom(const CTagNode& other) {
    m_markup = other.m_markup;
    m_name = other.m_name;
    m_type = other.m_type;
    m_column = other.m_column;
    m_line = other.m_line;
    m_offset = other.m_offset;
}

void CTagNode::Clear() {
    DeleteChildren();
    m_markup.clear();
    m_name.clear();
    m_type = kTagContainer;
}

void CTagNode::SetPosition(int32_t column, int32_t line, int32_t offset) {
    m_column = column;
    m_line = line;
    m_offset = offset;
}

void CTagNode::SetParsed(ETagType type, std::string_view markup, std::string_view name,
                         int32_t column, int32_t line, int32_t offset) {
    m_type = type;
    m_markup.assign(markup);
    m_name.assign(name);
    SetPosition(column, line, offset);
}

const CTagNode::Children& CTagNode::GetChildren() const {
    static const Children kNoChildren;
    return m_children == nullptr ? kNoChildren : *m_children;
}

CTagNode* CTagNode::GetChild(size_t index) const {
    const Children& children = GetChildren();
    return index < children.size() ? children[index].get() : nullptr;
}

CTagNode* CTagNode::AppendChild(std::unique_ptr<CTagNode> node) {
    if (node == nullptr)
        return nullptr;
    if (m_children == nullptr)
        m_children = std::make_unique<Children>();
    node->m_parent = this;
    // The index must equal the node's position in the list, because GetNextSibling steps from it.
    // It is taken before push_back, while the size is still the new position.
    node->m_index = m_children->size();
    m_children->push_back(std::move(node));
    return m_children->back().get();
}

CTagNode* CTagNode::AddChild(std::string_view name, std::string_view attributeName,
                             std::string_view value, ETagType type) {
    CTagNode* child = AppendChild(Create());
    child->SetNode(name, attributeName, value, type);
    return child;
}

void CTagNode::SetNode(std::string_view name, std::string_view attributeName,
                       std::string_view value, ETagType type) {
    m_type = type;
    switch (type) {
    case kTagEmptyElement:
    case kTagOpenElement:
    case kTagClosedElement: {
        m_name = name;
        m_markup.assign("<").append(name);
        if (!attributeName.empty()) {
            m_markup.append(" ").append(attributeName).append("=\"");
            AppendEncoded(m_markup, value);
            m_markup.append("\"");
        }
        m_markup.append(type == kTagEmptyElement ? "/>" : ">");
        // A value without an attribute name is the element's text and becomes a text child; an
        // empty element cannot hold one, so the value is dropped there.
        if (type != kTagEmptyElement && attributeName.empty() && !value.empty())
            AddChild({}, {}, value, kTagText);
        break;
    }
    case kTagText:
        m_markup.clear();
        AppendEncoded(m_markup, value);
        break;
    case kTagDeclaration:
        // The value goes in unencoded, as in the default case; only text and attribute values are
        // encoded.
        m_markup.assign("<!-- ").append(value).append(" -->");
        break;
    case kTagProcessing:
        SetXmlDeclaration();
        break;
    default:
        m_markup.assign(value);
        break;
    }
}

void CTagNode::SetXmlDeclaration() {
    m_type = kTagProcessing;
    m_name = "?xml";
    m_markup = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

CTagNode* CTagNode::FindChild(std::string_view name, bool caseSensitive,
                              std::string_view attributeName, std::string_view attributeValue,
                              ETagType kind, bool findOnly) {
    if (name.empty())
        return nullptr;
    for (const std::unique_ptr<CTagNode>& child : GetChildren()) {
        if (child->m_type != kind || !NamesEqual(child->m_name, name, caseSensitive))
            continue;
        // Only the attribute's presence is tested. Its value is not compared with attributeValue,
        // which SetNode writes further down.
        std::string ignored;
        if (!attributeName.empty() &&
            !child->GetAttributeMap(attributeName, ignored, caseSensitive))
            continue;
        // Rebuilds the match's start tag from the arguments, so afterwards it has the caller's
        // spelling of the name and no attribute but the given one.
        if (!findOnly)
            child->SetNode(name, attributeName, attributeValue, kind);
        return child.get();
    }
    return findOnly ? nullptr : AddChild(name, attributeName, attributeValue, kind);
}

CTagNode* CTagNode::FindOrAddPath(std::string_view path, bool caseSensitive) {
    size_t start = path.find_first_not_of('/');
    if (start == std::string_view::npos)
        return nullptr;
    path.remove_prefix(start);
    CTagNode* node = this;
    for (;;) {
        size_t slash = path.find('/');
        // "/a/b" finds or adds a, then b inside it. An empty step, as in "a//b" or "a/", makes
        // FindChild return null and ends the walk, while steps added before it remain.
        node =
            node->FindChild(path.substr(0, slash), caseSensitive, {}, {}, kTagClosedElement, false);
        if (node == nullptr || slash == std::string_view::npos)
            return node;
        path.remove_prefix(slash + 1);
    }
}

bool CTagNode::GetTextByPath(std::string_view path, std::string& text, bool caseSensitive) {
    text.clear();
    // Missing steps are added on the way, so even a read that fails can change the tree.
    CTagNode* element = FindOrAddPath(path, caseSensitive);
    const CTagNode* first = element == nullptr ? nullptr : element->GetChild(0);
    if (first == nullptr || first->m_type != kTagText)
        return false;
    DecodeEntities(text, first->m_markup, kXmlDecodingTable, {}, ENumericEntities::kDecode);
    return true;
}

CTagNode* CTagNode::SetTextByPath(std::string_view path, std::string_view value,
                                  bool caseSensitive) {
    CTagNode* element = FindOrAddPath(path, caseSensitive);
    if (element == nullptr)
        return nullptr;
    // Everything below the element goes, nested elements included. An empty value still adds a
    // text node, so reading it back succeeds with empty text.
    element->DeleteChildren();
    return element->AddChild({}, {}, value, kTagText);
}

CTagNode* CTagNode::GetNextSibling() const {
    if (m_parent == nullptr)
        return nullptr;
    return m_parent->GetChild(m_index + 1);
}

CTagNode* CTagNode::GetNextNode() const {
    if (CTagNode* child = GetChild(0))
        return child;
    // Without a child, the walk climbs until a node has a following sibling, which gives document
    // order. It does not stop at the starting node's subtree but runs to the end of the whole
    // tree.
    for (const CTagNode* node = this; node != nullptr; node = node->m_parent) {
        if (CTagNode* sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

CTagNode* CTagNode::FindByType(ETagType type) const {
    if (m_type == type)
        return const_cast<CTagNode*>(this);
    auto firstChildOfType = [type](const CTagNode* node) -> CTagNode* {
        for (const std::unique_ptr<CTagNode>& child : node->GetChildren()) {
            if (child->m_type == type)
                return child.get();
        }
        return nullptr;
    };
    // Direct children win over deeper nodes: if the first child contains a match and the second
    // child is one, the second child is returned.
    if (CTagNode* hit = firstChildOfType(this))
        return hit;
    // The same rule for each child's subtree in turn: its children are tested before any of
    // their subtrees. A stack of (node, next child) stands in for the recursion.
    struct Frame {
        const CTagNode* node;
        size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before push_back below, which may move the frames and leave
        // this reference dangling.
        const CTagNode* child = frame.node->GetChild(frame.next++);
        if (CTagNode* hit = firstChildOfType(child))
            return hit;
        if (child->GetChildCount() != 0)
            stack.push_back({child, 0});
    }
    return nullptr;
}

CTagNode* CTagNode::FindNodeAfterType(ETagType type) const {
    CTagNode* found = FindByType(type);
    // This is the match's first child when it has one, otherwise the node that follows it in
    // document order.
    return found == nullptr ? nullptr : found->GetNextNode();
}

void CTagNode::FindAll(std::string_view name, bool caseSensitive, bool recurse,
                       std::vector<CTagNode*>& out) const {
    struct Frame {
        const CTagNode* node;
        size_t next;
    };
    // The search starts below this node, so the node itself is not tested. Hits are appended to
    // what the caller's list already holds.
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->GetChildCount()) {
            stack.pop_back();
            continue;
        }
        CTagNode* child = frame.node->GetChild(frame.next++);
        // Other nodes are passed over together with whatever lies beneath them.
        if (!IsElement(child->m_type))
            continue;
        // A hit is added before its children are visited, which keeps the results in document
        // order.
        if (NamesEqual(child->m_name, name, caseSensitive))
            out.push_back(child);
        if (recurse && child->GetChildCount() != 0)
            stack.push_back({child, 0});
    }
}

bool CTagNode::ReadString(std::string_view name, std::string& value) {
    return GetTextByPath(SanitizePath(name, kReadReplaced), value, false);
}

bool CTagNode::WriteString(std::string_view name, std::string_view value) {
    return SetTextByPath(SanitizePath(name, kWriteReplaced), value, false) != nullptr;
}

bool CTagNode::ReadDword(std::string_view name, uint32_t& value) {
    value = 0;
    std::string text;
    if (!ReadString(name, text))
        return false;
    // Undoes the signed form: 4294967295 is stored as "-1", and the cast turns -1 back into
    // 4294967295.
    value = static_cast<uint32_t>(ParseInt(text));
    return true;
}

bool CTagNode::WriteDword(std::string_view name, uint32_t value) {
    // Written signed, as the stored files have always held these values.
    return WriteString(name, FormatString("%d", static_cast<int32_t>(value)));
}

bool CTagNode::ReadInt64(std::string_view name, int64_t& value) {
    value = 0;
    std::string text;
    if (!ReadString(name, text))
        return false;
    value = ParseInt64(text);
    return true;
}

bool CTagNode::WriteInt64(std::string_view name, int64_t value) {
    // int64_t may be long rather than long long, and %lld needs the latter, hence the cast.
    return WriteString(name, FormatString("%lld", static_cast<long long>(value)));
}

// Binary values are refused: nothing is stored, and the two methods below set the size to 0 before
// they fail.
bool CTagNode::WriteBinary(std::string_view, const void*, uint32_t) {
    return false;
}

bool CTagNode::ReadBinary(std::string_view, void*, uint32_t& size) {
    size = 0;
    return false;
}

bool CTagNode::GetBinarySize(std::string_view, uint32_t& size) {
    size = 0;
    return false;
}

bool CTagNode::DeleteKeyTree(std::string_view) {
    return false;
}

} // namespace tollaven
