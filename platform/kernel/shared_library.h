#pragma once
// Loading a shared library by name at run time, so that a component can use a system library
// that may be missing without linking against it.

#include <string>

namespace tollaven {

using SharedLibraryHandle = void*;

// nullptr when the library cannot be found or loaded.
SharedLibraryHandle OpenSharedLibrary(const char* name);
void CloseSharedLibrary(SharedLibraryHandle library);
// nullptr when the library has no such symbol.
void* FindSharedLibrarySymbol(SharedLibraryHandle library, const char* symbol);
// The full path of the file the library was loaded from, or empty when unknown.
std::string GetSharedLibraryPath(SharedLibraryHandle library);

} // namespace tollaven
