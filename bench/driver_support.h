#pragma once
// What the whole-program drivers (transfer_driver, walk_driver) share: the settings of a fresh
// installation with the connection limits asked, and the CPU time the process used.

#include <sys/resource.h>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"

namespace tollaven::bench {

inline void ApplyFreshSettings(int connections) {
    CSettingsSchema* schema = GetSettingsSchema();
    schema->RegisterDefaults(kSettingsGroupAll);
    for (int i = 0; i < schema->GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema->GetEntry(i), *GetSettingsStore());
    GetSettingsStore()->SetInt(kSettingMaxConnects, connections);
    GetSettingsStore()->SetInt(kSettingMaxConnectsPerSite, connections);
}

inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace tollaven::bench
