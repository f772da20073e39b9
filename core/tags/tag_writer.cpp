/*
 * Turns a tag tree into text and builds numbered item lists as trees. CTagNode::Write makes a
 * CTreeWriter, which walks the nodes with its own stack: Begin writes a node's start, ChildLayout
 * derives where its children go, and End writes the end tag once the children are done. The output
 * passes through CBlockWriter, which gathers small pieces and remembers the first failure; the
 * walk checks that flag and stops early. CBlockWriter does not flush when destroyed, so the walk
 * has to end with Flush, whose result is also the result of the whole write.
 */
#include "core/tags/tag_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/tags/tag_node.h"
#include "core/text/entity_codec.h"
#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

// A run is held back as a flag and becomes a blank when the next kept character arrives, or at the
// end. It is dropped while the output is still empty, so text made up of folded characters alone
// gives an empty string. With line breaks folded, "\r\na\r\n\r\nb\n" becomes "a b " with its last
// blank kept.
template <typename IsFolded>
std::string Collapse(std::string_view text, IsFolded isFolded) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        if (isFolded(c)) {
            inRun = true;
            continue;
        }
        if (inRun && !out.empty())
            out.push_back(' ');
        inRun = false;
        out.push_back(c);
    }
    if (inRun && !out.empty())
        out.push_back(' ');
    return out;
}

constexpr size_t kMaxIndentUnits = 64;

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Collects the output in blocks, so that a tree of many small nodes costs a few stream writes;
// the first write the stream refuses ends the output.
class CBlockWriter {
public:
    explicit CBlockWriter(IByteStream& stream) : m_stream(stream) { m_block.reserve(kBlockSize); }

    bool Failed() const { return m_failed; }

    // The text is copied or written before the call returns, so callers may pass temporaries and
    // views that change later.
    void Put(std::string_view text) {
        if (m_failed || text.empty())
            return;
        if (text.size() >= kBlockSize) {
            // The gathered block goes out first to keep the order; the large text then skips the
            // copy into it.
            Flush();
            WriteThrough(text);
            return;
        }
        m_block.append(text);
        if (m_block.size() >= kBlockSize)
            Flush();
    }

    bool Flush() {
        if (!m_block.empty()) {
            WriteThrough(m_block);
            m_block.clear();
        }
        return !m_failed;
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    // Keeps the size of a single write within the int32_t the stream takes.
    static constexpr size_t kMaxWrite = size_t{1} << 30;

    void WriteThrough(std::string_view text) {
        while (!m_failed && !text.empty()) {
            size_t piece = std::min(text.size(), kMaxWrite);
            int32_t written = m_stream.Write(text.data(), static_cast<int32_t>(piece));
            // A short write is fine and the loop sends the rest. A count above `piece` must be
            // refused as well, since remove_prefix past the end of the view is undefined.
            if (written <= 0 || static_cast<size_t>(written) > piece)
                m_failed = true;
            else
                text.remove_prefix(static_cast<size_t>(written));
        }
    }

    IByteStream& m_stream;
    std::string m_block;
    bool m_failed = false;
};

// Where a node's text goes: at the starting indent plus `depth` units with the given line
// break, or, inside an element written on one line, with neither.
struct Layout {
    bool flat = false;
    size_t depth = 0;
};

class CTreeWriter {
public:
    CTreeWriter(IByteStream& stream, std::string_view indentUnit, std::string_view indent,
                std::string_view lineBreak, int32_t mask)
        : m_out(stream), m_unit(indentUnit), m_indent(indent), m_lineBreak(lineBreak), m_mask(mask),
          m_indents(indent) {}

    bool Write(const CTagNode& top, bool collapse);

private:
    // One open node on the walk's stack. `next` is the index of the child to visit next, and
    // `selected` is fixed in Begin so that End writes an end tag just where the start tag was
    // written.
    struct Frame {
        const CTagNode* node;
        Layout layout;
        bool oneLine;
        bool selected;
        size_t next;
    };

