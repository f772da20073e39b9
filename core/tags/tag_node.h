#pragma once
// The tag tree: one small document model for the program's own XML files (settings, history,
// favourites) and for the HTML pages the link extractor walks. Every node keeps its tag text
// exactly as it was read or built, so writing a tree back only adds indentation, line breaks and
// the end tags of closed elements.
//
// A node is also a value store over its subtree ("Misc/Download Folder" is the text of the
// element <Download_Folder> inside <Misc>), so the settings reach an XML file with the same calls
// that reach the per-user settings store.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/string_sink.h"
#include "core/base/value_store.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

// The kind of a node. The writer's mask selects kinds by bit (1 << type).
enum ETagType : int32_t {
    kTagContainer = 0,     // a parse's root or a cleared node: no text of its own
    kTagText = 1,          // text, entities left encoded
    kTagOpenElement = 2,   // an element whose end tag was never seen
    kTagClosedElement = 3, // an element closed by its end tag
    kTagEmptyElement = 4,  // "<name/>" (XML, or built by code)
    kTagMalformed = 5,     // kept as written
    kTagDeclaration = 6,   // "<!...>": declarations and comments
    kTagProcessing = 7,    // "<?...>": processing instructions, the XML declaration
};

// What ends a tag's name and separates it from the attributes: ASCII white space, and a zero
// byte too, so that a page with a stray zero inside a tag still has its end tags match and its
// attributes read.
constexpr bool IsTagNameBreak(char c) {
    return c == '\0' || IsAsciiSpace(c);
}

// An element of any kind: open, closed by its end tag, or empty.
constexpr bool IsElementType(ETagType type) {
    return type == kTagOpenElement || type == kTagClosedElement || type == kTagEmptyElement;
}

// Writer masks: every node, or the text nodes alone (decoded).
inline constexpr int32_t kTagMaskAll = -1;
inline constexpr int32_t kTagMaskText = 1 << kTagText;

class CTagNode : public IValueStore {
public:
    using Children = std::vector<std::unique_ptr<CTagNode>>;

    CTagNode() = default;
    // Destroys the whole subtree without recursion: a page can nest elements very deep.
    ~CTagNode() override;

    // A walk parses page after page on the same threads, each page a tree of thousands of nodes
    // of one size that is freed as a whole: each thread keeps the memory of the nodes it freed
    // (up to a bound) for the next tree rather than handing every node back to the heap.
    // Derived classes of another size use the heap as usual.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
    // Gives the node memory this thread keeps back to the heap.
    static void ReleaseKeptMemory();
    CTagNode(const CTagNode&) = delete;
    CTagNode& operator=(const CTagNode&) = delete;

    // IValueStore over this subtree. Paths are element names joined with '/'. Reading a path
    // that does not exist leaves its elements in the tree, empty.
    bool ReadString(std::string_view name, std::string& value) override;
    bool WriteString(std::string_view name, std::string_view value) override;
    bool ReadDword(std::string_view name, uint32_t& value) override;
    bool WriteDword(std::string_view name, uint32_t value) override;
    bool ReadInt64(std::string_view name, int64_t& value) override;
    bool WriteInt64(std::string_view name, int64_t value) override;
    // A tree holds no binary values: these store and find nothing.
    bool WriteBinary(std::string_view name, const void* data, uint32_t size) override;
    bool ReadBinary(std::string_view name, void* buffer, uint32_t& size) override;
    bool GetBinarySize(std::string_view name, uint32_t& size) override;
    bool DeleteKeyTree(std::string_view name) override;

    // A new empty node of the same class. Every node the parser and the tree operations make
    // comes from here, so a derived tree gets nodes of its own kind.
    virtual std::unique_ptr<CTagNode> Create() const;
    // Copies markup, name, type and position, not the children.
    virtual void CopyFrom(const CTagNode& other);

    // Deletes the children and empties markup, name and type.
    void Clear();
    void DeleteChildren();

    const std::string& GetMarkup() const { return m_markup; }
    const std::string& GetName() const { return m_name; }
    ETagType GetType() const { return m_type; }
    int32_t GetColumn() const { return m_column; }
    int32_t GetLine() const { return m_line; }
    int32_t GetOffset() const { return m_offset; }
    void SetMarkup(std::string markup) { m_markup = std::move(markup); }
    void SetName(std::string name) { m_name = std::move(name); }
    void SetType(ETagType type) { m_type = type; }
    void SetPosition(int32_t column, int32_t line, int32_t offset);
    // All of the above at once, as the parser fills a new node: the texts are copied in place.
    void SetParsed(ETagType type, std::string_view markup, std::string_view name, int32_t column,
                   int32_t line, int32_t offset);

    CTagNode* GetParent() const { return m_parent; }
    size_t GetChildCount() const { return m_children == nullptr ? 0 : m_children->size(); }
    CTagNode* GetChild(size_t index) const;
    const Children& GetChildren() const;

