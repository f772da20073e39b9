/*
 * Checks the two static lookups of the keyword tables, one by exact case within a language and one
 * for tag names in any case, then their use after Instance(false).
 */
#include <gtest/gtest.h>

#include "viewers/editor/syntax_keyword_tables.h"

namespace tollaven {
namespace {

struct SKeywordCase {
    const char* word;
    int32_t language;
    bool keyword;
};

TEST(SyntaxKeywordTables, LooksWordsUpWithTheirCaseInTheLanguagesSet) {
    // "Name" is found where "NAME" is not, so the spelling must match exactly. Languages 0 and -1
    // find nothing, even for a word that language 1 knows.
    const SKeywordCase cases[] = {
        {"table", 1, false}, // the markup set holds upper case
        {"TABLE", 1, true},  {"Name", 1, true}, {"NAME", 1, false},  {"int", 3, true},
        {"INT", 3, false},   {"int", 2, false}, {"int", 1, false},   {"__declspec", 3, true},
        {"wmain", 3, true},  {"", 3, false},    {"TABLE", 0, false}, {"TABLE", -1, false},
    };
    for (const SKeywordCase& c : cases)
        EXPECT_EQ(CSyntaxKeywordTables::IsSyntaxKeyword(c.word, c.language), c.keyword)
            << c.word << " in " << c.language;
}

TEST(SyntaxKeywordTables, TagNamesAreFoldedToUpperCase) {
    // "blockquotes" shows that a known name followed by more letters is no match; the last entry
    // feeds in bytes above 127.
    const std::pair<const char*, bool> cases[] = {
        {"table", true},     {"TaBlE", true},  {"h1", true},         {"name", false},
        {"", false},         {"blink", false}, {"blockquote", true}, {"blockquotes", false},
        {"\xc3\xa9", false},
    };
    for (const auto& [word, known] : cases)
        EXPECT_EQ(CSyntaxKeywordTables::IsMarkupTagName(word), known) << word;
}

TEST(SyntaxKeywordTables, AreBuiltAgainAfterBeingDeleted) {
    EXPECT_NE(CSyntaxKeywordTables::Instance(true), nullptr);
    EXPECT_EQ(CSyntaxKeywordTables::Instance(false), nullptr);
    // The static lookup works straight after Instance(false) returned null, so callers need not
    // call Instance(true) first.
    EXPECT_TRUE(CSyntaxKeywordTables::IsSyntaxKeyword("while", 3));
}

} // namespace
} // namespace tollaven
