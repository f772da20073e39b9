/*
 * Posts broadcast records to the thread's windows as they arrive: the socket notifier fires when
 * the bus has data, and one firing drains everything waiting, in the order received.
 */
#include "platform/window/broadcast_receiver.h"

#include <QSocketNotifier>

#include "platform/kernel/registered_message.h"
#include "platform/window/window.h"

namespace tollaven {

CBroadcastReceiver::CBroadcastReceiver(CBroadcastBus& bus, QObject* parent)
    : QObject(parent), m_bus(bus), m_message(RegisterWindowMessage(kBroadcastMessageName)) {
    // A closed bus has no descriptor to watch, so m_notifier stays null; a bus opened after this
    // point is not picked up.
    if (!m_bus.IsOpen())
        return;
    m_notifier = new QSocketNotifier(m_bus.GetDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CBroadcastReceiver::DeliverRecords);
}

CBroadcastReceiver::~CBroadcastReceiver() = default;

void CBroadcastReceiver::DeliverRecords() {
    // The socket is non-blocking: this reads what waits and returns.
    while (const auto record = m_bus.Receive())
        PostToThreadWindows(kNoWindow, m_message, record->code, static_cast<LParam>(record->value));
}

} // namespace tollaven
