#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_size_lookup.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;

std::vector<int64_t> SizesOf(const std::vector<std::string>& paths) {
    const std::vector<std::string_view> views(paths.begin(), paths.end());
    std::vector<int64_t> sizes(paths.size(), -2);
    GetFileSizes(views, sizes);
    return sizes;
}

// Whichever way a folder is read (missing, listed, or too large to list and looked at name by
// name), each path gets what a look at that path alone gives, in the order asked.
TEST(GetFileSizes, AgreeWithALookAtEachPath) {
    CTempFolder temp;
    const std::string listed = temp / "listed";
    const std::string large = temp / "large";
    ::mkdir(listed.c_str(), 0755);
    ::mkdir(large.c_str(), 0755);
    testing::WriteWholeFile(listed + "/a.bin", "abc");
    testing::WriteWholeFile(listed + "/b.bin", "");
    testing::WriteWholeFile(listed + "/\xC3\xA9t\xC3\xA9.txt", "ok");
    ::mkdir((listed + "/sub").c_str(), 0755);
    ::symlink("a.bin", (listed + "/to-a").c_str());
    ::symlink("nowhere", (listed + "/dangling").c_str());
    // More entries than a listing reads for the names asked of it.
    for (size_t i = 0; i < kMinNamesForListing * kMaxListedEntriesPerName + 8; ++i)
        testing::WriteWholeFile(large + "/f" + std::to_string(i), std::string(i % 7, 'x'));
    testing::WriteWholeFile(temp / "plain", "12345");

    std::vector<std::string> paths;
    std::vector<int64_t> expected;
    const auto ask = [&](const std::string& path, int64_t size) {
        paths.push_back(path);
        expected.push_back(size);
    };
    // Interleaved, so that the runs of each folder have to be put back in order.
    for (size_t i = 0; i < kMinNamesForListing + 4; ++i) {
        ask(listed + "/new" + std::to_string(i), -1);
        ask(large + "/f" + std::to_string(i), static_cast<int64_t>(i % 7));
        ask(temp / ("missing/x" + std::to_string(i)), -1);
        ask(temp / ("plain/y" + std::to_string(i)), -1); // a file where a folder would be
    }
    ask(listed + "/a.bin", 3);
    ask(listed + "/b.bin", 0);
    ask(listed + "/to-a", 3);
    ask(listed + "/dangling", -1);
    ask(listed + "/A.bin", -1); // another case is looked at, and is no file here
    ask(listed + "/\xC3\xA9t\xC3\xA9.txt", 2);
    ask(listed + "/LONG~1.TXT", -1);
    ask(temp / "plain", 5);      // a run of one
    ask(listed + "/./a.bin", 3); // not normal: looked at as it stands
    ask(listed + "/../listed/a.bin", 3);
    ask(listed + "//a.bin", 3);
    ask("relative/name", -1);
    ask(listed + "/sub", -2); // a folder has the size its file system gives it
    expected.back() = GetFileSizeAt(listed + "/sub");

    const std::vector<int64_t> sizes = SizesOf(paths);
    ASSERT_EQ(sizes.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(sizes[i], expected[i]) << paths[i];
        EXPECT_EQ(sizes[i], GetFileSizeAt(paths[i])) << paths[i];
    }
}

// A folder that may be passed through but not listed hides nothing: its names are looked at
// one by one.
TEST(GetFileSizes, AFolderThatMayNotBeListedIsLookedAtNameByName) {
    CTempFolder temp;
    const std::string folder = temp / "closed";
    ::mkdir(folder.c_str(), 0755);
    testing::WriteWholeFile(folder + "/kept.bin", "1234");
    ::chmod(folder.c_str(), 0311);
    std::vector<std::string> paths;
    for (size_t i = 0; i < kMinNamesForListing; ++i)
        paths.push_back(folder + "/n" + std::to_string(i));
    paths.push_back(folder + "/kept.bin");
    const int answer = testing::RunUnprivileged([&] {
        const std::vector<int64_t> sizes = SizesOf(paths);
        for (size_t i = 0; i + 1 < sizes.size(); ++i) {
            if (sizes[i] != -1)
                return 1;
        }
        return sizes.back() == 4 ? 0 : 2;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(answer, 0);
}

} // namespace
} // namespace tollaven
