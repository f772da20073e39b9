/*
 * Checks how a link is joined to the address of the page or folder it stands on, and when two
 * addresses count as the same site. ResolveUrl is run against web addresses, local paths and bases
 * that do not split, and gives an empty string where no address can be formed. CompareUrls is
 * covered by a table of its own and is also called between ResolveUrl calls, to show that an
 * answer for one base does not leak into the next. That test depends on the order of its calls;
 * the others are tables whose rows stand alone.
 */
#include <gtest/gtest.h>

#include "core/url/url_resolve.h"

namespace tollaven {
namespace {

// One link and the address it must give; the base is the same for the whole table, so it is not
// part of the row.
struct ResolveCase {
    const char* link;
    const char* expected;
};

// The normal and abnormal examples of RFC 3986 section 5.4 that involve the schemes of the
// table ("g:h" and "http:g" name schemes the table does not know).
TEST(ResolveUrl, FollowsTheRfcExamples) {
    // Links are joined to "/b/c/", the path up to its last slash: "../g" drops "c/" and gives
    // "/b/g". The query "?q" survives only where the link is empty or just a fragment.
    const char* base = "http://a/b/c/d;p?q";
    // Surplus ".." segments are dropped at the root, so "../../../g" still gives "/g". Dot
    // segments are removed from the path alone: "g;x=1/../y" shrinks to "y" because ';' is an
    // ordinary path character, while "g?y/../x" keeps its query as written.
    const ResolveCase cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(ResolveUrl(base, c.link, false), c.expected) << c.link;
}

// How much is taken from the base depends on the link: "//other/x" takes the scheme alone,
// "?page=2" the path as well, and an absolute link nothing. Backslashes in relative links are read
// as slashes. The base's query is cut off before its folder is looked for, so "/dir?x=1" has the
// folder "/", not "/dir/".
TEST(ResolveUrl, ResolvesAgainstAddresses) {
    struct Case {
        const char* base;
        const char* link;
        bool folder;
        const char* expected;
    } cases[] = {
        {"http://h/dir/page.html", "img/a.gif", false, "http://h/dir/img/a.gif"},
        {"http://h/dir/", "img/a.gif", false, "http://h/dir/img/a.gif"},
        {"http://h/dir?x=1", "img/a.gif", false, "http://h/img/a.gif"},
        {"http://h/dir/?x=1", "img/a.gif", false, "http://h/dir/img/a.gif"},
        {"http://h", "x.html", false, "http://h/x.html"},
        {"http://h/a/b/c.html", "../../x", false, "http://h/x"},
        {"http://h/a/b/c.html", "../../../x", false, "http://h/x"},
        {"http://h/a/b/c.html", "/../../etc/passwd", false, "http://h/etc/passwd"},
        {"ftp://h/pub", "file.txt", true, "ftp://h/pub/file.txt"},
        {"ftp://h/pub", "file.txt", false, "ftp://h/file.txt"},
        {"http://h:8080/a/b", "c", false, "http://h:8080/a/c"},
        // The base's password never reaches a link; its user is written in lower case.
        {"http://User:Secret@h/d/", "x", false, "http://user@h/d/x"},
        {"http://h/d/p.html", "sub\\..\\x.html", false, "http://h/d/x.html"},
        {"http://h/d/p.html", "?page=2", false, "http://h/d/p.html?page=2"},
        {"http://h", "?page=2", false, "http://h/?page=2"},
        // Absolute links keep their text but lose dot segments.
        {"http://h/d/", "HTTP://Other:81/A/../B?x=/../", false, "HTTP://Other:81/B?x=/../"},
        {"http://h/d/", "  ftp://o", false, "ftp://o"},
        {"http://h/d/", "javascript:go('/a/../b')", false, "javascript:go('/a/../b')"},
        {"http://h/d/", "mailto:a@b.c", false, "mailto:a@b.c"},
        {"https://h/d/", "//other/x", false, "https://other/x"},
        {"https://h/d/", "\\\\other\\x", false, "https://other/x"},
        {"https://h/d/", "//", false, ""},
        {"https://h/d/", "//bad\r\nhost/", false, ""},
        {"http://h/d/", "file:///home/u/a.html", false, "/home/u/a.html"},
        {"not an address", "x", false, ""},
        {"http://h/d/p", "", false, "http://h/d/p"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(c.base, c.link, c.folder), c.expected) << c.base << " + " << c.link;
}

// The line break sits in the host part, which SplitUrl refuses. The whole text, double slash
// included, is then put behind "/d/" unchanged.
TEST(ResolveUrl, AHostileAbsoluteLinkStaysOnTheBaseHost) {
    // It does not split, so it is a relative path on the page's own host.
    EXPECT_EQ(ResolveUrl("http://h/d/", "http://evil\r\n/x", false),
              "http://h/d/http://evil\r\n/x");
}

TEST(ResolveUrl, ResolvesAgainstLocalFolders) {
    struct Case {
        const char* base;
        const char* link;
        // Needed for "/home/u/site", where "site" would otherwise be dropped as a file name; a
        // base ending in a slash is a folder without it.
        bool folder;
        const char* expected;
    } cases[] = {
        {"C:\\site\\index.html", "x.html", false, "C:/site/x.html"},
        {"C:\\site\\index.html", "\\x.html", false, ""},
        {"C:\\site\\index.html", "..\\..\\..\\x.html", false, "C:/x.html"},
        {"/home/u/site/index.html", "img/../a.gif", false, "/home/u/site/a.gif"},
        {"/home/u/site/index.html", "../../../../../x", false, "/x"},
        {"/home/u/site", "a", true, "/home/u/site/a"},
        {"/home/u/site/", "./a", false, "/home/u/site/a"},
        {"file:///home/u/site/index.html", "a", false, "/home/u/site/a"},
        {"/home/u/site/index.html", "/img/a.gif", false, ""},
        {"/home/u/site/index.html", "D:\\x\\..\\y", false, "D:/y"},
        {"/home/u/site/index.html", "file:///etc/../tmp/x", false, "/tmp/x"},
        {"/home/u/site/index.html", "http://h/x", false, "http://h/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveUrl(c.base, c.link, c.folder), c.expected) << c.base << " + " << c.link;
}

// The page address that links are resolved against is split once and remembered: a new
// address, even one written into the same buffer, and a base that does not split are never
// answered from what the last one gave.
TEST(ResolveUrl, AnswersEachBaseByItsOwnText) {
    std::string base = "http://one.test/a/page.html";
    // Keeps the first address in a buffer of its own, because the next steps overwrite base and
    // later ones come back to this text.
    const std::string first = base;
    EXPECT_EQ(ResolveUrl(base, "x.html", false), "http://one.test/a/x.html");
    EXPECT_TRUE(CompareUrls(base, "http://ONE.test/z", false, false));
    base.replace(7, 3, "two");
    EXPECT_EQ(ResolveUrl(base, "x.html", false), "http://two.test/a/x.html");
    EXPECT_FALSE(CompareUrls(base, "http://one.test/z", false, false));
    // The last good base was two.test; an empty result shows that a failed split does not fall
    // back on it.
    EXPECT_EQ(ResolveUrl("no base", "x.html", false), "");
    EXPECT_FALSE(CompareUrls("no base", "http://one.test/", false, false));
    // Returns to the first address after a failure, which must not block a later good base. From
    // "/a/" the ".." leads to the root.
    EXPECT_EQ(ResolveUrl(first, "../y.html", false), "http://one.test/y.html");
    // Here the base is rebuilt from its parts: host in lower case, port kept because 8443 is not
    // the default, and a "/" put before the query. The query stays because the link is just a
    // fragment.
    EXPECT_EQ(ResolveUrl("https://Three.test:8443?q", "#f", false), "https://three.test:8443/?q#f");
    // The host comes from the link and keeps its capital, unlike a host taken from the base.
    EXPECT_EQ(ResolveUrl(first, "//Four.test/b", false), "http://Four.test/b");
    // The link's host four.test must not have replaced the remembered base.
    EXPECT_TRUE(CompareUrls(first, "http://one.test/", false, false));
}

// For web addresses the host decides, ignoring letter case; scheme and port play no part, so http
// and ftp on port 2121 still match. A local path and a web address do not match, nor does anything
// empty or unsplittable.
TEST(CompareUrls, SameSiteForAddressesAndLocalPaths) {
    struct Case {
        const char* first;
        const char* second;
        // With local paths, false accepts any two of them; true asks that the second lie under the
        // first, with letter case counting.
        bool subtree;
        bool domain;
        bool same;
    } cases[] = {
        {"http://www.a.com/x", "http://WWW.A.com/y", false, false, true},
        {"http://www.a.com/x", "ftp://www.a.com:2121/", false, false, true},
        {"http://www.a.com/", "http://img.a.com/", false, false, false},
        {"http://www.a.com/", "http://img.a.com/", false, true, true},
        {"http://a.com/", "http://www.a.com/", false, true, true},
        {"http://www.a.com/", "http://www.b.com/", false, true, false},
        {"http://h/", "", false, false, false},
        {"", "http://h/", false, false, false},
        {"http://h/", "/home/x", false, false, false},
        {"http://h/", "file:///x", false, false, false},
        {"http://h/", "not an address", false, false, false},
        {"/home/u", "http://h/", false, false, false},
        {"/home/u", "/etc/x", false, false, true},
        {"/home/u/site", "/home/u/site/a.html", true, false, true},
        {"/home/u/site", "/home/u/SITE/a.html", true, false, false},
        {"file:///home/u/site", "file:///home/u/site/x", true, false, true},
        {"/home/u/site", "/etc/x", true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareUrls(c.first, c.second, c.subtree, c.domain), c.same)
            << c.first << " / " << c.second;
    }
}

} // namespace
} // namespace tollaven
