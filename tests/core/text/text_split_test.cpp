/*
 * Runs the attribute parser and the splitters into a sink that records its pieces, then compares
 * the recorded lists. The sink also steers the scan, because a false answer from Add ends it.
 * Attribute lookup is tested without a sink, through a match object that the call fills in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_split.h"

namespace tollaven {
namespace {

// Records what it is given; answers false once `limit` pieces arrived.
class CRecordingSink : public IStringSink {
public:
    explicit CRecordingSink(size_t limit = SIZE_MAX) : m_limit(limit) {}
    void Clear() override { pieces.clear(); }
    bool Add(std::string_view text) override {
        // The piece is copied and stored before the answer is worked out, so the one that reaches
        // the limit is kept: with a limit of 1 the first Add records its text and returns false.
        pieces.emplace_back(text);
        return pieces.size() < m_limit;
    }
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return static_cast<int>(pieces.size()); }

    std::vector<std::string> pieces;

private:
    size_t m_limit;
};

using Pieces = std::vector<std::string>;

TEST(ParseAttributeList, ReadsEveryQuotingStyleAndLoneNames) {
    // The count covers pairs only, not lone names. An empty value counts when it is quoted, as in
    // a="", but a name whose '=' is followed by nothing is dropped and is not reported as lone
    // either. An open quote runs to the end of the text.
    struct Case {
        const char* text;
        int count;
        Pieces names;
        Pieces values;
        Pieces lone;
    } cases[] = {
        {"a=\"1\" b='x y' c=3 d", 3, {"a", "b", "c"}, {"1", "x y", "3"}, {"d"}},
        {"  x = \"open quote", 1, {"x"}, {"open quote"}, {}},
        {"flag other=1", 1, {"other"}, {"1"}, {"flag"}},
        {"name = ", 0, {}, {}, {}},
        {"=v", 1, {""}, {"v"}, {}},
        {"a=\"\" b=", 1, {"a"}, {""}, {}},
        {"", 0, {}, {}, {}},
        {"k='it\"s'", 1, {"k"}, {"it\"s"}, {}},
    };
    for (const Case& c : cases) {
        CRecordingSink names, values, lone;
        EXPECT_EQ(ParseAttributeList(c.text, &names, &values, &lone), c.count) << c.text;
        EXPECT_EQ(names.pieces, c.names) << c.text;
        EXPECT_EQ(values.pieces, c.values) << c.text;
        EXPECT_EQ(lone.pieces, c.lone) << c.text;
    }
}

TEST(ParseAttributeList, OneSinkAlternatesAndASinkCanStopTheScan) {
    CRecordingSink both;
    // With no sink for values, each value goes to the name sink right after its name.
    EXPECT_EQ(ParseAttributeList("a=1 b=2", &both, nullptr), 2);
    EXPECT_EQ(both.pieces, (Pieces{"a", "1", "b", "2"}));

    // The sink refuses more after "a", so the value 1 is not delivered, yet the pair it belongs to
    // is counted.
    CRecordingSink stopAfterOne(1);
    EXPECT_EQ(ParseAttributeList("a=1 b=2 c=3", &stopAfterOne, nullptr, nullptr), 1);
    EXPECT_EQ(stopAfterOne.pieces, (Pieces{"a"}));
}

TEST(FindAttribute, MatchesTheWholeNameOnly) {
    const char* text = "hreflang=en HREF='/a b' nowrap";
    CAttributeMatch match;
    // hreflang comes first and begins with href, so a prefix comparison would return en here. The
    // match reports the name as spelled in the text.
    ASSERT_TRUE(FindAttribute(text, "href", match, true));
    EXPECT_EQ(match.name, "HREF");
    EXPECT_EQ(match.value, "/a b");
    EXPECT_TRUE(match.hasValue);
    EXPECT_FALSE(FindAttribute(text, "href", match, false));
    EXPECT_FALSE(FindAttribute(text, "hre", match, true));
    ASSERT_TRUE(FindAttribute(text, "NOWRAP", match, true));
    // A lone name is found too; hasValue tells it apart from a name with an empty value.
    EXPECT_FALSE(match.hasValue);
    EXPECT_FALSE(FindAttribute(text, "  ", match, true));
    EXPECT_FALSE(FindAttribute(text, "", match, true));
}

TEST(Split, KeepsEmptyRunsButNotATrailingEmptyOne) {
    // An empty piece is delivered only when a separator ends it, so "," gives one piece and the
    // empty text none.
    struct Case {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"a,,b,", {"a", "", "b"}},
        {",", {""}},
        {"a", {"a"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CRecordingSink sink;
        SplitAtChar(c.text, sink, ',');
        EXPECT_EQ(sink.pieces, c.pieces) << c.text;
        // The old entry must be gone afterwards: SplitText replaces the contents of the vector.
        std::vector<std::string> array{"stale"};
        SplitText(c.text, array, ',', false);
        EXPECT_EQ(array, c.pieces) << c.text;
    }
    CRecordingSink byString;
    SplitAtString("a\r\nb\r\n\r\nc", byString, "\r\n");
    EXPECT_EQ(byString.pieces, (Pieces{"a", "b", "", "c"}));
    CRecordingSink none;
    // With a zero character as separator nothing is delivered, not even the whole text.
    SplitAtChar("a,b", none, '\0');
    EXPECT_TRUE(none.pieces.empty());

    std::vector<std::string> trimmed;
    SplitText(" *.gif ; *.jpg ;", trimmed, ';', true);
    EXPECT_EQ(trimmed, (Pieces{"*.gif", "*.jpg"}));
}

} // namespace
} // namespace tollaven
