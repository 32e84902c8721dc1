/*
 * Wraps the transport's Qmt socket: discover() broadcasts the discover line for a local address,
 * and every received datagram goes through the processor and comes back out as
 * signalDiscoveredController. All hops are direct, so they run on the receiving thread.
 */
#include "qmtinterface.h"

#include "discoverytransport.h"
#include "networkmanagertransport.h"
#include "qmtdiscover.h"
#include "qmtmessageprocessor.h"

QmtInterface *QmtInterface::instance(DiscoveryTransport *transport)
{
    static QmtInterface *const interface =
        new QmtInterface(transport ? transport : NetworkManagerTransport::instance());
    return interface;
}

QmtInterface::QmtInterface(DiscoveryTransport *transport, QObject *parent)
    : QObject(parent), m_transport(transport), m_processor(std::make_unique<QmtMessageProcessor>())
{
    if (m_transport)
        connect(m_transport, &DiscoveryTransport::qmtMessageReceived, m_processor.get(),
                &QmtMessageProcessor::parseReceivedMessage, Qt::DirectConnection);
    connect(m_processor.get(), &QmtMessageProcessor::signalDiscoverReply, this,
            &QmtInterface::handleDiscoverReply, Qt::DirectConnection);
}

QmtInterface::~QmtInterface()
{
    // Both connections are removed before the processor is destroyed with the members, so no
    // datagram reaches a processor being torn down.
    if (m_transport)
        disconnect(m_transport, nullptr, m_processor.get(), nullptr);
    disconnect(m_processor.get(), nullptr, this, nullptr);
}

bool QmtInterface::discover(const QString &localAddress)
{
    // The QPointer becomes null once the transport is destroyed, so a deleted transport also sends
    // nothing.
    if (localAddress.isEmpty() || !m_transport)
        return false;
    return m_transport->broadcastQmt(localAddress, QmtDiscover(localAddress).toByteArray());
}

// The UDP source port is dropped; only the address and port that the controller reported are
// passed on.
void QmtInterface::handleDiscoverReply(const QString &adrr, quint16, quint16 commPort)
{
    Q_EMIT signalDiscoveredController(adrr, commPort);
}
