/*
 * Drives the player over its serial port by sending HTTP-style text requests, each packed into one
 * frame, and parsing JSON values out of the replies. transact() is the single path for requests:
 * it writes the frame, checks the acknowledgement and gathers the reply frames. setPlayback,
 * readPlayback and readDescriptor build requests on top of it. passThrough sends raw live data by
 * itself. The public entry points take the exchange lock, and the methods they call take it again,
 * so an exchange is never interleaved with another. The cached playback reading and m_playingShow
 * are shared state: the first decides whether activeShowText must re-read, and the second blocks
 * live data.
 */
#include "brpdevice.h"

#include "brpengine.h"
#include "brpframe.h"
#include "usbconstants.h"
#include "usblog.h"
#include "usbsleeper.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>

using namespace UsbConstants;

namespace {

// Used both as the output-stream value for the player's own show and as the JSON key naming the
// current effect.
const QString kActiveEffect = QStringLiteral("active_effect");
const QString kPassThrough = QStringLiteral("passthrough");

// The request line plus Host and User-Agent headers, each ended by CRLF; callers add the blank
// line and any body.
QString requestHead(const QString &requestLine)
{
    return requestLine + QStringLiteral("\r\nHost: ") + QLatin1String(kBrpHostName)
        + QStringLiteral("\r\nUser-Agent: ") + QLatin1String(kBrpUserAgent) + QStringLiteral("\r\n");
}

} // namespace

// Without an engine the shared instance is used. m_okBody is the four-zero-byte body that every
// acknowledgement must match.
BrpDevice::BrpDevice(const QString &portName, BrpEngine *engine)
    : USBDevice(kKindBrivo)
    , m_engine(engine ? engine : BrpEngine::instance())
    , m_portName(portName)
    , m_okBody(4, '\0')
{
    // Held across opening and the first two exchanges, so no other call can reach the port before
    // it is set up.
    const ExchangeLock lock(exchangeMutex());
    m_serialPort = std::make_unique<QSerialPort>(portName);
    m_serialPort->setBaudRate(kBrpBaudRate, QSerialPort::AllDirections);
    m_serialPort->setDataBits(QSerialPort::Data8);
    m_serialPort->setParity(QSerialPort::NoParity);
    m_serialPort->setStopBits(QSerialPort::OneStop);
    m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
    // m_open must be set before setPlayback, because transact refuses while it is false. Switching
    // to pass-through clears m_playingShow, which starts true, so live data is accepted only after
    // this succeeds.
    if (m_engine->openPort(m_serialPort.get())) {
        m_open = true;
        setPlayback({kPassThrough});
        readDescriptor();
        return;
    }
    // On failure m_open stays false and the port is dropped, so every later transact returns an
    // empty reply.
    qCDebug(lcUsb) << "******* BrpDevice::connect(): failed to connect";
    m_engine->closePort(m_serialPort.get());
    m_serialPort.reset();
}

// setPlayback runs before m_open is cleared, because transact needs m_open. Any cached reading
// supplies the effect to resume.
BrpDevice::~BrpDevice()
{
    const ExchangeLock lock(exchangeMutex());
    // The player goes back to its own show, with the effect last read.
    setPlayback({kActiveEffect});
    m_open = false;
    // After a failed construction this passes a null port, as transact does when the port is gone.
    m_engine->closePort(m_serialPort.get());
    m_serialPort.reset();
}

const QStringList &BrpDevice::showNames()
{
    static const QStringList names = {
        QStringLiteral("Fixed Color"), QStringLiteral("Fixed White"), QStringLiteral("Black Color"),
        QStringLiteral("Random Color"), QStringLiteral("Color Wash"), QStringLiteral("Rainbow Wash"),
        QStringLiteral("Chasing"), QStringLiteral("Custom Show")};
    return names;
}

