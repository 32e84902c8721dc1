/*
 * Each sender override copies its arguments into one Call, and add() stamps it and appends it
 * under the mutex. Readers take a copy of the list under the same lock, so a test on the main
 * thread can inspect calls while the task thread keeps sending. Device types per serial sit in a
 * separate map that the test fills before the task asks for them. Every network send reports
 * success, and the USB sends keep only the bytes the caller said were valid.
 */
#include "lightoutputrecorder.h"

#include "devicedictionary.h"
#include "vyrexidentifier.h"

#include <QMutexLocker>

LightOutputRecorder::LightOutputRecorder()
{
    // The clock starts with the recorder, so every atNs counts from construction and tests compare
    // gaps between calls rather than absolute times.
    m_clock.start();
}

void LightOutputRecorder::add(Call call)
{
    const QMutexLocker lock(&m_lock);
    // The stamp is taken inside the lock, so list order and timestamp order agree: atNs never
    // decreases along m_calls.
    call.atNs = m_clock.nsecsElapsed();
    m_calls.append(std::move(call));
}

bool LightOutputRecorder::sendDmxFrame(const QString &address, const QByteArray &channelData, quint8 flags,
                                       quint8 port, quint16 timer, quint32 universe)
{
    // The timer has no field in Call, so two frames that differ only in timer are recorded
    // identically.
    Q_UNUSED(timer)
    Call call;
    call.kind = DmxFrame;
    call.address = address;
    call.data = channelData;
    call.flags = flags;
    call.port = port;
    call.universe = universe;
    add(call);
    // Always true: the task never sees a failed send from this recorder.
    return true;
}

bool LightOutputRecorder::sendPortOutFrame(const QString &address, quint8 port, const QByteArray &data,
                                           quint8 flagsHigh, quint8 flagBit2, bool alternateStartCode,
                                           quint8 flagBit1)
{
    Call call;
    call.kind = PortOutFrame;
    call.address = address;
    call.port = port;
    call.data = data;
    // The three flag arguments are ORed into one byte, e.g. 0x80 | 0x04 | 0x02 gives 0x86; which
    // argument set a bit is not kept.
    call.flags = quint8(flagsHigh | flagBit2 | flagBit1);
    // Only whether the alternate start code was asked for is kept, as 1 or 0, not a start code
    // value.
    call.startCode = alternateStartCode ? 1 : 0;
    add(call);
    return true;
}

bool LightOutputRecorder::sendPortOut(const QString &address, quint32 universe, quint8 port, quint8 flags,
                                      quint16 startCode, const QByteArray &data)
{
    Call call;
    call.kind = PortOut;
    call.address = address;
    call.universe = universe;
    call.port = port;
    call.flags = flags;
    call.startCode = startCode;
    call.data = data;
    add(call);
    return true;
}

bool LightOutputRecorder::setIdentify(const QString &address, const QString &serialNumber, bool on,
                                      bool useHighlight)
{
    Call call;
    call.kind = Identify;
    call.address = address;
    // The serial string is parsed into the numeric fixture field; serialNumber stays 0 for this
    // kind, and the address names the supply.
    call.fixture = serialNumberFromString(serialNumber);
    call.on = on;
    call.highlight = useHighlight;
    add(call);
    return true;
}

void LightOutputRecorder::usbSendBufferByPortIndex(quint64 serialNumber, int port, uint startCode,
                                                   const QByteArray &data, int length)
{
    Call call;
    call.kind = UsbBuffer;
    call.serialNumber = serialNumber;
    call.port = port;
    // Narrowed to 16 bits to fit the shared startCode field.
    call.startCode = quint16(startCode);
    // Only the first length bytes are kept, so a larger buffer records just the frame the caller
    // meant.
    call.data = data.left(length);
    add(call);
}

void LightOutputRecorder::usbSendPortData(quint64 serialNumber, quint8 port, const QByteArray &data, int length)
{
    Call call;
    call.kind = UsbPortData;
    call.serialNumber = serialNumber;
    call.port = port;
    call.data = data.left(length);
    add(call);
}

void LightOutputRecorder::usbIdentifyFixture(quint64 serialNumber, int port, quint64 fixture, bool on)
{
    Call call;
    call.kind = UsbIdentify;
    call.serialNumber = serialNumber;
    call.port = port;
    call.fixture = fixture;
    call.on = on;
    add(call);
}

int LightOutputRecorder::fixtureDeviceType(quint64 serial)
{
    const QMutexLocker lock(&m_lock);
    // A serial never given to setDeviceType reads as FIXTURE. Locked because the task asks from
    // its own thread while the test may be setting types.
    return m_types.value(serial, DeviceDictionary::FIXTURE);
}

void LightOutputRecorder::recordStop(const QStringList &addresses)
{
    Call call;
    call.kind = Stop;
    // Going through add() gives the stop a timestamp and places it among the sends in the order
    // they happened.
    call.stopped = addresses;
    add(call);
}

void LightOutputRecorder::setDeviceType(quint64 serial, int type)
{
    const QMutexLocker lock(&m_lock);
    // A later call for the same serial replaces the earlier type.
    m_types.insert(serial, type);
}

QList<LightOutputRecorder::Call> LightOutputRecorder::calls() const
{
    const QMutexLocker lock(&m_lock);
    // A copy: calls added afterwards do not appear in the returned list.
    return m_calls;
}

int LightOutputRecorder::count() const
{
    const QMutexLocker lock(&m_lock);
    return int(m_calls.size());
}

void LightOutputRecorder::clear()
{
    const QMutexLocker lock(&m_lock);
    // Device types stay and the clock keeps running, so atNs after a clear still counts from
    // construction.
    m_calls.clear();
}
