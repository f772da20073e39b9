/*
 * Makes and caches one QAction per command id, and answers lookups by id and by shortcut key. A
 * triggered action passes its id to the callback given at construction. The map holds guarded
 * pointers, so an action destroyed by its window reads as null, is skipped by the lookups and is
 * made anew by Action.
 */
#include "platform/window/command_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "platform/window/string_table.h"

namespace tollaven {
namespace {

// Shift+Tab arrives as Backtab, and Qt matches it to a shortcut written as Shift+Tab.
int KeyWithoutShift(int key) {
    return key == Qt::Key_Backtab ? Qt::Key_Tab : key;
}

// Compares only the first key of each sequence: for a shortcut Ctrl+K, Ctrl+C it matches K but not
// C. The key must already have gone through KeyWithoutShift.
bool HasShortcutOnKey(const QAction& action, int key) {
    for (const QKeySequence& shortcut : action.shortcuts()) {
        if (!shortcut.isEmpty() && KeyWithoutShift(shortcut[0].key()) == key) {
            return true;
        }
    }
    return false;
}

} // namespace

uint32_t CommandIdOfAction(const QAction* action) {
    return action == nullptr ? 0 : action->data().toUInt();
}

CCommandActions::CCommandActions(QWidget* window, const CStringTable& strings, Trigger trigger)
    : m_window(window), m_strings(strings), m_trigger(std::move(trigger)) {}

QAction* CCommandActions::Action(uint32_t id) {
    if (QAction* existing = FindAction(id)) {
        return existing;
    }
    auto* action = new QAction(m_window);
    action->setData(id);
    const QString tip = m_strings.LoadTip(id);
    action->setText(tip);
    action->setToolTip(tip);
    action->setStatusTip(m_strings.LoadPrompt(id));
    action->setShortcutContext(Qt::WindowShortcut);
    m_window->addAction(action);
    // The lambda keeps `this`, and the connection lasts as long as the action and the window do,
    // so this object must live as long as its actions can be triggered.
    QObject::connect(action, &QAction::triggered, m_window, [this, id] { m_trigger(id); });
    m_actions[id] = action;
    return action;
}

QAction* CCommandActions::FindAction(uint32_t id) const {
    auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second.data();
}

std::vector<uint32_t> CCommandActions::Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& [id, action] : m_actions) {
        if (action != nullptr) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::vector<QAction*> CCommandActions::ActionsForKey(int key) const {
    std::vector<QAction*> found;
    for (const auto& [id, action] : m_actions) {
        if (action != nullptr && HasShortcutOnKey(*action, KeyWithoutShift(key))) {
            found.push_back(action);
        }
    }
    return found;
}

} // namespace tollaven
