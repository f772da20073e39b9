#pragma once
// The order of link nodes in the views, by any column (link_item_texts.h names them).
//
// The order is strict and total, so that any sort gives one result and sorting twice changes
// nothing: folders and FTP listings come before all other nodes (except by place, columns 3 and
// 4), then the column decides, then the occurrence (a primary before its duplicates, which share
// its state), then the node id.

#include <span>

namespace tollaven {

class CLinkItem;

// Negative when `a` comes before `b` in ascending order, positive when after, 0 only for the
// same node.
int CompareLinkItems(const CLinkItem& a, const CLinkItem& b, int column);

// Sorts ascending for a direction of 0 or more, descending below 0. The nodes' keys are read
// once, under one hold of the item lock; the sort itself runs without it. No entry may be null.
void SortLinkItems(std::span<CLinkItem*> items, int column, int direction);

} // namespace tollaven
