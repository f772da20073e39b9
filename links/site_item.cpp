#include "links/site_item.h"

namespace tollaven {

CSiteItem::CSiteItem(std::string_view uri) : CPropertyMap(false) {
    SetURI(uri);
}

int32_t CSiteItem::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSiteItem::Release() {
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

} // namespace tollaven
