#pragma once
// The frame's status bar. Its idle text ("Ready") shows whenever no prompt or message does, so
// it comes back when a menu item's prompt ends. Each lock-key indicator pane (CAP, NUM, SCRL)
// shows its text while that lock is on and stays blank while it is off or where the platform
// does not tell (lock_keys.h); the indicators follow on the idle pass, which runs after every
// key, click and focus change.

#include <QStatusBar>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/window/lock_keys.h"

class QLabel;

namespace tollaven {

class CStringTable;

class CStatusBar : public QStatusBar {
public:
    using LockKeySource = std::function<std::optional<SLockKeys>()>;

    explicit CStatusBar(QWidget* parent = nullptr);
    ~CStatusBar() override;

    // Shown at once when nothing else shows, and again whenever a prompt or message ends.
    void SetIdleText(const QString& text);
    const QString& GetIdleText() const { return m_idleText; }
    // One pane per id at the right end, in order, each as wide as its text from the table. The
    // lock indicators (kStringIndicatorCaps, kStringIndicatorNum, kStringIndicatorScroll) follow
    // their keys; any other id's text shows always.
    void SetIndicators(const CStringTable& strings, const std::vector<uint32_t>& ids);
    // The id's pane; null when there is none.
    QLabel* FindIndicator(uint32_t id) const;
    // Where the lock keys' states come from: QueryLockKeys as made; tests give their own.
    void SetLockKeySource(LockKeySource source);
    // Shows or blanks each lock indicator as its key is now (what the idle pass runs).
    void UpdateIndicators();

private:
    struct SIndicator {
        uint32_t id;
        QString text;
        QLabel* pane;
    };
    void ShowIdleTextIfEmpty(const QString& message);

    QString m_idleText;
    std::vector<SIndicator> m_indicators;
    LockKeySource m_lockKeys;
    int m_idleToken = 0;
};

} // namespace tollaven
