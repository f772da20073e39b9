// Tab and Shift+Tab round the main window's panes, every row of both tables.

#include <gtest/gtest.h>

#include "ui/main/pane_cycle.h"

namespace tollaven {
namespace {

TEST(PaneCycle, TabAndShiftTabFromEveryPane) {
    struct SCase {
        EFramePane focused;
        EFramePane next;
        EFramePane previous;
    };
    using P = EFramePane;
    const SCase cases[] = {
        {P::kLinkTree, P::kLinkList, P::kAddressCombo},
        {P::kLinkList, P::kQueue, P::kLinkTree},
        {P::kQueue, P::kAddressCombo, P::kLinkList},
        {P::kAddressCombo, P::kLinkTree, P::kQueue},
        // Tab counts the go button as the address bar; Shift+Tab does not.
        {P::kGoButton, P::kLinkTree, P::kAddressCombo},
        {P::kOther, P::kAddressCombo, P::kAddressCombo},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.focused));
        EXPECT_EQ(NextPane(test.focused), test.next);
        EXPECT_EQ(PrevPane(test.focused), test.previous);
    }
}

} // namespace
} // namespace tollaven
