#pragma once
// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal) close the main window
// as the user would, so the queue, the layout and the data files are saved; a second signal
// while the first is handled ends the program at once, as the default action would.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tollaven {

class CTerminationSignals : public QObject {
public:
    // `close` runs on the user-interface thread for each signal received.
    explicit CTerminationSignals(std::function<void()> close, QObject* parent = nullptr);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

private:
    void OnSignal();

    std::function<void()> m_close;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tollaven
