// The system's version as callers and the support mail see it, and resource bytes by type and id.

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <regex>
#include <string>
#include <vector>

#include "core/shell/resource_data.h"
#include "core/shell/system_version.h"
#include "res/resource_ids.h"

namespace tollaven {
namespace {

TEST(SystemVersion, CallersTakeTheirModernBranchesAndTheTextNamesTheKernel) {
    // Each pair goes through the direct check and the cached one, which have to agree.
    for (const auto& [major, minor] : std::vector<std::pair<int, int>>{{4, 0}, {5, 1}, {6, 0}}) {
        EXPECT_TRUE(IsWindowsVersionAtLeast(major, minor));
        EXPECT_TRUE(IsWindowsVersionAtLeastCached(major, minor));
    }
    EXPECT_TRUE(IsWindowsXPOrLater());

    struct utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const std::string text = GetWindowsVersionText();
    // Three fields with single blanks between them, the last in parentheses, so no field may hold
    // a blank itself.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+ \S+ \(\S+\))"))) << text;
    EXPECT_TRUE(text.starts_with(std::string(names.sysname) + " " + names.release)) << text;

    EXPECT_EQ(FormatBuildSuffix(2600), " (build 2600)");
    // The largest 32-bit number has to be printed unsigned, not as -1.
    EXPECT_EQ(FormatBuildSuffix(4294967295u), " (build 4294967295)");
    // A build of zero means there is nothing to add, not even the blank.
    EXPECT_EQ(FormatBuildSuffix(0), "");
}

TEST(ResourceData, SizeFirstThenTheBytesIntoABufferLargeEnough) {
    static const unsigned char kBytes[] = {1, 2, 3, 4, 5};
    static const SResource kResources[] = {{EResourceType::kBitmap, 7, kBytes, sizeof kBytes}};
    const CResourceSet set(kResources);

    size_t size = 0;
    // A null buffer asks for the size alone.
    ASSERT_TRUE(LoadResourceData(7, EResourceType::kBitmap, &set, nullptr, size));
    EXPECT_EQ(size, 5u);
    std::vector<unsigned char> buffer(8, 0xEE);
    // The size goes in as the room in the buffer and comes back as the bytes written, here 8 and
    // then 5.
    size = buffer.size();
    ASSERT_TRUE(LoadResourceData(7, EResourceType::kBitmap, &set, buffer.data(), size));
    EXPECT_EQ(size, 5u);
    // The filler after the fifth byte shows that nothing is written past the resource's end.
    EXPECT_EQ(buffer, (std::vector<unsigned char>{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));

    // A buffer one byte short gets nothing.
    std::vector<unsigned char> shortBuffer(4, 0xEE);
    // The size has to be set again before each copying call, as the last one overwrote it.
    size = shortBuffer.size();
    EXPECT_FALSE(LoadResourceData(7, EResourceType::kBitmap, &set, shortBuffer.data(), size));
    EXPECT_EQ(shortBuffer, std::vector<unsigned char>(4, 0xEE));
    // The id alone is not enough: the type must match too.
    EXPECT_FALSE(LoadResourceData(7, EResourceType::kIcon, &set, nullptr, size));
    EXPECT_FALSE(LoadResourceData(8, EResourceType::kBitmap, &set, nullptr, size));

    // Without a set, the program's own resources.
    ASSERT_TRUE(LoadResourceData(kIconProgram, EResourceType::kIcon, nullptr, nullptr, size));
    // The size from the first call makes the buffer just large enough for the second.
    std::vector<unsigned char> png(size);
    ASSERT_TRUE(LoadResourceData(kIconProgram, EResourceType::kIcon, nullptr, png.data(), size));
    // A PNG file starts with one byte that is no letter, followed by the letters "PNG", so the
    // check skips the first byte.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

} // namespace
} // namespace tollaven
