#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "net/ftp/listing_scan.h"

namespace tollaven {
namespace {

// Each field written as text ("s:word"), int ("d:12"), unsigned ("u:12") or signed ("i:12"),
// then "n:" and where the match ended; "none" when the format did not match.
std::string Describe(std::string_view line, std::string_view format) {
    CScanMatch match;
    if (!ScanListingLine(line, CScanFormat(format), match))
        return "none";
    std::string out;
    for (size_t i = 0; i < match.count; ++i) {
        const CScanField& field = match.fields[i];
        switch (field.type) {
        case EScanFieldType::kText:
            out += "s:" + std::string(field.text);
            break;
        case EScanFieldType::kInt:
            out += "d:" + std::to_string(field.number);
            break;
        case EScanFieldType::kUnsigned:
            out += "u:" + std::to_string(field.unsignedNumber);
            break;
        case EScanFieldType::kSigned:
            out += "i:" + std::to_string(field.number);
            break;
        }
        out += ' ';
    }
    return out + "n:" + std::to_string(match.end);
}

TEST(ScanListingLine, ReadsAsTheFormattedScanOfTheCLibrary) {
    const struct {
        std::string line;
        std::string format;
        std::string fields;
    } cases[] = {
        {"  abc\t12  x", "%s %d %s%n", "s:abc d:12 s:x n:11"},
        {"abc12", "%s%d", "none"}, // a word runs to white space
        {"12:30pm", "%d:%d%n", "d:12 d:30 n:5"},
        {"12 :30", "%d:%d", "none"},        // a literal is not preceded by white space
        {"12x", "%d %s%n", "d:12 s:x n:3"}, // a blank matches no white space at all
        {"+7 -7", "%d %d", "d:7 d:-7 n:0"},
        {"99999999999 -99999999999", "%d %d", "d:2147483647 d:-2147483648 n:0"},
        {"-1 99999999999999999999", "%I64u %I64u",
         "u:18446744073709551615 u:18446744073709551615 n:0"},
        {"-1294967296", "%I64u", "u:18446744072414584320 n:0"},
        {"99999999999999999999 -99999999999999999999", "%I64d %I64d",
         "i:9223372036854775807 i:-9223372036854775808 n:0"},
        {"- 1", "%d", "none"},
        {"", "%n%s", "none"},
        {"", "%n", "n:0"},
        {std::string(100, 'w'), "%.100s%n", "s:" + std::string(100, 'w') + " n:100"},
        {std::string(101, 'w'), "%.100s", "none"},
        {"a b c d e f g h i", "%s %s %s %s %s %s %s %s %s", "none"}, // more than eight fields
        {"a", "%x", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.line, c.format), c.fields) << c.line << " / " << c.format;
}

} // namespace
} // namespace tollaven
