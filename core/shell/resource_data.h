#pragma once
// The bytes of a resource, for code that decodes resources itself (pictures through our own
// decoders).

#include <cstddef>
#include <cstdint>

#include "res/resource_set.h"

namespace tollaven {

// Finds the resource of the type and id in the set (the program's own for null). Without a
// buffer, `size` receives the resource's size; with one, the resource is copied into it and
// `size` becomes its size, which the buffer's `size` must be at least. False when the resource
// is missing or the buffer too small (nothing is copied then).
bool LoadResourceData(uint32_t id, EResourceType type, const CResourceSet* module, void* buffer,
                      size_t& size);

} // namespace tollaven
