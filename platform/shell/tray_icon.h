#pragma once
// The notification-area icon behind an interface, so that tests answer it. Clicks reach the
// owner window as its callback message: wParam the icon id, lParam what happened (514 left
// click, 515 double click, 517 context menu, 520 middle click).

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
struct STrayIconSpec {
    WindowHandle owner = kNoWindow;
    uint32_t callbackMessage = 0;
    uint32_t iconId = 0;
    uint32_t iconResourceId = 0;
    // Trimmed and cut to 127 characters.
    std::string tip;
};

class ITrayIcon {
public:
    virtual ~ITrayIcon() = default;
    // False when the desktop has no notification area (offscreen, or an X server without a
    // tray host): the program then never hides its window into one.
    virtual bool IsAvailable() const = 0;
    // Shows (or changes) the icon; false when there is no notification area.
    virtual bool Show(const STrayIconSpec& spec) = 0;
    virtual void Hide() = 0;
};

class CResourceLoader;

class CQtTrayIcon : public ITrayIcon {
public:
    explicit CQtTrayIcon(const CResourceLoader& resources);
    ~CQtTrayIcon() override;

    bool IsAvailable() const override;
    bool Show(const STrayIconSpec& spec) override;
    void Hide() override;

private:
    const CResourceLoader& m_resources;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    STrayIconSpec m_spec;
};

// The callback's lParam for a QSystemTrayIcon::ActivationReason; 0 for one not passed on.
LParam TrayActivationCode(int reason);

// The tip as shown: blanks trimmed, at most 127 characters (never a broken UTF-8 sequence).
std::string TrayTipText(const std::string& tip);

} // namespace tollaven
