/*
 * Exercises the helpers that classify, split and join local paths, and the one that reduces a path
 * to a relative form that cannot climb out of its folder. Tables of inputs run through plain
 * functions, so the cases share no state and their order does not matter. The two halves meet
 * where MakeAbsolutePath joins a folder to what MakeSafeRelativePath returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/files/local_path.h"
#include "core/files/safe_local_path.h"

namespace tollaven {
namespace {

// The typed check accepts more than the link check: "/img/a.gif" and "~/Downloads" pass only as
// typed text. "~user" fails both, since the tilde needs a slash after it, and "1:x" fails because
// a drive must be a letter.
TEST(LocalPath, TellsPageLinksFromTypedPaths) {
    struct Case {
        const char* text;
        bool link;
        bool typed;
    } cases[] = {
        {"C:\\x", true, true},     {"c:", true, true},          {"\\\\srv\\share", true, true},
        {"FILE:///x", true, true}, {"/img/a.gif", false, true}, {"~/Downloads", false, true},
        {"~user", false, false},   {"http://h/", false, false}, {"1:x", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLocalPath(c.text), c.link) << c.text;
        EXPECT_EQ(IsLocalPathString(c.text), c.typed) << c.text;
    }
}

TEST(LocalPath, UncPathsAndDriveRoots) {
    struct Case {
        const char* text;
        int unc;
    } cases[] = {
        {"\\\\srv", 1}, {"//srv/", 1}, {"\\/srv\\share", 2}, {"\\\\\\srv", 0}, {"\\srv", 0},
        {"\\\\", 0},    {"", 0},
    };
    // The result is 2 when a share follows the server and 1 for a server alone, with or without a
    // closing slash. Mixed slashes still count, but a third leading backslash or a missing server
    // name gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(IsUncPath(c.text), c.unc) << c.text;
    EXPECT_TRUE(IsDriveRoot("C:"));
    EXPECT_TRUE(IsDriveRoot("c:\\"));
    EXPECT_FALSE(IsDriveRoot("C:\\x"));
    EXPECT_FALSE(IsDriveRoot("C:/"));
    EXPECT_FALSE(IsDriveRoot("1:"));
}

TEST(LocalPath, SplitsDriveAndSharePaths) {
    struct Case {
        const char* path;
        bool ok;
        const char* root;
        const char* rest;
    } cases[] = {
        {"C:\\a\\b", true, "C:\\", "a\\b"},
        {"C:/a/b", true, "C:\\", "/a/b"},
        {"C:", true, "C:\\", ""},
        {"\\\\srv\\share\\a\\b\\", true, "\\\\srv\\share\\", "a\\b\\"},
        {"\\\\srv\\share", true, "\\\\srv\\share\\", ""},
        {"\\\\srv", false, "", ""},
        {"\\", false, "", ""},
        {"x", false, "", ""},
        {"/home/u", false, "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start with old text so that a failed split is seen to clear both of them,
        // not just to return false.
        std::string root = "stale";
        std::string rest = "stale";
        EXPECT_EQ(SplitLocalPath(c.path, root, rest), c.ok) << c.path;
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
}

// Leading "./" and ".\" parts are dropped before joining, and one slash is put between base and
// path only where it is missing. A path that starts with "/" ignores the base, while one that
// starts with a backslash goes under it.
TEST(LocalPath, MakesPathsAbsoluteUnderABase) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/u/dl/", "./.\\a/b", "/home/u/dl/a/b"},
        {"/home/u/dl", "//a", "//a"},
        {"/home/u/dl", "/etc/x", "/etc/x"},
        {"/home/u/dl", "\\x", "/home/u/dl/x"},
        {"/", "a", "/a"},
        {"", "./a", "a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.base, c.path), c.expected) << c.base << " + " << c.path;
}

TEST(LocalPath, FileAddressesBecomePaths) {
    EXPECT_EQ(LocalPathFromFileUrl("file:///home/u/a"), "/home/u/a");
    EXPECT_EQ(LocalPathFromFileUrl("File://C:\\x"), "C:/x");
    EXPECT_EQ(LocalPathFromFileUrl("file:a/b"), "a/b");
    EXPECT_EQ(LocalPathFromFileUrl("C:\\x"), "C:/x");
}

TEST(SafeRelativePath, NeverLeavesTheFolder) {
    using namespace std::string_literals;
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/a/../../../../home/u/.bashrc", "home/u/.bashrc"},
        {"/dir/./sub//file.html", "dir/sub/file.html"},
        {"\\..\\..\\windows\\x", "windows/x"},
        {"a/b/..", "a"},
        {"/..", ""},
        {"/", ""},
        {"~/x", "~/x"},
        {"/%2e%2e/x", "%2e%2e/x"},
        {"/a\0b/c\r\nd"s, "a_b/c__d"},
        {"/.../x", ".../x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSafeRelativePath(c.path), c.expected) << c.path;
    // Joined under a folder, the result stays inside it.
    EXPECT_EQ(MakeAbsolutePath("/dl", MakeSafeRelativePath("/../../etc/passwd")), "/dl/etc/passwd");
}

TEST(SafeRelativePath, CutsLongSegmentsKeepingTheExtension) {
    std::string longName(300, 'a');
    std::string path = "/d/" + longName + ".html";
    std::string safe = MakeSafeRelativePath(path);
    // The 2 counts "d/"; the long segment fills the limit exactly, with its extension included.
    ASSERT_EQ(safe.size(), 2 + kMaxFileNameBytes);
    EXPECT_TRUE(safe.ends_with("aaaa.html"));

    // Two-byte characters are never cut in half.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "\xD0\xB6";
    std::string cut = MakeSafeRelativePath(cyrillic);
    // The 400 bytes are cut to 127 whole characters, 254 bytes, because a 255th byte would be half
    // a character.
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(MakeSafeRelativePath(std::string(255, 'b')), std::string(255, 'b'));
}

} // namespace
} // namespace tollaven
