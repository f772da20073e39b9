#pragma once
// The general walk over a parsed page: every node in document order, each element handing a
// context of its own choosing down to its children. The form translation walks the FORM's tree
// with it; link extraction has its own walk because it also reads markup it never descends into.

#include <cstdint>

#include "core/base/stop_signal.h"
#include "core/tags/tag_node.h"

namespace tollaven {

class ITagVisitor {
public:
    virtual ~ITagVisitor() = default;
    // Called for text nodes, empty elements, malformed tags and elements (open or closed). For
    // an element the answer is the context its children are visited with; for the others it is
    // not used, as they have no children to pass it to.
    virtual intptr_t VisitTag(const CTagNode& node, intptr_t context) = 0;
};

// Visits `node` and its subtree depth first in document order. Containers and declarations are
// not shown to the visitor; their children get the context they were reached with. `stop` (may be
// null) is asked before the node and before each child; once it answers true the walk ends.
// The walk keeps its own stack, so the depth of a hostile page never reaches the call stack.
void WalkTagTree(const CTagNode& node, ITagVisitor& visitor, intptr_t context, IStopSignal* stop);

} // namespace tollaven
