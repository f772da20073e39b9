// Compiled into every test binary with the source folder the build was configured from
// (cmake/tollaven.cmake); only this file carries it, so that the other objects stay the same
// whichever checkout builds them.
#include "tests/support/source_folder.h"

#include <cstdlib>

namespace tollaven::testing {

std::string SourceFolder() {
    const char* folder = std::getenv("TOLLAVEN_SOURCE_DIR");
    return folder != nullptr && folder[0] != '\0' ? folder : TOLLAVEN_BUILT_SOURCE_FOLDER;
}

} // namespace tollaven::testing
