/*
 * Holds one typed value and converts it between whole numbers, doubles, texts and dates. Each To
 * function first tries its own type, and goes on to the others only when the caller allows
 * conversion; it resets `out` first, so a failure leaves zero or an empty text. Doubles and dates
 * become whole numbers through one saturating truncation. AddPropValues builds on these
 * conversions to add numbers or join texts, choosing the result's type from the types of both
 * sides.
 */
#include "core/settings/prop_value.h"

#include <cmath>
#include <limits>

#include "core/text/number_parse.h"
#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

// Drops the fraction towards zero and holds the result within the integer's range, because casting
// a double that does not fit is undefined. For int32_t, -2.9 gives -2, 3e9 gives 2147483647 and
// NaN gives 0.
template <typename Integer>
Integer TruncateSaturating(double value) {
    if (std::isnan(value))
        return 0;
    // The limits as doubles: max + 1 is a power of two and exact, min is exact.
    constexpr double kAboveMax = -static_cast<double>(std::numeric_limits<Integer>::min());
    constexpr double kMin = static_cast<double>(std::numeric_limits<Integer>::min());
    // Compared with max + 1 because the largest int64_t has no exact double: it rounds up to 2^63,
    // and a plain "greater than max" test would let 2^63 through to the cast.
    if (value >= kAboveMax)
        return std::numeric_limits<Integer>::max();
    if (value <= kMin)
        return std::numeric_limits<Integer>::min();
    return static_cast<Integer>(value);
}

} // namespace

int32_t TruncateToInt32(double value) {
    return TruncateSaturating<int32_t>(value);
}

int64_t TruncateToInt64(double value) {
    return TruncateSaturating<int64_t>(value);
}

CPropValue CPropValue::FromInt(int32_t value) {
    CPropValue result;
    result.SetInt(value);
    return result;
}

CPropValue CPropValue::FromInt64(int64_t value) {
    CPropValue result;
    result.SetInt64(value);
    return result;
}

CPropValue CPropValue::FromDouble(double value) {
    CPropValue result;
    result.SetDouble(value);
    return result;
}

CPropValue CPropValue::FromText(std::string_view text) {
    CPropValue result;
    result.SetText(text);
    return result;
}

CPropValue CPropValue::FromBlob(const void* data, int32_t length) {
    CPropValue result;
    result.SetBlob(data, length);
    return result;
}

CPropValue CPropValue::FromDateTime(const CDateTime& value) {
    CPropValue result;
    result.SetDateTime(value);
    return result;
}

// The bytes are copied before the old value is replaced, so `data` may point into this value's own
// blob. Null data or a length of 0 or less stores an empty blob.
void CPropValue::SetBlob(const void* data, int32_t length) {
    std::vector<uint8_t> bytes;
    if (data != nullptr && length > 0) {
        const auto* begin = static_cast<const uint8_t*>(data);
        bytes.assign(begin, begin + length);
    }
    m_value = std::move(bytes);
}

bool CPropValue::ToInt(int32_t& out, bool convert) const {
    out = 0;
    if (const auto* value = std::get_if<int32_t>(&m_value)) {
        out = *value;
        return true;
    }
    if (!convert)
        return false;
    if (const auto* value = std::get_if<int64_t>(&m_value)) {
        // Keeps the low 32 bits instead of saturating: 4294967297 becomes 1, while the same number
        // held as a double becomes 2147483647.
        out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*value)));
    } else if (const auto* value = std::get_if<double>(&m_value)) {
        out = TruncateToInt32(*value);
    } else if (const auto* value = std::get_if<std::string>(&m_value)) {
        out = ParseInt(*value);
    } else if (const auto* value = std::get_if<CDateTime>(&m_value)) {
        // A date counts as its days with the part of the day dropped: 45000.75 gives 45000.
        out = TruncateToInt32(value->GetDays());
    } else {
        // A blob has no numeric reading, even when conversion is allowed.
        return false;
    }
    return true;
}

bool CPropValue::ToInt64(int64_t& out, bool convert) const {
    out = 0;
    if (const auto* value = std::get_if<int64_t>(&m_value)) {
        out = *value;
        return true;
    }
    if (!convert)
        return false;
    if (const auto* value = std::get_if<int32_t>(&m_value)) {
        // Widening keeps the sign, so no int32_t value is changed.
        out = *value;
    } else if (const auto* value = std::get_if<double>(&m_value)) {
        out = TruncateToInt64(*value);
    } else if (const auto* value = std::get_if<std::string>(&m_value)) {
        out = ParseInt64(*value);
    } else if (const auto* value = std::get_if<CDateTime>(&m_value)) {
        out = TruncateToInt64(value->GetDays());
    } else {
        return false;
    }
    return true;
}

