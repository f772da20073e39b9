#pragma once
// Records the last broadcast that a saver posts (code and value) while it lives; the hook is
// removed again when it goes.

#include <cstdint>

#include "core/settings/data_broadcast.h"

namespace tollaven::testing {

class CBroadcastCapture {
public:
    CBroadcastCapture() {
        Reset();
        SetBroadcastHook(&Record);
    }
    ~CBroadcastCapture() { SetBroadcastHook(nullptr); }
    CBroadcastCapture(const CBroadcastCapture&) = delete;
    CBroadcastCapture& operator=(const CBroadcastCapture&) = delete;

    // 0 until something is posted.
    void Reset() { Record(0, 0); }
    uint32_t GetCode() const { return s_code; }
    int64_t GetValue() const { return s_value; }

private:
    static void Record(uint32_t code, int64_t value) {
        s_code = code;
        s_value = value;
    }

    static inline uint32_t s_code = 0;
    static inline int64_t s_value = 0;
};

} // namespace tollaven::testing
