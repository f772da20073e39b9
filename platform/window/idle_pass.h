#pragma once
// The idle pass: toolbar buttons and bar controls show their commands' states from it. It runs
// once after input (keys, mouse, focus changes) as soon as the event queue is empty, and when
// asked.

#include <QObject>
#include <functional>
#include <map>

namespace tollaven {

class CIdlePass : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // The process-wide pass; made on first use on the user-interface thread.
    static CIdlePass& Instance();

    // Returns a token for RemoveHandler.
    int AddHandler(Handler handler);
    void RemoveHandler(int token);
    // Runs the handlers once the events now queued have been handled; requests made before it
    // ran are merged into that one pass.
    void Request();
    // Runs the handlers now.
    void RunNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CIdlePass();

    std::map<int, Handler> m_handlers;
    int m_nextToken = 1;
    bool m_requested = false;
};

} // namespace tollaven
