/*
 * Drives the Tessor player over an FTDIEngine handle: each request is built and framed by
 * TsrPacket, written with a fresh sequence number, and matched to its reply and acknowledgement by
 * that number. The constructor opens the link and reads the serial number and firmware version;
 * closeLink ends the link and releases the handle. The property getters and setters turn text
 * (clock, coordinates, time zone) into parameter packets and back, caching the last coordinates
 * and time zone so that a failed read still yields text. Every exchange holds the exchange mutex,
 * and nested methods take it again while their caller holds it, so it must be re-entrant.
 */
#include "tsrdevice.h"

#include "ftdiengine.h"
#include "tsrpacket.h"
#include "usbabort.h"
#include "usbconstants.h"
#include "usblog.h"
#include "usbsleeper.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <QtEndian>

#include <cmath>

using namespace UsbConstants;

namespace {

// Four bytes: the parameter index, a zero byte, then the value little-endian. Index 7 with value
// -5 gives 07 00 FB FF.
QByteArray parameterPayload(int index, qint16 value)
{
    QByteArray payload(4, '\0');
    payload[0] = char(index);
    qToLittleEndian<qint16>(value, payload.data() + 2);
    return payload;
}

} // namespace

TsrDevice::TsrDevice(quint64 handle, FTDIEngine *engine)
    : USBDevice(kKindTessor)
    , m_handle(handle)
    , m_engine(engine ? engine : FTDIEngine::instance())
{
    // The lock is held across the whole opening, so no other thread's sequence numbers fall
    // between the open, serial and firmware exchanges.
    const ExchangeLock lock(exchangeMutex());
    const QByteArray openPayload(4, '\0');
    // Stops at the first acknowledged open; otherwise gives up after kTsrOpenTries attempts.
    for (int attempt = 0; attempt < kTsrOpenTries && !m_connected; ++attempt)
        m_connected = sendPacket(kTsrOpen, openPayload) == kTsrOk;
    if (m_connected) {
        m_serial = m_engine->readUserArea(m_handle);
        readFirmwareVersion();
    }
    // A serial number or firmware version of zero also counts as a failed opening; m_open is set
    // only when the code gets past this check.
    if (!m_connected || m_serial == 0 || m_firmwareVersion == 0) {
        qCDebug(lcUsb) << "TsrDevice: player did not open, handle" << handle;
        Q_EMIT deviceFault(0, kFaultTessorOpen);
        closeLink();
        return;
    }
    m_open = true;
}

TsrDevice::~TsrDevice()
{
    const ExchangeLock lock(exchangeMutex());
    closeLink();
}

void TsrDevice::closeLink()
{
    // The close command is sent only while the link is up, so a player that never connected just
    // has its handle released.
    if (m_connected)
        sendPacket(kTsrClose, QByteArray());
    m_connected = false;
    // The handle is released, not only forgotten, so a player that failed
    // to open does not keep its device busy.
    if (m_handle != 0)
        m_engine->close(m_handle);
    m_handle = 0;
}

quint32 TsrDevice::writePacket(quint16 command, const QByteArray &payload)
{
    // Post-increment: this packet carries the current number and the next request gets the
    // following one, wrapping after 0xFFFFFFFF. Callers hold the exchange lock, which keeps the
    // numbers in order.
    const quint32 sequence = m_sequence++;
    const QByteArray wire = TsrPacket::frame(TsrPacket::build(command, sequence, payload));
    m_engine->write(m_handle, reinterpret_cast<const uchar *>(wire.constData()), int(wire.size()));
    return sequence;
}

int TsrDevice::sendPacket(quint16 command, const QByteArray &payload)
{
    const ExchangeLock lock(exchangeMutex());
    // The write and its acknowledgement happen under one lock, so another thread's request cannot
    // take this acknowledgement.
    return readAck(writePacket(command, payload));
}

bool TsrDevice::readFrame(QByteArray *packet)
{
    // A fresh reader is made on each call, so a frame never continues across calls; the method
    // returns false as soon as the engine yields no byte.
    TsrFrameReader reader(kTsrMaxFrameLength);
    uchar byte = 0;
    while (m_engine->read(m_handle, &byte, 1) == 1) {
        switch (reader.feed(byte)) {
        case TsrFrameReader::More:
            break;
        case TsrFrameReader::Complete:
            *packet = reader.frame();
            return true;
        case TsrFrameReader::Overflow: {
            qCDebug(lcUsb) << "TsrDevice: frame longer than" << kTsrMaxFrameLength << "bytes dropped";
            // Skip the rest of the frame so the next exchange starts clean.
            TsrFrameReader rest(0);
            // A reader with limit 0 keeps nothing: every data byte reports Overflow and only the
            // BC BC end marker reports Complete. The loop therefore stops at the frame's end or
            // after kTsrMaxDiscardBytes bytes.
            for (int skipped = 0; skipped < kTsrMaxDiscardBytes && m_engine->read(m_handle, &byte, 1) == 1; ++skipped) {
                if (rest.feed(byte) == TsrFrameReader::Complete)
                    break;
            }
            return false;
        }
        }
    }
    return false;
}

