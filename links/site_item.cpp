/*
 * Counts the references to a job's options atomically and reads single options, with a fallback
 * for unset ids.
 */
#include "links/site_item.h"

#include "core/settings/app_settings.h"

namespace tollaven {

CSiteItem::CSiteItem(std::string_view uri) : CPropertyMap(false) {
    SetURI(uri);
}

int32_t CSiteItem::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSiteItem::Release() {
    // The release and acquire order makes the other holders' writes visible to the thread that
    // deletes.
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

int32_t CSiteItem::GetIntOption(uint16_t id) const {
    int32_t value = 0;
    GetInt(id, value);
    return value;
}

std::string CSiteItem::GetTextOption(uint16_t id) const {
    return GetPropertyText(*this, id);
}

} // namespace tollaven
