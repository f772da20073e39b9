/*
 * Wraps the dynamic loader's calls, answering null or an empty string for unusable input; a handle
 * from OpenSharedLibrary serves the other functions until CloseSharedLibrary.
 */
#include "platform/kernel/shared_library.h"

#include <dlfcn.h>
#include <link.h>

namespace tollaven {

SharedLibraryHandle OpenSharedLibrary(const char* name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void CloseSharedLibrary(SharedLibraryHandle library) {
    if (library != nullptr)
        dlclose(library);
}

void* FindSharedLibrarySymbol(SharedLibraryHandle library, const char* symbol) {
    if (library == nullptr || symbol == nullptr || *symbol == '\0')
        return nullptr;
    return dlsym(library, symbol);
}

std::string GetSharedLibraryPath(SharedLibraryHandle library) {
    if (library == nullptr)
        return {};
    struct link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return {};
    // The map belongs to the loader, so its name is copied out.
    return map->l_name;
}

} // namespace tollaven