int TsrDevice::readAck(quint32 sequence)
{
    const ExchangeLock lock(exchangeMutex());
    // An acknowledgement carrying another sequence number is skipped (waiting for 8 and reading 7
    // uses up one frame), up to kTsrAckSkipLimit frames. A missing, undecodable or
    // non-acknowledgement frame ends the wait at once with kTsrNoAck.
    for (int frame = 0; frame < kTsrAckSkipLimit; ++frame) {
        QByteArray bytes;
        TsrPacket ack;
        if (!readFrame(&bytes) || !TsrPacket::decode(bytes, &ack) || ack.magic != kTsrMagic || ack.code != kTsrAck)
            return kTsrNoAck;
        if (ack.sequence == sequence)
            return kTsrOk;
        qCDebug(lcUsb) << "TsrDevice: acknowledgement" << ack.sequence << "skipped, waiting for" << sequence;
    }
    return kTsrNoAck;
}

// skipsLeft is decremented in place, so one budget can be shared across several requests. Frames
// with another sequence number are dropped, with a skipWaitMs pause before each new read, and the
// job abort flag stops the skipping. The frame that matches must also carry the magic and the
// expected reply code, or the result is false.
bool TsrDevice::readReply(quint16 expected, quint32 sequence, int *skipsLeft, int skipWaitMs, TsrPacket *reply)
{
    QByteArray bytes;
    if (!readFrame(&bytes) || !TsrPacket::decode(bytes, reply))
        return false;
    while (reply->sequence != sequence) {
        if (*skipsLeft <= 0 || UsbAbort::requested())
            return false;
        --*skipsLeft;
        UsbSleeper::sleep(skipWaitMs);
        if (!readFrame(&bytes) || !TsrPacket::decode(bytes, reply))
            return false;
    }
    return reply->magic == kTsrMagic && reply->code == expected;
}

void TsrDevice::readFirmwareVersion()
{
    if (!m_connected)
        return;
    // A data request is answered first by its reply and then by the acknowledgement, so the reply
    // is read before readAck.
    const quint32 sequence = writePacket(kTsrGetFirmware, QByteArray());
    QByteArray bytes;
    TsrPacket reply;
    const bool good = readFrame(&bytes) && TsrPacket::decode(bytes, &reply) && reply.magic == kTsrMagic
        && reply.code == kTsrReplyBase + kTsrGetFirmware && reply.payload.size() >= 4;
    if (good && readAck(sequence) == kTsrOk) {
        m_firmwareVersion = qFromLittleEndian<quint32>(reply.payload.constData());
        return;
    }
    // Closing sets m_connected to false, which the constructor treats as a failed opening.
    closeLink();
}

bool TsrDevice::sendPortPacket(quint8 port, quint8 startCode, const uchar *data, int length)
{
    // Accepts 0 to kTsrMaxPortData bytes; a null data pointer is allowed only with length 0.
    if (length < 0 || length > kTsrMaxPortData || (length > 0 && !data)) {
        qCDebug(lcUsb) << "TsrDevice: port data of" << length << "bytes refused";
        return false;
    }
    // Payload: port, start code, length low and high byte, the data, and one zero byte after
    // odd-length data so the payload size stays even. The length field still gives the unpadded
    // count, so 3 data bytes make 4 + 3 + 1 = 8 payload bytes.
    QByteArray payload;
    payload.reserve(4 + length + 1);
    payload.append(char(port));
    payload.append(char(startCode));
    payload.append(char(length & 0xFF));
    payload.append(char(length >> 8));
    payload.append(reinterpret_cast<const char *>(data), length);
    if (length % 2)
        payload.append('\0');
    // Each try is a complete sendPacket with its own sequence number and acknowledgement.
    for (int attempt = 0; attempt < kTsrSendTries; ++attempt) {
        if (sendPacket(kTsrPortData, payload) == kTsrOk)
            return true;
    }
    return false;
}

