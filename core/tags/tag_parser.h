#pragma once
// Turns XML or HTML text into a tag tree. The parser is tolerant rather than validating: it keeps
// unknown constructs as nodes of their own, and in HTML mode it applies two fixed sets of element
// names instead of a document type. A page from the web is hostile: nothing it holds makes the
// parser crash, recurse or take more than linear time.

#include <cstddef>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/base/stop_signal.h"
#include "core/tags/tag_node.h"

namespace tollaven {

enum class ETagParseMode {
    kHtml = 0, // tag names ignore case; end tags close the nearest open element of their name
    kXml = 1,  // end tags must match the open element exactly; "<name/>" is an empty element
};

// At most this many elements are open at once; a start tag beyond them stays a leaf and its
// content goes to the deepest open element, so nothing is lost and no walk of the tree, however
// it is written, goes deeper than this.
inline constexpr size_t kMaxTagDepth = 4096;

class CTagParser {
public:
    explicit CTagParser(ETagParseMode mode) : m_mode(mode) {}

    ETagParseMode GetMode() const { return m_mode; }
    // HTML mode: text that is not inside a FORM element is left out of the tree. A page read
    // for its links needs its elements and the text of its forms (their fields' values), and
    // text is most of a page's nodes and nearly all of its bytes.
    void SetTextInFormsOnly(bool only) { m_textInFormsOnly = only; }
    // HTML mode, ParseText only: outside FORM and OBJECT elements, only the elements that carry
    // links (GetLinkTagIndex) become nodes. The elements left out still open and close as
    // before, and what they hold hangs from their nearest element kept, so a walk of the tree
    // meets the elements kept in the same order and nesting of link elements. A page read for
    // its links has most of its nodes left out this way.
    void SetLinkElementsOnly(bool only) { m_linkElementsOnly = only; }
    // With SetLinkElementsOnly, outside FORM and OBJECT: a link element written exactly as one
    // kept before is left out too (its links are that one's again), except a SCRIPT, whose
    // content no walk looks into; and once `most` link elements are kept, the rest are left
    // out. A page that repeats one link a million times then costs a node, not a million. 0
    // keeps every link element.
    void SetLinkElementLimit(size_t most) { m_linkElementLimit = most; }

    // Clears `root` and fills it from the stream. The tree holds whatever was parsed when the
    // parse ended: at the end of input, at a malformed tag, at an XML end tag that does not
    // match, or when `stop` (which may be null) asks to stop. End of input inside a tag drops
    // the unfinished tag.
    void Parse(CTagNode& root, IByteStream& stream, IStopSignal* stop) const;
    // The same over text in memory.
    void ParseText(CTagNode& root, std::string_view text, IStopSignal* stop) const;

    // The node type of a token: kTagText (not a tag), kTagMalformed (shorter than three
    // characters or not ending with ">"), kTagClosedElement for an end tag, kTagDeclaration
    // ("<!"), kTagProcessing ("<?"), in XML mode kTagEmptyElement ("/>"), else kTagOpenElement.
    static ETagType Classify(std::string_view token, ETagParseMode mode);
    // The name of a tag token: without the leading "<" and "/" and the trailing ">", up to the
    // first IsTagNameBreak character after its first character. Empty for text and comments.
    static std::string_view GetTagName(std::string_view token);

private:
    ETagParseMode m_mode;
    bool m_textInFormsOnly = false;
    bool m_linkElementsOnly = false;
    size_t m_linkElementLimit = 0;
};

} // namespace tollaven
