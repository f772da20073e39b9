/*
 * Prepares text for display: ToDisplayText replaces control characters, and FormatTextArgs fills
 * conversions in one pass from left to right.
 */
#include "ui/dialogs/dialog_text.h"

#include "ui/controls/resource_string.h"

namespace tollaven {

QString ToDisplayText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : shown) {
        // A tab (0x09) is replaced as well, not only line breaks.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

std::string FormatTextArgs(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(format.size());
    const std::string_view* next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out.push_back(c);
            continue;
        }
        const char conversion = format[i + 1];
        if (conversion == '%') {
            out.push_back('%');
            ++i;
        } else if (conversion == 's' && next != args.end()) {
            // The argument is copied without being scanned, so a "%s" inside it stays as text.
            out.append(*next++);
            ++i;
        } else {
            // Only the '%' is written here; the next round copies the character after it. "%d"
            // thus comes out as "%d", and "%s %s" with the single argument "a" as "a %s".
            out.push_back(c);
        }
    }
    return out;
}

std::string FormatResourceText(uint32_t id, std::initializer_list<std::string_view> args) {
    return FormatTextArgs(LoadResourceString(id), args);
}

} // namespace tollaven
