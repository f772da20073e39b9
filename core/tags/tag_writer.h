#pragma once
// Writing a tag tree back as text (CTagNode::Write, CTagNode::BuildItemList). Every data file of
// the program is written with the indent unit "  ", no starting indent, the line break "\r\n",
// every node type and no collapsing; the link collector writes page fragments with the unit " ".
//
// For a node N:
//   - N is written on one line when it is a closed element (kTagClosedElement) whose only child
//     is a text node, and the mask is not kTagMaskText; else on several lines.
//   - N is written when the bit of its type is in the mask. Text, empty elements, malformed
//     tags, declarations and processing instructions: the indent, the markup, the line break.
//     With kTagMaskText a text node is written entity-decoded, and when that leaves nothing
//     only the indent is written. Elements: the indent and the start tag as stored, then the
//     line break when written on several lines.
//   - The children follow, whether N was written or not: at N's indent when N is a container
//     or the XML declaration, one indent unit deeper when N is written on several lines, and
//     with no indent and no line breaks at all when N is written on one line. Indentation
//     stops growing at 64 units, so deeply nested pages give output of linear size.
//   - A closed element ends with "</name>" (at N's indent when on several lines) and the line
//     break. An element whose end tag was never seen stays unclosed.
//   - `collapse` folds white space in N's own text (CollapseBlanks for text written with a
//     text-only mask, CollapseLineBreaks for the rest); the children are written as stored.

#include <string>
#include <string_view>

namespace tollaven {

// Every run of white space becomes one blank; white space at the start is dropped.
std::string CollapseBlanks(std::string_view text);
// The same for runs of CR and LF only.
std::string CollapseLineBreaks(std::string_view text);

} // namespace tollaven
