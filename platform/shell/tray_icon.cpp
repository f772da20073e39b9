#include "platform/shell/tray_icon.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

constexpr qsizetype kMaxTipCharacters = 127;

struct SActivation {
    QSystemTrayIcon::ActivationReason reason;
    LParam what;
};
constexpr SActivation kActivations[] = {{QSystemTrayIcon::Trigger, kTrayLeftClick},
                                        {QSystemTrayIcon::DoubleClick, kTrayDoubleClick},
                                        {QSystemTrayIcon::Context, kTrayContextMenu},
                                        {QSystemTrayIcon::MiddleClick, kTrayMiddleClick}};

} // namespace

std::string TrayTipText(const std::string& tip) {
    QString text = QString::fromStdString(tip).trimmed();
    if (text.size() > kMaxTipCharacters) {
        qsizetype cut = kMaxTipCharacters;
        // Never split a surrogate pair.
        if (text.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        text.truncate(cut);
    }
    return text.toStdString();
}

LParam TrayActivationCode(int reason) {
    for (const SActivation& entry : kActivations) {
        if (entry.reason == reason) {
            return entry.what;
        }
    }
    return 0;
}

CQtTrayIcon::CQtTrayIcon(const CResourceLoader& resources) : m_resources(resources) {}

CQtTrayIcon::~CQtTrayIcon() = default;

bool CQtTrayIcon::IsAvailable() const {
    // Offscreen, Qt still answers from the desktop session it would talk to; there is none.
    if (QGuiApplication::platformName() == u"offscreen") {
        return false;
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CQtTrayIcon::Show(const STrayIconSpec& spec) {
    if (!IsAvailable()) {
        return false;
    }
    m_spec = spec;
    if (m_icon == nullptr) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             const LParam what = TrayActivationCode(reason);
                             if (what != 0) {
                                 PostMessage(m_spec.owner, m_spec.callbackMessage, m_spec.iconId,
                                             what);
                             }
                         });
    }
    m_icon->setIcon(m_resources.LoadIcon(spec.iconResourceId));
    m_icon->setToolTip(QString::fromStdString(TrayTipText(spec.tip)));
    m_icon->show();
    return true;
}

void CQtTrayIcon::Hide() {
    if (m_icon != nullptr) {
        m_icon->hide();
    }
}

} // namespace tollaven
