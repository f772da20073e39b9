#pragma once
// Scroll-bar codes, as the editor and the picture window receive them from their bars and
// keys, applied to a scroll bar's position. User-interface thread only.

class QScrollBar;

namespace tollaven {

enum EScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// Moves the bar by the code: lines and pages by their steps, the thumb codes to
// `thumbPosition`, top and bottom to the range's ends, each kept inside the range. With
// `ignoreThumbEnd` the thumb's final position and the end of scrolling are left to the caller.
// False for a code not handled.
bool ApplyScrollCode(int code, int thumbPosition, QScrollBar& bar, int lineStep, int pageStep,
                     bool ignoreThumbEnd);

} // namespace tollaven
