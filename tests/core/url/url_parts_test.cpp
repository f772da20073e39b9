/*
 * Checks the helpers that cut an address or local path as plain text, and those that build a local
 * or numbered name from one. The tests are tables of literal inputs and results, share no state
 * and can run in any order. Hosts, folders and extensions come back as written, with their letter
 * case and separators kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/url/url_parts.h"

namespace tollaven {
namespace {

TEST(UrlParts, FindsPathAndHost) {
    struct Case {
        const char* text;
        // npos when nothing follows the host; a '?' starts the path even without a slash.
        size_t path;
        const char* host;
        size_t hostOffset;
    } cases[] = {
        {"http://user:pw@Host:81/p/q", 22, "Host:81", 15},
        {"http://h", std::string::npos, "h", 7},
        {"http://h?x=/y", 8, "h", 7},
        // An '@' behind the host belongs to the path or query, not to a user.
        {"http://h/p?mail=a@b.com/x", 8, "h", 7},
        {"http://h?mail=a@b.com", 8, "h", 7},
        {"gopher://h/x", 10, "h", 9},
        {"example.com/x", 11, "example.com", 0},
        {"u@example.com", std::string::npos, "example.com", 2},
        {"mailto:a@b.c", std::string::npos, "b.c", 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindUrlPath(c.text), c.path) << c.text;
        size_t offset = 0;
        EXPECT_EQ(FindUrlHost(c.text, &offset), c.host) << c.text;
        EXPECT_EQ(offset, c.hostOffset) << c.text;
        EXPECT_EQ(GetUrlHost(c.text), c.host) << c.text;
    }
    // Starts at 0 so that npos can come only from the call. Offset 0 is a real answer, as for
    // "example.com/x", so it cannot mean "no host".
    size_t offset = 0;
    EXPECT_EQ(FindUrlHost("", &offset), "");
    EXPECT_EQ(offset, std::string::npos);
}

// Trailing dots are not counted as labels but stay in the answer. A host of one label has no
// domain, with or without a dot behind it.
TEST(UrlParts, HostDomainIsTheLastTwoLabels) {
    struct Case {
        const char* host;
        const char* domain;
    } cases[] = {
        {"www.example.com", "example.com"},
        {"a.b.example.com", "example.com"},
        {"example.com", "example.com"},
        {"www.example.com..", "example.com.."},
        {"localhost", ""},
        {"localhost.", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetHostDomain(c.host), c.domain) << c.host;
}

TEST(UrlParts, FileNameFolderAndExtension) {
    struct Case {
        const char* text;
        const char* name;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"http://h/dir/a.html", "a.html", "http://h/dir/", ".html"},
        {"http://h/dir/", "dir/", "http://h/", ""},
        {"http://h", "h", "http://", ""},
        {"/home/u/a.tar.gz", "a.tar.gz", "/home/u/", ".gz"},
        {"C:\\dir.old\\name", "name", "C:\\dir.old\\", ""},
        {"a.txt", "a.txt", "a.txt", ".txt"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileNamePart(c.text), c.name) << c.text;
        EXPECT_EQ(GetFolderPart(c.text), c.folder) << c.text;
        EXPECT_EQ(FindPathExtension(c.text), c.extension) << c.text;
    }
}

// A last segment without an extension is taken for a folder, with or without its slash. The
// ".html" is left off for ftp addresses.
TEST(UrlParts, DefaultLocalNameOfFolders) {
    struct Case {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/dir/", "http://h/dir/[default].html"},
        {"ftp://h/pub/", "ftp://h/pub/[default]"},
        {"http://h/dir.old/", "http://h/dir.old/[default].html"},
        {"http://h/a.htm", "http://h/a.htm"},
        {"http://h/dir", "http://h/dir/[default].html"},
        {"http://h/dir//", "http://h/dir/[default].html"},
        // A host name's dots do not make an extension.
        {"http://example.com", "http://example.com/[default].html"},
        {"/home/u/site/", "/home/u/site/[default].html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDefaultLocalName(c.address), c.name) << c.address;
}

// A number in brackets before the extension is raised by one; anything else in the brackets is
// part of the name and gets "(1)" behind it. Counting stops at 2147483647, where the name comes
// back unchanged, so a caller looking for a free name must not expect a new one from each call.
TEST(UrlParts, NumberedFileNames) {
    struct Case {
        const char* name;
        const char* next;
    } cases[] = {
        {"a.txt", "a(1).txt"},
        {"a(9).txt", "a(10).txt"},
        {"a(x).txt", "a(x)(1).txt"},
        {"a()", "a()(1)"},
        {"name", "name(1)"},
        {"dir.x/name", "dir.x/name(1)"},
        {"", "(1)"},
        {"a(99999999999).txt", "a(2147483647).txt"},
        {"a(2147483647).txt", "a(2147483647).txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextNumberedFileName(c.name), c.next) << c.name;
}

} // namespace
} // namespace tollaven
