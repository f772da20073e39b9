#pragma once
// The program's resources as bytes compiled into it: string tables, menus, accelerators and
// toolbars as JSON, bitmaps and icons as PNG. Nothing here knows a window system, so code
// without Qt (the image decoders) reads pictures by type and id; the window layer builds menus,
// shortcuts, toolbars, icons and strings from the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tollaven {

enum class EResourceType : uint8_t { kString, kMenu, kAccelerator, kToolBar, kBitmap, kIcon };

struct SResource {
    EResourceType type;
    uint32_t id;
    const unsigned char* data;
    size_t size;
};

class CResourceSet {
public:
    constexpr explicit CResourceSet(std::span<const SResource> resources)
        : m_resources(resources) {}

    // The bytes of one resource; empty when the set has none of that type and id.
    std::span<const unsigned char> Find(EResourceType type, uint32_t id) const;
    // Every resource, grouped by type and within a type ordered by file name.
    std::span<const SResource> All() const { return m_resources; }

private:
    std::span<const SResource> m_resources;
};

// The resources under res/ in the source tree.
const CResourceSet& ProgramResources();

} // namespace tollaven
