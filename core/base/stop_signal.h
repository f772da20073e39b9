#pragma once
// Asked by long loops (waits, parsers) whether their work should end early.

namespace tollaven {

class IStopSignal {
public:
    virtual ~IStopSignal() = default;
    virtual bool IsStopRequested() = 0;
};

} // namespace tollaven
