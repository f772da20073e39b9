/*
 * Puts the platform clock behind the interface, as one shared object that destructors running at
 * exit can still use.
 */
#include "core/tasks/clock_source.h"

#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

class CSystemClockSource : public IClockSource {
public:
    // Unqualified, the name would find this method and recurse.
    int64_t GetMillisecondsSinceStart() override { return tollaven::GetMillisecondsSinceStart(); }
};

} // namespace

IClockSource& GetSystemClockSource() {
    static CSystemClockSource* clock = new CSystemClockSource;
    return *clock;
}

} // namespace tollaven
