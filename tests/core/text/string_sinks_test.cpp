/*
 * Splits short texts into two sinks, one collecting the pieces in the caller's vector and one
 * joining them in the caller's string. Both add behind what the target already holds, and Clear
 * empties the target itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/string_sinks.h"
#include "core/text/text_split.h"

namespace tollaven {
namespace {

using Pieces = std::vector<std::string>;

TEST(StringSinks, ArrayCollectsTrimsAndHandsBack) {
    Pieces target{"kept"};
    CStringArraySink sink(target, true);
    SplitAtChar(" a , b,,c ", sink, ',');
    EXPECT_EQ(target, (Pieces{"kept", "a", "b", "", "c"}));
    // The count covers the whole vector, "kept" included: 1 + 4 pieces.
    EXPECT_EQ(sink.GetCount(), 5);
    std::string piece;
    ASSERT_TRUE(sink.GetNext(piece));
    EXPECT_EQ(piece, "kept");
    ASSERT_TRUE(sink.GetNext(piece));
    EXPECT_EQ(piece, "a");
    sink.Clear();
    EXPECT_TRUE(target.empty());
    EXPECT_FALSE(sink.GetNext(piece));
    EXPECT_EQ(piece, "");
    EXPECT_TRUE(sink.Add(" x "));
    EXPECT_EQ(target, (Pieces{"x"}));
}

TEST(StringSinks, JoinAppendsASeparatorAfterEachPiece) {
    std::string text = "start:";
    CStringJoinSink sink(&text, ";");
    SplitAtChar("a,b", sink, ',');
    EXPECT_EQ(text, "start:a;b;");
    EXPECT_EQ(sink.GetCount(), 2);
    std::string piece = "x";
    EXPECT_FALSE(sink.GetNext(piece));
    EXPECT_EQ(piece, "");
    sink.Clear();
    EXPECT_EQ(text, "");

    // Without a target string the sink reports failure from Add.
    CStringJoinSink nowhere(nullptr);
    EXPECT_FALSE(nowhere.Add("a"));
}

} // namespace
} // namespace tollaven
