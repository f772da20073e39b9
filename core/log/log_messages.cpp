#include "core/log/log_messages.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace tollaven {
namespace {

// How a message is written: its format as it stands, with the few conversions the table uses
// ("%d", "%s" and the "%ld" of a 64-bit size) filled in here, or by the general formatter. A
// transfer writes a few messages per request, and the general formatter costs many times what
// filling in a text and a number does.
enum class EMessageForm : uint8_t { kPlain, kSimple, kGeneral };

constexpr EMessageForm FormOf(std::string_view format) {
    EMessageForm form = EMessageForm::kPlain;
    for (size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
        size_t next = i + 1;
        while (next < format.size() && format[next] == 'l' && next - i <= 2)
            ++next;
        const char conversion = next < format.size() ? format[next] : '\0';
        const bool isLong = next > i + 1;
        if (conversion != 'd' && !(conversion == 's' && !isLong))
            return EMessageForm::kGeneral;
        form = EMessageForm::kSimple;
        i = next + 1;
    }
    return form;
}

constexpr std::array<EMessageForm, kLogMessageCount> kMessageForms = [] {
    std::array<EMessageForm, kLogMessageCount> forms{};
    for (int i = 0; i < kLogMessageCount; ++i)
        forms[i] = FormOf(kLogMessageFormats[i]);
    return forms;
}();

template <typename Number>
void AppendNumber(std::string& out, Number number) {
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
    out.append(digits, static_cast<size_t>(end - digits));
}

// Writes a format of the simple form with its arguments, as printf would.
void AppendSimpleMessage(std::string& out, std::string_view format, va_list args) {
    size_t done = 0;
    for (size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', done)) {
        out.append(format.substr(done, i - done));
        size_t longs = 0;
        while (format[i + 1 + longs] == 'l')
            ++longs;
        const char conversion = format[i + 1 + longs];
        done = i + 2 + longs;
        if (conversion == 's') {
            const char* text = va_arg(args, const char*);
            out.append(text != nullptr ? text : "(null)");
        } else if (longs == 0) {
            AppendNumber(out, va_arg(args, int));
        } else if (longs == 1) {
            AppendNumber(out, va_arg(args, long));
        } else {
            AppendNumber(out, va_arg(args, long long));
        }
    }
    out.append(format.substr(done));
}

} // namespace

const char* GetLogMessageFormat(int number) {
    if (number < 0 || number >= kLogMessageCount)
        return nullptr;
    return kLogMessageFormats[number];
}

bool IsPlainLogMessage(int number) {
    return GetLogMessageFormat(number) != nullptr &&
           kMessageForms[static_cast<size_t>(number)] == EMessageForm::kPlain;
}

std::string FormatLogMessageV(int number, va_list args) {
    const char* format = GetLogMessageFormat(number);
    if (format == nullptr)
        return {};
    switch (kMessageForms[static_cast<size_t>(number)]) {
    case EMessageForm::kPlain:
        return format;
    case EMessageForm::kSimple: {
        std::string text;
        va_list copy;
        va_copy(copy, args);
        AppendSimpleMessage(text, format, copy);
        va_end(copy);
        return text;
    }
    case EMessageForm::kGeneral:
        break;
    }
    return FormatStringV(format, args);
}

namespace log_detail {

std::string FormatLogMessageRaw(int number, ...) {
    va_list args;
    va_start(args, number);
    std::string text = FormatLogMessageV(number, args);
    va_end(args);
    return text;
}

} // namespace log_detail

} // namespace tollaven
