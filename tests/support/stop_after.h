#pragma once
// A stop signal for tests of long loops: it lets the loop ask a given number of times and answers
// "stop" from then on.

#include "core/base/stop_signal.h"

namespace tollaven::testing {

class CStopAfter : public IStopSignal {
public:
    explicit CStopAfter(int questions) : m_left(questions) {}
    bool IsStopRequested() override { return m_left-- <= 0; }

private:
    int m_left;
};

} // namespace tollaven::testing
