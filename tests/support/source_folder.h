#pragma once
// Where the tests find their fixtures and scripts. The build names the source folder, so that a
// test binary finds them however it is started: by CTest, from a shell in any folder, or under a
// debugger.

#include <string>
#include <string_view>

namespace tollaven::testing {

// The repository's source folder: TOLLAVEN_SOURCE_DIR when the environment sets it (to run a
// binary against another checkout), else the folder the build was configured from.
std::string SourceFolder();

// `relative` (no leading '/') under the source folder.
inline std::string SourcePath(std::string_view relative) {
    return SourceFolder() + "/" + std::string(relative);
}

} // namespace tollaven::testing
