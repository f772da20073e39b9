/*
 * Works out a target position from a scroll code, then clamps it and sets the bar in one place.
 * Codes that return false leave the bar untouched.
 */
#include "platform/window/scroll_code.h"

#include <QScrollBar>
#include <algorithm>

namespace tollaven {

bool ApplyScrollCode(int code, int thumbPosition, QScrollBar& bar, int lineStep, int pageStep,
                     bool ignoreThumbEnd) {
    // In 64 bits, so that a step past either end of the range cannot overflow.
    long long position = bar.value();
    switch (code) {
    case kScrollLineUp:
        position -= lineStep;
        break;
    case kScrollLineDown:
        position += lineStep;
        break;
    case kScrollPageUp:
        position -= pageStep;
        break;
    case kScrollPageDown:
        position += pageStep;
        break;
    case kScrollThumbPosition:
        if (ignoreThumbEnd) {
            return false;
        }
        position = thumbPosition;
        break;
    case kScrollThumbTrack:
        position = thumbPosition;
        break;
    case kScrollTop:
        position = bar.minimum();
        break;
    case kScrollBottom:
        position = bar.maximum();
        break;
    case kScrollEnd:
        // When not ignored, the end of scrolling sets the bar to its current value, so nothing
        // moves but the code counts as handled.
        if (ignoreThumbEnd) {
            return false;
        }
        break;
    default:
        return false;
    }
    // With range 0 to 100, value 95 and a page step of 10, page down computes 105 and lands on
    // 100.
    bar.setValue(static_cast<int>(std::clamp<long long>(position, bar.minimum(), bar.maximum())));
    return true;
}

} // namespace tollaven
