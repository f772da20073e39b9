#pragma once
// Where Tab and Shift+Tab move the keyboard in the main window: round the address bar, the
// link tree, the link list and the transfer queue. The frame says where the focus is; these
// say where it goes. Window-free, so the whole table is tested as a table.

#include <cstdint>

namespace tollaven {

enum class EFramePane : uint8_t {
    kAddressCombo, // the address box or its edit field
    kGoButton,
    kLinkTree,
    kLinkList,
    kQueue,
    kOther, // any other window, or none
};

// Tab: tree to list, list to queue, the address bar (box or go button) to the tree, anything
// else (the queue included) to the address box.
EFramePane NextPane(EFramePane focused);
// Shift+Tab: tree to the address box, list to tree, queue to list, the address box to the
// queue, anything else (the go button included) to the address box.
EFramePane PrevPane(EFramePane focused);

} // namespace tollaven
