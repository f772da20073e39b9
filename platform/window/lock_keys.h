#pragma once
// The keyboard's lock keys as the desktop sees them, for the status bar's indicators. Qt does not
// tell them; the X server does (its keyboard's named indicators), other platforms do not.

#include <optional>

namespace tollaven {

struct SLockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const SLockKeys&) const = default;
};

// The lock keys' states now (a lock whose indicator the X server's keyboard lacks is off);
// nothing where the platform does not tell them (no X11 display: Wayland, offscreen).
std::optional<SLockKeys> QueryLockKeys();

} // namespace tollaven
