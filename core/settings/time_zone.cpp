/*
 * Converts the UTC offset in force at a given moment into a bias in minutes or a span of days. The
 * forms without a moment pass the current UTC time to the bias calculation. Separately, a lazily
 * made object fills two maps of zone names from the registry.
 */
#include "core/settings/time_zone.h"

#include <vector>

#include "core/settings/registry_key.h"
#include "core/tasks/singleton.h"
#include "core/text/string_sinks.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CTimeZoneNames> g_timeZoneNames;

constexpr const char* kTimeZonesKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";
constexpr int32_t kUnknownBias = -1;

CDateTimeSpan BiasToSpan(int32_t bias) {
    // The 1440.0 forces floating-point division; in whole numbers a bias of 60 would give 0 days
    // and not 1/24.
    return bias == kUnknownBias ? CDateTimeSpan() : CDateTimeSpan(bias / 1440.0);
}

} // namespace

int32_t GetTimeZoneBias() {
    return GetTimeZoneBiasAt(CDateTime::NowUtc());
}

int32_t GetTimeZoneBiasAt(const CDateTime& utc) {
    // The sign flips because the bias leads back to UTC: an offset of 3600 seconds gives -60.
    return static_cast<int32_t>(-CDateTime::UtcOffsetSecondsAt(utc) / 60);
}

CDateTimeSpan GetUtcOffsetSpan() {
    return BiasToSpan(GetTimeZoneBias());
}

CDateTimeSpan GetUtcOffsetSpanAt(const CDateTime& utc) {
    return BiasToSpan(GetTimeZoneBiasAt(utc));
}

CTimeZoneNames::CTimeZoneNames() {
    LoadTimeZoneNames(m_standard, true);
    LoadTimeZoneNames(m_daylight, false);
}

bool LoadTimeZoneNames(CTimeZoneNames::NameMap& names, bool standard) {
    std::vector<std::string> zones;
    std::vector<std::string> displays;
    CStringArraySink zoneNames(zones);
    CStringArraySink displayNames(displays);
    CRegistryKey key;
    if (!key.CollectSubkeyValues(zoneNames, GetLocalMachineRoot(), kTimeZonesKey,
                                 standard ? "Std" : "Dlt") ||
        !key.CollectSubkeyValues(displayNames, GetLocalMachineRoot(), kTimeZonesKey, "Display"))
        return false;
    // Names and displays are paired by position, up to the shorter list; a repeated name keeps its
    // last display.
    for (size_t i = 0; i < zones.size() && i < displays.size(); ++i)
        names[zones[i]] = displays[i];
    return true;
}

CTimeZoneNames* GetTimeZoneNames() {
    return g_timeZoneNames.Get();
}

} // namespace tollaven
