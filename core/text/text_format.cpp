/*
 * Turns byte counts, speeds, durations and progress into display text. Sizes and speeds walk a
 * table of rising limits, and the first row whose limit lies above the value sets the unit,
 * decimals and suffix. FormatSize builds its combined styles from the short and the grouped form.
 * Negative input is caught at the start of the size, speed and duration functions, before any
 * arithmetic.
 */
#include "core/text/text_format.h"

#include <array>

#include "platform/kernel/number_text.h"

namespace tollaven {
namespace {

constexpr double kKilo = 1024.0;
constexpr double kMega = 1048576.0;
constexpr double kGiga = 1073741824.0;
constexpr double kTera = 1099511627776.0;

// The limit is exclusive and counted in bytes, not in the row's unit. Rows must stay in rising
// order, because the loops take the first that fits.
struct CScaleRow {
    int64_t below;
    double unit;
    int decimals;
    std::string_view suffix;
};

// Each limit is 100 of its row's unit, so 102399 still shows as "100.00 KB/s" while 102400 moves
// on to "0.10 MB/s".
constexpr std::array<CScaleRow, 4> kSpeedRows = {{
    {102400, kKilo, 2, " KB/s"},
    {104857600, kMega, 2, " MB/s"},
    {107374182400, kGiga, 2, " GB/s"},
    {109951162777600, kTera, 2, " TB/s"},
}};

// Each unit shows 0.98 to 9.99 with two decimals, 10.0 to 99.9 with one and 100 to 999 with
// none, then moves to the next unit.
constexpr std::array<CScaleRow, 9> kSizeRows = {{
    {9216, kKilo, 2, " KB"},
    {101376, kKilo, 1, " KB"},
    {1022976, kKilo, 0, " KB"},
    {9437184, kMega, 2, " MB"},
    {103809024, kMega, 1, " MB"},
    {1047527424, kMega, 0, " MB"},
    {9663676416, kGiga, 2, " GB"},
    {106300440576, kGiga, 1, " GB"},
    {1072668082176, kGiga, 0, " GB"},
}};

std::string FormatScaled(int64_t value, double unit, int decimals, std::string_view suffix) {
    std::string out = FormatFixedText(static_cast<double>(value) / unit, decimals);
    out.append(suffix);
    return out;
}

std::string WithBytesWord(std::string text, int64_t value) {
    text.append(value == 1 ? " Byte" : " Bytes");
    return text;
}

} // namespace

std::string FormatSpeed(int64_t bytesPerSecond, std::string_view unknown) {
    if (bytesPerSecond < 0)
        return std::string(unknown);
    if (bytesPerSecond < 100)
        return FormatInt64Text(bytesPerSecond) + " B/s";
    for (const CScaleRow& row : kSpeedRows) {
        if (bytesPerSecond < row.below)
            return FormatScaled(bytesPerSecond, row.unit, row.decimals, row.suffix);
    }
    return "INF";
}

std::string FormatSizeShort(int64_t bytes) {
    if (bytes < 0)
        return {};
    if (bytes == 1)
        return "1 Byte";
    // 999 already goes to the table, where 999 / 1024 rounds to "0.98 KB".
    if (bytes < 999)
        return FormatInt64Text(bytes) + " Bytes";
    // A size equal to a limit belongs to the next row: 9216 shows as "9.0 KB", and 1022976 as
    // "0.98 MB".
    for (const CScaleRow& row : kSizeRows) {
        if (bytes < row.below)
            return FormatScaled(bytes, row.unit, row.decimals, row.suffix);
    }
    // Terabytes are the last unit and have no upper limit.
    return FormatScaled(bytes, kTera, 2, " TB");
}

std::string FormatSize(int64_t bytes, int style, std::string_view unknown) {
    // Tested here for all styles, so the empty text that FormatSizeShort gives for a negative size
    // never shows up in a combined form.
    if (bytes < 0)
        return std::string(unknown);
    switch (style) {
    case kSizeBytes:
        return WithBytesWord(FormatInt64Text(bytes), bytes);
    case kSizeShort:
        return FormatSizeShort(bytes);
    case kSizeShortAndRaw:
    case kSizeShortAndGrouped: {
        // Below 999 the short form would repeat the same number; "1 Bytes" is kept as it was.
        if (bytes < 999)
            return FormatInt64Text(bytes) + " Bytes";
        std::string raw =
            style == kSizeShortAndRaw ? FormatInt64Text(bytes) : FormatGroupedNumber(bytes, ',');
        return FormatSizeShort(bytes) + " (" + raw + " Bytes)";
    }
    case kSizeGrouped:
        return FormatGroupedNumber(bytes, ',');
    case kSizeGroupedBytes:
        return WithBytesWord(FormatGroupedNumber(bytes, ','), bytes);
    default:
        return FormatInt64Text(bytes);
    }
}

std::string FormatInt64(int64_t value) {
    return FormatInt64Text(value);
}

std::string FormatGroupedNumber(int64_t value, char separator) {
    // The magnitude as unsigned, so that the smallest int64 needs no negation.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = FormatUInt64Text(magnitude);
    std::string out;
    // Room for the digits, the separators and a sign: "-1,234,567" needs 7 + 2 + 1.
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three. For 1234567
        // that is at i = 1 (six left) and i = 4 (three left). The test on i keeps "123456" from
        // starting with a separator.
        if (i > 0 && separator != '\0' && (digits.size() - i) % 3 == 0)
            out.push_back(separator);
        out.push_back(digits[i]);
    }
    return out;
}

std::string FormatDuration(int64_t seconds, std::string_view unknown) {
    if (seconds < 0)
        return std::string(unknown);
    auto twoDigits = [](int64_t value) {
        std::string text = FormatInt64Text(value);
        return text.size() < 2 ? "0" + text : text;
    };
    // 90061 seconds give 25 hours, 1501 % 60 = 1 minute and 1 second: "25:01:01".
    return FormatInt64Text(seconds / 3600) + ":" + twoDigits((seconds / 60) % 60) + ":" +
           twoDigits(seconds % 60);
}

double GetPercentDone(int64_t done, int64_t total) {
    // Converting to double before multiplying keeps 100 * done from overflowing and keeps the
    // fraction.
    if (total > 0 && total >= done)
        return 100.0 * static_cast<double>(done) / static_cast<double>(total);
    // Handled apart to avoid dividing by zero; an empty job counts as complete.
    if (total == 0 && done == 0)
        return 100.0;
    return -1.0;
}

std::string FormatPercent(int64_t done, int64_t total, std::string_view unknown) {
    double percent = GetPercentDone(done, total);
    if (percent < 0.0)
        return std::string(unknown);
    return FormatFixedText(percent, 0) + " %";
}

} // namespace tollaven
