#pragma once
// The settings the HTTP session reads, shared by its source files.

#include <cstdint>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"

namespace tollaven::http_settings {

constexpr int32_t kDefaultTimeoutSeconds = 120;

// A setting's value, or `fallback` while the settings do not hold it (they are not loaded, as
// in a tool or a test that loads none).
inline int32_t ReadInt(const CPropertyMap& settings, uint16_t id, int32_t fallback) {
    if (!settings.Has(id))
        return fallback;
    int32_t value = 0;
    settings.GetInt(id, value);
    return value;
}

// The same from the process-wide store.
inline int32_t ReadInt(uint16_t id, int32_t fallback) {
    return ReadInt(*GetSettingsStore(), id, fallback);
}

} // namespace tollaven::http_settings
