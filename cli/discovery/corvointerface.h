#pragma once

#include "corvodevice.h"
#include "corvodriver.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>

class DiscoveryTransport;
class QFinalState;
class QState;
class QStateMachine;
class QTimer;

// Finds the building-control devices that offer the Corvo service on the
// selected network interface and the DALI drivers connected to them. One run
// is one pass of a state machine:
//
// 1. DiscoverDevice: the mDNS question for _corvo._tcp.local is multicast;
//    every device that answers (authoritative answer, four records, a serial
//    number) is connected over TCP and reported. The phase ends 2 s later.
// 2. DiscoverDrivers: every device is asked which of its channels hold a
//    driver, channels 1-64 first; each reply that covers the range asked
//    leads to the next range (65-128, 129-192, 193-198). The phase ends 2 s
//    after the last request.
// 3. ReadSerialNumberDrivers: each driver in turn is asked for its serial
//    number; a driver that does not answer within 2 s is reported as failed
//    and the next one is asked.
// 4. ReadDrivers: each driver in turn is asked for its status, likewise.
//
// Then Finished, and finished() is emitted. Without drivers to read (no device,
// start(false), no driver found) the run ends after the phase that found
// nothing. Replies count only when they come from the device being asked, in
// the phase that asked, for the channel asked.
class CorvoInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CorvoInterface)

public:
    // Uses the process-wide network manager.
    explicit CorvoInterface(QObject *parent = nullptr);
    // Uses the given transport, which must outlive the interface.
    explicit CorvoInterface(DiscoveryTransport *transport, QObject *parent);
    ~CorvoInterface() override;

    // Runs the discovery once; with readDrivers false only devices are found.
    void start(bool readDrivers);

    // Phase time-out and TCP connect time-out in milliseconds (2000 each).
    void setTimeouts(int phaseTimeoutMs, int connectTimeoutMs);

    QList<CorvoDriver> drivers() const { return m_drivers; }

Q_SIGNALS:
    void signalDiscoveredDaliDevice(const QString &ip, const QString &port, const QString &name,
                                    const QString &serial, const QHash<QString, QString> &properties);
    void signalDriverDiscovered(const QString &ip, const QString &name, uchar shortAddress, const QString &sn);
    void signalStartDriverDiscovery();
    void signalReadDriversSerialNumber();
    void signalReadFromDrivers();
    void signalReadDriverStatus(const QString &ip, const QString &serial,
                                const QHash<QString, QString> &properties);
    void signalReadFailed(const QString &ip, const QString &serial, uchar shortAddr);
    void signalTerminate();
    void finished();

private Q_SLOTS:
    void handleDNSMessageReceived(const QByteArray &datagram, const QString &returnAddress, ushort returnPort);
    void handleTimeout();
    void handleEnterDiscoverDeviceState();
    void handleEnterDiscoverDriversState();
    void handleEnterReadSerialNumberDriversState();
    void handleEnterReadDriversState();
    void handleTCPReceived(const QByteArray &datagram, const QString &returnAddress, ushort returnPort);
    void handleFinishState();

private:
    void buildStateMachine();
    void restartTimer();
    void leaveState(void (CorvoInterface::*transitionSignal)());

    static bool isServiceAnswer(const QByteArray &datagram);
    static CorvoDevice deviceFromAnswer(const QString &address, const QHash<QString, QString> &values);
    void connectDevice(CorvoDevice &device);

    void handleAddressMapReply(const QByteArray &datagram, const QString &returnAddress);
    void handleSerialNumberReply(const QByteArray &datagram, const QString &returnAddress);
    void handleStatusReply(const QByteArray &datagram, const QString &returnAddress);
    bool hasDriver(const QString &address, quint8 channel) const;
    static CorvoDriver driverFor(const CorvoDevice &device, quint8 channel, quint8 daliAddress);
    static QString serialNumberText(const CorvoDriver &driver, qint64 serialNumber);
    static QHash<QString, QString> statusTable(const CorvoDriver &driver, quint8 driverStatus);

    bool sendAddressMapRequest(const CorvoDevice &device, quint8 firstChannel, quint8 lastChannel);
    void sendSerialNumberRequest(const CorvoDriver &driver);
    void sendStatusRequest(const CorvoDriver &driver);
    void moveOnToNextSerialNumber();
    void moveOnToNextStatus();
    void reportFailedRead(const char *what);

    QPointer<DiscoveryTransport> m_transport;
    QStateMachine *m_machine = nullptr;   // child
    QState *m_discoverDevice = nullptr;   // owned by the machine
    QState *m_discoverDrivers = nullptr;
    QState *m_readSerialNumberDrivers = nullptr;
    QState *m_readDrivers = nullptr;
    QFinalState *m_finished = nullptr;
    QTimer *m_timer = nullptr;            // child

    QMap<QString, CorvoDevice> m_devices;          // by address
    QMap<QString, quint8> m_requestedFirstChannel; // first channel of each device's latest range request
    QList<CorvoDriver> m_drivers;
    quint16 m_currentIndex = 0;
    bool m_readDriversFlag = false;
    int m_phaseTimeoutMs;
    int m_connectTimeoutMs;
    QRecursiveMutex m_mutex;
};
