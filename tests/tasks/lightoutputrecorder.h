/*
 * One Call type holds the arguments of every sender method, and its kind says which fields were
 * filled; the fields a kind does not use keep their defaults. The test reads the calls back in
 * order and sets device types for fixtureDeviceType.
 */
#pragma once

#include "lightoutputsender.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

// Records every call of the light-control task's sender, with the time it
// was made, for tests. Thread-safe: the task calls it from its own thread.
class LightOutputRecorder : public LightOutputSender
{
public:
    // One kind per sender method, plus Stop, which comes from recordStop rather than from the
    // sender interface.
    enum Kind { DmxFrame, PortOutFrame, PortOut, Identify, UsbBuffer, UsbPortData, UsbIdentify, Stop };

    struct Call
    {
        Kind kind = DmxFrame;
        QString address;
        // Set only by the USB kinds.
        quint64 serialNumber = 0;
        // An int, so it holds both the quint8 and the int port arguments.
        int port = 0;
        QByteArray data;
        quint32 universe = 0;
        // For PortOutFrame this is the OR of its three flag arguments.
        quint8 flags = 0;
        // For PortOutFrame only 0 or 1; for the others the start code passed in.
        quint16 startCode = 0;
        bool on = false;
        bool highlight = false;
        // Set by Identify, from the parsed serial string, and by UsbIdentify.
        quint64 fixture = 0;
        QStringList stopped;
        // Nanoseconds since the recorder was built.
        qint64 atNs = 0;
    };

    LightOutputRecorder();

    bool sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags, quint8 port,
                      quint16 timer, quint32 universe) override;
    bool sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data, quint8 flagsHigh,
                          quint8 flagBit2, bool alternateStartCode, quint8 flagBit1) override;
    bool sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags, quint16 startCode,
                     const QByteArray &data) override;
    bool setIdentify(const QString &address, const QString &serialNumber, bool on, bool useHighlight) override;
    void usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode, const QByteArray &data,
                                  int length) override;
    void usbSendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length) override;
    void usbIdentifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on) override;
    int fixtureDeviceType(quint64 serial) override;

    // The task's signalStop, recorded in order with the sends.
    void recordStop(const QStringList &addresses);
    // Sets what fixtureDeviceType returns for this serial.
    void setDeviceType(quint64 serial, int type);

    QList<Call> calls() const;
    int count() const;
    void clear();

private:
    void add(Call call);

    // Guards both m_calls and m_types; mutable so that the const readers can lock it.
    mutable QMutex m_lock;
    QElapsedTimer m_clock;
    QList<Call> m_calls;
    QHash<quint64, int> m_types;
};
