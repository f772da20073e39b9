#pragma once
// A top-level window with menus, accelerators and toolbars on command actions, and the route
// a command takes: the focused pane (the focus widget and its parents up to the view), the
// active view, its document, the frame, the application; the first that handles the id wins.
// An id nobody handles is shown disabled.
//
// States are refreshed when a menu opens (its items), for toolbar buttons and bar controls on
// the idle pass after input and every 250 ms while the window is active, and for the commands
// of a key when it is pressed, before its shortcut is looked for.

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/command_actions.h"
#include "platform/window/command_target.h"
#include "platform/window/window.h"

class QMenu;
class QTimer;

namespace tollaven {

class CResourceLoader;

class CFrameWindow : public CWindow<QMainWindow>, public CCommandTarget {
public:
    explicit CFrameWindow(const CResourceLoader& resources, QWidget* parent = nullptr);
    ~CFrameWindow() override;

    // The application's handlers, last on every frame's route; null for none.
    static void SetApplicationTarget(CCommandTarget* target);

    const CResourceLoader& Resources() const { return m_resources; }
    CCommandActions& Actions() { return m_actions; }

    // Menu bar, keys and toolbars from resources; false when a resource is missing.
    bool LoadMenuBar(uint32_t menuId);
    bool LoadAccelerators(uint32_t acceleratorId);
    QToolBar* LoadToolBar(uint32_t toolBarId);
    // Makes the menu's items show their handlers' states whenever it opens (menus loaded
    // above already do).
    void TrackMenu(QMenu* menu);
    // A control outside the menus and toolbars that shows the command's state (enabled and,
    // for a checkable button, checked) from the idle pass.
    void AddBarControl(uint32_t id, QWidget* control);

    // The view (a widget that is also a command target) and its document; null for none.
    void SetActiveView(QWidget* view);
    QWidget* GetActiveView() const { return m_view; }
    void SetDocument(CCommandTarget* document) { m_document = document; }

    // The targets a command goes through now, in order.
    std::vector<CCommandTarget*> CommandRoute() const;
    // Runs the command on the first target that handles it, unless its update handler says
    // it is disabled; false when it did not run.
    bool ExecuteCommand(uint32_t id);
    // The id's state as its handler sets it; disabled when nobody handles it.
    CCommandState QueryCommandState(uint32_t id) const;
    // Refreshes the toolbars and bar controls (what the idle pass and the timer run).
    void UpdateBars();

protected:
    bool event(QEvent* event) override;

private:
    void UpdateAction(QAction* action);

    const CResourceLoader& m_resources;
    CCommandActions m_actions;
    QPointer<QWidget> m_view;
    CCommandTarget* m_document = nullptr;
    std::vector<std::pair<uint32_t, QPointer<QWidget>>> m_barControls;
    int m_idleToken = 0;
    QTimer* m_updateTimer = nullptr;
};

} // namespace tollaven
