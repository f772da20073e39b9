// Reads hostile date texts: a date that is read is valid, and its fixed form (the one the data
// files store) reads back to the same value.
#include "core/text/date_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int month = tollaven::GetMonthNumber(text);
    Require(month == -1 || (month >= 1 && month <= 12));
    tollaven::TranslateMonthNames(text);

    tollaven::CDateTime value;
    if (!tollaven::ParseDateText(text, value))
        return 0;
    Require(value.IsValid());
    std::string fixed = tollaven::FormatDateTimeFixed(value, "");
    if (value.GetDays() == 0.0) {
        Require(fixed.empty());
        return 0;
    }
    tollaven::CDateTime back;
    Require(tollaven::ParseDateText(fixed, back));
    Require(back == value);
    return 0;
}
