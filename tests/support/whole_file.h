#pragma once
// Whole files read and written in one call, for fixtures and for checking what a save left.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tollaven::testing {

// The file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWholeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

} // namespace tollaven::testing
