#include "net/http/settings_copy.h"

#include "core/settings/settings_store.h"

namespace tollaven {

const CPropertyMap& CSettingsCopy::Get() {
    CSettingsStore* store = GetSettingsStore();
    // The stamp is read before the values: a change in between is copied now and copied again
    // next time, never missed.
    const uint32_t stamp = store->GetChangeStamp();
    if (m_copies == 0 || stamp != m_stamp) {
        m_copy.Copy(*store, true);
        m_stamp = stamp;
        ++m_copies;
    }
    return m_copy;
}

} // namespace tollaven
