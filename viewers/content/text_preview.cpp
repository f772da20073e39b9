#include "viewers/content/text_preview.h"

#include <algorithm>

#include "core/files/local_file.h"
#include "core/text/text_format.h"

namespace tollaven {
namespace {

// Reads until `text` holds `count` bytes or the file ends; false on a read error. The buffer
// grows with what comes rather than starting at `count`: a page of a few kilobytes is shown
// again on every change of its node, and should not cost a zeroed buffer of the whole limit.
bool ReadUpTo(CLocalFile& file, std::string& text, int32_t count) {
    constexpr size_t kFirstBlock = 64 * 1024;
    const auto limit = static_cast<size_t>(count);
    size_t filled = 0;
    while (filled < limit) {
        if (filled == text.size())
            text.resize(std::min(limit, std::max(kFirstBlock, text.size() * 2)));
        const int32_t read =
            file.Read(text.data() + filled, static_cast<int32_t>(text.size() - filled));
        if (read < 0)
            return false;
        if (read == 0)
            break;
        filled += static_cast<size_t>(read);
    }
    text.resize(filled);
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
