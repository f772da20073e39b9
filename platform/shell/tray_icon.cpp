#include "platform/shell/tray_icon.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "platform/window/resource_loader.h"

namespace tollaven {
namespace {

constexpr qsizetype kMaxTipCharacters = 127;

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
                             LParam what = 0;
                             switch (reason) {
                             case QSystemTrayIcon::Trigger:
                                 what = kTrayLeftClick;
                                 break;
                             case QSystemTrayIcon::DoubleClick:
                                 what = kTrayDoubleClick;
                                 break;
                             case QSystemTrayIcon::Context:
                                 what = kTrayContextMenu;
                                 break;
                             case QSystemTrayIcon::MiddleClick:
                                 what = kTrayMiddleClick;
                                 break;
                             default:
                                 return;
                             }
                             PostMessage(m_spec.owner, m_spec.callbackMessage, m_spec.iconId, what);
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
