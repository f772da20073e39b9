#pragma once
// The local time zone for date conversions in the HTTP and cookie code.
//
// A zone's offset changes with daylight saving time, so a date is converted with the offset in
// force at that date (CDateTime::UtcToLocal and LocalToUtc do so). The offset "now" suits only
// values that are about now; the *At forms give the offset for a given moment.

#include <cstdint>
#include <map>
#include <string>

#include "platform/kernel/date_time.h"

namespace tollaven {

// Minutes to add to local time to get UTC (UTC = local + bias) at the current moment, under
// the zone rules of the TZ environment (after tzset()).
int32_t GetTimeZoneBias();
// The same at the UTC moment `utc`; 0 for a value that is not valid.
int32_t GetTimeZoneBiasAt(const CDateTime& utc);
// The bias as a span of bias / 1440 days; a bias of -1 counts as unknown and gives no span.
CDateTimeSpan GetUtcOffsetSpan();
CDateTimeSpan GetUtcOffsetSpanAt(const CDateTime& utc);

// Time-zone names mapped to their display names, standard and daylight. There is no table of
// them on Linux (the machine root of the registry is empty), so both stay empty; nothing in the
// program reads them.
class CTimeZoneNames {
public:
    using NameMap = std::map<std::string, std::string>;

    // Fills the standard map, then the daylight map.
    CTimeZoneNames();

    const NameMap& GetStandardNames() const { return m_standard; }
    const NameMap& GetDaylightNames() const { return m_daylight; }

private:
    NameMap m_standard;
    NameMap m_daylight;
};

// Reads the zone names under the machine key of the zone table: the "Std" (or "Dlt") value of
// every zone mapped to its "Display" value at the same position. False when the key or a zone
// cannot be read.
bool LoadTimeZoneNames(CTimeZoneNames::NameMap& names, bool standard);

// The process-wide names, read on first use.
CTimeZoneNames* GetTimeZoneNames();

} // namespace tollaven
