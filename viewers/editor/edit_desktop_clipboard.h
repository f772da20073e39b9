#pragma once
// The desktop's clipboard as the editor uses it. Other programs get the text as the view shows
// it (stray bytes through the table of edit_text_chars.h), which is valid UTF-8; the bytes
// themselves go beside it in a format of our own, so that a cut and a paste give back the bytes
// that were cut even where two byte sequences show as the same character.

#include <string>
#include <string_view>

#include "viewers/editor/edit_view_model.h"

namespace tollaven {

// The format that carries the buffer's own bytes beside the plain text.
inline constexpr const char* kEditBytesMimeType = "application/x-tollaven-edit-bytes";

class CDesktopEditClipboard : public IEditClipboard {
public:
    bool IsTextAvailable() override;
    // Our bytes when the plain text is still the text they show as; otherwise the plain text.
    bool GetText(std::string& text) override;
    bool SetText(std::string_view text) override;
};

} // namespace tollaven
