#pragma once
// Sets TZ for a test and puts the old value back, so that local times in a test do not depend on
// the zone of the machine it runs on.

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tollaven::testing {

class CTimeZoneScope {
public:
    explicit CTimeZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        if (old != nullptr)
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~CTimeZoneScope() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    CTimeZoneScope(const CTimeZoneScope&) = delete;
    CTimeZoneScope& operator=(const CTimeZoneScope&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace tollaven::testing
