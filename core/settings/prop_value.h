#pragma once
// One typed value of a property map or a settings default: an int, a 64-bit int, a double, a
// text, a blob of bytes or a date and time. The type codes are stored in queue files and in the
// registry stand-in, so they never change.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/kernel/date_time.h"

namespace tollaven {

enum EPropType : int32_t {
    kPropNone = 0, // no value
    kPropInt = 1,
    kPropInt64 = 2,
    kPropDouble = 3,
    kPropText = 4,
    kPropBlob = 5,
    kPropDateTime = 6,
};

class CPropValue {
public:
    // A value of type kPropNone.
    CPropValue() = default;

    static CPropValue FromInt(int32_t value);
    static CPropValue FromInt64(int64_t value);
    static CPropValue FromDouble(double value);
    static CPropValue FromText(std::string_view text);
    // A null `data` or a `length` below 1 gives an empty blob.
    static CPropValue FromBlob(const void* data, int32_t length);
    static CPropValue FromDateTime(const CDateTime& value);

    EPropType GetType() const { return static_cast<EPropType>(m_value.index()); }

    void Clear() { m_value = std::monostate{}; }
    void SetInt(int32_t value) { m_value = value; }
    void SetInt64(int64_t value) { m_value = value; }
    void SetDouble(double value) { m_value = value; }
    void SetText(std::string_view text) { m_value = std::string(text); }
    // Blobs always own a copy of their bytes.
    void SetBlob(const void* data, int32_t length);
    void SetDateTime(const CDateTime& value) { m_value = value; }

    // Reading the value as another type. A value of the asked type always reads; other types
    // read only when `convert` is set (maps allow it only in sparse mode):
    //   int      <- int64 (low 32 bits), double and date-time (truncated toward zero, saturating),
    //               text (ParseInt)
    //   int64    <- int, double and date-time (truncated, saturating), text (ParseInt64)
    //   double   <- int, int64, date-time (its day number), text (ParseDouble)
    //   text     <- int ("%d"), int64, double ("%.10f" in the C locale)
    // Blobs, kPropNone and date-time as text never convert. `out` is 0 or empty on failure.
    bool ToInt(int32_t& out, bool convert) const;
    bool ToInt64(int64_t& out, bool convert) const;
    bool ToDouble(double& out, bool convert) const;
    bool ToText(std::string& out, bool convert) const;
    // The text of a text value, which stays the value's; null for any other type.
    const std::string* GetTextPtr() const { return std::get_if<std::string>(&m_value); }
    // The bytes of a blob; empty for any other type.
    std::span<const uint8_t> GetBlob() const;
    // The date of a date-time value; a null date for any other type.
    CDateTime GetDateTime() const;

    bool operator==(const CPropValue& other) const = default;

private:
    // The alternatives stand in type-code order, so the index is the type code.
    using Storage = std::variant<std::monostate, int32_t, int64_t, double, std::string,
                                 std::vector<uint8_t>, CDateTime>;
    Storage m_value;
};

// left + right by the types of both (the stored value is the left operand):
//   int + int          int, wrapping in 32 bits
//   int|int64 + int|int64   int64, wrapping in 64 bits
//   number + double, double + number   double
//   number + text      text: the left number (a double truncated) as "%lld", then the text
//   text + number      text: the text, then the number (a double truncated) as "%lld"
//   text + text        the texts joined
// Any other pairing (blob, date-time, no value) gives int 0.
CPropValue AddPropValues(const CPropValue& left, const CPropValue& right);

// A double truncated toward zero, saturating at the limits of the type; not-a-number gives 0.
int32_t TruncateToInt32(double value);
int64_t TruncateToInt64(double value);

} // namespace tollaven
