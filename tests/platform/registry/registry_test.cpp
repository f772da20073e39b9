/*
 * Tests the registry calls that work through handles: a key is opened or created below a root or
 * another open key, used within the rights asked for, and closed. The fixture points the
 * current-user registry, a setting of the whole process, at a file in a temporary folder. Changes
 * reach that file through closing, so the tests close their keys before they look at it. The last
 * test checks how the default file path follows the environment.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "registry_test_support.h"

namespace tollaven {
namespace {

using testing::CRegistryFolder;
using testing::ReadWholeFile;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentUserRegistryFile(m_file); }
    // Runs before the members are destroyed, so the process is turned away from this test's file
    // while the folder still exists.
    void TearDown() override { SetCurrentUserRegistryFile(m_folder / "unused.reg"); }

    static void SetDword(RegistryKey key, const char* name, uint32_t number) {
        // Lowest byte first, whatever the byte order of the machine: 7 becomes 07 00 00 00.
        const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                  static_cast<uint8_t>(number >> 16),
                                  static_cast<uint8_t>(number >> 24)};
        ASSERT_EQ(RegistrySetValue(key, name, kRegDword, bytes, 4), kRegOk);
    }

    CRegistryFolder m_folder;
    std::string m_file = m_folder / "registry.reg";
};

TEST_F(RegistryTest, WritesAreSavedWhenTheOuterKeyCloses) {
    RegistryKey settings = kNoRegistryKey;
    bool created = false;
    // One call creates the whole chain of three keys, since none of them exists in the fresh file.
    ASSERT_EQ(RegistryCreateKey(GetCurrentUserRoot(), "Software\\KARSENT Software\\Tollaven",
                                kRegKeyAllAccess, settings, &created),
              kRegOk);
    EXPECT_TRUE(created);
    RegistryKey misc = kNoRegistryKey;
    ASSERT_EQ(RegistryCreateKey(settings, "Misc", kRegKeyAllAccess, misc, nullptr), kRegOk);
    SetDword(misc, "Max MRU Size", 7);
    EXPECT_EQ(RegistryCloseKey(misc), kRegOk);
    // Closing an inner key saves nothing yet: a batch of writes costs one save.
    EXPECT_FALSE(std::filesystem::exists(m_file));
    // After this no key is open, and the value set through the inner key has to be in the file.
    EXPECT_EQ(RegistryCloseKey(settings), kRegOk);
    EXPECT_NE(ReadWholeFile(m_file).find("[HKEY_CURRENT_USER\\Software\\KARSENT "
                                         "Software\\Tollaven\\Misc]\r\n\"Max MRU Size\"="
                                         "dword:00000007\r\n"),
              std::string::npos);

    // The same path in other letters must find the existing key, so created changes from true to
    // false.
    ASSERT_EQ(RegistryCreateKey(GetCurrentUserRoot(), "software\\karsent software\\TOLLAVEN",
                                kRegKeyRead, settings, &created),
              kRegOk);
    EXPECT_FALSE(created);
    RegistryCloseKey(settings);
}

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothing) {
    RegistryKey key = kNoRegistryKey;
    EXPECT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "Software\\Missing", kRegKeyRead, key),
              kRegNotFound);
    EXPECT_EQ(key, kNoRegistryKey);
    ASSERT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "", kRegKeyRead, key), kRegOk);
    std::string name;
    // An empty list shows that the failed open above did not leave a "Software" key behind.
    EXPECT_EQ(RegistryEnumKey(key, 0, name), kRegNoMoreItems);
    RegistryCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreEnforced) {
    RegistryKey writable = kNoRegistryKey;
    ASSERT_EQ(RegistryCreateKey(GetCurrentUserRoot(), "A", kRegKeyAllAccess, writable, nullptr),
              kRegOk);
    SetDword(writable, "x", 1);
    RegistryCloseKey(writable);

    // Rights belong to the handle and not to the key: A was writable through the first handle and
    // is opened here with fewer rights.
    RegistryKey readOnly = kNoRegistryKey;
    ASSERT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "A", kRegKeyRead, readOnly), kRegOk);
    const uint8_t byte = 1;
    EXPECT_EQ(RegistrySetValue(readOnly, "x", kRegBinary, &byte, 1), kRegAccessDenied);
    RegistryKey sub = kNoRegistryKey;
    // The rights asked for the new key do not help; what counts is that the parent handle may not
    // create.
    EXPECT_EQ(RegistryCreateKey(readOnly, "New", kRegKeyAllAccess, sub, nullptr), kRegAccessDenied);
    CRegistryValue value;
    EXPECT_EQ(RegistryQueryValue(readOnly, "X", value), kRegOk);
    // Still the number from the start, so the refused write changed neither type nor bytes.
    EXPECT_EQ(value, CRegistryValue::FromDword(1));
    RegistryCloseKey(readOnly);

    RegistryKey writeOnly = kNoRegistryKey;
    ASSERT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "A", kRegKeyWrite, writeOnly), kRegOk);
    // The right to write does not include the right to read.
    EXPECT_EQ(RegistryQueryValue(writeOnly, "x", value), kRegAccessDenied);
    RegistryCloseKey(writeOnly);

    // Having no key at all is reported differently from having a key without the needed right.
    EXPECT_EQ(RegistryQueryValue(kNoRegistryKey, "x", value), kRegInvalidHandle);
}

TEST_F(RegistryTest, LocalMachineIsAnEmptyReadOnlyRoot) {
    RegistryKey key = kNoRegistryKey;
    // Looking for a key here just finds nothing, while creating one is refused because the root
    // cannot be changed.
    EXPECT_EQ(RegistryOpenKey(GetLocalMachineRoot(), "SOFTWARE\\Microsoft", kRegKeyRead, key),
              kRegNotFound);
    EXPECT_EQ(RegistryCreateKey(GetLocalMachineRoot(), "SOFTWARE", kRegKeyAllAccess, key, nullptr),
              kRegAccessDenied);
    // Closing a root is accepted, so a caller need not tell a root from a key it opened itself.
    EXPECT_EQ(RegistryCloseKey(GetLocalMachineRoot()), kRegOk);
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys) {
    RegistryKey key = kNoRegistryKey;
    ASSERT_EQ(RegistryCreateKey(GetCurrentUserRoot(), "A\\B\\C", kRegKeyAllAccess, key, nullptr),
              kRegOk);
    RegistryCloseKey(key);
    ASSERT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "A", kRegKeyAllAccess, key), kRegOk);
    // The order of these calls matters. B still holds C, so it is refused at first; once C is gone
    // the same call succeeds, and a further one finds nothing.
    EXPECT_EQ(RegistryDeleteKey(key, "B"), kRegAccessDenied);
    EXPECT_EQ(RegistryDeleteKey(key, ""), kRegInvalidParameter);
    // The name may be a path below the handle. Only its last key is deleted, so B is still there
    // for the next call.
    EXPECT_EQ(RegistryDeleteKey(key, "B\\C"), kRegOk);
    EXPECT_EQ(RegistryDeleteKey(key, "B"), kRegOk);
    EXPECT_EQ(RegistryDeleteKey(key, "B"), kRegNotFound);
    EXPECT_EQ(RegistryCloseKey(key), kRegOk);
    // The close above saved the deletions, so no key line of the file may name B any more.
    EXPECT_EQ(ReadWholeFile(m_file).find("\\B"), std::string::npos);
}

TEST_F(RegistryTest, OpeningUnderTheRootSeesWhatOtherProcessesSaved) {
    RegistryKey key = kNoRegistryKey;
    ASSERT_EQ(RegistryCreateKey(GetCurrentUserRoot(), "A", kRegKeyAllAccess, key, nullptr), kRegOk);
    RegistryCloseKey(key);
    {
        // Stands for another running copy.
        CRegistryHive other(m_file, false);
        bool created = false;
        ASSERT_EQ(other.OpenKey({"A"}, true, created), kRegOk);
        ASSERT_EQ(other.SetValue({"A"}, "theirs", CRegistryValue::FromString("hello")), kRegOk);
    }
    ASSERT_EQ(RegistryOpenKey(GetCurrentUserRoot(), "A", kRegKeyRead, key), kRegOk);
    CRegistryValue value;
    EXPECT_EQ(RegistryQueryValue(key, "theirs", value), kRegOk);
    EXPECT_EQ(value, CRegistryValue::FromString("hello"));
    RegistryCloseKey(key);
}

// Sets an environment variable for the life of a scope.
class CScopedEnvironment {
public:
    // Copies the old value before setenv, because the pointer from getenv may no longer hold once
    // the environment changes. m_hadValue tells a variable that was not set from one that was set
    // but empty, so the destructor can remove the first and restore the second.
    CScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_hadValue = old != nullptr;
        m_old = m_hadValue ? old : "";
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedEnvironment() {
        if (m_hadValue)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers pass literals.
    const char* m_name;
    bool m_hadValue = false;
    std::string m_old;
};

TEST_F(RegistryTest, DefaultFileFollowsTheXdgConfigHome) {
    // Both variables lead into the temporary folder, so neither way of finding the default path
    // can reach the registry file of the user who runs the tests.
    CScopedEnvironment home("HOME", m_folder.GetPath());
    CScopedEnvironment config("XDG_CONFIG_HOME", m_folder.GetPath());
    EXPECT_EQ(GetDefaultRegistryFilePath(), m_folder / "KARSENT Software/Tollaven/registry.reg");
    SetCurrentUserRegistryFile("");
    EXPECT_EQ(GetCurrentUserRegistryFile(), m_folder / "KARSENT Software/Tollaven/registry.reg");
    // A relative value does not count (the XDG rules ignore it).
    CScopedEnvironment relative("XDG_CONFIG_HOME", "relative/folder");
    // With the relative value ignored, the path falls back to .config under HOME. The objects are
    // destroyed in reverse order, so relative first gives back the value that config had set, and
    // config then restores the one from before the test.
    EXPECT_EQ(GetDefaultRegistryFilePath(),
              m_folder / ".config/KARSENT Software/Tollaven/registry.reg");
}

} // namespace
} // namespace tollaven