    // Bit number `type` of the mask decides; kTagMaskAll is compared as a whole value first.
    bool IsSelected(ETagType type) const {
        return m_mask == kTagMaskAll || ((static_cast<uint32_t>(m_mask) >> type) & 1u) != 0;
    }
    bool IsOneLine(const CTagNode& node) const;
    std::string_view IndentFor(const Layout& layout);
    std::string_view LineBreakFor(const Layout& layout) const {
        return layout.flat ? std::string_view() : m_lineBreak;
    }
    Frame Begin(const CTagNode& node, const Layout& layout, bool collapse);
    void WriteLeaf(const CTagNode& node, const Layout& layout, bool collapse);
    void End(const Frame& frame);
    static Layout ChildLayout(const Frame& frame);

    CBlockWriter m_out;
    std::string_view m_unit;
    std::string_view m_indent;
    std::string_view m_lineBreak;
    int32_t m_mask;
    // The starting indent followed by as many units as the deepest node so far needed; each
    // node's indent is a prefix of it.
    std::string m_indents;
};

// With the text-only mask no tags are written, and a flat layout would run the texts of
// neighbouring elements together, so that mask rules out the one-line form.
bool CTreeWriter::IsOneLine(const CTagNode& node) const {
    return node.GetType() == kTagClosedElement && m_mask != kTagMaskText &&
           node.GetChildCount() == 1 && node.GetChild(0)->GetType() == kTagText;
}

std::string_view CTreeWriter::IndentFor(const Layout& layout) {
    if (layout.flat)
        return {};
    // Indentation stops growing somewhere no real document reaches, so that a page nested
    // thousands deep cannot make every line of its output thousands of blanks long.
    size_t units = std::min(layout.depth, kMaxIndentUnits);
    size_t length = m_indent.size() + units * m_unit.size();
    // With an empty unit the length equals the starting indent, so the loop does not run. With no
    // starting indent and a unit of two blanks, depth 3 gives 6 characters and depth 100 gives
    // 128. The view returned is good until m_indents grows again.
    while (m_indents.size() < length)
        m_indents.append(m_unit);
    return std::string_view(m_indents).substr(0, length);
}

CTreeWriter::Frame CTreeWriter::Begin(const CTagNode& node, const Layout& layout, bool collapse) {
    Frame frame{&node, layout, IsOneLine(node), IsSelected(node.GetType()), 0};
    if (!frame.selected)
        return frame;
    switch (node.GetType()) {
    case kTagContainer:
        break;
    case kTagOpenElement:
    case kTagClosedElement:
        m_out.Put(IndentFor(layout));
        m_out.Put(collapse ? CollapseLineBreaks(node.GetMarkup()) : node.GetMarkup());
        // In the one-line form the break is left to End, so that the text and the end tag follow
        // the start tag directly.
        if (!frame.oneLine)
            m_out.Put(LineBreakFor(layout));
        break;
    default:
        WriteLeaf(node, layout, collapse);
        break;
    }
    return frame;
}

void CTreeWriter::WriteLeaf(const CTagNode& node, const Layout& layout, bool collapse) {
    m_out.Put(IndentFor(layout));
    const std::string& markup = node.GetMarkup();
    if (node.GetType() == kTagText && m_mask == kTagMaskText) {
        std::string text = XmlUnescape(markup);
        // Folding comes after decoding, so white space that was written as an entity is folded
        // too.
        if (collapse)
            text = CollapseBlanks(text);
        if (text.empty())
            return;
        m_out.Put(text);
    } else if (node.GetType() == kTagText && m_mask != kTagMaskAll) {
        // With a partial mask every kind of white space in a text node is folded; with kTagMaskAll
        // just CR and LF are, and other blanks stay as stored.
        m_out.Put(collapse ? CollapseBlanks(markup) : markup);
    } else {
        m_out.Put(collapse ? CollapseLineBreaks(markup) : markup);
    }
    m_out.Put(LineBreakFor(layout));
}

void CTreeWriter::End(const Frame& frame) {
    // An open element gets no end tag, and a node the mask leaves out gets none either, though its
    // children were visited.
    if (!frame.selected || frame.node->GetType() != kTagClosedElement)
        return;
    if (!frame.oneLine)
        m_out.Put(IndentFor(frame.layout));
    m_out.Put("</");
    m_out.Put(frame.node->GetName());
    m_out.Put(">");
    m_out.Put(LineBreakFor(frame.layout));
}

// A container or processing node adds no level, so the root element under an XML declaration
// starts at the declaration's own indent. A flat layout is passed on to whatever lies below it.
Layout CTreeWriter::ChildLayout(const Frame& frame) {
    ETagType type = frame.node->GetType();
    if (type == kTagContainer || type == kTagProcessing)
        return frame.layout;
    if (frame.oneLine)
        return Layout{true, 0};
    return Layout{frame.layout.flat, frame.layout.flat ? 0 : frame.layout.depth + 1};
}

// With a unit of two blanks and all types selected, a closed element a holding a closed element b
// with the text x gives three lines: the start tag of a, then b with its text and end tag indented
// by two blanks, then the end tag of a.
bool CTreeWriter::Write(const CTagNode& top, bool collapse) {
    // A stack of open nodes stands in for recursion: a tree can be as deep as a page makes it.
    std::vector<Frame> stack;
    stack.push_back(Begin(top, Layout{}, collapse));
    while (!stack.empty() && !m_out.Failed()) {
        Frame& frame = stack.back();
        if (frame.next < frame.node->GetChildCount()) {
            const CTagNode& child = *frame.node->GetChild(frame.next++);
            // Worked out before the push, which may move the stack's storage and leave `frame`
            // dangling.
            Layout layout = ChildLayout(frame);
            stack.push_back(Begin(child, layout, false));
            continue;
        }
        End(frame);
        stack.pop_back();
    }
    return m_out.Flush();
}

// The item text: "%d" becomes the number and "%%" a single "%"; anything else is copied, so a
// format can never read an argument that is not there.
std::string FormatItemText(std::string_view format, int number) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // "%%d" gives "%d", because the pair is consumed before the "d" is looked at. "%x" and a
        // single "%" at the end are copied as they stand.
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out.append(std::to_string(number));
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

} // namespace

