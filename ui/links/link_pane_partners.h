#pragma once
// The link tree and the link list steer each other: the tree's selection becomes the list's
// current node, and the list asks the tree to select a node it activates or its parent. Each side
// knows the other only through these, so either can be built and tested with a recording stand-in.

#include <cstdint>

namespace tollaven {

class CLinkItem;

// What the link tree asks of the list beside it.
class ILinkListPartner {
public:
    // Shows the children of `node` (the list takes its own counted reference); `delayMs` passes to
    // the refill. A null node empties the list.
    virtual void SetCurrentNode(CLinkItem* node, int delayMs) = 0;
    // The tree's 'A' key: select every row of the list and give it the keyboard focus.
    virtual void SelectAllAndFocus() = 0;

protected:
    ~ILinkListPartner() = default;
};

// What the link list asks of the tree beside it.
class ILinkTreePartner {
public:
    // Selects the node with this id, expanding its ancestors: 1 selected, -1 the node is gone and
    // its deepest ancestor in the tree was selected instead, 0 unknown.
    virtual int SelectItemById(uint32_t nodeId) = 0;
    // Selects the parent of the selected node and updates the list at once; 0 when there is no
    // selection or no parent.
    virtual int SelectParent() = 0;

protected:
    ~ILinkTreePartner() = default;
};

} // namespace tollaven
