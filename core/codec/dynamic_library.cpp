#include "core/codec/dynamic_library.h"

namespace tollaven {

CDynamicLibrary::~CDynamicLibrary() {
    Free();
}

int CDynamicLibrary::Load(const char* name) {
    Free();
    // A failed load must not leave the texts of the previous library behind to be shown.
    m_name.clear();
    m_path.clear();
    if (name == nullptr || *name == '\0')
        return 0;
    m_module = OpenSharedLibrary(name);
    if (m_module == nullptr)
        return 0;
    m_name = name;
    m_path = GetSharedLibraryPath(m_module);
    return 1;
}

void CDynamicLibrary::Free() {
    if (m_module != nullptr) {
        CloseSharedLibrary(m_module);
        m_module = nullptr;
    }
}

void* CDynamicLibrary::GetProc(const char* functionName) const {
    if (m_module == nullptr || functionName == nullptr || *functionName == '\0')
        return nullptr;
    return FindSharedLibrarySymbol(m_module, functionName);
}

} // namespace tollaven