std::string CollapseBlanks(std::string_view text) {
    return Collapse(text, [](char c) { return IsAsciiSpace(c); });
}

std::string CollapseLineBreaks(std::string_view text) {
    return Collapse(text, IsLineBreak);
}

bool CTagNode::Write(IByteStream& stream, std::string_view indentUnit, std::string_view indent,
                     std::string_view lineBreak, int32_t mask, bool collapse) const {
    CTreeWriter writer(stream, indentUnit, indent, lineBreak, mask);
    return writer.Write(*this, collapse);
}

// Builds a processing node, below it the root element if it has a name, and below that the root
// text and one element per list entry. Without a root name the text and the items hang from the
// processing node itself.
void CTagNode::BuildItemList(IStringSink& list, std::string_view rootName,
                             std::string_view rootText, std::string_view itemFormat,
                             std::string_view itemName, std::string_view itemAttribute) {
    CTagNode* parent = AddChild({}, {}, {}, kTagProcessing);
    if (!rootName.empty())
        parent = parent->AddChild(rootName, {}, {}, kTagClosedElement);
    if (!rootText.empty())
        parent->AddChild({}, {}, rootText, kTagText);
    std::string entry;
    // Numbering starts at 1 and goes up with each entry the sink delivers, so the format "Item %d"
    // gives "Item 1", "Item 2" and so on.
    for (int number = 1; list.GetNext(entry); ++number) {
        CTagNode* item = parent->AddChild(itemName, itemAttribute, entry, kTagClosedElement);
        item->AddChild({}, {}, FormatItemText(itemFormat, number), kTagText);
    }
}

} // namespace tollaven
