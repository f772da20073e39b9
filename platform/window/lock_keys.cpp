#include "platform/window/lock_keys.h"

#include <QGuiApplication>

// After Qt: the X11 headers define macros (Bool, None, KeyPress ...) that Qt's own names clash
// with, so nothing of Qt comes below them.
#include <X11/XKBlib.h>

namespace tollaven {
namespace {

// Off when the keyboard has no indicator of that name.
bool IsIndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    return atom != 0 && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) &&
           on != False;
}

} // namespace

std::optional<SLockKeys> QueryLockKeys() {
    auto* application = qGuiApp;
    auto* x11 = application == nullptr
                    ? nullptr
                    : application->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 == nullptr ? nullptr : x11->display();
    if (display == nullptr) {
        return std::nullopt;
    }
    SLockKeys keys;
    keys.caps = IsIndicatorOn(display, "Caps Lock");
    keys.num = IsIndicatorOn(display, "Num Lock");
    keys.scroll = IsIndicatorOn(display, "Scroll Lock");
    return keys;
}

} // namespace tollaven
