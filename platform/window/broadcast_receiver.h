#pragma once
// Hands the broadcast records that reach this running copy to its windows: on the
// user-interface thread, each record goes to every top-level window of the thread as the
// registered message "_MSG_TVN_BROADCAST_" (wParam the code, lParam the value), as a broadcast
// to all top-level windows always reached the sender's own windows too.

#include <QObject>
#include <cstdint>

#include "platform/kernel/broadcast_bus.h"

class QSocketNotifier;

namespace tollaven {

inline constexpr const char* kBroadcastMessageName = "_MSG_TVN_BROADCAST_";

class CBroadcastReceiver : public QObject {
public:
    // Watches the bus while it is open; the bus must outlive the receiver.
    explicit CBroadcastReceiver(CBroadcastBus& bus, QObject* parent = nullptr);
    ~CBroadcastReceiver() override;

    // The registered message the records arrive as.
    uint32_t GetMessage() const { return m_message; }

private:
    void DeliverRecords();

    CBroadcastBus& m_bus;
    uint32_t m_message;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tollaven
