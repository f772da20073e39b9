#pragma once
// The state pictures of link nodes (GetLinkItemIcon's indexes), drawn rather than loaded: a
// small shape in a colour that says what became of the node (waiting, fetching, fetched,
// broken, stopped, not entered ...).

class QPainter;
class QRect;

namespace tollaven {

inline constexpr int kLinkStateIconCount = 28;

// Draws the picture of `index` into the square; nothing for an index outside the table.
void DrawLinkStateIcon(QPainter& painter, const QRect& square, int index);

} // namespace tollaven
