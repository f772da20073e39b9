/*
 * Find scans the table in order and returns a view of the first match, copying nothing.
 */
#include "res/resource_set.h"

namespace tollaven {

std::span<const unsigned char> CResourceSet::Find(EResourceType type, uint32_t id) const {
    for (const SResource& resource : m_resources) {
        if (resource.type == type && resource.id == id) {
            return {resource.data, resource.size};
        }
    }
    return {};
}

} // namespace tollaven
