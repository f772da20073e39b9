#pragma once
// Numbers as the views, dialogs and logs show them: sizes, transfer speeds, durations and
// percentages. A kilobyte is 1024 bytes. Decimals are always written with '.', whatever the
// locale, so texts read the same in every log.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

// "99 B/s", "0.10 KB/s" ... "1.00 TB/s", "INF" from 100 TB/s on; a negative speed gives
// `unknown`.
std::string FormatSpeed(int64_t bytesPerSecond, std::string_view unknown);
// "1 Byte", "998 Bytes", "0.98 KB", "12.3 KB", "999 KB", "0.98 MB" ... "1.00 TB"; three
// significant digits at most. A negative size gives an empty text.
std::string FormatSizeShort(int64_t bytes);

enum ESizeStyle : int {
    kSizePlain = 0,           // "1234567"
    kSizeBytes = 1,           // "1234567 Bytes"
    kSizeShort = 2,           // "1.18 MB"
    kSizeShortAndRaw = 3,     // "1.18 MB (1234567 Bytes)"
    kSizeShortAndGrouped = 4, // "1.18 MB (1,234,567 Bytes)"
    kSizeGrouped = 5,         // "1,234,567"
    kSizeGroupedBytes = 6,    // "1,234,567 Bytes"
};
// The size in one of the styles above (any other style is kSizePlain); a negative size gives
// `unknown`.
std::string FormatSize(int64_t bytes, int style, std::string_view unknown);

std::string FormatInt64(int64_t value);
// The digits with `separator` after every third from the right ("-1,234"); none when the
// separator is 0.
std::string FormatGroupedNumber(int64_t value, char separator);
// "25:01:01" (hours are not limited to 24); a negative duration gives `unknown`.
std::string FormatDuration(int64_t seconds, std::string_view unknown);

// 100 * done / total; 100 when both are 0; -1 when it cannot be known (total 0 with something
// done, a negative total, done above total).
double GetPercentDone(int64_t done, int64_t total);
// "42 %", or `unknown` when GetPercentDone is negative.
std::string FormatPercent(int64_t done, int64_t total, std::string_view unknown);

} // namespace tollaven
