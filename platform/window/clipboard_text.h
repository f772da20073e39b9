#pragma once
// Text on the desktop's clipboard, as UTF-8 plain text. The clipboard has no owner window to
// name here: Qt keeps it for the application. User-interface thread only.

#include <string>
#include <string_view>

namespace tollaven {

// True when the clipboard offers plain text.
bool IsClipboardTextAvailable();
// The clipboard's text; false (and `text` empty) when it offers none.
bool GetClipboardText(std::string& text);
// Puts the text on the clipboard. `useDataObject` offers it as a data object of its own, as a
// drag does; either way the clipboard ends up with the same plain text.
bool SetClipboardText(std::string_view text, bool useDataObject = false);

} // namespace tollaven
