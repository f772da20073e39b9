/*
 * Looks up a submenu by label, reducing the wanted text and each item's text to the same plain
 * form before comparing them.
 */
#include "platform/window/menu_search.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <string>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

std::string Plain(std::string_view text) {
    std::string plain;
    for (char c : text) {
        if (c != '.' && c != '&') {
            plain.push_back(c);
        }
    }
    return plain;
}

} // namespace

QMenu* FindSubMenuByText(const QWidget& menu, std::string_view text) {
    const std::string wanted = Plain(text);
    for (QAction* action : menu.actions()) {
        if (EqualsNoCase(Plain(action->text().toStdString()), wanted)) {
            // The first match ends the search even when it has no popup.
            return action->menu();
        }
    }
    return nullptr;
}

} // namespace tollaven
