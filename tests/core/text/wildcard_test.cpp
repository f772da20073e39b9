/*
 * Tests the wildcard matcher in three ways: a table of chosen cases, a time limit on a pattern
 * full of stars, and random patterns compared with fnmatch. The table also covers the inputs on
 * which fnmatch would disagree, so the random test has to keep away from them.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "core/text/wildcard.h"

namespace tollaven {
namespace {

TEST(MatchWildcard, StarsQuestionMarksAndClasses) {
    // Empty text matches nothing, not even "*", while an empty pattern matches "abc". A class
    // without its closing bracket fails, and a descending range works like the ascending one, so
    // [z-a] accepts 't'. A '-' at the edge of a class does not match itself; [--.] reaches it as
    // the start of a range.
    struct Case {
        const char* text;
        const char* pattern;
        bool caseSensitive;
        bool match;
    } cases[] = {
        {"file.TXT", "*.txt", false, true},
        {"file.TXT", "*.txt", true, false},
        {"file.TXT", "*.[tx]xt", false, true},
        {"file.TXT", "*.[!t]xt", false, false},
        {"file.TXT", "*.[t", false, false},
        {"file.txt", "*.[a-z]xt", true, true},
        {"file.txt", "*.[z-a]xt", true, true},
        {"file.Txt", "*.[a-z]xt", true, false},
        {"file.Txt", "*.[A-Z]xt", false, true},
        {"file.txt", "*.[!a-s]xt", true, true},
        {"a-b", "a[-]b", true, false},
        {"a-b", "a[a-]b", true, false},
        {"a-b", "a[--.]b", true, true},
        {"a]b", "a[]]b", true, false},
        {"a*b", "a[*]b", true, true},
        {"a?b", "a[?]b", true, true},
        {"axb", "a[!]b", true, false},
        {"abc", "", true, true},
        {"", "", true, false},
        {"", "*", true, false},
        {"abc", "*", true, true},
        {"abc", "a*", true, true},
        {"abc", "*c", true, true},
        {"abc", "a*b*c", true, true},
        {"abc", "a*b*c*", true, true},
        {"abc", "a*b*c*d", true, false},
        {"abc", "a?c", true, true},
        {"ac", "a?c", true, false},
        {"abcabd", "*abd", true, true},
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*ppix", true, false},
        {"http://www.example.com/a/b.html", "http://*.example.com/*", false, true},
        {"\xC3\xA9t\xC3\xA9.txt", "?*.txt", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchWildcard(c.text, c.pattern, c.caseSensitive), c.match)
            << c.text << " ~ " << c.pattern;
    }
}

// Many stars against a long text that almost matches: a backtracking matcher takes time that
// grows like length^stars here.
TEST(MatchWildcard, ManyStarsStayFast) {
    std::string text(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    // The text has no 'b', so the match can fail only at this last piece, after the 40 stars
    // before it have found their 'a'.
    pattern += "*b";
    // A steady clock is not moved by changes to the system time, which could distort the measured
    // span.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MatchWildcard(text, pattern, true));
    EXPECT_TRUE(MatchWildcard(text + "b", pattern, true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Where the two agree by definition (no empty text, no malformed or descending classes),
// fnmatch(3) with FNM_NOESCAPE is an independent judge.
TEST(MatchWildcard, AgreesWithFnmatchOnWellFormedPatterns) {
    std::mt19937 random(12345);
    const std::string alphabet = "abAB.-/";
    // The classes are closed and ascending. [!B-b] tests byte order: 'a' lies between 'B' and 'b'
    // and is refused, while 'A' lies just before 'B' and is accepted.
    const char* pieces[] = {"*", "?", "[ab]", "[!a]", "[a-c]", "[!B-b]", "a", "b", "A", ".", "/"};
    auto pick = [&](size_t n) { return random() % n; };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // The added 1 keeps the text from being empty, since fnmatch lets "*" match an empty text
        // and MatchWildcard does not.
        size_t textLength = 1 + pick(8);
        for (size_t i = 0; i < textLength; ++i)
            text += alphabet[pick(alphabet.size())];
        std::string pattern;
        // At least one piece is needed as well: an empty pattern matches "abc" here, but not in
        // fnmatch.
        size_t pieceCount = 1 + pick(6);
        for (size_t i = 0; i < pieceCount; ++i)
            pattern += pieces[pick(std::size(pieces))];
        // fnmatch returns 0 for a match. Without FNM_PATHNAME and FNM_PERIOD its stars also cross
        // '/' and take a leading '.', as the matcher's do.
        bool expected = fnmatch(pattern.c_str(), text.c_str(), FNM_NOESCAPE) == 0;
        ASSERT_EQ(MatchWildcard(text, pattern, true), expected) << text << " ~ " << pattern;
    }
}

} // namespace
} // namespace tollaven
