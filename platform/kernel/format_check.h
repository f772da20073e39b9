#pragma once
// The compile-time check of a printf format against the arguments that go with it. The checked
// formatting fronts (FormatString, AppendFormat, the log's WriteFormat and WriteMessage) run it
// when the program is compiled, so a wrong argument type or count never compiles.
//
// The rules are the compiler's own for printf: each conversion takes the type it names after
// the default promotions ("%d" an int, "%ld" and PRId64 a long, "%lld" a long long, "%s" a
// zero-terminated text, "%p" any pointer, "%f" a double); signedness is not told apart; '*' as
// a width or precision takes an int. Conversions the program never needs ("%n", positional
// arguments, wide characters) are refused.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tollaven {

// What an argument is once it has passed through "...".
enum class EFormatArg {
    kInt,        // int and everything promoted to it, and unsigned int
    kLong,       // long, unsigned long
    kLongLong,   // long long, unsigned long long
    kDouble,     // double, float
    kLongDouble, // long double
    kText,       // char pointer (a zero-terminated text, or a pointer)
    kPointer,    // any other pointer
    kOther,      // what no conversion takes
};

enum class EFormatProblem {
    kNone,
    kTooFewArguments,
    kTooManyArguments,
    kArgumentMismatch,
    kUnsupportedConversion,
};

struct CFormatCheck {
    EFormatProblem problem = EFormatProblem::kNone;
    size_t argument = 0; // the argument at fault, counted from 0
    bool operator==(const CFormatCheck&) const = default;
};

// The kind of an argument of type T, which is already a number, an enumeration or a pointer.
template <typename T>
constexpr EFormatArg GetFormatArgKind() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_enum_v<U>) {
        return GetFormatArgKind<std::underlying_type_t<U>>();
    } else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, unsigned long>) {
        return EFormatArg::kLong;
    } else if constexpr (std::is_same_v<U, long long> || std::is_same_v<U, unsigned long long>) {
        return EFormatArg::kLongLong;
    } else if constexpr (std::is_integral_v<U>) {
        return sizeof(U) <= sizeof(int) ? EFormatArg::kInt : EFormatArg::kOther;
    } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
        return EFormatArg::kDouble;
    } else if constexpr (std::is_same_v<U, long double>) {
        return EFormatArg::kLongDouble;
    } else if constexpr (std::is_pointer_v<U>) {
        return std::is_same_v<std::remove_cv_t<std::remove_pointer_t<U>>, char>
                   ? EFormatArg::kText
                   : EFormatArg::kPointer;
    } else if constexpr (std::is_null_pointer_v<U>) {
        return EFormatArg::kPointer;
    } else {
        return EFormatArg::kOther;
    }
}

namespace format_detail {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The kind an integer conversion takes with a length modifier; kOther when the pair is not
// valid.
constexpr EFormatArg IntegerKindFor(std::string_view length) {
    if (length.empty() || length == "h" || length == "hh")
        return EFormatArg::kInt;
    if (length == "l")
        return EFormatArg::kLong;
    if (length == "ll" || length == "q")
        return EFormatArg::kLongLong;
    if (length == "j")
        return GetFormatArgKind<std::intmax_t>();
    if (length == "z")
        return GetFormatArgKind<std::size_t>();
    if (length == "t")
        return GetFormatArgKind<std::ptrdiff_t>();
    return EFormatArg::kOther;
}

// The kind the conversion takes, or kOther when the program does not use such a conversion.
constexpr EFormatArg KindForConversion(char conversion, std::string_view length) {
    switch (conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return IntegerKindFor(length);
    case 'c':
        return length.empty() ? EFormatArg::kInt : EFormatArg::kOther;
    case 's':
        return length.empty() ? EFormatArg::kText : EFormatArg::kOther;
    case 'p':
        return length.empty() ? EFormatArg::kPointer : EFormatArg::kOther;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (length.empty() || length == "l")
            return EFormatArg::kDouble;
        return length == "L" ? EFormatArg::kLongDouble : EFormatArg::kOther;
    default:
        return EFormatArg::kOther;
    }
}

constexpr bool Accepts(EFormatArg wanted, EFormatArg given) {
    // "%p" shows any pointer, a char pointer too.
    return wanted == given || (wanted == EFormatArg::kPointer && given == EFormatArg::kText);
}

} // namespace format_detail

// Checks `format` against the kinds of the arguments that follow it.
constexpr CFormatCheck CheckPrintfFormat(std::string_view format, const EFormatArg* args,
                                         size_t count) {
    using format_detail::IsDigit;
    size_t next = 0;
    // Takes the next argument for a conversion that wants `wanted`.
    auto take = [&](EFormatArg wanted) -> CFormatCheck {
        if (next >= count)
            return {EFormatProblem::kTooFewArguments, next};
        if (!format_detail::Accepts(wanted, args[next]))
            return {EFormatProblem::kArgumentMismatch, next};
        ++next;
        return {};
    };
    size_t i = 0;
    while (i < format.size()) {
        if (format[i++] != '%')
            continue;
        if (i < format.size() && format[i] == '%') {
            ++i;
            continue;
        }
        while (i < format.size() &&
               std::string_view("-+ #0'").find(format[i]) != std::string_view::npos)
            ++i;
        if (i < format.size() && format[i] == '*') {
            ++i;
            if (CFormatCheck check = take(EFormatArg::kInt); check.problem != EFormatProblem::kNone)
                return check;
        } else {
            while (i < format.size() && IsDigit(format[i]))
                ++i;
        }
        // "%1$d": arguments by position are not for this program.
        if (i < format.size() && format[i] == '$')
            return {EFormatProblem::kUnsupportedConversion, next};
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                ++i;
                if (CFormatCheck check = take(EFormatArg::kInt);
                    check.problem != EFormatProblem::kNone)
                    return check;
            } else {
                while (i < format.size() && IsDigit(format[i]))
                    ++i;
            }
        }
        const size_t lengthStart = i;
        while (i < format.size() &&
               std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos)
            ++i;
        const std::string_view length = format.substr(lengthStart, i - lengthStart);
        if (i >= format.size())
            return {EFormatProblem::kUnsupportedConversion, next};
        const EFormatArg wanted = format_detail::KindForConversion(format[i++], length);
        if (wanted == EFormatArg::kOther)
            return {EFormatProblem::kUnsupportedConversion, next};
        if (CFormatCheck check = take(wanted); check.problem != EFormatProblem::kNone)
            return check;
    }
    if (next < count)
        return {EFormatProblem::kTooManyArguments, next};
    return {};
}

} // namespace tollaven
