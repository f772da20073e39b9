#pragma once
// Fixtures for the local file tests: temporary folders, a small file system that fills up, and
// running a piece of a test as the unprivileged user `nobody`.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/run_unprivileged.h"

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

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, std::string_view content);
bool IsRegularFile(const std::string& path);
bool IsSymbolicLink(const std::string& path);

// A tmpfs of `bytes` bytes mounted on a folder; unmounted in the destructor.
class CSmallFileSystem {
public:
    CSmallFileSystem() = default;
    ~CSmallFileSystem();
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;

    // False, with the reason, when mounting is not possible here.
    bool Mount(const std::string& folder, size_t bytes, std::string& why);

private:
    std::string m_folder;
};

// Under CI=true a capability the test needs must be there.
bool IsContinuousIntegration();

} // namespace tollaven::testing

// Skips the current test with `why`, or fails it under CI=true.
#define TOLLAVEN_SKIP_OR_FAIL(why)                                                                 \
    do {                                                                                           \
        if (::tollaven::testing::IsContinuousIntegration())                                        \
            FAIL() << "needed under CI=true: " << (why);                                           \
        GTEST_SKIP() << (why);                                                                     \
    } while (false)
