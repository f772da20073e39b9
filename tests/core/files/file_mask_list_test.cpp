/*
 * Checks the filter that decides by include and exclude masks whether a file name passes. A name
 * must match an include mask, if that side is on and has masks, and must match no exclude mask
 * while that side is on. The mask texts are split, trimmed and normalised when set, so reading
 * them back can give a different text with the same meaning.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_mask_list.h"

namespace tollaven {
namespace {

using Masks = std::vector<std::string>;

TEST(FileMaskList, IncludeThenExclude) {
    CFileMaskList pages("*.htm;*.html", "", ';');
    EXPECT_TRUE(pages.IsIncludeEnabled());
    EXPECT_TRUE(pages.IsExcludeEnabled());
    EXPECT_TRUE(pages.Match("index.html", false));
    // Blanks around the name are ignored, and false as the second argument ignores case; true,
    // below, makes the case count.
    EXPECT_TRUE(pages.Match("  INDEX.HTM \t", false));
    EXPECT_FALSE(pages.Match("INDEX.HTM", true));
    EXPECT_FALSE(pages.Match("logo.gif", false));

    CFileMaskList everything("", "", ';');
    EXPECT_TRUE(everything.Match("logo.gif", false));

    CFileMaskList some("*", "*.exe; *.zip", ';');
    EXPECT_TRUE(some.Match("a.html", false));
    EXPECT_FALSE(some.Match("setup.EXE", false));
    some.SetExcludeEnabled(false);
    EXPECT_TRUE(some.Match("setup.EXE", false));

    // A default-made list starts with both sides off, and setting the text does not switch one on,
    // so the GIF passes until the include side is enabled.
    CFileMaskList off;
    off.SetIncludeText("*.html", ";");
    EXPECT_TRUE(off.Match("a.gif", false));
    off.SetIncludeEnabled(true);
    EXPECT_FALSE(off.Match("a.gif", false));
}

TEST(FileMaskList, StarDotStarMatchesEveryName) {
    CFileMaskList list("*.*", "", ';');
    EXPECT_EQ(list.GetIncludeMasks(), (Masks{"*"}));
    EXPECT_TRUE(list.Match("README", false));
}

TEST(FileMaskList, BlankPiecesAreNotMasks) {
    // An empty mask would match every name and so exclude everything.
    CFileMaskList list("*.html", " ; ;", ';');
    EXPECT_TRUE(list.GetExcludeMasks().empty());
    EXPECT_TRUE(list.Match("a.html", false));
}

TEST(FileMaskList, TextsRoundTrip) {
    CFileMaskList list;
    list.SetIncludeText("a;b", ";");
    // The separator follows the last mask too; the blank piece this makes is dropped on reading
    // back.
    EXPECT_EQ(list.GetIncludeText(';'), "a;b;");
    list.SetIncludeText(list.GetIncludeText(';'), ";");
    EXPECT_EQ(list.GetIncludeMasks(), (Masks{"a", "b"}));
    // Each character of the second argument is a separator, so this text splits at both commas and
    // semicolons.
    list.SetExcludeText(" *.gif,*.*; x ", ",;");
    EXPECT_EQ(list.GetExcludeMasks(), (Masks{"*.gif", "*", "x"}));
    EXPECT_EQ(list.GetExcludeText('|'), "*.gif|*|x|");
    list.Clear();
    EXPECT_EQ(list.GetIncludeText(';'), "");
    EXPECT_FALSE(list.IsIncludeEnabled());
    EXPECT_FALSE(list.IsExcludeEnabled());
}

} // namespace
} // namespace tollaven
