#pragma once
// The notification-area icon behind an interface, so that tests answer it. Clicks reach the
// owner window as its callback message: wParam the icon id, lParam what happened (514 left
// click, 515 double click, 517 context menu, 520 middle click).
//
// Tips are trimmed and cut to 127 bytes of UTF-8, never inside a character; an empty tip
// becomes the default tip, which the application sets once (its title with the version).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/window_handle.h"

class QSystemTrayIcon;

namespace tollaven {

inline constexpr LParam kTrayLeftClick = 514;
inline constexpr LParam kTrayDoubleClick = 515;
inline constexpr LParam kTrayContextMenu = 517;
inline constexpr LParam kTrayMiddleClick = 520;

// What an icon shows and whom it tells.
struct STrayIconSettings {
    WindowHandle owner = kNoWindow;
    uint32_t callbackMessage = 0;
    uint32_t iconId = 0;
    uint32_t iconResourceId = 0;
    // As given; TrayTipText gives what shows.
    std::string tip;
};

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // False when the desktop has no notification area (offscreen, or an X server without a
    // tray host): the program then never hides its window into one.
    virtual bool IsAvailable() const = 0;
    // Shows (or changes) the icon; false when there is no notification area.
    virtual bool Show(const STrayIconSettings& settings) = 0;
    virtual void Hide() = 0;
};

class CResourceLoader;

class CQtTrayIcon : public ITrayIcon {
public:
    // Icons from the program's resources unless others are given.
    CQtTrayIcon();
    explicit CQtTrayIcon(const CResourceLoader& resources);
    ~CQtTrayIcon() override;

    bool IsAvailable() const override;
    bool Show(const STrayIconSettings& settings) override;
    void Hide() override;

private:
    const CResourceLoader& m_resources;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    STrayIconSettings m_settings;
};

// The callback's lParam for a QSystemTrayIcon::ActivationReason; 0 for one not passed on.
LParam TrayActivationCode(int reason);
// Tells the icon's owner what happened to the icon (a TrayActivationCode); false when the
// owner is gone.
bool PostTrayActivation(const STrayIconSettings& settings, LParam what);

// The tip shown for an empty one; set once by the application.
void SetDefaultTrayTip(const std::string& tip);
// The tip as shown: blanks trimmed, the default tip for an empty one, at most 127 bytes
// (never a broken UTF-8 sequence).
std::string TrayTipText(const std::string& tip);

// The installed icon (the Qt one unless a test installed another). User-interface thread only.
ITrayIcon& TrayIcon();
// Null puts the Qt one back; returns the one installed before.
ITrayIcon* SetTrayIcon(ITrayIcon* icon);

enum ETrayOperation : int { kTrayAdd = 0, kTrayModify = 1, kTrayDelete = 2 };

// Adds, changes or removes the window's icon in the notification area, with the picture of
// the icon resource (none for 0), the tip, and clicks sent to the window as the callback
// message. False, and nothing done, when the desktop has no notification area.
bool NotifyTrayIcon(int operation, WindowHandle window, uint32_t callbackMessage,
                    uint32_t iconResourceId, uint32_t iconId, const std::string& tip);

} // namespace tollaven
