/*
 * Checks how the identity turns company, product and version into registry keys, data folders and
 * titles. The tests set the names on an identity of their own and compare the results with paths
 * under a temporary home. They also cover what happens when a name changes after folders were
 * built, and when a name is missing. One test looks at the process-wide instance instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/settings/app_identity.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

class AppIdentityTest : public ::testing::Test {
protected:
    AppIdentityTest() {
        m_identity.SetValue(kIdentityCompany, "KARSENT Software");
        m_identity.SetValue(kIdentityProduct, "Tollaven");
    }

    // Declared before the identity, so the temporary home is in place when the identity is built
    // and outlives it.
    testing::CAppTestEnvironment m_environment;
    CAppIdentity m_identity;
};

TEST_F(AppIdentityTest, StartsWithPlaceholderTexts) {
    CAppIdentity fresh;
    // The position in the table is the kind. Null marks kinds that this test leaves out.
    const char* const expected[kIdentityKindCount] = {
        "Noname company", "Noname product", "1.0", "Common", "Common", nullptr,
        nullptr,          nullptr,          "",    "",       "",       ""};
    for (int kind = 0; kind < kIdentityKindCount; ++kind) {
        if (expected[kind] == nullptr)
            continue;
        // Starts non-empty so that an expected empty text proves GetPath wrote to it.
        std::string text = "x";
        EXPECT_TRUE(fresh.GetPath(kind, text)) << kind;
        EXPECT_EQ(text, expected[kind]) << kind;
    }
    std::string text = "x";
    // A kind just past the end fails and also empties the target; a negative kind fails as well.
    EXPECT_FALSE(fresh.GetPath(12, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(fresh.GetPath(-1, text));
    fresh.SetValue(40, "ignored");
}

TEST_F(AppIdentityTest, RegistryKeyWithVersionAndSubkey) {
    m_identity.SetValue(kIdentityVersion, "1.0");
    // Outer backslashes of the subkey are dropped, and the version goes between product and subkey
    // when asked for.
    EXPECT_EQ(m_identity.GetRegistryKey("\\Layout\\", true),
              "Software\\KARSENT Software\\Tollaven\\1.0\\Layout");
    EXPECT_EQ(m_identity.GetRegistryKey("Settings"),
              "Software\\KARSENT Software\\Tollaven\\Settings");
    EXPECT_EQ(m_identity.GetRegistryKey(""), "Software\\KARSENT Software\\Tollaven");
    // An empty version is left out whole, without a doubled or trailing backslash.
    m_identity.SetValue(kIdentityVersion, "");
    EXPECT_EQ(m_identity.GetRegistryKey("", true), "Software\\KARSENT Software\\Tollaven");
}

TEST_F(AppIdentityTest, BuiltEntriesFailWithoutNames) {
    m_identity.SetValue(kIdentityProduct, "");
    std::string out = "x";
    EXPECT_FALSE(m_identity.GetPath(kIdentityRegistryKey, out));
    EXPECT_FALSE(m_identity.BuildUserDataFolder(out, "Log", false));
    // The failed call clears the target, so a caller that ignores the result does not go on with
    // an old path.
    EXPECT_EQ(out, "");
    EXPECT_EQ(m_identity.GetRegistryKey("Settings"), "");
}

TEST_F(AppIdentityTest, DataFoldersAreXdgFoldersMadePrivate) {
    const std::string home = m_environment.GetHome();
    EXPECT_EQ(m_identity.GetUserDataFolder(""), home + "/data/KARSENT Software/Tollaven");
    // Backslashes in the given name become folder separators.
    EXPECT_EQ(m_identity.GetUserDataFolder("Queue\\TransferQueue.tvn"),
              home + "/data/KARSENT Software/Tollaven/Queue/TransferQueue.tvn");
    // The fixture sets no version on this identity, so the initial "1.0" appears in the path.
    EXPECT_EQ(m_identity.GetLocalDataFolder("/Cache/", true),
              home + "/cache/KARSENT Software/Tollaven/1.0/Cache");
    struct stat info {};
    for (const std::string& folder :
         {home + "/data/KARSENT Software/Tollaven", home + "/data/KARSENT Software", home + "/data",
          home + "/cache/KARSENT Software/Tollaven"}) {
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // The mask strips the file type bits. Owner-only access is expected on the parent folders
        // too, up to the XDG data folder itself.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

TEST_F(AppIdentityTest, NewProductGivesNewFolders) {
    const std::string home = m_environment.GetHome();
    EXPECT_EQ(m_identity.GetUserDataFolder("Log"), home + "/data/KARSENT Software/Tollaven/Log");
    // The folder was already built once for the old name, so setting a new product must discard
    // it.
    m_identity.SetValue(kIdentityProduct, "Other");
    EXPECT_EQ(m_identity.GetUserDataFolder("Log"), home + "/data/KARSENT Software/Other/Log");
    EXPECT_EQ(m_identity.GetRegistryKey(""), "Software\\KARSENT Software\\Other");
    std::string cached;
    ASSERT_TRUE(m_identity.GetPath(kIdentityLocalDataFolder, cached));
    EXPECT_EQ(cached, home + "/cache/KARSENT Software/Other");
}

TEST_F(AppIdentityTest, DocumentsFolderFromUserDirsElseHome) {
    const std::string home = m_environment.GetHome();
    EXPECT_EQ(m_identity.GetDocumentsFolder("Downloads"), home + "/Downloads");
    std::filesystem::create_directories(home + "/config");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read. The earlier call found no such file; the next one must look again and replace $HOME.
    std::ofstream(home + "/config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(m_identity.GetDocumentsFolder("Downloads"), home + "/Dokumente/Downloads");
    EXPECT_EQ(m_identity.GetDocumentsFolder(""), home + "/Dokumente");
}

TEST_F(AppIdentityTest, FormatsTitles) {
    m_identity.SetValue(kIdentityVersion, "1.4");
    EXPECT_EQ(m_identity.FormatTitle(true), "Tollaven 1.4 - KARSENT Software");
    EXPECT_EQ(m_identity.FormatTitle(false, "[", "]"), "[Tollaven - KARSENT Software]");
}

TEST_F(AppIdentityTest, ProcessWideInstanceIsShared) {
    EXPECT_EQ(GetAppIdentity(), GetAppIdentity());
    std::string product;
    // This name was set by the test environment, not by the fixture's own identity.
    ASSERT_TRUE(GetAppIdentity()->GetPath(kIdentityProduct, product));
    EXPECT_EQ(product, "Tollaven");
}

} // namespace
} // namespace tollaven
