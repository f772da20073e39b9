#pragma once
// Fonts by face name and point size, as the controls ask for them.

#include <QFont>
#include <QString>

namespace tollaven {

// The face at the size; a face the desktop lacks ("Arial", "Microsoft Sans Serif" on most
// Linux desktops) gives the application's own sans font at that size instead of whatever the
// font matcher would pick.
QFont MakePointFont(int points, const QString& face);

} // namespace tollaven