bool TsrDevice::sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_connected)
        return false;
    // Only the low byte of the index and of the start code is sent: port index 257 goes out as
    // port 1.
    return sendPortPacket(quint8(portIndex & 0xFF), quint8(startCode & 0xFF), buffer, bufferLength);
}

bool TsrDevice::sendPortData(quint8 port, const uchar *data, int length)
{
    const ExchangeLock lock(exchangeMutex());
    // Start code 0 is the DMX null start code.
    return sendPortPacket(port, 0, data, length);
}

bool TsrDevice::writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties)
{
    return writePlayerFixtureProperties(fixture, std::move(properties));
}

QString TsrDevice::dateTimeText()
{
    const ExchangeLock lock(exchangeMutex());
    QDate date;
    QTime time;
    for (int attempt = 0; attempt < kTsrSendTries; ++attempt) {
        const quint32 sequence = writePacket(kTsrGetClock, QByteArray());
        int skips = kTsrReplySkipLimit;
        TsrPacket reply;
        // Reply payload: year minus 2000, month, day, one byte not read here (the weekday in
        // setClock's layout), hour, minute, second. A reply shorter than 7 bytes gives an empty
        // string.
        if (!readReply(kTsrReplyBase + kTsrGetClock, sequence, &skips, kTsrReplySkipWaitMs, &reply) || reply.payload.size() < 7)
            return QString();
        const auto *p = reinterpret_cast<const uchar *>(reply.payload.constData());
        date = QDate(2000 + p[0], p[1], p[2]);
        // An invalid date or time from the player is replaced by this computer's current one, so
        // the returned text always parses.
        if (!date.isValid())
            date = QDate::currentDate();
        time = QTime(p[4], p[5], p[6]);
        if (!time.isValid())
            time = QTime::currentTime();
        // If the acknowledgement fails, the request is repeated; after the last try the last
        // decoded clock is returned anyway.
        if (readAck(sequence) == kTsrOk)
            break;
    }
    return QDateTime(date, time).toString(Qt::TextDate);
}

int TsrDevice::setClock(const QString &text)
{
    const ExchangeLock lock(exchangeMutex());
    const QDateTime when = QDateTime::fromString(text, Qt::TextDate);
    // The year must fit in one byte once 2000 is subtracted, so only 2000 to 2255 are accepted.
    if (!when.date().isValid() || !when.time().isValid() || when.date().year() < 2000 || when.date().year() > 2255)
        return kTsrBadDate;
    if (!m_connected)
        return kTsrNotConnected;
    const QDate date = when.date();
    const QTime time = when.time();
    QByteArray payload;
    // Eight bytes: year minus 2000, month, day, weekday (Qt's 1 for Monday to 7 for Sunday), hour,
    // minute, second, 0. Year 2255 goes out as 255.
    for (int value : {date.year() - 2000, date.month(), date.day(), date.dayOfWeek(), time.hour(), time.minute(), time.second(), 0})
        payload.append(char(value));
    for (int attempt = 0; attempt < kTsrSendTries; ++attempt) {
        if (sendPacket(kTsrSetClock, payload) == kTsrOk)
            return kTsrOk;
    }
    return kTsrNoAck;
}

bool TsrDevice::setDateTimeText(const QString &text)
{
    const int code = setClock(text);
    if (code != kTsrOk)
        qCDebug(lcUsb) << "TsrDevice: setting the clock failed with" << code;
    return code == kTsrOk;
}

int TsrDevice::setParameter(int index, qint16 value)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_connected)
        return kTsrNotConnected;
    for (int attempt = 0; attempt < kTsrSendTries; ++attempt) {
        if (sendPacket(kTsrSetParameter, parameterPayload(index, value)) == kTsrOk)
            return kTsrOk;
    }
    return kTsrNoAck;
}

int TsrDevice::getParameter(int index, qint16 *value)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_connected)
        return kTsrNotConnected;
    int skips = kTsrReplySkipLimit;   // shared by all tries
    for (int attempt = 0; attempt < kTsrSendTries; ++attempt) {
        // The request carries the index with value 0. The reply must echo the index in byte 0 and
        // hold the value in bytes 2 and 3; otherwise kTsrBadParameter ends the tries.
        const quint32 sequence = writePacket(kTsrGetParameter, parameterPayload(index, 0));
        TsrPacket reply;
        if (!readReply(kTsrReplyBase + kTsrGetParameter, sequence, &skips, kTsrReplySkipWaitMs, &reply)
            || reply.payload.size() < 4 || uchar(reply.payload.at(0)) != index)
            return kTsrBadParameter;
        *value = qFromLittleEndian<qint16>(reply.payload.constData() + 2);
        // A reply without its acknowledgement repeats the request. *value already holds the
        // reply's value even when kTsrNoAck is returned.
        if (readAck(sequence) == kTsrOk)
            return kTsrOk;
    }
    return kTsrNoAck;
}

