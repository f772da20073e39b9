/*
 * Copies a resource's bytes out of a resource set; a caller that does not know the size asks with
 * a null buffer first.
 */
#include "core/shell/resource_data.h"

#include <cstring>

namespace tollaven {

bool LoadResourceData(uint32_t id, EResourceType type, const CResourceSet* module, void* buffer,
                      size_t& size) {
    const CResourceSet& resources = module != nullptr ? *module : ProgramResources();
    const std::span<const unsigned char> data = resources.Find(type, id);
    // An empty span means not found, so a resource of zero length counts as missing too.
    if (data.empty()) {
        return false;
    }
    if (buffer == nullptr) {
        size = data.size();
        return true;
    }
    if (size < data.size()) {
        return false;
    }
    std::memcpy(buffer, data.data(), data.size());
    size = data.size();
    return true;
}

} // namespace tollaven
