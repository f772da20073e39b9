#include "links/forms/tag_tree_walk.h"

#include <vector>

namespace tollaven {
namespace {

bool StopRequested(IStopSignal* stop) {
    return stop != nullptr && stop->IsStopRequested();
}

bool IsElement(ETagType type) {
    return type == kTagOpenElement || type == kTagClosedElement;
}

// Nodes that are shown to the visitor but whose children, should they have any, are not walked.
bool IsLeafKind(ETagType type) {
    return type == kTagText || type == kTagEmptyElement || type == kTagMalformed;
}

} // namespace

void WalkTagTree(const CTagNode& node, ITagVisitor& visitor, intptr_t context, IStopSignal* stop) {
    struct Level {
        const CTagNode* node;
        intptr_t context; // what this node's children are visited with
        size_t next;      // the next child to walk
    };
    std::vector<Level> levels;
    // Shows one node to the visitor and, when it has children to walk, stacks it with their
    // context.
    auto enter = [&](const CTagNode& current, intptr_t reached) {
        const ETagType type = current.GetType();
        if (IsLeafKind(type)) {
            visitor.VisitTag(current, reached);
            return;
        }
        const intptr_t childContext =
            IsElement(type) ? visitor.VisitTag(current, reached) : reached;
        if (current.GetChildCount() > 0)
            levels.push_back({&current, childContext, 0});
    };

    if (StopRequested(stop))
        return;
    enter(node, context);
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.node->GetChildCount()) {
            levels.pop_back();
            continue;
        }
        if (StopRequested(stop))
            return;
        const CTagNode* child = level.node->GetChild(level.next++);
        // `level` may move when `enter` pushes: nothing of it is used after this call.
        enter(*child, level.context);
    }
}

} // namespace tollaven