bool TsrDevice::signedLocation() const
{
    // Firmware at or above kTsrSignedLocationFirmware takes the signed-whole form of
    // splitCoordinate.
    return m_firmwareVersion >= kTsrSignedLocationFirmware;
}

// Positive values give the whole part and rounded hundredths: 12.345 gives (12, 35). In signed
// form a negative value sends the bitwise complement of its magnitude's whole part: -12.34 gives
// (~12 = -13, 34), and -0.5 gives (-1, 50), so values between -1 and 0 keep their sign. Otherwise
// the whole part rounds toward zero and the hundredths stay positive: -12.34 gives (-12, 34).
void TsrDevice::splitCoordinate(float value, bool signedWhole, qint16 *whole, qint16 *hundredths)
{
    const double v = value;
    if (v >= 0) {
        *whole = qint16(std::floor(v));
        *hundredths = qint16((v - std::floor(v)) * 100 + 0.5);
    } else if (signedWhole) {
        const double a = -v;
        *whole = qint16(~qint16(std::floor(a)));
        *hundredths = qint16((a - std::floor(a)) * 100 + 0.5);
    } else {
        *whole = qint16(std::ceil(v));
        *hundredths = qint16(0.5 - (v - std::ceil(v)) * 100);
    }
}

// Inverts splitCoordinate. In signed form a negative whole w stands for -(~w) = w + 1, so (-13,
// 34) gives -13 + 1 - 0.34 = -12.34. In the other form, (-12, 34) gives -12 - 0.34 = -12.34.
double TsrDevice::joinCoordinate(qint16 whole, qint16 hundredths, bool signedWhole)
{
    if (whole < 0)
        return signedWhole ? whole + 1 - hundredths / 100.0 : whole - hundredths / 100.0;
    return whole + hundredths / 100.0;
}

bool TsrDevice::setCoordinate(const QString &text, int wholeIndex, int hundredthsIndex, double *cache)
{
    const ExchangeLock lock(exchangeMutex());
    bool ok = false;
    const float value = text.toFloat(&ok);
    // The 32767 bound keeps the whole part within qint16.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 32767) {
        // Not a coordinate: nothing is sent rather than a garbage value.
        qCDebug(lcUsb) << "TsrDevice: coordinate" << text << "refused";
        return false;
    }
    *cache = value;
    // The cache takes the new value before anything is sent, so later reads that fail show it even
    // if the player never accepted it.
    qint16 whole = 0;
    qint16 hundredths = 0;
    splitCoordinate(value, signedLocation(), &whole, &hundredths);
    // Each part is tried twice, and each setParameter call makes up to kTsrSendTries attempts, so
    // one part can take up to six requests. The hundredths are sent even when the whole part
    // failed.
    const bool wholeSet = setParameter(wholeIndex, whole) == kTsrOk || setParameter(wholeIndex, whole) == kTsrOk;
    const bool hundredthsSet = setParameter(hundredthsIndex, hundredths) == kTsrOk
                               || setParameter(hundredthsIndex, hundredths) == kTsrOk;
    return wholeSet && hundredthsSet;
}

QString TsrDevice::coordinateText(int wholeIndex, int hundredthsIndex, double *cache, const char *wholeError, const char *hundredthsError)
{
    const ExchangeLock lock(exchangeMutex());
    qint16 whole = 0;
    qint16 hundredths = 0;
    // The hundredths are read only after the whole part succeeds, and the cache is updated only
    // when both reads succeed; otherwise the cached value is shown.
    int code = getParameter(wholeIndex, &whole);
    if (code != kTsrOk) {
        qCDebug(lcUsb) << wholeError << code;
    } else if ((code = getParameter(hundredthsIndex, &hundredths)) != kTsrOk) {
        qCDebug(lcUsb) << hundredthsError << code;
    } else {
        *cache = joinCoordinate(whole, hundredths, signedLocation());
    }
    // Four significant digits: 123.456 gives 123.5 and -12.34 gives -12.34.
    return QString::number(*cache, 'g', 4);
}

QString TsrDevice::latitudeText()
{
    return coordinateText(kTsrParamLatitude, kTsrParamLatitudeHundredths, &m_latitude,
                          "Error verifying lat int:", "Error verifying lat frac:");
}

bool TsrDevice::setLatitudeText(const QString &text)
{
    return setCoordinate(text, kTsrParamLatitude, kTsrParamLatitudeHundredths, &m_latitude);
}

