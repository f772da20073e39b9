/*
 * Shows a notification-area icon and turns clicks on it into messages to its owner window.
 * NotifyTrayIcon maps add, modify and delete to Show and Hide on the installed icon. Clicks come
 * back through Qt's activated signal, are translated by TrayActivationCode and leave through
 * PostTrayActivation, using the settings of the latest Show that found a tray.
 */
#include "platform/shell/tray_icon.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "platform/window/installed_service.h"
#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

// The tip of the notification area's record held 127 bytes and its terminator; desktops cut
// long tips anyway.
constexpr size_t kMaxTipBytes = 127;

// Allocated once and not freed, so the tip can still be read while other statics are destroyed.
std::string& DefaultTip() {
    static auto* tip = new std::string;
    return *tip;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

struct SActivation {
    QSystemTrayIcon::ActivationReason reason;
    LParam what;
};
constexpr SActivation kActivations[] = {{QSystemTrayIcon::Trigger, kTrayLeftClick},
                                        {QSystemTrayIcon::DoubleClick, kTrayDoubleClick},
                                        {QSystemTrayIcon::Context, kTrayContextMenu},
                                        {QSystemTrayIcon::MiddleClick, kTrayMiddleClick}};

} // namespace

void SetDefaultTrayTip(const std::string& tip) {
    DefaultTip() = tip;
}

// A tip that is blank after trimming gives way to the default one, and the result is empty when
// that is blank too. The limit counts UTF-8 bytes, not characters.
std::string TrayTipText(const std::string& tip) {
    std::string text = QString::fromStdString(tip).trimmed().toStdString();
    if (text.empty()) {
        text = QString::fromStdString(DefaultTip()).trimmed().toStdString();
    }
    if (text.size() > kMaxTipBytes) {
        // text[cut] is the first byte to be dropped. If a two-byte character starts at byte 126,
        // text[127] is its continuation byte, so cut goes back to 126 and the character is dropped
        // whole.
        size_t cut = kMaxTipBytes;
        // Back to the first byte of the character the limit falls in.
        while (cut > 0 && IsContinuationByte(text[cut])) {
            --cut;
        }
        text.resize(cut);
    }
    return text;
}

// Reasons outside the table give 0, for which Show's handler posts nothing.
LParam TrayActivationCode(int reason) {
    for (const SActivation& entry : kActivations) {
        if (entry.reason == reason) {
            return entry.what;
        }
    }
    return 0;
}

bool PostTrayActivation(const STrayIconSettings& settings, LParam what) {
    return PostMessage(settings.owner, settings.callbackMessage, settings.iconId, what);
}

CQtTrayIcon::CQtTrayIcon() : CQtTrayIcon(CResourceLoader::Program()) {}

CQtTrayIcon::CQtTrayIcon(const CResourceLoader& resources) : m_resources(resources) {}

CQtTrayIcon::~CQtTrayIcon() = default;

bool CQtTrayIcon::IsAvailable() const {
    // Offscreen, Qt still answers from the desktop session it would talk to; there is none.
    if (QGuiApplication::platformName() == u"offscreen") {
        return false;
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CQtTrayIcon::Show(const STrayIconSettings& settings) {
    if (!IsAvailable()) {
        return false;
    }
    m_settings = settings;
    // The icon is made and connected once and then reused; connecting on each Show would post
    // every click several times.
    if (m_icon == nullptr) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             const LParam what = TrayActivationCode(reason);
                             if (what != 0) {
                                 // m_settings is read at the time of the click, so a later Show
                                 // redirects clicks without a new connection.
                                 PostTrayActivation(m_settings, what);
                             }
                         });
    }
    m_icon->setIcon(m_resources.LoadIcon(settings.iconResourceId));
    m_icon->setToolTip(QString::fromStdString(TrayTipText(settings.tip)));
    m_icon->show();
    return true;
}

void CQtTrayIcon::Hide() {
    // The icon is only hidden, and the next Show uses it again. Hiding before any Show does
    // nothing.
    if (m_icon != nullptr) {
        m_icon->hide();
    }
}

ITrayIcon& TrayIcon() {
    return CInstalledService<ITrayIcon, CQtTrayIcon>::Get();
}

ITrayIcon* SetTrayIcon(ITrayIcon* icon) {
    return CInstalledService<ITrayIcon, CQtTrayIcon>::Install(icon);
}

bool NotifyTrayIcon(int operation, WindowHandle window, uint32_t callbackMessage,
                    uint32_t iconResourceId, uint32_t iconId, const std::string& tip) {
    ITrayIcon& icon = TrayIcon();
    if (!icon.IsAvailable()) {
        return false;
    }
    switch (operation) {
    case kTrayAdd:
    // Adding and modifying are the same step, since Show creates the icon or updates the one there
    // is.
    case kTrayModify:
        return icon.Show({window, callbackMessage, iconId, iconResourceId, tip});
    case kTrayDelete:
        icon.Hide();
        return true;
    default:
        return false;
    }
}

} // namespace tollaven
