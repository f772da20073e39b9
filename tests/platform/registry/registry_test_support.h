/*
 * Gives a registry test a folder of its own below TMPDIR or /tmp, made on construction and deleted
 * on destruction; file paths are built from it with the / operator.
 */
#pragma once
// A temporary folder for registry files, removed with its content afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/whole_file.h"

namespace tollaven::testing {

class CRegistryFolder {
public:
    CRegistryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/tollaven_registry_XXXXXX";
        // mkdtemp writes the final letters over the six X characters in place, so pattern holds
        // the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~CRegistryFolder() {
        std::error_code error;
        // The form with an error code does not throw for a failed removal, which a destructor must
        // not let out.
        std::filesystem::remove_all(m_path, error);
    }
    // A copy would delete the folder while the other object still uses it.
    CRegistryFolder(const CRegistryFolder&) = delete;
    CRegistryFolder& operator=(const CRegistryFolder&) = delete;

    const std::string& GetPath() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

} // namespace tollaven::testing
