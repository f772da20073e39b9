#pragma once
// The desktop colour table that the drawing code reads (imaging/sys_color_pair.h) kept a copy of
// the application's palette, so that the picture window, the editor and the content pane follow
// a dark desktop as Qt's own controls do.

namespace tollaven {

// The first call copies the palette into the table and keeps copying it on every change of the
// application's palette (a new desktop theme, QApplication::setPalette) while the application
// object lives; later calls do nothing more. The application calls it at start-up, and every
// picture window on its making, so that the table holds the palette wherever windows come first.
// User-interface thread only; nothing without an application object.
void FollowApplicationPalette();

} // namespace tollaven
