#pragma once
// printf-style formatting into std::string. String objects may be passed directly: the
// template front turns them into C strings before they reach the C library, because a
// std::string passed through "..." is undefined behaviour. 64-bit values are written with
// PRId64 / "%lld", never with the platform-specific "%I64d".

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

namespace tollaven {

// The formatted text of a printf format and its argument list. The list is copied, so the
// caller may use it again afterwards.
std::string FormatStringV(const char* format, va_list args);

// Appends the formatted text to `out`.
void AppendFormatV(std::string& out, const char* format, va_list args);

std::string FormatStringRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AppendFormatRaw(std::string& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

namespace format_detail {

inline const char* ToFormatArg(const std::string& value) {
    return value.c_str();
}
const char* ToFormatArg(std::string_view value) = delete; // not zero-terminated
template <typename T>
T ToFormatArg(T value) requires(std::is_arithmetic_v<T> || std::is_pointer_v<T> ||
                                std::is_enum_v<T>) {
    return value;
}

} // namespace format_detail

template <typename... Args>
std::string FormatString(const char* format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return FormatStringRaw(format, format_detail::ToFormatArg(args)...);
#pragma GCC diagnostic pop
}

template <typename... Args>
void AppendFormat(std::string& out, const char* format, const Args&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    AppendFormatRaw(out, format, format_detail::ToFormatArg(args)...);
#pragma GCC diagnostic pop
}

} // namespace tollaven