const QStringList &BrpDevice::showIds()
{
    static const QStringList ids = {
        QStringLiteral("fixed_color"), QStringLiteral("fixed_white"), QStringLiteral("fixed_black"),
        QStringLiteral("random_color"), QStringLiteral("color_wash"), QStringLiteral("chasing_rainbow"),
        QStringLiteral("custom_rainbow"), QStringLiteral("custom_show")};
    return ids;
}

QString BrpDevice::descriptorRequest()
{
    return requestHead(QStringLiteral("GET /v1/descriptor.json HTTP/1.1")) + QStringLiteral("\r\n");
}

QString BrpDevice::playbackReadRequest()
{
    return requestHead(QStringLiteral("GET /v1/playback.json HTTP/1.1")) + QStringLiteral("\r\n");
}

QString BrpDevice::playbackSetRequest(const QString &body)
{
    return requestHead(QStringLiteral("POST /v1/playback.json HTTP/1.1"))
        + QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.size()) + body;
}

// Headers only: the caller appends exactly contentLength bytes after the blank line.
QString BrpDevice::passThroughRequest(int contentLength)
{
    return requestHead(QStringLiteral("POST /v1/passthrough.bin HTTP/1.1"))
        + QStringLiteral("Content-Length: %1\r\n\r\n").arg(contentLength);
}

// Polls until the wanted count is buffered without consuming any bytes. It stops on a negative
// count, on any port error other than a timeout, or when the read window ends. A step that times
// out is only logged and the loop continues.
bool BrpDevice::waitForBytes(qint64 needed, const char *failureLine)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 available = m_serialPort->bytesAvailable();
        if (available >= needed)
            return true;
        const QSerialPort::SerialPortError error = m_serialPort->error();
        if (available < 0 || (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
            || clock.elapsed() >= kBrpReadWindowMs)
            break;
        if (!m_serialPort->waitForReadyRead(kBrpReadStepMs))
            qCDebug(lcUsb) << "port timed out on read\n";
    }
    qCDebug(lcUsb) << failureLine;
    // Clears the error so that a stale error does not abort the next wait at once.
    m_serialPort->clearError();
    return false;
}

bool BrpDevice::writeRequestFrame(const QByteArray &frame)
{
    // Drops leftover bytes from an earlier failed attempt so they are not parsed as this
    // acknowledgement.
    m_serialPort->clear(QSerialPort::AllDirections);
    const qint64 taken = m_serialPort->write(frame);
    if (!m_serialPort->waitForBytesWritten(kBrpWriteWaitMs))
        return false;
    // A short write is only logged; the acknowledgement read that follows decides the attempt.
    if (taken < frame.size())
        qCDebug(lcUsb) << " error: could not write full packet ";
    return true;
}

bool BrpDevice::readFrameBody(const QByteArray &header, QByteArray *body, const char *timeoutLine)
{
    // The header's length field counts the header itself. A length equal to the header size gives
    // an empty body, which waitForBytes(0) accepts at once.
    const int bodyLength = BrpFrame::length(header) - kBrpHeaderLength;
    if (bodyLength < 0) {
        qCDebug(lcUsb) << "BrpDevice: frame length" << BrpFrame::length(header) << "shorter than its header";
        return false;
    }
    if (!waitForBytes(bodyLength, timeoutLine))
        return false;
    *body = m_serialPort->read(bodyLength);
    return body->size() == bodyLength;
}

// Accepts only a complete header and body whose checksum holds and whose body equals m_okBody.
bool BrpDevice::readAcknowledgement()
{
    if (!waitForBytes(kBrpHeaderLength, "timeout on msg write"))
        return false;
    const QByteArray header = m_serialPort->read(kBrpHeaderLength);
    if (header.size() < kBrpHeaderLength)
        return false;
    QByteArray body;
    if (!readFrameBody(header, &body, "timeout waiting to read ack")) {
        qCDebug(lcUsb) << "readBytes != bodyLength ack";
        return false;
    }
    if (!BrpFrame::checksumMatches(header + body)) {
        qCDebug(lcUsb) << "ack checksum mismatch";
        return false;
    }
    if (body != m_okBody) {
        qCDebug(lcUsb) << "ackPacketBody != m_okArray, the body is " << body.toHex(' ');
        return false;
    }
    return true;
}

