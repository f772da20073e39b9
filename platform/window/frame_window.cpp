/*
 * Carries command ids to the objects that handle them, and brings the state those objects report
 * back to menu items, toolbar buttons and bar controls. Running a command and asking for its state
 * both walk the list that CommandRoute builds afresh on each call, so a change of focus, view or
 * document counts from the next call on. A menu about to open, the idle pass, the timer and a
 * pressed key lead to UpdateAction or UpdateBars, which ask QueryCommandState. The application
 * target is shared by all frames; the rest of the route belongs to one frame.
 */
#include "platform/window/frame_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "platform/window/idle_pass.h"
#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

// The timer catches state changes that come without any input, which the idle pass would not
// notice.
constexpr int kUpdatePeriodMs = 250;

CCommandTarget* g_applicationTarget = nullptr;

} // namespace

CFrameWindow::CFrameWindow(const CResourceLoader& resources, QWidget* parent)
    : CWindow<QMainWindow>(parent), m_resources(resources),
      m_actions(this, resources.Strings(), [this](uint32_t id) { ExecuteCommand(id); }) {
    // The handler captures a bare this, so the token is kept for the destructor to take it out
    // again.
    m_idleToken = CIdlePass::Instance().AddHandler([this] { UpdateBars(); });
    // Not started here: the window's activation starts it and its deactivation stops it.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(kUpdatePeriodMs);
    QObject::connect(m_updateTimer, &QTimer::timeout, this, [this] { UpdateBars(); });
}

CFrameWindow::~CFrameWindow() {
    ReleaseHandle();
    // Left registered, the handler would be called on a destroyed frame by the next idle pass.
    CIdlePass::Instance().RemoveHandler(m_idleToken);
}

void CFrameWindow::SetApplicationTarget(CCommandTarget* target) {
    g_applicationTarget = target;
}

bool CFrameWindow::LoadMenuBar(uint32_t menuId) {
    if (!m_resources.LoadMenuBar(menuId, *menuBar(), m_actions)) {
        return false;
    }
    // findChildren goes down through all levels, so submenus are tracked as well as the top menus.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
        TrackMenu(menu);
    }
    return true;
}

bool CFrameWindow::LoadAccelerators(uint32_t acceleratorId) {
    return m_resources.LoadAccelerators(acceleratorId, m_actions);
}

QToolBar* CFrameWindow::LoadToolBar(uint32_t toolBarId) {
    QToolBar* bar = m_resources.LoadToolBar(toolBarId, this, m_actions);
    if (bar != nullptr) {
        addToolBar(bar);
        UpdateBars();
    }
    return bar;
}

void CFrameWindow::TrackMenu(QMenu* menu) {
    // The actions are read when the menu opens, so items added after this call are refreshed too.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            UpdateAction(action);
        }
    });
}

void CFrameWindow::AddBarControl(uint32_t id, QWidget* control) {
    m_barControls.emplace_back(id, control);
}

void CFrameWindow::SetActiveView(QWidget* view) {
    m_view = view;
}

std::vector<CCommandTarget*> CFrameWindow::CommandRoute() const {
    std::vector<CCommandTarget*> route;
    auto add = [&route](CCommandTarget* target) {
        if (target != nullptr && std::find(route.begin(), route.end(), target) == route.end()) {
            route.push_back(target);
        }
    };
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window, even a dialog owned by this frame, adds no panes to the route.
    if (focus != nullptr && isAncestorOf(focus)) {
        // Stops below the view and the frame, which are added in their own places further down.
        // With the focus in an edit field inside a pane of the view, the order is field, pane,
        // view, document, frame, application, leaving out those that are not command targets.
        for (QWidget* pane = focus; pane != nullptr && pane != this && pane != m_view;
             pane = pane->parentWidget()) {
            add(dynamic_cast<CCommandTarget*>(pane));
        }
    }
    add(dynamic_cast<CCommandTarget*>(m_view.data()));
    add(m_document);
    add(const_cast<CFrameWindow*>(this));
    add(g_applicationTarget);
    return route;
}

bool CFrameWindow::ExecuteCommand(uint32_t id) {
    for (CCommandTarget* target : CommandRoute()) {
        if (target->HandlesCommand(id)) {
            // A key can fire before the next update pass has disabled its action: ask first.
            CCommandState state(id);
            target->UpdateCommand(state);
            // The first target that handles the id decides alone: when it says disabled, later
            // targets are not tried.
            if (!state.IsEnabled()) {
                return false;
            }
            target->RunCommand(id);
            // Whatever the command changed shows on the bars at once.
            CIdlePass::Instance().Request();
            return true;
        }
    }
    return false;
}

CCommandState CFrameWindow::QueryCommandState(uint32_t id) const {
    CCommandState state(id);
    for (CCommandTarget* target : CommandRoute()) {
        // Chosen by what UpdateCommand returns, while ExecuteCommand chooses by HandlesCommand; a
        // target should answer both alike, or the state shown and the command run come from
        // different targets.
        if (target->UpdateCommand(state)) {
            return state;
        }
    }
    state.Enable(false);
    return state;
}

void CFrameWindow::UpdateAction(QAction* action) {
    const uint32_t id = CommandIdOfAction(action);
    if (id == 0) {
        return;
    }
    const CCommandState state = QueryCommandState(id);
    action->setEnabled(state.IsEnabled());
    // Without a check value the action keeps its check state. Any value but 0 counts as checked,
    // so 1 and 2 look the same here.
    if (state.GetCheck()) {
        action->setCheckable(true);
        action->setChecked(*state.GetCheck() != 0);
    }
    if (state.GetText()) {
        action->setText(QString::fromStdString(*state.GetText()));
    }
}

void CFrameWindow::UpdateBars() {
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            UpdateAction(action);
        }
    }
    for (const auto& [id, control] : m_barControls) {
        // A destroyed control leaves a null guarded pointer; its entry stays in the list and is
        // skipped.
        if (control == nullptr) {
            continue;
        }
        const CCommandState state = QueryCommandState(id);
        control->setEnabled(state.IsEnabled());
        auto* button = qobject_cast<QAbstractButton*>(control.data());
        // Unlike an action, a button is not made checkable here; whoever adds it must do that.
        if (button != nullptr && button->isCheckable() && state.GetCheck()) {
            button->setChecked(*state.GetCheck() != 0);
        }
    }
}

bool CFrameWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        m_updateTimer->start();
        UpdateBars();
    } else if (event->type() == QEvent::WindowDeactivate) {
        m_updateTimer->stop();
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Reaches the frame when no control took the key for itself, before Qt looks for a
        // shortcut. A menu that last showed a command disabled left its action, and so the
        // shortcut, disabled: ask the key's commands now, so that the key follows their states.
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (QAction* action : m_actions.ActionsForKey(key)) {
            UpdateAction(action);
        }
    }
    return CWindow<QMainWindow>::event(event);
}

} // namespace tollaven
