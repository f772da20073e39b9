#pragma once
// Builds Qt objects from the resources: menus, accelerators and toolbars (JSON) on a window's
// command actions, pictures (PNG) as pixmaps and icons, and texts from the string table.
//
// Menu:        {"items": [{"text": "&File", "items": [{"text": "&Open\tCtrl+O",
//                "command": 57601}, {"separator": true}, ...]}, ...]}
// Accelerator: {"keys": [{"key": "Ctrl+O", "command": 57601}, ...]} in Qt's portable key text
// Toolbar:     {"bitmap": 128, "width": 16, "height": 16, "buttons": [32787, 0, 32788]}, 0 a
//              separator; the bitmap holds one image per button, left to right, on magenta.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "platform/window/string_table.h"
#include "res/resource_set.h"

class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace tollaven {

class CCommandActions;

class CResourceLoader {
public:
    explicit CResourceLoader(const CResourceSet& resources);

    // The loader of the program's own resources.
    static const CResourceLoader& Program();

    const CResourceSet& Resources() const { return m_resources; }
    const CStringTable& Strings() const { return m_strings; }
    QString LoadString(uint32_t id) const { return m_strings.Load(id); }

    // A null image when the resource is missing or not a picture; with magentaKey every
    // magenta (0xFF00FF) pixel becomes transparent.
    QImage LoadImage(EResourceType type, uint32_t id, bool magentaKey = false) const;
    QPixmap LoadBitmap(uint32_t id, bool magentaKey = false) const;
    QIcon LoadIcon(uint32_t id) const;

    // Fills the menu bar with the menu's popups; false when the menu is missing or malformed.
    bool LoadMenuBar(uint32_t id, QMenuBar& bar, CCommandActions& actions) const;
    // The menu's popup at index as a new menu owned by parent; null when there is none.
    QMenu* LoadPopupMenu(uint32_t id, int index, QWidget* parent, CCommandActions& actions) const;
    // Gives the commands their keys; false when the table is missing or malformed.
    bool LoadAccelerators(uint32_t id, CCommandActions& actions) const;
    // A new toolbar owned by parent; null when the toolbar or its bitmap is missing.
    QToolBar* LoadToolBar(uint32_t id, QWidget* parent, CCommandActions& actions) const;

private:
    const CResourceSet& m_resources;
    CStringTable m_strings;
};

} // namespace tollaven
