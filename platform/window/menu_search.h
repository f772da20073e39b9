#pragma once
// Finding a popup menu by its item's text, as code that adds items to a loaded menu does.

#include <string_view>

class QMenu;
class QWidget;

namespace tollaven {

// The popup of the first item of the menu (or menu bar) whose text equals `text`, both with
// every '.' and '&' removed and compared ignoring case ("&File..." finds "File"); null when
// no item's text matches or the item that does has no popup.
QMenu* FindSubMenuByText(const QWidget& menu, std::string_view text);

} // namespace tollaven
