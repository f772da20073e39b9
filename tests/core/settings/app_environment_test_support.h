#pragma once
// A private user for the tests of settings, identity and registry: HOME and the XDG folders
// point into a temporary folder, the current user's registry file lies there, and the
// identity is the program's own. Everything is put back afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/files/file_system_test_support.h"

namespace tollaven::testing {

// Sets an environment variable (null: unsets it) until the end of the scope.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const char* value);
    ~CScopedEnvironment();
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class CAppTestEnvironment {
public:
    CAppTestEnvironment();
    ~CAppTestEnvironment();
    CAppTestEnvironment(const CAppTestEnvironment&) = delete;
    CAppTestEnvironment& operator=(const CAppTestEnvironment&) = delete;

    const std::string& GetHome() const { return m_folder.GetPath(); }
    std::string GetRegistryFile() const;
    std::string GetDataFolder() const;

private:
    CTempFolder m_folder;
    std::vector<std::unique_ptr<CScopedEnvironment>> m_variables;
};

} // namespace tollaven::testing