bool CPropValue::ToDouble(double& out, bool convert) const {
    out = 0.0;
    if (const auto* value = std::get_if<double>(&m_value)) {
        out = *value;
        return true;
    }
    if (!convert)
        return false;
    if (const auto* value = std::get_if<int32_t>(&m_value)) {
        out = *value;
    } else if (const auto* value = std::get_if<int64_t>(&m_value)) {
        // Whole numbers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        out = static_cast<double>(*value);
    } else if (const auto* value = std::get_if<std::string>(&m_value)) {
        out = ParseDouble(*value);
    } else if (const auto* value = std::get_if<CDateTime>(&m_value)) {
        // Unlike the whole-number conversions, this keeps the time of day as the fraction.
        out = value->GetDays();
    } else {
        return false;
    }
    return true;
}

bool CPropValue::ToText(std::string& out, bool convert) const {
    out.clear();
    if (const auto* value = std::get_if<std::string>(&m_value)) {
        out = *value;
        return true;
    }
    if (!convert)
        return false;
    if (const auto* value = std::get_if<int32_t>(&m_value)) {
        out = FormatInt64Text(*value);
    } else if (const auto* value = std::get_if<int64_t>(&m_value)) {
        out = FormatInt64Text(*value);
    } else if (const auto* value = std::get_if<double>(&m_value)) {
        out = FormatFixedText(*value, 10);
    } else {
        // Dates end up here as well as blobs: a date converts to a number but not to text.
        return false;
    }
    return true;
}

// The span looks into this value's own bytes, so it is good only until the value is changed or
// destroyed. An empty blob and a value of another type look the same.
std::span<const uint8_t> CPropValue::GetBlob() const {
    if (const auto* value = std::get_if<std::vector<uint8_t>>(&m_value))
        return *value;
    return {};
}

// Numbers and texts are not converted; they give a date with the null status, which callers can
// test for.
CDateTime CPropValue::GetDateTime() const {
    if (const auto* value = std::get_if<CDateTime>(&m_value))
        return *value;
    return CDateTime(0.0, EDateTimeStatus::kNull);
}

namespace {

bool IsWholeNumber(EPropType type) {
    return type == kPropInt || type == kPropInt64;
}

// Dates are left out although they convert to numbers, so AddPropValues does not treat them as
// something to add.
bool IsNumber(EPropType type) {
    return IsWholeNumber(type) || type == kPropDouble;
}

// A number as the 64-bit integer that a text sum writes: doubles are truncated.
int64_t NumberAsInt64(const CPropValue& value) {
    int64_t number = 0;
    value.ToInt64(number, true);
    return number;
}

// Used only for values already known to be text, hence no conversion.
std::string TextOf(const CPropValue& value) {
    std::string text;
    value.ToText(text, false);
    return text;
}

// The wider type decides: a double on either side gives a double, two ints stay an int, and any
// other pair gives an int64.
CPropValue AddNumbers(const CPropValue& left, const CPropValue& right) {
    if (left.GetType() == kPropDouble || right.GetType() == kPropDouble) {
        double a = 0.0;
        double b = 0.0;
        left.ToDouble(a, true);
        right.ToDouble(b, true);
        return CPropValue::FromDouble(a + b);
    }
    // Two ints are not widened, so 2147483647 + 1 wraps to -2147483648. With an int64 on either
    // side the same sum is 2147483648.
    if (left.GetType() == kPropInt && right.GetType() == kPropInt) {
        int32_t a = 0;
        int32_t b = 0;
        left.ToInt(a, false);
        right.ToInt(b, false);
        // Computed unsigned: the sum wraps as the stored numbers always did, without overflow.
        return CPropValue::FromInt(
            static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
    }
    // Added as unsigned for the same reason as above: signed overflow would be undefined.
    const uint64_t sum =
        static_cast<uint64_t>(NumberAsInt64(left)) + static_cast<uint64_t>(NumberAsInt64(right));
    return CPropValue::FromInt64(static_cast<int64_t>(sum));
}

} // namespace

// Two numbers are added; once a text is involved the sides are joined in order and the text is
// never parsed, so "5" and 3 give "53". A double loses its fraction when joined: 2.9 and " MB"
// give "2 MB".
CPropValue AddPropValues(const CPropValue& left, const CPropValue& right) {
    const EPropType leftType = left.GetType();
    const EPropType rightType = right.GetType();
    if (IsNumber(leftType) && IsNumber(rightType))
        return AddNumbers(left, right);
    if (IsNumber(leftType) && rightType == kPropText)
        return CPropValue::FromText(FormatInt64Text(NumberAsInt64(left)) + TextOf(right));
    if (leftType == kPropText && IsNumber(rightType))
        return CPropValue::FromText(TextOf(left) + FormatInt64Text(NumberAsInt64(right)));
    if (leftType == kPropText && rightType == kPropText)
        return CPropValue::FromText(TextOf(left) + TextOf(right));
    // Any pair with a date or a blob in it ends here, even a date and a number.
    return CPropValue::FromInt(0);
}

} // namespace tollaven
