// Reads hostile user-dirs.dirs files: a folder found is always an absolute path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/user_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"DOCUMENTS", "DESKTOP", "DOWNLOAD"}) {
        std::string path;
        if (tollaven::ParseUserDirsText(text, name, "/home/user", path) &&
            (path.empty() || path.front() != '/'))
            std::abort();
    }
    return 0;
}
