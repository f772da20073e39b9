/*
 * Tests CRegistryKey over a registry hive that the test environment keeps in a file. Writes go
 * through an open key; several tests then close it, which saves, and look at the file through a
 * second hive to see what was really stored. A value name may carry a subkey path, which the key
 * splits off itself. Failed reads of numbers and text leave the caller's variable as it was, so
 * the tests fill it with a marker beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/registry_key.h"
#include "core/text/string_sinks.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

constexpr const char* kKeyPath = "Software\\KARSENT Software\\Tollaven\\Settings";

class RegistryKeyTest : public ::testing::Test {
protected:
    // A hive of its own over the same file, as another running copy would see it.
    CRegistryHive ReadBack() { return CRegistryHive(m_environment.GetRegistryFile(), false); }

    // GoogleTest builds a new fixture for each test, so the same path can be reported as kCreated
    // in more than one of them.
    testing::CAppTestEnvironment m_environment;
};

TEST_F(RegistryKeyTest, OpenCreatesOnlyWhenWritable) {
    CRegistryKey key;
    // The second argument asks for read-only access, under which a missing key is not created. The
    // writable open then creates it, and the one after that finds it.
    EXPECT_EQ(key.Open(kKeyPath, true, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kCreated);
    key.Close();
    EXPECT_EQ(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kOpened);
    EXPECT_EQ(key.GetPath(), kKeyPath);
    key.Close();
    // The created key was saved when the key closed.
    bool created = false;
    EXPECT_EQ(ReadBack().OpenKey({"Software", "KARSENT Software", "Tollaven", "Settings"}, false,
                                 created),
              kRegOk);
    EXPECT_EQ(key.Open(kKeyPath, true, kNoRegistryKey), CRegistryKey::kOpenFailed);
}

TEST_F(RegistryKeyTest, ValueNamesCarryTheirSubkey) {
    CRegistryKey key;
    ASSERT_EQ(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kCreated);
    // The part after the last separator names the value and the rest names a subkey, with either
    // slash accepted. The two "Max MRU Size" values therefore live in different keys and keep 7
    // and 9 apart.
    ASSERT_TRUE(key.WriteDword("Misc\\Max MRU Size", 7));
    ASSERT_TRUE(key.WriteDword("Max MRU Size", 9));
    ASSERT_TRUE(key.WriteString("Misc/Download Folder", "/home/u/Downloads"));
    ASSERT_TRUE(key.WriteDword("A\\B/Deep", 3));

    // Lookups ignore case, and a leading separator still means the open key itself, so "\\Max MRU
    // Size" finds 9.
    const struct {
        const char* name;
        int64_t expected; // -1: the read fails
    } cases[] = {
        {"Misc\\Max MRU Size", 7}, {"Misc/Max MRU Size", 7},      {"misc\\max mru size", 7},
        {"Max MRU Size", 9},       {"\\Max MRU Size", 9},         {"A\\B\\Deep", 3},
        {"Misc\\Missing", -1},     {"Nowhere\\Max MRU Size", -1},
    };
    for (const auto& test : cases) {
        uint32_t number = 12345;
        const bool read = key.ReadDword(test.name, number);
        EXPECT_EQ(read, test.expected >= 0) << test.name;
        EXPECT_EQ(number, test.expected >= 0 ? test.expected : 12345) << test.name;
    }
    key.Close();

    CRegistryHive saved = ReadBack();
    CRegistryValue value;
    // The hive takes key path and value name separately, which shows that "Misc/Download Folder"
    // was stored as a value in the subkey Misc.
    ASSERT_EQ(saved.QueryValue({"Software", "KARSENT Software", "Tollaven", "Settings", "Misc"},
                               "Download Folder", value),
              kRegOk);
    EXPECT_EQ(value, CRegistryValue::FromString("/home/u/Downloads"));
}

TEST_F(RegistryKeyTest, TypesMustMatch) {
    CRegistryKey key;
    ASSERT_NE(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    const uint8_t four[4] = {1, 2, 3, 4};
    ASSERT_TRUE(key.WriteBinary("Four Bytes", four, 4));
    ASSERT_TRUE(key.WriteDword("Number", 5));
    ASSERT_TRUE(key.WriteString("Text", "abc"));
    ASSERT_TRUE(key.WriteInt64("Wide", -2));

    int64_t wide = 77;
    EXPECT_FALSE(key.ReadInt64("Four Bytes", wide)); // 4 bytes are not 8
    EXPECT_FALSE(key.ReadInt64("Number", wide));
    EXPECT_EQ(wide, 77);
    EXPECT_TRUE(key.ReadInt64("Wide", wide));
    EXPECT_EQ(wide, -2);
    uint32_t number = 77;
    EXPECT_FALSE(key.ReadDword("Text", number));
    // Having the width of a DWORD is not enough; the value is binary and so does not match.
    EXPECT_FALSE(key.ReadDword("Four Bytes", number));
    EXPECT_EQ(number, 77u);
    std::string text = "kept";
    EXPECT_FALSE(key.ReadString("Number", text));
    EXPECT_EQ(text, "kept");
    uint32_t size = 0;
    EXPECT_FALSE(key.GetBinarySize("Text", size));
    // A 64-bit integer counts as binary data of 8 bytes here, so its size can be asked for.
    EXPECT_TRUE(key.GetBinarySize("Wide", size));
    EXPECT_EQ(size, 8u);
}

TEST_F(RegistryKeyTest, BinaryReadsFitTheBufferAndCreateNothing) {
    CRegistryKey key;
    ASSERT_NE(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    const uint8_t bytes[5] = {9, 8, 7, 6, 5};
    ASSERT_TRUE(key.WriteBinary("Sub\\Blob", bytes, 5));
    uint8_t buffer[8] = {};
    // The size goes in as the room in the buffer. A blob of 5 bytes is refused when there is room
    // for 4, and the size stays 4 instead of reporting what was needed.
    uint32_t size = 4;
    EXPECT_FALSE(key.ReadBinary("Sub\\Blob", buffer, size));
    EXPECT_EQ(size, 4u);
    size = sizeof(buffer);
    EXPECT_TRUE(key.ReadBinary("Sub\\Blob", buffer, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buffer[4], 5);
    // A read of a missing subkey leaves no key behind.
    size = sizeof(buffer);
    EXPECT_FALSE(key.ReadBinary("Missing\\Blob", buffer, size));
    CRegistryKeyInfo info;
    ASSERT_TRUE(key.QueryInfo(info));
    // The one subkey is Sub, created by the write above.
    EXPECT_EQ(info.subkeyCount, 1u);
}

TEST_F(RegistryKeyTest, TypedValuesRoundTrip) {
    CRegistryKey key;
    ASSERT_NE(key.Open(kKeyPath, false, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    // The samples include quotes, a line break and a zero byte, which have to survive being saved
    // to the file and read back.
    const uint8_t blob[3] = {1, 0, 255};
    const CPropValue values[] = {
        CPropValue::FromInt(-5),       CPropValue::FromInt64(int64_t{1} << 40),
        CPropValue::FromDouble(2.5),   CPropValue::FromText("text with \"quotes\"\r\nand a line"),
        CPropValue::FromBlob(blob, 3),
    };
    int index = 0;
    for (const CPropValue& value : values) {
        const std::string name = "Typed\\V" + std::to_string(index++);
        ASSERT_TRUE(key.WriteValue(name, value)) << name;
    }
    key.Close();

    ASSERT_NE(key.Open(kKeyPath, true, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    index = 0;
    for (const CPropValue& value : values) {
        const std::string name = "Typed\\V" + std::to_string(index++);
        CPropValue read = value;
        read.Clear();
        EXPECT_FALSE(key.ReadValue(name, read)) << name; // no type, nothing to read as
        // Reading takes the type the value holds.
        CPropValue typed = value;
        // Turns the copy into an int, so that reading any of the other stored types through it has
        // to fail. The int sample is left out below because its type would match.
        typed.SetInt(0);
        if (value.GetType() != kPropInt) {
            EXPECT_FALSE(key.ReadValue(name, typed)) << name;
        }
        read = value;
        if (value.GetType() == kPropText)
            read.SetText("");
        ASSERT_TRUE(key.ReadValue(name, read)) << name;
        EXPECT_EQ(read, value) << name;
    }
    EXPECT_FALSE(key.WriteValue("Typed\\Date", CPropValue::FromDateTime(CDateTime(1.0))));
}

TEST_F(RegistryKeyTest, DeletesWholeTrees) {
    CRegistryKey key;
    ASSERT_NE(key.Open("Software\\Test", false, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    for (const char* name : {"T\\a\\x\\v", "T\\a\\y\\v", "T\\b\\v", "T\\v", "Other\\v"})
        ASSERT_TRUE(key.WriteDword(name, 1));
    // An empty name and a lone separator both come down to the open key itself, which
    // DeleteKeyTree refuses to delete.
    EXPECT_FALSE(key.DeleteKeyTree(""));
    EXPECT_FALSE(key.DeleteKeyTree("\\"));
    EXPECT_FALSE(key.DeleteKeyTree("Missing"));
    EXPECT_TRUE(key.DeleteKeyTree("T"));
    uint32_t number = 0;
    EXPECT_FALSE(key.ReadDword("T\\v", number));
    // The sibling key must survive, since the deletion is confined to T and what lies below it.
    EXPECT_TRUE(key.ReadDword("Other\\v", number));
    key.Close();
    bool created = false;
    CRegistryHive saved = ReadBack();
    EXPECT_EQ(saved.OpenKey({"Software", "Test", "T"}, false, created), kRegNotFound);
    EXPECT_EQ(saved.OpenKey({"Software", "Test", "Other"}, false, created), kRegOk);
}

TEST_F(RegistryKeyTest, EnumeratesAndCollectsSubkeys) {
    CRegistryKey key;
    ASSERT_NE(key.Open("Software\\Zones", false, GetCurrentUserRoot()), CRegistryKey::kOpenFailed);
    // The keys are written out of order on purpose: enumeration and collection are both expected
    // to return them sorted by name.
    ASSERT_TRUE(key.WriteString("Beta\\Std", "B"));
    ASSERT_TRUE(key.WriteString("Alpha\\Std", "A"));
    ASSERT_TRUE(key.WriteDword("Gamma\\Other", 1));
    ASSERT_TRUE(key.WriteString("Delta Long Name\\Std", "D"));

    std::vector<std::string> names;
    std::string name;
    // Starting at -1 sets no limit on the name length. After the loop the variable holds 15, the
    // length of "Delta Long Name".
    int32_t longest = -1;
    for (uint32_t index = 0; key.EnumSubkey(index, name, longest); ++index)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Delta Long Name", "Gamma"}));
    EXPECT_EQ(longest, 15);
    // A name longer than the room given fails.
    longest = 4;
    // "Alpha" has 5 characters and does not fit in 4.
    EXPECT_FALSE(key.EnumSubkey(0, name, longest));
    key.Close();

    std::vector<std::string> collected;
    CStringArraySink sink(collected);
    CRegistryKey walker;
    // The walker needs no Open beforehand, as it is given the root and path. Gamma has no value
    // named Std and is skipped without making the call fail, whereas a missing parent key does.
    EXPECT_TRUE(walker.CollectSubkeyValues(sink, GetCurrentUserRoot(), "Software\\Zones", "Std"));
    EXPECT_EQ(collected, (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_FALSE(walker.CollectSubkeyValues(sink, GetCurrentUserRoot(), "Software\\None", "Std"));
}

TEST_F(RegistryKeyTest, FreeFunctionsFailOnANullKey) {
    std::string text = "kept";
    uint32_t number = 1;
    EXPECT_FALSE(RegReadString(kNoRegistryKey, "x", text));
    EXPECT_FALSE(RegWriteString(kNoRegistryKey, "x", "y"));
    EXPECT_FALSE(RegReadDword(kNoRegistryKey, "x", number));
    EXPECT_FALSE(DeleteRegistryKeyTree(kNoRegistryKey, "x"));
    EXPECT_EQ(text, "kept");
    // A key that was never opened behaves like the null handle: calls return false and the text
    // stays as it was.
    CRegistryKey closed;
    EXPECT_FALSE(closed.ReadString("x", text));
    EXPECT_FALSE(closed.WriteDword("x", 1));
}

} // namespace
} // namespace tollaven
