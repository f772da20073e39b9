// A data file that failed to load is moved aside under a free name and never replaces
// anything; once it is gone from its path, saves go ahead.
#include <gtest/gtest.h>

#include "core/files/failed_load_guard.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

TEST(FailedLoadGuard, AFileMovedAsideTakesTheFirstFreeNameAndReplacesNothing) {
    testing::CTempFolder folder;
    const std::string path = folder / "Cookies.txt";
    testing::WriteWholeFile(folder / "Cookies.txt.bad", "older");
    testing::WriteWholeFile(folder / "Cookies.txt(2).bad", "older still");
    testing::WriteWholeFile(path, "damaged");
    std::string movedTo;
    ASSERT_TRUE(MoveAsideAsBad(path, &movedTo));
    EXPECT_EQ(movedTo, folder / "Cookies.txt(3).bad");
    EXPECT_EQ(testing::ReadWholeFile(movedTo), "damaged");
    EXPECT_EQ(testing::ReadWholeFile(folder / "Cookies.txt.bad"), "older");
    EXPECT_EQ(testing::ReadWholeFile(folder / "Cookies.txt(2).bad"), "older still");
    EXPECT_FALSE(MoveAsideAsBad(path));
}

TEST(FailedLoadGuard, ASaveGoesAheadOnceTheFailedFileIsGone) {
    testing::CTempFolder folder;
    const std::string path = folder / "Passwords.bf";
    testing::WriteWholeFile(path, "damaged");
    CFailedLoadGuard guard;
    guard.NoteLoad(path, true, 7);
    EXPECT_FALSE(guard.PrepareSave(path, 7));
    ASSERT_TRUE(MoveAsideAsBad(path));
    EXPECT_TRUE(guard.PrepareSave(path, 7));
}

} // namespace
} // namespace tollaven
