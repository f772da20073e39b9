#pragma once
// The row tables behind CSettingsSchema::RegisterDefaults.

#include <span>

#include "core/settings/settings_schema.h"

namespace tollaven {

// The rows of one group (a single ESettingsGroup bit); empty for anything else.
std::span<const CSettingsRow> GetSettingsGroupRows(ESettingsGroup group);

} // namespace tollaven
