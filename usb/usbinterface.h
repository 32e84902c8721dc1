// The one process-wide way to the USB devices: discovery of the FTDI-based
// devices (DMX widgets and Tessor players) and of at most one Brivo player,
// a table of devices keyed by their stored serial number, property reads
// and writes of devices and of the fixtures behind them, address
// programming, identify and light data. Every signal is emitted in the
// calling thread (relayed device signals too), so a caller can tell its own
// call's results from another thread's. The devices serialise their own
// exchanges; the table has a lock of its own.
//
// Light output (identify, port data, DMX frames: the light-control task)
// never waits for another thread's USB exchange: when the device is busy
// (an RDM discovery, a property write with its waits) the frame is skipped.
// An identify is a single command, not a repeated frame: one that finds the
// device busy is kept (the latest per fixture) and sent as soon as the
// device is free, by the next light output call or by the job as it ends.
// The long jobs stop at their next exchange when the calling thread's job
// is aborted (usbabort.h); an aborted write reports failure.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <mutex>

class FTDIEngine;
class USBDevice;

class USBInterface : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(USBInterface)

public:
    using FixturePairs = QList<QPair<quint64, quint64>>;

    static USBInterface *instance();
    ~USBInterface() override;

    void discoverDevices();
    virtual void discoverFixtures();
    USBDevice *findDevice(quint64 serialNumber);
    void readDeviceProperties(const QList<quint64> &serialNumbers);
    void readFixtureProperties(const FixturePairs &pairs);
    bool writeDeviceProperties(quint64 serialNumber, const QHash<QString, QString> &properties);
    bool writeFixtureProperties(const FixturePairs &pairs, const QHash<QString, QString> &properties);
    bool writeFixtureDmxAddresses(quint64 serialNumber, const QHash<QString, QString> &addresses);
    void identifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on);
    void sendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length);
    void sendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data, int length);

    // Enters a device under its stored serial number, replacing (and
    // deleting) a device the table held under that key. Takes ownership.
    void registerDevice(USBDevice *device);
    QList<quint64> deviceKeys();

public Q_SLOTS:
    void handleDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<quint64> snList);

Q_SIGNALS:
    void createdUsbDevice(QString name, quint64 serialNumber);
    void signalDiscoverEnd();
    void signalPropertyRead(quint64 serialNumber, QString property, QString value);
    void signalDiscoveredUSBFixtures(quint64 serialNumber, quint8 port, QList<quint64> discoveredList);
    void signalDiscoverUSBFixturesEnd();
    void signalReadPropertiesStarted();
    void signalReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress, QString propertyValue);
    void signalReadDeviceEnd(QString serialNumber);
    void signalMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void signalScanComplete();

protected:
    USBInterface();

private:
    QList<USBDevice *> devices();
    // The device of that key with its exchange lock taken, or null when
    // there is none or another thread is exchanging with it.
    USBDevice *lockIdleDevice(quint64 serialNumber, std::unique_lock<std::recursive_mutex> *lock);
    void readFixture(USBDevice *device, quint64 fixture);
    // Identify requests that found their device busy, latest per fixture.
    struct PendingIdentify
    {
        int port = 0;
        quint64 fixture = 0;
        bool on = false;
    };
    void keepIdentify(quint64 serialNumber, const PendingIdentify &identify);
    // Sends the kept identifies of a device whose lock the caller holds.
    void sendKeptIdentifies(quint64 serialNumber, USBDevice *device);
    // Sends every kept identify whose device is free (a job as it ends).
    void sendKeptIdentifies();
    friend class KeptIdentifySender;

    FTDIEngine *m_ftdiEngine = nullptr;
    std::mutex m_tableMutex;
    QHash<quint64, USBDevice *> m_devices;
    QSet<USBDevice *> m_connected;
    std::mutex m_keptMutex;
    QHash<quint64, QList<PendingIdentify>> m_keptIdentifies;
};
