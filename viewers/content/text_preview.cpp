#include "viewers/content/text_preview.h"

#include <algorithm>

#include "core/files/local_file.h"
#include "core/text/text_format.h"

namespace tollaven {
namespace {

// Reads until `text` holds `count` bytes or the file ends; false on a read error.
bool ReadUpTo(CLocalFile& file, std::string& text, int32_t count) {
    text.resize(static_cast<size_t>(count));
    int32_t filled = 0;
    while (filled < count) {
        const int32_t read = file.Read(text.data() + filled, count - filled);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        filled += read;
    }
    text.resize(static_cast<size_t>(filled));
    return true;
}

// Where to cut a text longer than the limit: at the limit, or before the UTF-8 character that
// starts within its last three bytes and runs past it.
size_t FindCut(const std::string& text, size_t limit) {
    size_t cut = limit;
    while (cut > 0 && limit - cut < 3 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return (static_cast<uint8_t>(text[cut]) & 0xC0) == 0xC0 ? cut : limit;
}

} // namespace

ETextPreview ReadTextPreview(std::string_view path, std::string& text) {
    text.clear();
    CLocalFile file;
    // A pipe would hold the window's thread in open() until somebody writes to it; what is no
    // regular file reads as no text, as a folder always did.
    if (!file.OpenWithShare(path, kOpenReadOnly | kOpenBinary | kOpenRegularOnly, kShareDenyNone))
        return file.GetLastError() == kResultInvalidParameter ? ETextPreview::kCannotRead
                                                              : ETextPreview::kCannotOpen;
    // One byte past the limit tells whether anything was left out.
    if (!ReadUpTo(file, text, kTextPreviewLimit + 1)) {
        text.clear();
        return ETextPreview::kCannotRead;
    }
    std::replace(text.begin(), text.end(), '\0', '?');
    if (text.size() > static_cast<size_t>(kTextPreviewLimit)) {
        const size_t cut = FindCut(text, kTextPreviewLimit);
        const int64_t length = std::max<int64_t>(file.GetLength(), int64_t{kTextPreviewLimit} + 1);
        text.resize(cut);
        text += "\r\n[" + FormatSizeShort(length - static_cast<int64_t>(cut)) + " more not shown]";
    }
    file.Close();
    return ETextPreview::kRead;
}

} // namespace tollaven
