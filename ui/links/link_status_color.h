#pragma once
// The row colours of the link views by a node's status (0x00BBGGRR), as the status-colour
// settings of the list and the tree switch them on.

#include <cstdint>

namespace tollaven {

class CLinkItem;

// No colour of its own: the view's background shows.
inline constexpr uint32_t kNoStatusColor = 0xFFFFFFFF;

// A node with a broken child has the colour of broken parents whatever its status.
uint32_t GetLinkStatusColor(int32_t status, bool hasBrokenChildren);
// Reads the node under the item lock.
uint32_t GetLinkStatusColor(const CLinkItem& item);

} // namespace tollaven