// Appends each non-empty body to reply. Frames of kind 0 or 3 end the reply, and any other kind
// means more frames follow.
bool BrpDevice::readReplyFrames(QByteArray *reply)
{
    for (int frame = 0; frame < kBrpMaxReplyFrames; ++frame) {
        if (!waitForBytes(kBrpHeaderLength, "timeout on header read"))
            return false;
        const QByteArray header = m_serialPort->read(kBrpHeaderLength);
        if (header.size() < kBrpHeaderLength) {
            qCDebug(lcUsb) << "did not read back header\n";
            return false;
        }
        QByteArray body;
        if (!readFrameBody(header, &body, "timeout on body read"))
            return false;
        if (!body.isEmpty()) {
            reply->append(body);
            // A reply with a damaged frame is not returned as if it were whole.
            if (!BrpFrame::checksumMatches(header + body)) {
                qCDebug(lcUsb) << "bad checksum\n";
                return false;
            }
        }
        // Checked after every frame, so a device that keeps streaming is cut off within one frame
        // of the limit.
        if (reply->size() > kBrpMaxReplyBytes) {
            qCDebug(lcUsb) << "BrpDevice: reply longer than" << kBrpMaxReplyBytes << "bytes";
            return false;
        }
        const quint16 kind = BrpFrame::kind(header);
        if (kind == 0 || kind == 3) {
            qCDebug(lcUsb) << "readHTTP TRUE";
            return true;
        }
    }
    qCDebug(lcUsb) << "BrpDevice: reply of more than" << kBrpMaxReplyFrames << "frames";
    return false;
}

void BrpDevice::breakLine()
{
    qCDebug(lcUsb) << "sending comm break\n";
    m_serialPort->setBreakEnabled(true);
    UsbSleeper::sleep(kBrpBreakHoldMs);
    m_serialPort->setBreakEnabled(false);
}

// An empty result is the failure signal that every caller tests. It is returned when the device is
// closed, the request is too long, the port is gone or every attempt fails.
QByteArray BrpDevice::transact(const QString &request)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_open || request.size() > kBrpMaxRequestChars)
        return QByteArray();
    // The request is built as a kind-0 frame once and reused unchanged for each attempt.
    const QByteArray frame = BrpFrame::build(0, request.toLatin1());
    if (!m_serialPort) {
        clearReadDeviceProperty();
        m_engine->closePort(nullptr);
        Q_EMIT deviceFault(0, kFaultBrivoNoPort);
        return QByteArray();
    }
    for (int attempt = 0; attempt < kBrpAttempts; ++attempt) {
        QByteArray reply;
        // A failed write or acknowledgement goes straight to the next attempt; only a failed reply
        // is followed by a break.
        if (!writeRequestFrame(frame) || !readAcknowledgement())
            continue;
        if (readReplyFrames(&reply))
            return reply;
        breakLine();
    }
    return QByteArray();
}

// The body is the request headers, the start code and the data, so Content-Length counts the start
// code: 512 data bytes give 513. The port buffers are not cleared first, unlike in transact.
bool BrpDevice::passThrough(uchar startCode, const uchar *data, int length)
{
    const ExchangeLock lock(exchangeMutex());
    if (length < 0 || length > kBrpMaxPassThroughData || (length > 0 && !data))
        return false;
    QByteArray body = passThroughRequest(length + 1).toLatin1();
    body.append(char(startCode));
    body.append(reinterpret_cast<const char *>(data), length);
    // The limit applies to the full body, headers included, so data within kBrpMaxPassThroughData
    // can still be refused here.
    if (body.size() > kBrpMaxPassThroughBody || !m_serialPort)
        return false;
    if (m_serialPort->write(BrpFrame::build(0, body)) < 1)
        return false;
    // Acknowledgement, then the reply; their contents are not used. The
    // reply is waited for like the acknowledgement, so that a late reply
    // is never taken for the next frame's acknowledgement.
    QByteArray header;
    QByteArray frameBody;
    // Failures while reading the acknowledgement are tolerated; only the reply decides the result.
    if (waitForBytes(kBrpHeaderLength, "timeout on msg write")) {
        header = m_serialPort->read(kBrpHeaderLength);
        if (header.size() == kBrpHeaderLength)
            readFrameBody(header, &frameBody, "timeout waiting to read ack");
    }
    if (!waitForBytes(kBrpHeaderLength, "timeout on header read"))
        return false;
    header = m_serialPort->read(kBrpHeaderLength);
    // Success needs only a whole reply frame; its checksum and kind are not checked.
    return header.size() == kBrpHeaderLength && readFrameBody(header, &frameBody, "timeout on body read");
}

