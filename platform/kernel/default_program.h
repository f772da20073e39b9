#pragma once
// Opening a file, folder or address with the desktop's default program. Code without windows
// asks through this interface; the desktop layer implements it and tests replace it.

#include <functional>
#include <string>

namespace tollaven {

class IDefaultProgram {
public:
    // The exit status of the opener (0 success), or -1 when it could not be waited for or was
    // ended by a signal. Called on a thread of the implementation's own, never the caller's:
    // post from it, touch no window, never call back into the opener.
    using FinishedCallback = std::function<void(int exitStatus)>;

    virtual ~IDefaultProgram() = default;
    // Starts the opener for the target and returns at once; false when it could not be started
    // (the callback is then not called).
    virtual bool Open(const std::string& target, FinishedCallback finished) = 0;
    // Sounds the desktop's warning that an open failed. Safe from any thread, the finished
    // callback's included; it only asks for the sound.
    virtual void Beep() = 0;
};

} // namespace tollaven
