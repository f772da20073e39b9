/*
 * Runs CheckPrintfFormat over a table of printf formats, each paired with the argument kinds a
 * call would pass, and compares the problem it reports and the argument it blames. A second test
 * covers the step before that: FormatArgType gives the type an argument has once it has gone
 * through the front, and GetFormatArgKind turns that type into an EFormatArg. Those mappings are
 * static_asserts, so a wrong one stops the build instead of failing a run. A real FormatString
 * call at the end ties accepted formats to the text they produce.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/format.h"
#include "platform/kernel/format_check.h"

namespace tollaven {
namespace {

using K = EFormatArg;
using P = EFormatProblem;

// The rules the compiler applies to every checked call, one case each; calls that it refuses by
// them are in format_compile_cases.inc.
TEST(FormatCheck, ConversionsTakeTheTypesTheyName) {
    struct Case {
        const char* format;
        // The kinds in call order. Signedness makes no difference, so %d and %u both take kInt,
        // but kLong and kLongLong stay apart even where both have 64 bits: "%lld" with kLong is a
        // mismatch. %p takes kText as well as kPointer, while %s refuses kPointer.
        std::vector<EFormatArg> args;
        EFormatProblem problem;
        // Zero-based, and a * takes a slot of its own: "%*d" with a single kInt spends it on the
        // width, so the missing value is argument 1. For surplus arguments it is the first one
        // left over, as in "%d" with two ints.
        size_t argument;
    } cases[] = {
        {"plain text", {}, P::kNone, 0},
        {"100%% sure", {}, P::kNone, 0},
        {"%d %i %u %x %X %o %c",
         {K::kInt, K::kInt, K::kInt, K::kInt, K::kInt, K::kInt, K::kInt},
         P::kNone,
         0},
        {"%hd %hhu", {K::kInt, K::kInt}, P::kNone, 0},
        {"%ld %" PRId64 " %" PRIu64, {K::kLong, K::kLong, K::kLong}, P::kNone, 0},
        {"%lld %llu", {K::kLongLong, K::kLongLong}, P::kNone, 0},
        {"%zu %jd %td", {K::kLong, K::kLong, K::kLong}, P::kNone, 0},
        {"%f %.2e %g %lf %LG",
         {K::kDouble, K::kDouble, K::kDouble, K::kDouble, K::kLongDouble},
         P::kNone,
         0},
        {"%s %p %p", {K::kText, K::kPointer, K::kText}, P::kNone, 0},
        {"[%-8s|%+05d|% d|%#x|%'d]", {K::kText, K::kInt, K::kInt, K::kInt, K::kInt}, P::kNone, 0},
        {"%*d %.*s %*.*f",
         {K::kInt, K::kInt, K::kInt, K::kText, K::kInt, K::kInt, K::kDouble},
         P::kNone,
         0},

        {"%d", {K::kText}, P::kArgumentMismatch, 0},
        {"%s", {K::kInt}, P::kArgumentMismatch, 0},
        {"%s", {K::kPointer}, P::kArgumentMismatch, 0},
        {"%d", {K::kLong}, P::kArgumentMismatch, 0},
        {"%lld", {K::kLong}, P::kArgumentMismatch, 0},
        {"%ld", {K::kLongLong}, P::kArgumentMismatch, 0},
        {"%f", {K::kInt}, P::kArgumentMismatch, 0},
        {"%Lf", {K::kDouble}, P::kArgumentMismatch, 0},
        {"%d %s", {K::kInt, K::kInt}, P::kArgumentMismatch, 1},
        {"%.*s", {K::kLong, K::kText}, P::kArgumentMismatch, 0},
        {"%d", {K::kOther}, P::kArgumentMismatch, 0},

        {"%d %d", {K::kInt}, P::kTooFewArguments, 1},
        {"%*d", {K::kInt}, P::kTooFewArguments, 1},
        {"%d", {K::kInt, K::kInt}, P::kTooManyArguments, 1},
        {"no conversion", {K::kText}, P::kTooManyArguments, 0},

        {"%n", {K::kPointer}, P::kUnsupportedConversion, 0},
        {"%1$d", {K::kInt}, P::kUnsupportedConversion, 0},
        {"%ls", {K::kPointer}, P::kUnsupportedConversion, 0},
        {"%Ld", {K::kLongLong}, P::kUnsupportedConversion, 0},
        {"%hf", {K::kDouble}, P::kUnsupportedConversion, 0},
        {"%y", {K::kInt}, P::kUnsupportedConversion, 0},
        {"ends in %", {}, P::kUnsupportedConversion, 0},
        {"ends in %l", {K::kLong}, P::kUnsupportedConversion, 0},
    };
    for (const Case& c : cases) {
        const CFormatCheck check = CheckPrintfFormat(c.format, c.args.data(), c.args.size());
        EXPECT_EQ(check.problem, c.problem) << c.format;
        // Without a problem no argument is to blame, so the 0 in the accepted rows is never
        // compared.
        if (c.problem != P::kNone) {
            EXPECT_EQ(check.argument, c.argument) << c.format;
        }
    }
}

// A scoped enum has no implicit conversion to an integer, so the front has to turn it into its
// underlying type; long is chosen to tell that apart from a plain fall back to int.
enum class EScoped : long { kValue };
enum EPlain { kPlainValue };

TEST(FormatCheck, ArgumentsAreSeenAsTheyPassThroughTheFront) {
    using format_detail::FormatArgType;
    // Stands for a class that printf cannot take. Its kind is asked for directly, without
    // FormatArgType.
    struct CPlain {};
    static_assert(GetFormatArgKind<FormatArgType<std::string>>() == K::kText);
    static_assert(GetFormatArgKind<FormatArgType<char[4]>>() == K::kText);
    static_assert(GetFormatArgKind<FormatArgType<const char*>>() == K::kText);
    static_assert(GetFormatArgKind<FormatArgType<int*>>() == K::kPointer);
    // bool, char and uint16_t become int by the default promotions of a variadic call, which is
    // why they share a kind with int.
    static_assert(GetFormatArgKind<FormatArgType<bool>>() == K::kInt);
    static_assert(GetFormatArgKind<FormatArgType<char>>() == K::kInt);
    static_assert(GetFormatArgKind<FormatArgType<uint16_t>>() == K::kInt);
    static_assert(GetFormatArgKind<FormatArgType<uint32_t>>() == K::kInt);
    // Compared with the kind of long, not long long: the PRId64 row of the table above relies on
    // the same choice of int64_t.
    static_assert(GetFormatArgKind<FormatArgType<int64_t>>() == GetFormatArgKind<long>());
    static_assert(GetFormatArgKind<FormatArgType<size_t>>() == GetFormatArgKind<unsigned long>());
    static_assert(GetFormatArgKind<FormatArgType<float>>() == K::kDouble);
    static_assert(GetFormatArgKind<FormatArgType<EScoped>>() == K::kLong);
    static_assert(GetFormatArgKind<FormatArgType<EPlain>>() == K::kInt);
    static_assert(GetFormatArgKind<CPlain>() == K::kOther);
    // What the checks let through formats as the C library does.
    EXPECT_EQ(FormatString("%s|%d|%" PRId64 "|%zu|%.*s|%c", std::string("a"), true,
                           int64_t{-5000000000}, sizeof(int32_t), 2, "xyz", 'q'),
              "a|1|-5000000000|4|xy|q");
}

} // namespace
} // namespace tollaven
