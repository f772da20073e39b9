// The resources read without any window system, as the image decoders read them.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "res/resource_ids.h"
#include "res/resource_set.h"

namespace tollaven {
namespace {

// Each shifted byte is widened first, because a byte of 0x80 or more shifted by 24 would not fit a
// signed int. Bytes 00 00 00 20 give 32.
uint32_t BigEndian32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

TEST(ResourceSet, PicturesArePngBytesFoundByTypeAndId) {
    struct SCase {
        uint32_t id;
        uint32_t side;
    };
    const SCase cases[] = {{kIconProgram, 32},
                           {kIconFallbackFile, 32},
                           {kIconFallbackHtml, 32},
                           {kIconFallbackFolder, 32},
                           {kIconFallbackOpenFolder, 32}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.id);
        const std::span<const unsigned char> png =
            ProgramResources().Find(EResourceType::kIcon, test.id);
        // A PNG starts with an 8-byte signature, a 4-byte chunk length and "IHDR", then the width
        // at 16 and the height at 20. The assertion ends the test early, so the reads up to byte
        // 24 stay in bounds.
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(BigEndian32(png.data() + 16), test.side);
        EXPECT_EQ(BigEndian32(png.data() + 20), test.side);
    }
}

TEST(ResourceSet, UnknownTypeOrIdFindsNothing) {
    // The id exists as an icon, so this shows that the type is part of the key.
    EXPECT_TRUE(ProgramResources().Find(EResourceType::kBitmap, kIconProgram).empty());
    EXPECT_TRUE(ProgramResources().Find(EResourceType::kIcon, 1).empty());
}

TEST(ResourceSet, EveryFallbackFileIconIsThereAndNoIdIsTwice) {
    // Relies on the fallback ids being consecutive from the first to the last.
    for (uint32_t id = kIconFallbackFile; id <= kIconFallbackOpenFolder; ++id) {
        EXPECT_FALSE(ProgramResources().Find(EResourceType::kIcon, id).empty()) << id;
    }
    std::set<std::pair<EResourceType, uint32_t>> seen;
    for (const SResource& resource : ProgramResources().All()) {
        // An insert that finds the pair already present returns false. One id may still appear
        // under two types.
        EXPECT_TRUE(seen.emplace(resource.type, resource.id).second) << resource.id;
    }
}

TEST(ResourceIds, CommandsHaveTheirNames) {
    EXPECT_EQ(FindCommandName(kCommandNextPane), "kCommandNextPane");
    // The literal pins the command's number, so renumbering it fails here.
    EXPECT_EQ(FindCommandName(57665), "kCommandAppExit");
    EXPECT_TRUE(FindCommandName(12345).empty());
    std::set<uint32_t> ids;
    for (const SCommandIdName& entry : kCommandIdNames) {
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.name;
    }
}

} // namespace
} // namespace tollaven
