/*
 * Pure functions without state, so the caller passes the current focus each time. On the address
 * box, tree, list and queue the two undo each other; the go button lies outside that ring and can
 * be left but not reached.
 */
#include "ui/main/pane_cycle.h"

namespace tollaven {

EFramePane NextPane(EFramePane focused) {
    switch (focused) {
    case EFramePane::kLinkTree:
        return EFramePane::kLinkList;
    case EFramePane::kLinkList:
        return EFramePane::kQueue;
    case EFramePane::kAddressCombo:
    case EFramePane::kGoButton:
        return EFramePane::kLinkTree;
    default:
        return EFramePane::kAddressCombo;
    }
}

EFramePane PrevPane(EFramePane focused) {
    switch (focused) {
    case EFramePane::kLinkTree:
        return EFramePane::kAddressCombo;
    case EFramePane::kLinkList:
        return EFramePane::kLinkTree;
    case EFramePane::kQueue:
        return EFramePane::kLinkList;
    case EFramePane::kAddressCombo:
        return EFramePane::kQueue;
    default:
        return EFramePane::kAddressCombo;
    }
}

} // namespace tollaven
