#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DiscoveryTransport;
class QmtMessageProcessor;

// Finds Qmt lighting controllers: discover() broadcasts the discover line on
// the subnet of a local address (UDP 6775); every controller answers on UDP
// 8081 with its address and port, and each answer is re-emitted as
// signalDiscoveredController. No list is kept: a controller that answers twice
// is reported twice. Answers are parsed and re-emitted on the thread that
// receives them (direct connections).
class QmtInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(QmtInterface)

public:
    // The process-wide interface, created on first use with the transport
    // given (the process-wide network manager when none is).
    static QmtInterface *instance(DiscoveryTransport *transport = nullptr);

    // An interface of its own on the given transport, which must outlive it.
    explicit QmtInterface(DiscoveryTransport *transport, QObject *parent = nullptr);
    ~QmtInterface() override;

    // false when nothing was sent: empty local address, no Qmt socket for it,
    // or a failed write.
    bool discover(const QString &localAddress);

Q_SIGNALS:
    void signalDiscoveredController(const QString &adrr, int port);

public Q_SLOTS:
    void handleDiscoverReply(const QString &adrr, quint16 senderPort, quint16 commPort);

private:
    QPointer<DiscoveryTransport> m_transport;
    std::unique_ptr<QmtMessageProcessor> m_processor;
};