QString TsrDevice::longitudeText()
{
    return coordinateText(kTsrParamLongitude, kTsrParamLongitudeHundredths, &m_longitude,
                          "Error verifying long int:", "Error verifying long frac:");
}

bool TsrDevice::setLongitudeText(const QString &text)
{
    return setCoordinate(text, kTsrParamLongitude, kTsrParamLongitudeHundredths, &m_longitude);
}

QString TsrDevice::timeZoneText()
{
    const ExchangeLock lock(exchangeMutex());
    qint16 value = 0;
    const int code = getParameter(kTsrParamTimeZone, &value);
    if (code == kTsrOk)
        m_timeZone = value;
    else
        qCDebug(lcUsb) << "Error getting time zone:" << code;
    // Only a positive zone gets a plus sign: 5 gives GMT +5, -3 gives GMT -3, and 0 gives GMT 0.
    return QStringLiteral("GMT ") + (m_timeZone > 0 ? QStringLiteral("+") : QString()) + QString::number(m_timeZone);
}

bool TsrDevice::setTimeZoneText(const QString &text)
{
    const ExchangeLock lock(exchangeMutex());
    QString rest = text;
    // Text with or without the GMT prefix is accepted, so the output of timeZoneText can be
    // written back.
    rest.remove(QStringLiteral("GMT "));
    bool ok = false;
    const float hours = rest.toFloat(&ok);
    if (!ok || !std::isfinite(hours) || std::fabs(hours) > 24) {
        qCDebug(lcUsb) << "TsrDevice::setTimeZone" << text << "refused";
        return false;
    }
    // The cast truncates toward zero, so GMT +5.5 sends 5 and -3.7 sends -3. The cached zone
    // changes even if the send fails.
    m_timeZone = qint16(hours);
    const bool done = setParameter(kTsrParamTimeZone, m_timeZone) == kTsrOk;
    qCDebug(lcUsb).noquote() << QStringLiteral("TsrDevice::setTimeZone") + (done ? QStringLiteral(" successful") : QStringLiteral(" unsuccessful"));
    return done;
}

bool TsrDevice::writePropertyValue(const QByteArray &token, const QString &value)
{
    using Setter = bool (TsrDevice::*)(const QString &);
    // Maps a property token to its setter; an unknown token returns false without sending
    // anything.
    static const QHash<QByteArray, Setter> kSetters = {
        {QByteArrayLiteral("date_time"), &TsrDevice::setDateTimeText},
        {QByteArrayLiteral("longitude"), &TsrDevice::setLongitudeText},
        {QByteArrayLiteral("latitude"), &TsrDevice::setLatitudeText},
        {QByteArrayLiteral("time_zone"), &TsrDevice::setTimeZoneText},
    };
    const Setter setter = kSetters.value(token);
    return setter && (this->*setter)(value);
}

QString TsrDevice::memoryInfo()
{
    const ExchangeLock lock(exchangeMutex());
    const quint32 sequence = writePacket(kTsrGetMemory, QByteArray());
    // The player gets kTsrMemoryWaitMs before the reply is read. After that, up to
    // kTsrMemorySkipLimit wrong-sequence frames are skipped with no pause between them.
    UsbSleeper::sleep(kTsrMemoryWaitMs);
    int skips = kTsrMemorySkipLimit;
    TsrPacket reply;
    if (!readReply(kTsrReplyBase + kTsrGetMemory, sequence, &skips, 0, &reply) || reply.payload.size() < 8
        || readAck(sequence) != kTsrOk)
        return QStringLiteral("Error reading memory");
    // Bytes 0 to 3 hold the total and bytes 4 to 7 the free amount, both in bytes, and the text
    // shows total/used in truncated KiB. A total of 2097152 with 1048576 free gives 2,048K/1,024K.
    const qint64 total = qFromLittleEndian<quint32>(reply.payload.constData()) / 1024;
    const qint64 free = qFromLittleEndian<quint32>(reply.payload.constData() + 4) / 1024;
    const QLocale english(QLocale::English);
    return english.toString(total) + QStringLiteral("K/") + english.toString(total - free) + QLatin1Char('K');
}

QString TsrDevice::firmwareVersionText()
{
    return dottedVersion(m_firmwareVersion);
}

QString TsrDevice::portCount()
{
    return QString();
}

QString TsrDevice::driverVersion()
{
    const ExchangeLock lock(exchangeMutex());
    // After closeLink the handle is 0, so a closed player reports an empty version.
    return m_handle != 0 ? m_engine->versionText(m_handle) : QString();
}
