#pragma once
// One shared library loaded at run time by name, with its functions looked up by name. The
// authentication code holds one so that the program still runs where the library is missing.

#include <string>

#include "platform/kernel/shared_library.h"

namespace tollaven {

class CDynamicLibrary {
public:
    CDynamicLibrary() = default;
    virtual ~CDynamicLibrary();
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;

    // Frees what is loaded, then loads `name`. 1 on success, 0 when the name is empty or the
    // library cannot be loaded; after a failure the holder is empty (no module, name or path).
    virtual int Load(const char* name);
    // Frees the loaded module; the name and path stay for display.
    virtual void Free();
    virtual bool IsLoaded() const { return m_module != nullptr; }

    // The address of a function of the loaded library, or nullptr.
    void* GetProc(const char* functionName) const;

    template <typename Function>
    Function GetFunction(const char* functionName) const {
        return reinterpret_cast<Function>(GetProc(functionName));
    }

    const std::string& GetName() const { return m_name; }
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_name;
    std::string m_path;
    SharedLibraryHandle m_module = nullptr;
};

} // namespace tollaven
