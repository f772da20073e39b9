#pragma once
// printf-style formatting into std::string. The compiler checks every call: the format must be
// known when the program is compiled, and it is checked against the arguments' types and count
// (format_check.h) before the program runs. String objects may be passed directly: the front
// turns them into C strings before they reach the C library, because a std::string passed
// through "..." is undefined behaviour. 64-bit values are written with PRId64 / "%lld" (for a
// long long), never with the platform-specific "%I64d".

#include <array>
#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/kernel/format_check.h"

namespace tollaven {

// The formatted text of a printf format and its argument list. The list is copied, so the
// caller may use it again afterwards. For lists that a checked front has made.
std::string FormatStringV(const char* format, va_list args);

// Appends the formatted text to `out`.
void AppendFormatV(std::string& out, const char* format, va_list args);

namespace format_detail {

std::string FormatStringRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AppendFormatRaw(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

inline const char* ToFormatArg(const std::string& value) {
    return value.c_str();
}
const char* ToFormatArg(std::string_view value) = delete; // not zero-terminated
template <typename T>
T ToFormatArg(T value) requires(std::is_arithmetic_v<T> || std::is_pointer_v<T> ||
                                std::is_enum_v<T>) {
    return value;
}

// What an argument of type T becomes on its way into "...".
template <typename T>
using FormatArgType = decltype(ToFormatArg(std::declval<const T&>()));

template <typename... Args>
inline constexpr std::array<EFormatArg, sizeof...(Args)> kFormatArgKinds{
    GetFormatArgKind<FormatArgType<Args>>()...};

// Reached only where a check fails. None of them may run while the program is compiled, so the
// compiler stops at the call and names the problem.
inline void FormatArgumentDoesNotMatchItsConversion() {}
inline void FormatHasMoreConversionsThanArguments() {}
inline void FormatHasMoreArgumentsThanConversions() {}
inline void FormatConversionIsNotSupported() {}

template <typename... Args>
consteval void RequireFormatFits(std::string_view format) {
    switch (CheckPrintfFormat(format, kFormatArgKinds<Args...>.data(), sizeof...(Args)).problem) {
    case EFormatProblem::kNone:
        break;
    case EFormatProblem::kArgumentMismatch:
        FormatArgumentDoesNotMatchItsConversion();
        break;
    case EFormatProblem::kTooFewArguments:
        FormatHasMoreConversionsThanArguments();
        break;
    case EFormatProblem::kTooManyArguments:
        FormatHasMoreArgumentsThanConversions();
        break;
    case EFormatProblem::kUnsupportedConversion:
        FormatConversionIsNotSupported();
        break;
    }
}

} // namespace format_detail

// A printf format checked, while the program is compiled, against the arguments of the call it
// is given to. Made implicitly from a string literal (or a constexpr text); a text known only at
// run time does not compile.
template <typename... Args>
class CFormatString {
public:
    consteval CFormatString(const char* text) : m_text(text) {
        format_detail::RequireFormatFits<Args...>(text);
    }
    const char* GetText() const { return m_text; }

private:
    const char* m_text;
};

// The parameter type of a checked front: the arguments that follow decide what it checks.
template <typename... Args>
using CCheckedFormat = CFormatString<std::type_identity_t<Args>...>;

template <typename... Args>
std::string FormatString(CCheckedFormat<Args...> format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return format_detail::FormatStringRaw(format.GetText(), format_detail::ToFormatArg(args)...);
#pragma GCC diagnostic pop
}

template <typename... Args>
void AppendFormat(std::string& out, CCheckedFormat<Args...> format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    format_detail::AppendFormatRaw(out, format.GetText(), format_detail::ToFormatArg(args)...);
#pragma GCC diagnostic pop
}

} // namespace tollaven
