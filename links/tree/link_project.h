#pragma once
// What a link tree node needs of the walker project that owns it: the project's duplicate
// index, its statistics, and its queue for nodes that a user command made Waiting again. Nodes
// reach their project only through this, so they can be built and tested without a walker.

namespace tollaven {

class CLinkIndex;
class CLinkItem;
class CLinkStats;

class ILinkProject {
public:
    // Null until the project has made its index.
    virtual CLinkIndex* GetLinkIndex() = 0;
    virtual CLinkStats* GetLinkStats() = 0;
    // Offers the node to the queue; the project takes the node's primary when it is Waiting.
    // Called without the item lock held.
    virtual void Requeue(CLinkItem* item) = 0;

protected:
    ~ILinkProject() = default;
};

} // namespace tollaven
