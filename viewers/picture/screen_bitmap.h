#pragma once
// The one screen-sized 32-bit bitmap that the list and tree controls draw their rows into before
// showing them, so that a row is drawn whole and never flickers. User-interface thread only.

namespace tollaven {

class CDibSection;

// The bitmap at the primary screen's size: the same one while that size holds, a new one when
// the screen changed size. Null without a screen or without memory.
CDibSection* EnsureScreenBitmap();
// Frees the bitmap (at exit); the next EnsureScreenBitmap makes a new one.
void ReleaseScreenBitmap();

} // namespace tollaven
