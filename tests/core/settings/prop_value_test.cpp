/*
 * Pins down how a typed value is read as another type, how two values are added and who owns the
 * bytes of a blob. The conversion and addition rules stand in tables, one row a case, and a short
 * loop runs the rows. Reading with conversion off succeeds just for the value's own type, while
 * addition converts by rules of its own. Both differ in how they treat numbers that do not fit:
 * integers wrap or lose their upper half, doubles stop at the limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/settings/prop_value.h"

namespace tollaven {
namespace {

const uint8_t kBytes[] = {1, 2, 3};

CPropValue Blob() {
    return CPropValue::FromBlob(kBytes, 3);
}

// What reading `value` as each type gives, with conversion on or off.
struct CReadCase {
    const char* name;
    CPropValue value;
    // Off means strict: an int is then not even readable as an int64.
    bool convert;
    bool intOk;
    int32_t intValue;
    bool int64Ok;
    int64_t int64Value;
    bool textOk;
    const char* text; // null: not compared
    bool doubleOk;
    double doubleValue;
};

TEST(PropValue, ConversionMatrix) {
    const CPropValue date = CPropValue::FromDateTime(CDateTime(45000.75));
    // An int64 read as int keeps its low 32 bits: 2^32 + 5 gives 5, and 0xFFFFFFFF gives -1. A
    // double stops at the largest value instead. Text is read up to the first character that does
    // not fit, so "12abc" gives 12. Hexadecimal text counts for the integer reads, but as a double
    // "0x1F" gives 0 and still succeeds. A date-time converts to numbers but not to text, and a
    // blob or an empty value converts to nothing.
    const CReadCase cases[] = {
        {"int", CPropValue::FromInt(-7), true, true, -7, true, -7, true, "-7", true, -7.0},
        {"int strict", CPropValue::FromInt(-7), false, true, -7, false, 0, false, "", false, 0.0},
        {"int64", CPropValue::FromInt64((int64_t{1} << 32) + 5), true, true, 5, true,
         (int64_t{1} << 32) + 5, true, "4294967301", true, 4294967301.0},
        {"int64 low half negative", CPropValue::FromInt64(0xFFFFFFFFll), true, true, -1, true,
         0xFFFFFFFFll, true, "4294967295", true, 4294967295.0},
        {"int64 strict", CPropValue::FromInt64(9), false, false, 0, true, 9, false, "", false, 0.0},
        {"double", CPropValue::FromDouble(-2.75), true, true, -2, true, -2, true, "-2.7500000000",
         true, -2.75},
        {"double strict", CPropValue::FromDouble(2.5), false, false, 0, false, 0, false, "", true,
         2.5},
        {"double saturates", CPropValue::FromDouble(1e300), true, true,
         std::numeric_limits<int32_t>::max(), true, std::numeric_limits<int64_t>::max(), true,
         nullptr, true, 1e300},
        {"text", CPropValue::FromText("12abc"), true, true, 12, true, 12, true, "12abc", true,
         12.0},
        {"hex text", CPropValue::FromText("0x1F"), true, true, 31, true, 31, true, "0x1F", true,
         0.0},
        {"text strict", CPropValue::FromText("12"), false, false, 0, false, 0, true, "12", false,
         0.0},
        {"blob", Blob(), true, false, 0, false, 0, false, "", false, 0.0},
        {"date-time", date, true, true, 45000, true, 45000, false, "", true, 45000.75},
        {"date-time strict", date, false, false, 0, false, 0, false, "", false, 0.0},
        {"no value", CPropValue(), true, false, 0, false, 0, false, "", false, 0.0},
    };
    for (const CReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The targets start with values that no case expects. A failed read must set its target to
        // zero or empty text, so a target left untouched fails the comparison.
        int32_t number = 99;
        int64_t wide = 99;
        std::string text = "stale";
        double real = 99.0;
        EXPECT_EQ(c.value.ToInt(number, c.convert), c.intOk);
        EXPECT_EQ(number, c.intValue);
        EXPECT_EQ(c.value.ToInt64(wide, c.convert), c.int64Ok);
        EXPECT_EQ(wide, c.int64Value);
        EXPECT_EQ(c.value.ToText(text, c.convert), c.textOk);
        // The digits of 1e300 as text are not pinned down; that the conversion succeeds is checked
        // above.
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(c.value.ToDouble(real, c.convert), c.doubleOk);
        // Exact comparison is fine here, as the expected doubles are representable and no
        // arithmetic rounds them.
        EXPECT_EQ(real, c.doubleValue);
    }
}

// Casting a double that is out of range, or not a number, to an integer is undefined in C++, so
// these functions must test the range first. 3e9 is above the int32 limit but fits int64, so just
// the first result is cut to the limit; 9.3e18 is above both. NaN gives 0.
TEST(PropValue, DoublesTruncateTowardZeroAndSaturate) {
    struct Case {
        double value;
        int32_t asInt;
        int64_t asInt64;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {3e9, std::numeric_limits<int32_t>::max(), 3000000000},
        {-3e9, std::numeric_limits<int32_t>::min(), -3000000000},
        {9.3e18, std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
        {-1e30, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int64_t>::max()},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt32(c.value), c.asInt) << c.value;
        EXPECT_EQ(TruncateToInt64(c.value), c.asInt64) << c.value;
    }
}

// The wider number type decides the sum: int with int64 gives int64, and a double on either side
// gives a double. Text on either side joins the two in their order, with a double cut to its whole
// part, so -7.9 + "x" is "-7x" and not the ten decimals that ToText gives. A blob, a date-time or
// an empty value on the left makes the sum the int 0, as does a blob on the right.
TEST(PropValue, AdditionRules) {
    // One more than these limits must wrap to the smallest value. Signed overflow is undefined in
    // C++, so the addition cannot simply be done on the signed types.
    const int32_t kMaxInt = std::numeric_limits<int32_t>::max();
    const int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        CPropValue left;
        CPropValue right;
        CPropValue sum;
    } cases[] = {
        {"int+int", CPropValue::FromInt(2), CPropValue::FromInt(3), CPropValue::FromInt(5)},
        {"int+int wraps", CPropValue::FromInt(kMaxInt), CPropValue::FromInt(1),
         CPropValue::FromInt(std::numeric_limits<int32_t>::min())},
        {"int+int64", CPropValue::FromInt(2), CPropValue::FromInt64(3), CPropValue::FromInt64(5)},
        {"int64+int", CPropValue::FromInt64(2), CPropValue::FromInt(-3), CPropValue::FromInt64(-1)},
        {"int64+int64 wraps", CPropValue::FromInt64(kMaxInt64), CPropValue::FromInt64(1),
         CPropValue::FromInt64(std::numeric_limits<int64_t>::min())},
        {"int+double", CPropValue::FromInt(1), CPropValue::FromDouble(0.5),
         CPropValue::FromDouble(1.5)},
        {"double+int64", CPropValue::FromDouble(0.25), CPropValue::FromInt64(2),
         CPropValue::FromDouble(2.25)},
        {"int+text", CPropValue::FromInt(7), CPropValue::FromText("x"), CPropValue::FromText("7x")},
        {"double+text", CPropValue::FromDouble(-7.9), CPropValue::FromText("x"),
         CPropValue::FromText("-7x")},
        {"text+int64", CPropValue::FromText("n="), CPropValue::FromInt64(5000000000),
         CPropValue::FromText("n=5000000000")},
        {"text+double", CPropValue::FromText("n="), CPropValue::FromDouble(2.9),
         CPropValue::FromText("n=2")},
        {"text+text", CPropValue::FromText("a"), CPropValue::FromText("b"),
         CPropValue::FromText("ab")},
        {"blob+int", Blob(), CPropValue::FromInt(1), CPropValue::FromInt(0)},
        {"int+blob", CPropValue::FromInt(1), Blob(), CPropValue::FromInt(0)},
        {"date+int", CPropValue::FromDateTime(CDateTime(2.0)), CPropValue::FromInt(1),
         CPropValue::FromInt(0)},
        {"none+int", CPropValue(), CPropValue::FromInt(1), CPropValue::FromInt(0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddPropValues(c.left, c.right), c.sum) << c.name;
}

TEST(PropValue, BlobsOwnTheirBytesAndEmptyInputGivesAnEmptyBlob) {
    std::vector<uint8_t> source = {9, 8, 7};
    CPropValue value = CPropValue::FromBlob(source.data(), 3);
    // Changed after the blob was made: the 9 expected below shows that the value holds its own
    // copy.
    source[0] = 0;
    CPropValue copy = value;
    // Stops the test on a wrong size, before the first byte is read.
    ASSERT_EQ(value.GetBlob().size(), 3u);
    EXPECT_EQ(value.GetBlob()[0], 9);
    // Copying a value copies the bytes too. The two blobs lie at different addresses, yet compare
    // equal by content.
    EXPECT_NE(copy.GetBlob().data(), value.GetBlob().data());
    EXPECT_EQ(copy, value);

    // Zero and negative lengths give an empty blob, which still has the blob type and is not the
    // same as no value.
    for (int32_t length : {0, -5}) {
        CPropValue empty = CPropValue::FromBlob(source.data(), length);
        EXPECT_EQ(empty.GetType(), kPropBlob);
        EXPECT_TRUE(empty.GetBlob().empty());
    }
    // A null source gives an empty blob even with a positive length; reading 4 bytes from it would
    // crash.
    EXPECT_TRUE(CPropValue::FromBlob(nullptr, 4).GetBlob().empty());
}

} // namespace
} // namespace tollaven
