#pragma once
// The settings as one session reads them: a copy of the process-wide store, taken again
// whenever the store changed since. Building a request reads a dozen settings; from the store
// each read takes the lock that every worker shares, from the copy none does, and the store is
// asked only for its change stamp.
//
// A copy belongs to one session and is used on the session's thread alone.

#include <cstdint>

#include "core/settings/property_map.h"

namespace tollaven {

class CSettingsCopy {
public:
    // The copy, brought up to the store's present values first.
    const CPropertyMap& Get();
    // How often the copy was taken: what a reader derived from it holds while this stays.
    uint32_t GetCopyCount() const { return m_copies; }

private:
    CPropertyMap m_copy;
    uint32_t m_stamp = 0;
    uint32_t m_copies = 0;
};

} // namespace tollaven