// Takes the previous effect from the cached reading before clearing it, so the next activeShowText
// reads again. Cached ["color_wash","passthrough"] with entries {"active_effect"} sends
// {"output_stream":"active_effect","active_effect":"color_wash"}.
bool BrpDevice::setPlayback(const QStringList &entries)
{
    const ExchangeLock lock(exchangeMutex());
    const QStringList reading = m_playbackReading.toStringList();
    const QString previous = m_playbackReading.isValid() && !reading.isEmpty() ? reading.first() : QString();
    m_playbackReading = QVariant();
    m_firstPlaybackRead = false;
    if (entries.isEmpty())
        return false;
    // Set before the size check and the request, so it follows entries even when false is
    // returned.
    m_playingShow = entries.first() == kActiveEffect;
    const QString one = QStringLiteral("{\"output_stream\":\"%1\"}");
    const QString two = QStringLiteral("{\"output_stream\":\"%1\",\"active_effect\":\"%2\"}");
    QString body;
    if (entries.size() == 1)
        body = previous.isEmpty() ? one.arg(entries.first()) : two.arg(entries.first(), previous);
    else if (entries.size() == 2)
        body = two.arg(entries.at(0), entries.at(1));
    else
        return false;
    const QString request = playbackSetRequest(body);
    if (entries.size() == 2)
        qCDebug(lcUsb) << "setPlayback sending message: " << request;
    const QByteArray reply = transact(request);
    if (entries.size() == 2)
        qCDebug(lcUsb) << "setPlayback l_arrReply = " << reply;
    else
        qCDebug(lcUsb) << reply;
    return BrpFrame::isSuccessReply(reply);
}

// The reading is [active_effect, output_stream]. It stays invalid unless the exchange succeeds.
QVariant BrpDevice::readPlayback()
{
    const ExchangeLock lock(exchangeMutex());
    m_playbackReading = QVariant();
    m_firstPlaybackRead = true;
    const QByteArray reply = transact(playbackReadRequest());
    if (!m_open) {
        qCDebug(lcUsb) << "Brivo Player cannot read properties - it's disconnected";
        return m_playbackReading;
    }
    if (reply.isEmpty()) {
        // A failed read leaves the reading invalid and the show state as it was.
        qCDebug(lcUsb) << "BrpDevice::readPlayback empty reply";
        return m_playbackReading;
    }
    const QStringList list = {BrpFrame::jsonValue(kActiveEffect, reply), BrpFrame::jsonValue(QStringLiteral("output_stream"), reply)};
    // The player counts as playing its show when output_stream is "active_effect".
    if (m_firstPlaybackRead) {
        m_firstPlaybackRead = false;
        m_playingShow = list.at(1) == kActiveEffect;
    }
    // If either extracted value contains "HTTP", it is not cached, so the reading stays invalid.
    if (!list.at(0).contains(QLatin1String("HTTP")) && !list.at(1).contains(QLatin1String("HTTP")))
        m_playbackReading = list;
    return m_playbackReading;
}

