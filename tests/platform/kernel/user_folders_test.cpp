/*
 * Checks where the user's folders are looked for and how private folders are made. UserFoldersTest
 * supplies a throwaway home, and CScopedEnvironment points HOME and the XDG variables at it for
 * the length of a test. ParseUserDirsText is tried on fixed text with a fixed home, while
 * GetXdgUserFolder is compared with the answers of xdg-user-dir, a child process that inherits the
 * same changed environment. The environment belongs to the whole process, so these tests must not
 * overlap with others that use it.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

// Sets a variable, or removes it when the value is null, and puts the earlier state back at the
// end of the scope.
class CScopedEnvironment {
public:
    CScopedEnvironment(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        // Kept apart from the text so that a variable that was unset is removed again, not
        // restored as an empty one.
        m_hadValue = old != nullptr;
        // Copied before the change below, since setenv and unsetenv may invalidate the pointer
        // from getenv.
        m_old = m_hadValue ? old : "";
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnvironment() {
        if (m_hadValue)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_name;
    bool m_hadValue = false;
    std::string m_old;
};

class UserFoldersTest : public ::testing::Test {
protected:
    UserFoldersTest() {
        std::string pattern = "/tmp/tollaven_folders_XXXXXX";
        // mkdtemp changes the string in place. If it fails, m_home stays empty.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_home = pattern;
    }
    ~UserFoldersTest() override {
        std::error_code error;
        // The overload with an error code reports a failed removal through it instead of throwing
        // out of the destructor.
        std::filesystem::remove_all(m_home, error);
    }

    void WriteUserDirs(const std::string& text) {
        std::filesystem::create_directories(m_home + "/.config");
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before anything reads it.
        std::ofstream(m_home + "/.config/user-dirs.dirs") << text;
    }

    // What the desktop's own tool answers, the oracle for our reading.
    static std::string AskXdgUserDir(const char* name) {
        // The name goes into the shell command without quotes and so must be a plain word. A
        // missing tool leaves the output empty, as its error message is discarded.
        const std::string command = std::string("xdg-user-dir ") + name + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr)
            return "?";
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string m_home;
};

TEST_F(UserFoldersTest, BaseFoldersFollowTheEnvironment) {
    CScopedEnvironment home("HOME", m_home.c_str());
    CScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    // The trailing slash must be dropped from the result. The relative value in the next line is
    // ignored, so the cache folder falls back to its default below the home folder.
    CScopedEnvironment data("XDG_DATA_HOME", "/srv/data/");
    CScopedEnvironment cache("XDG_CACHE_HOME", "not/absolute");
    EXPECT_EQ(GetHomeFolder(), m_home);
    EXPECT_EQ(GetXdgConfigHome(), m_home + "/.config");
    EXPECT_EQ(GetXdgDataHome(), "/srv/data");
    EXPECT_EQ(GetXdgCacheHome(), m_home + "/.cache");
}

TEST_F(UserFoldersTest, HomeComesFromThePasswordDatabaseWithoutHome) {
    CScopedEnvironment home("HOME", nullptr);
    const std::string found = GetHomeFolder();
    ASSERT_FALSE(found.empty());
    // The real path depends on the account that runs the test, so only its being absolute is
    // checked.
    EXPECT_EQ(found.front(), '/');
}

TEST_F(UserFoldersTest, ParsesUserDirsLines) {
    // The text covers the edge cases: an escaped quote inside a value, a trailing slash, a
    // relative path, a longer variable name that merely begins with $HOME, a missing end quote,
    // and one name given twice, where the later line wins.
    const char* const text = "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
                             "XDG_DOWNLOAD_DIR=\"/data/downloads/\"\n"
                             "XDG_MUSIC_DIR=\"relative\"\n"
                             "XDG_VIDEOS_DIR=\"$HOMEVIDEOS\"\n"
                             "XDG_PICTURES_DIR=\"$HOME\"\n"
                             "XDG_PUBLICSHARE_DIR=\"$HOME/a\"\n"
                             "XDG_PUBLICSHARE_DIR=\"$HOME/b\"\n"
                             "XDG_TEMPLATES_DIR=\"$HOME/unclosed\n";
    const struct {
        // The part between XDG_ and _DIR. It must match whole: "DOC" finds nothing although
        // DOCUMENTS is there.
        const char* name;
        const char* expected; // null: no usable line
    } cases[] = {
        {"DESKTOP", "/h/Desktop"},
        {"DOCUMENTS", "/h/My \"Docs\""},
        {"DOWNLOAD", "/data/downloads"},
        {"MUSIC", nullptr},
        {"VIDEOS", nullptr},
        {"PICTURES", "/h"},
        {"PUBLICSHARE", "/h/b"},
        {"TEMPLATES", nullptr},
        {"DOC", nullptr},
    };
    for (const auto& test : cases) {
        // The marker shows that a failed parse leaves the caller's path as it was.
        std::string path = "unchanged";
        const bool found = ParseUserDirsText(text, test.name, "/h", path);
        EXPECT_EQ(found, test.expected != nullptr) << test.name;
        EXPECT_EQ(path, test.expected != nullptr ? test.expected : "unchanged") << test.name;
    }
}

TEST_F(UserFoldersTest, UserFoldersAgreeWithXdgUserDir) {
    CScopedEnvironment home("HOME", m_home.c_str());
    CScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    // No user-dirs.dirs exists yet, so a working tool answers with the home folder; another answer
    // means it cannot serve for comparison.
    if (AskXdgUserDir("DOCUMENTS") != m_home) {
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true")
            FAIL() << "needed under CI=true: xdg-user-dir (Debian package xdg-user-dirs)";
        GTEST_SKIP() << "xdg-user-dir (Debian package xdg-user-dirs) is not installed";
    }
    // Without the file the tool falls back to the home folder; we report no folder and the
    // caller falls back.
    EXPECT_EQ(GetXdgUserFolder("DOCUMENTS"), "");

    WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DOWNLOAD_DIR=\"/var/dl\"\n");
    EXPECT_EQ(GetXdgUserFolder("DOCUMENTS"), AskXdgUserDir("DOCUMENTS"));
    EXPECT_EQ(GetXdgUserFolder("DOWNLOAD"), AskXdgUserDir("DOWNLOAD"));
    // Compared with a fixed path too, so that the test does not rest on the tool alone.
    EXPECT_EQ(GetXdgUserFolder("DOCUMENTS"), m_home + "/Documents");
}

TEST_F(UserFoldersTest, CreatesPrivateFolders) {
    const std::string path = m_home + "/a/b/c";
    ASSERT_TRUE(CreatePrivateFolderPath(path));
    struct stat info {};
    // The folders made on the way must be private as well, not just the last one.
    for (const std::string& level : {m_home + "/a", m_home + "/a/b", path}) {
        ASSERT_EQ(::stat(level.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
    EXPECT_TRUE(CreatePrivateFolderPath(path + "/")); // already there
    std::ofstream(m_home + "/file") << "x";
    // A plain file is refused, both as the folder itself and as a parent of it.
    EXPECT_FALSE(CreatePrivateFolderPath(m_home + "/file"));
    EXPECT_FALSE(CreatePrivateFolderPath(m_home + "/file/sub"));
    EXPECT_FALSE(CreatePrivateFolderPath("relative/path"));
}

} // namespace
} // namespace tollaven
