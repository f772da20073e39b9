#include "platform/window/idle_pass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "platform/window/window_message.h"

namespace tollaven {

CIdlePass& CIdlePass::Instance() {
    // Lives as long as the application object; Qt destroys children with it.
    static QPointer<CIdlePass> instance;
    if (instance == nullptr) {
        instance = new CIdlePass;
    }
    return *instance;
}

CIdlePass::CIdlePass() : QObject(QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
}

int CIdlePass::AddHandler(Handler handler) {
    const int token = m_nextToken++;
    m_handlers.emplace(token, std::move(handler));
    return token;
}

void CIdlePass::RemoveHandler(int token) {
    m_handlers.erase(token);
}

void CIdlePass::Request() {
    if (m_requested) {
        return;
    }
    m_requested = true;
    QTimer::singleShot(0, this, [this] { RunNow(); });
}

void CIdlePass::RunNow() {
    m_requested = false;
    // Handlers may add or remove handlers (a window closing on an update): walk a copy of the
    // tokens and skip those gone meanwhile.
    std::vector<int> tokens;
    for (const auto& entry : m_handlers) {
        tokens.push_back(entry.first);
    }
    for (int token : tokens) {
        auto found = m_handlers.find(token);
        if (found != m_handlers.end()) {
            Handler handler = found->second;
            handler();
        }
    }
}

bool CIdlePass::eventFilter(QObject* watched, QEvent* event) {
    // Every event passes here first, those posted from other threads too.
    AcceptEventHandOver();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::Shortcut:
        Request();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tollaven