// An empty reply leaves every descriptor field as it was.
void BrpDevice::readDescriptor()
{
    const ExchangeLock lock(exchangeMutex());
    const QByteArray reply = transact(descriptorRequest());
    if (reply.isEmpty()) {
        qCDebug(lcUsb) << "BrpDevice::getProductData" << "empty Reply";
        return;
    }
    m_serialText = BrpFrame::jsonValue(QStringLiteral("serial_number"), reply);
    bool ok = false;
    // Parsed as hexadecimal: "1A2B" gives 6699. Text that does not parse gives 0, but m_serialText
    // keeps the text.
    const quint64 serial = m_serialText.toULongLong(&ok, 16);
    m_serial = ok ? serial : 0;
    m_productString = BrpFrame::jsonValue(QStringLiteral("product_string"), reply);
    m_productionDate = BrpFrame::jsonValue(QStringLiteral("production_date"), reply);
    // The first character is dropped and the rest is split on 'P'. "V3P12" gives ["3","12"], then
    // 3*65536 + 12*256 = 199680. The low byte is 0 in every case, and fewer than two parts give 0.
    const QStringList parts = BrpFrame::jsonValue(QStringLiteral("firmware_version"), reply).mid(1).split(QLatin1Char('P'));
    m_firmwareVersion = parts.size() >= 2 ? quint64(parts.at(0).toUInt() & 0xFF) * 65536 + quint64(parts.at(1).toUInt() & 0xFF) * 256 : 0;
}

QString BrpDevice::firmwareVersionText()
{
    return dottedVersion(m_firmwareVersion);
}

// Reads from the player only when no reading is cached. A failed read or an unknown id returns the
// last known name.
QString BrpDevice::activeShowText()
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_playbackReading.isValid())
        readPlayback();
    if (!m_playbackReading.isValid())
        return m_activeShow;
    const QStringList list = m_playbackReading.toStringList();
    qCDebug(lcUsb) << "getActiveShow: Playback data" << list;
    const int index = list.isEmpty() ? -1 : int(showIds().indexOf(list.first()));
    if (index >= 0)
        m_activeShow = showNames().at(index);
    if (list.size() == 2)
        m_playingShow = list.at(1) == kActiveEffect;
    qCDebug(lcUsb) << "getActiveShow: Active effect" << m_activeShow << (m_playingShow ? "is" : "is NOT") << "playing";
    return m_activeShow;
}

// Sends the pair {active_effect, id}, for example "Color Wash" → "color_wash". This sets
// m_playingShow and so blocks pass-through. The name is kept only when the player confirms.
bool BrpDevice::setActiveShowText(const QString &name)
{
    const ExchangeLock lock(exchangeMutex());
    const int index = int(showNames().indexOf(name));
    if (index < 0)
        return false;
    if (!setPlayback({kActiveEffect, showIds().at(index)}))
        return false;
    m_activeShow = name;
    return true;
}

// active_show is the only writable token; any other token returns false without touching the
// device.
bool BrpDevice::writePropertyValue(const QByteArray &token, const QString &value)
{
    return token == "active_show" && setActiveShowText(value);
}

// Dropping the cached reading makes the next activeShowText query the player.
void BrpDevice::clearReadDeviceProperty()
{
    const ExchangeLock lock(exchangeMutex());
    m_playbackReading = QVariant();
}

bool BrpDevice::sendPortData(quint8, const uchar *, int)
{
    // The player takes live data only as pass-through buffers.
    return false;
}

bool BrpDevice::writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties)
{
    return writePlayerFixtureProperties(fixture, std::move(properties));
}

// Refused while the player plays its own show. The start code keeps its low 8 bits, so 0x1FF is
// sent as 0xFF. portIndex is only checked for being non-negative, and negative lengths are refused
// by passThrough.
bool BrpDevice::sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength)
{
    const ExchangeLock lock(exchangeMutex());
    if (!m_open || m_playingShow || portIndex < 0 || bufferLength > kBrpMaxPassThroughData)
        return false;
    return passThrough(uchar(startCode & 0xFF), buffer, bufferLength);
}
