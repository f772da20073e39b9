#pragma once
// One QAction per command id per top-level window, shared by the menu item, the toolbar button
// and the accelerator of that id, so that one update shows everywhere.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QWidget;

namespace tollaven {

class CStringTable;

// The command id an action carries, 0 for an action that is no command.
uint32_t CommandIdOfAction(const QAction* action);

class CCommandActions {
public:
    using Trigger = std::function<void(uint32_t id)>;

    // Actions belong to the window, which also holds their shortcuts (so accelerators work
    // wherever the focus is in it); strings give prompts and tips; trigger runs a command.
    CCommandActions(QWidget* window, const CStringTable& strings, Trigger trigger);

    // The id's action, made on first use.
    QAction* Action(uint32_t id);
    // Null when not made yet.
    QAction* FindAction(uint32_t id) const;
    std::vector<uint32_t> Ids() const;
    // The actions with a shortcut on this key, whatever its modifiers (Backtab counts as Tab):
    // those whose commands a key press must ask before Qt looks for its shortcut.
    std::vector<QAction*> ActionsForKey(int key) const;

private:
    QWidget* m_window;
    const CStringTable& m_strings;
    Trigger m_trigger;
    std::map<uint32_t, QPointer<QAction>> m_actions;
};

} // namespace tollaven
