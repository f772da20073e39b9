/*
 * Checks the two functions that turn a registry tree into export text and back: FormatRegistryText
 * writes a tree below a root name, and ParseRegistryText fills a tree and reports what it had to
 * skip. One sample tree with many kinds of value is written, read back, compared, and cut off at
 * every length. The other tests use text made by hand, with loose spelling, lines that cannot be
 * read, very deep keys or foreign content. A bad line costs itself, and a bad key line also the
 * values under it, but the rest still counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry_text.h"

namespace tollaven {
namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

RegistryPath Path(std::initializer_list<const char*> names) {
    return RegistryPath(names.begin(), names.end());
}

// One tree with every value form the writer knows.
CRegistryTree MakeSampleTree() {
    CRegistryTree tree;
    CRegistryTreeKey* settings =
        tree.CreateKey(Path({"Software", "KARSENT Software", "Tollaven", "Settings"}), nullptr);
    CRegistryTreeKey* connections = settings->AddSubkey("Connections", nullptr);
    connections->SetValue("Max Connects", CRegistryValue::FromDword(10));
    // The largest 32-bit number, to show that it is written as ffffffff and comes back without a
    // sign.
    connections->SetValue("Big", CRegistryValue::FromDword(0xFFFFFFFF));
    CRegistryTreeKey* misc = settings->AddSubkey("Misc", nullptr);
    misc->SetValue("Download Folder", CRegistryValue::FromString("/home/u/Downloads"));
    // Quotes and backslashes stand in the name as well as in the data. The data also ends with a
    // backslash, which must not turn the closing quote into an escaped one.
    misc->SetValue("Quoted \"name\" \\ here", CRegistryValue::FromString("a \"b\" c:\\d\\"));
    misc->SetValue("Empty", CRegistryValue::FromString(""));
    // A quoted text has to stay on one line, so this string is written as bytes: hex(1), with
    // 0d,0a in the middle and the terminating 00 at the end.
    misc->SetValue("Lines", CRegistryValue::FromString("one\r\ntwo"));
    // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    misc->SetValue("Unicode", CRegistryValue::FromString("Gr\xC3\xBC\xC3\x9F"
                                                         "e"));
    // The value without a name is the default value of its key, written as @.
    misc->SetValue("", CRegistryValue::FromString("default"));
    // 200 bytes at three characters each need about 600 characters and so several lines. The
    // pattern starts 00, 07, 0e, 15 and wraps at i = 37, where 259 becomes 03.
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    misc->SetValue("Long Blob", CRegistryValue::FromBytes(kRegBinary, bytes.data(), bytes.size()));
    misc->SetValue("No Bytes", CRegistryValue::FromBytes(kRegBinary, nullptr, 0));
    // Type 7 is written in the general form, so both the type number and the three bytes have to
    // survive.
    const uint8_t odd[] = {1, 2, 3};
    misc->SetValue("Odd Type", CRegistryValue::FromBytes(7, odd, sizeof(odd)));
    // Two bytes where a number has four. The dword form cannot express that, so the value goes out
    // as hex(4):01,02 and no missing bytes are made up.
    misc->SetValue("Short Dword", CRegistryValue::FromBytes(kRegDword, odd, 2));
    settings->AddSubkey("Empty Key", nullptr);
    tree.GetRoot().SetValue("At Root", CRegistryValue::FromDword(1));
    return tree;
}

// Every value of `part` is in `whole` with the same type and bytes.
void ExpectValuesWithin(const CRegistryTreeKey& part, const CRegistryTreeKey& whole,
                        const std::string& where) {
    for (const auto& [name, value] : part.GetValues()) {
        const CRegistryValue* expected = whole.FindValue(name);
        // Stops this call before the null pointer is used on the next line.
        ASSERT_NE(expected, nullptr) << where << " value " << name;
        EXPECT_EQ(value, *expected) << where << " value " << name;
    }
    for (const auto& [name, subkey] : part.GetSubkeys()) {
        const CRegistryTreeKey* other = whole.FindSubkey(name);
        ASSERT_NE(other, nullptr) << where << "\\" << name;
        // Adds the key's name to the path, so that a failure message says where in the tree it
        // happened.
        ExpectValuesWithin(*subkey, *other, where + "\\" + name);
    }
}

// Containment is checked both ways, because one direction alone would miss values and keys that
// only the other tree has.
void ExpectSameTree(const CRegistryTree& a, const CRegistryTree& b) {
    ExpectValuesWithin(a.GetRoot(), b.GetRoot(), "");
    ExpectValuesWithin(b.GetRoot(), a.GetRoot(), "");
}

TEST(RegistryTextTest, WrittenTreeReadsBackExactly) {
    const CRegistryTree tree = MakeSampleTree();
    const std::string text = FormatRegistryText(tree, kRoot);

    CRegistryTree read;
    CRegistryTextReport report;
    ASSERT_TRUE(ParseRegistryText(text, kRoot, read, &report));
    EXPECT_EQ(report.skippedLines, 0);
    EXPECT_FALSE(report.cutOff);
    ExpectSameTree(tree, read);
    EXPECT_NE(
        read.FindKey(Path({"Software", "KARSENT Software", "Tollaven", "Settings", "Empty Key"})),
        nullptr);
    // The same text again: the form is stable.
    EXPECT_EQ(FormatRegistryText(read, kRoot), text);
}

TEST(RegistryTextTest, WritesTheExportForm) {
    const std::string text = FormatRegistryText(MakeSampleTree(), kRoot);
    // Each piece is searched for by itself, so the order among the pieces is not tested. A piece
    // that begins with a line end pins its value to the start of a line.
    const char* const expectedLines[] = {
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER]\r\n\"At Root\"=dword:00000001\r\n\r\n",
        ("[HKEY_CURRENT_USER\\Software\\KARSENT Software\\Tollaven\\Settings\\Connections]\r\n"
         "\"Big\"=dword:ffffffff\r\n\"Max Connects\"=dword:0000000a\r\n\r\n"),
        "\r\n@=\"default\"\r\n",
        "\r\n\"Quoted \\\"name\\\" \\\\ here\"=\"a \\\"b\\\" c:\\\\d\\\\\"\r\n",
        "\r\n\"Empty\"=\"\"\r\n",
        "\r\n\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,00\r\n",
        "\r\n\"No Bytes\"=hex:\r\n",
        "\r\n\"Odd Type\"=hex(7):01,02,03\r\n",
        "\r\n\"Short Dword\"=hex(4):01,02\r\n",
        "\r\n\"Long Blob\"=hex:00,07,0e,15,",
        "[HKEY_CURRENT_USER\\Software\\KARSENT Software\\Tollaven\\Settings\\Empty Key]\r\n\r\n",
    };
    for (const char* expected : expectedLines)
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Long byte lists continue on indented lines, none of them wider than an export's.
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t end = text.find("\r\n", lineStart);
        // The line end is not counted, but the comma and backslash that announce a continued line
        // are.
        EXPECT_LE(end - lineStart, 80u) << text.substr(lineStart, end - lineStart);
        lineStart = end + 2;
    }
    EXPECT_NE(text.find(",\\\r\n  "), std::string::npos);
}

// The text must give a key A with a value called valueName that equals expected, and no line may
// be skipped.
struct CLenientCase {
    const char* name;
    const char* text;
    const char* valueName;
    CRegistryValue expected;
};

TEST(RegistryTextTest, ReadsWhatPeopleAndOtherToolsWrite) {
    const uint8_t bytes[] = {1, 0xAB, 3, 4};
    // Hand-written digits may be fewer than the writer's: dword:5 is 5, and a lone 4 in a byte
    // list is the byte 04. White space around the parts is passed over.
    const CLenientCase cases[] = {
        {"line feeds only", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:5\n", "v",
         CRegistryValue::FromDword(5)},
        {"root in any case, blanks around '='",
         "REGEDIT4\r\n[hkey_current_user\\A]\r\n\"v\" = \"x\"  \r\n", "v",
         CRegistryValue::FromString("x")},
        {"byte order mark and comments",
         "\xEF\xBB\xBFREGEDIT4\r\n; a note\r\n[HKEY_CURRENT_USER\\A]\r\n@=\"d\"\r\n", "",
         CRegistryValue::FromString("d")},
        {"continued byte list",
         "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=hex:01,ab,\\\r\n   03,\\\r\n  4\r\n", "v",
         CRegistryValue::FromBytes(kRegBinary, bytes, 4)},
        {"value names match in any case, the last one wins",
         "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=dword:1\r\n[HKEY_CURRENT_USER\\a]\r\n"
         "\"V\"=dword:2\r\n",
         "v", CRegistryValue::FromDword(2)},
        {"a whole last line without its line end",
         "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"whole\"", "v",
         CRegistryValue::FromString("whole")},
    };
    for (const CLenientCase& test : cases) {
        CRegistryTree tree;
        CRegistryTextReport report;
        ASSERT_TRUE(ParseRegistryText(test.text, kRoot, tree, &report)) << test.name;
        // "A" and "a" are one key, so the case with two key lines leaves a single key that holds
        // the later value, 2.
        const CRegistryTreeKey* key = tree.FindKey(Path({"A"}));
        ASSERT_NE(key, nullptr) << test.name;
        const CRegistryValue* value = key->FindValue(test.valueName);
        ASSERT_NE(value, nullptr) << test.name;
        EXPECT_EQ(*value, test.expected) << test.name;
        EXPECT_EQ(report.skippedLines, 0) << test.name;
    }
}

TEST(RegistryTextTest, SkipsLinesItCannotTakeAndKeepsTheRest) {
    // 600 levels are too deep to be taken, so this key line is skipped and its value with it. The
    // next test shows that kMaxRegistryKeyDepth levels are still accepted.
    std::string deepKey = "[HKEY_CURRENT_USER";
    for (int i = 0; i < 600; ++i)
        deepKey += "\\k";
    const std::string text = "REGEDIT4\r\n"
                             "\"orphan\"=dword:1\r\n"                        // before any key
                             "[HKEY_LOCAL_MACHINE\\A]\r\n\"lm\"=dword:1\r\n" // another root
                             "[-HKEY_CURRENT_USER\\A]\r\n"                   // a deletion
                             "[HKEY_CURRENT_USER\\A]\r\n"
                             "\"gone\"=-\r\n"
                             "\"bad number\"=dword:123456789\r\n"
                             "\"bad bytes\"=hex:1,2g\r\n"
                             "\"open quote\"=\"abc\r\n"
                             "\"trailing\"=\"abc\" x\r\n"
                             "garbage\r\n" +
                             deepKey + "]\r\n\"deep\"=dword:1\r\n" +
                             "[HKEY_CURRENT_USER\\A]\r\n\"kept\"=dword:7\r\n";
    CRegistryTree tree;
    CRegistryTextReport report;
    ASSERT_TRUE(ParseRegistryText(text, kRoot, tree, &report));
    // The orphan, the other root's key line and its value make 3, and the deletion makes 4. The
    // six lines from "gone" to "garbage" bring it to 10, and the deep key line with its value to
    // 12.
    EXPECT_EQ(report.skippedLines, 12);
    EXPECT_EQ(report.values, 1);
    const CRegistryTreeKey* key = tree.FindKey(Path({"A"}));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetValues().size(), 1u);
    EXPECT_EQ(*key->FindValue("kept"), CRegistryValue::FromDword(7));
    // Values without a usable key line must be dropped, not attached to the root.
    EXPECT_TRUE(tree.GetRoot().GetValues().empty());
}

// A deep key of a hostile file must not make the saved file grow with the square of its depth.
TEST(RegistryTextTest, DeepKeysDoNotBlowUpTheSavedText) {
    std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER";
    for (size_t i = 0; i < kMaxRegistryKeyDepth; ++i)
        text += "\\k";
    text += "]\r\n\"v\"=dword:00000001\r\n";
    CRegistryTree tree;
    ASSERT_TRUE(ParseRegistryText(text, kRoot, tree, nullptr));
    RegistryPath path(kMaxRegistryKeyDepth, "k");
    ASSERT_NE(tree.FindKey(path), nullptr);
    // Only the deepest key has a value, so one key line is enough. A line for each key on the way
    // would write 1 + 2 + 3 = 6 names for a depth of 3 instead of 3.
    const std::string written = FormatRegistryText(tree, kRoot);
    // The 16 characters leave room for small differences in form, such as the empty line after the
    // header.
    EXPECT_LT(written.size(), text.size() + 16);
    CRegistryTree again;
    ASSERT_TRUE(ParseRegistryText(written, kRoot, again, nullptr));
    ASSERT_NE(again.FindKey(path), nullptr);
    EXPECT_EQ(*again.FindKey(path)->FindValue("v"), CRegistryValue::FromDword(1));
}

TEST(RegistryTextTest, RefusesTextThatIsNotRegistryText) {
    CRegistryTree tree;
    tree.CreateKey(Path({"Keep"}), nullptr);
    CRegistryTextReport report;
    // The first line is not the header, so the well-formed key line after it must not count
    // either.
    EXPECT_FALSE(
        ParseRegistryText("<Settings/>\r\n[HKEY_CURRENT_USER\\A]\r\n", kRoot, tree, &report));
    EXPECT_FALSE(report.isRegistryText);
    EXPECT_EQ(tree.FindKey(Path({"A"})), nullptr);
    // Empty and blank texts are an empty hive, not a foreign file.
    EXPECT_TRUE(ParseRegistryText(" \r\n", kRoot, tree, &report));
    // The refused text left this false in the same report, so the parser has to set it anew on
    // each call.
    EXPECT_TRUE(report.isRegistryText);
}

// A file cut off anywhere never yields a wrong value: every value read from a prefix is the
// value of the whole file, and every line that ended before the cut is there.
TEST(RegistryTextTest, CutOffTextNeverReadsAWrongValue) {
    const CRegistryTree whole = MakeSampleTree();
    const std::string text = FormatRegistryText(whole, kRoot);
    // Runs from the empty text to the whole text, both included.
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string_view prefix = std::string_view(text).substr(0, length);
        CRegistryTree part;
        CRegistryTextReport report;
        // Even a piece of the header such as "REGE" has to pass as cut-off registry text and not
        // as a foreign file.
        ASSERT_TRUE(ParseRegistryText(prefix, kRoot, part, &report)) << length;
        ExpectValuesWithin(part.GetRoot(), whole.GetRoot(), "cut at " + std::to_string(length));
        // A cut right after a line end loses nothing that was begun. A line that ends with a
        // backslash is the exception, because its byte list goes on in the next line.
        if (prefix.ends_with("\r\n") && !prefix.ends_with("\\\r\n")) {
            EXPECT_FALSE(report.cutOff) << length;
            EXPECT_EQ(report.skippedLines, 0) << length;
        }
    }
}

TEST(RegistryTextTest, CutOffNumberIsDroppedAndReported) {
    // The last number stops after six of its eight digits. Read as it stands it would give 0, a
    // value nobody saved, so it must be dropped, although a short number whose line has ended is
    // accepted.
    const std::string text = "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=dword:00000010\r\n"
                             "\"b\"=dword:000000";
    CRegistryTree tree;
    CRegistryTextReport report;
    ASSERT_TRUE(ParseRegistryText(text, kRoot, tree, &report));
    EXPECT_TRUE(report.cutOff);
    const CRegistryTreeKey* key = tree.FindKey(Path({"A"}));
    ASSERT_NE(key, nullptr);
    // The digits are hexadecimal, so 00000010 is 16.
    EXPECT_EQ(*key->FindValue("a"), CRegistryValue::FromDword(16));
    EXPECT_EQ(key->FindValue("b"), nullptr);
}

} // namespace
} // namespace tollaven
