#pragma once

#include "devicetransport.h"
#include "sentdatagrams.h"

#include <functional>

class DeviceClock;

// The test transport: records every datagram sent through it (protocol,
// address, bytes and, with a clock, the time it left) and injects replies as
// if they had arrived from a device. A responder, when set, sees each sent
// datagram and may answer it (typically with injectLater or a clock's
// single-shot), so a whole protocol step runs in-process.
class RecordingTransport : public DeviceTransport, public SentDatagrams
{
    Q_OBJECT

public:
    using Responder = std::function<void(const SentDatagrams::Entry &entry)>;

    // `clock` (not owned) stamps each send with its time; none leaves -1.
    explicit RecordingTransport(DeviceClock *clock = nullptr, QObject *parent = nullptr);

    bool sendDatagram(Protocol protocol, const QString &address, const QByteArray &datagram) override;

    // What reachOf answers for an address (sends are recorded whatever it
    // says); every address is on the current network unless a test says so.
    std::function<Reach(const QString &)> reach = [](const QString &) { return Reach::CurrentNetwork; };
    Reach reachOf(const QString &address) override { return reach(address); }

    void setResponder(Responder responder) { m_responder = std::move(responder); }

    // Delivers a datagram now, as received from `from`:`port`.
    void inject(Protocol protocol, const QByteArray &datagram, const QString &from, quint16 port = kDevicePort);
    // Delivers it from the event loop, as a reply from the network would
    // arrive: never inside the send that caused it.
    void injectLater(Protocol protocol, const QByteArray &datagram, const QString &from,
                     quint16 port = kDevicePort);

    // The datagrams sent with one protocol, in order.
    QList<Entry> sentWith(Protocol protocol) const;

    // The port replies come from unless a test says otherwise.
    static constexpr quint16 kDevicePort = 6038;

private:
    DeviceClock *m_clock;
    Responder m_responder;
};