    // The first child of type `kind` named `name` (ignoring case unless `caseSensitive`) that,
    // when `attributeName` is not empty, carries that attribute. Unless `findOnly`, a found
    // child is rewritten by SetNode (children kept) and a missing one is added. Null for an
    // empty name, or when nothing matches and `findOnly` is set.
    CTagNode* FindChild(std::string_view name, bool caseSensitive, std::string_view attributeName,
                        std::string_view attributeValue, ETagType kind, bool findOnly);
    // A new child made by Create and set by SetNode.
    CTagNode* AddChild(std::string_view name, std::string_view attributeName,
                       std::string_view value, ETagType type);
    // Takes an existing node (not part of another tree) as the last child.
    CTagNode* AppendChild(std::unique_ptr<CTagNode> node);
    // Rebuilds name, markup and type:
    //   kTagEmptyElement:   "<name/>" or "<name attribute=\"value\"/>";
    //   kTagOpenElement, kTagClosedElement: "<name>" plus a text child holding a non-empty value,
    //                       or "<name attribute=\"value\">" when an attribute name is given;
    //   kTagText:           the value, entity-encoded;
    //   kTagDeclaration:    "<!-- value -->";
    //   kTagProcessing:     the XML declaration;
    //   kTagContainer, kTagMalformed: the value as it is.
    // The name changes for elements (and the declaration) only.
    void SetNode(std::string_view name, std::string_view attributeName, std::string_view value,
                 ETagType type);
    // Name "?xml", type kTagProcessing, markup <?xml version="1.0" encoding="UTF-8"?>.
    void SetXmlDeclaration();

    // The decoded text of the element at `path` (its first child must be a text node). Every
    // step of the path is found or created as a closed element spelled as in the path.
    bool GetTextByPath(std::string_view path, std::string& text, bool caseSensitive);
    // Replaces the children of the element at `path` by one text node holding `value`; returns
    // that text node, or null for an empty path or step.
    CTagNode* SetTextByPath(std::string_view path, std::string_view value, bool caseSensitive);

    // Document order, without recursion.
    CTagNode* GetNextSibling() const;
    // The first child; else the next sibling; else the next sibling of the nearest ancestor
    // that has one; else null.
    CTagNode* GetNextNode() const;
    // This node when its type matches; else the first direct child of that type; else the
    // same search in each child's subtree, child by child.
    CTagNode* FindByType(ETagType type) const;
    // The node after FindByType(type) in document order: the data files reach their root
    // element with kTagProcessing, whether it is the declaration's child or its sibling.
    CTagNode* FindNodeAfterType(ETagType type) const;
    // Appends every element child (types 2, 3, 4) whose name matches; with `recurse` every
    // element child is searched as well, right after it is tested.
    void FindAll(std::string_view name, bool caseSensitive, bool recurse,
                 std::vector<CTagNode*>& out) const;

    // Attributes of elements (types 2, 3, 4). The attribute part of the markup: after the name
    // and the breaks around it (IsTagNameBreak), before the final ">" ("/>" for
    // kTagEmptyElement); empty when there is none.
    std::string_view GetAttributeText() const;
    // Names go to `names` as written, values to `values` entity-decoded. Either may be null.
    // Returns the number of pairs.
    int ParseAttributes(IStringSink* names, IStringSink* values) const;
    // Parses every attribute into a map (names upper-cased unless `caseSensitive`, values
    // decoded) and gives the value of `name`.
    bool GetAttributeMap(std::string_view name, std::string& value, bool caseSensitive) const;
    // The raw value of the first attribute called `name`, quotes removed, as a view into the
    // markup. True also for a name written without a value (the value is then empty).
    bool FindAttributeValue(std::string_view name, std::string_view& value,
                            bool ignoreCase = true) const;
    // The value of FindAttributeValue, entity-decoded when `decode`; `out` is empty when the
    // attribute is absent. Returns whether it is present.
    bool GetAttribute(std::string& out, std::string_view name, bool decode) const;

    // Writes this node and its subtree (see core/tag_writer.h). `mask` selects node types by
    // bit (kTagMaskAll, kTagMaskText ...); `collapse` folds white space in this node's own text.
    // False when the stream refused a write; writing ends there.
    bool Write(IByteStream& stream, std::string_view indentUnit, std::string_view indent,
               std::string_view lineBreak, int32_t mask, bool collapse) const;
    // Fills this node with a list document: the XML declaration; in it the element `rootName`
    // (when given) holding `rootText` (when given); then one closed element `itemName` per string
    // of `list`, carrying the string in the attribute `itemAttribute`, with the text
    // `itemFormat` in which "%d" stands for the item's number, counting from 1.
    void BuildItemList(IStringSink& list, std::string_view rootName, std::string_view rootText,
                       std::string_view itemFormat, std::string_view itemName,
                       std::string_view itemAttribute);

private:
    CTagNode* FindOrAddPath(std::string_view path, bool caseSensitive);

    std::string m_markup;
    std::string m_name;
    ETagType m_type = kTagContainer;
    int32_t m_column = 0;
    int32_t m_line = 0;
    int32_t m_offset = 0;
    // Position in the parent's children, so that walking siblings costs nothing.
    size_t m_index = 0;
    // Made with the first child: most nodes (texts, leaves) never have one, and a smaller node
    // makes a page's tree smaller and quicker to build.
    std::unique_ptr<Children> m_children;
    CTagNode* m_parent = nullptr;
};

} // namespace tollaven
