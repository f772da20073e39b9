#pragma once
// Fixtures for the local file tests: temporary folders and whole-file reads and writes; the small
// file system and running as `nobody` come from tests/support/unprivileged.h.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/unprivileged.h"
#include "tests/support/whole_file.h"

namespace tollaven::testing {

// A fresh folder under the temporary folder, removed with everything in it afterwards. Other
// users may pass through it, so that a part of a test can run as `nobody`.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::string operator/(std::string_view name) const;

private:
    std::string m_path;
};

bool IsRegularFile(const std::string& path);
bool IsSymbolicLink(const std::string& path);

} // namespace tollaven::testing
