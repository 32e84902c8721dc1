#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// TFTP (RFC 1350) numbers used by the firmware upload.
namespace TFTP {
enum class Opcode : quint16 {
    ReadRequest = 1,
    WriteRequest = 2,
    Data = 3,
    Ack = 4,
    Error = 5,
};
constexpr quint16 kPort = 69;
constexpr int kBlockSize = 512;
constexpr qint64 kHeaderSize = 2;            // the opcode
constexpr qint64 kBlockNumberOffset = 2;     // of data and acknowledgement packets
constexpr char kFileName[] = "firmware";
constexpr char kMode[] = "netascii";
} // namespace TFTP

// Root of the TFTP packet classes, laid out like the Vyrex messages but
// big-endian. A packet is built to be sent (raw bytes empty) or parsed from a
// received datagram (raw bytes hold a copy); parsing reads only the opcode,
// and a field beyond the end of the datagram reads as 0.
class TFTPMessage
{
public:
    virtual ~TFTPMessage() = default;

    virtual QJsonObject toJson() const { return {}; }
    virtual void writeHeader(QDataStream &stream) const = 0;
    virtual void readHeader(QDataStream &stream) = 0;
    virtual qint64 headerSize() const = 0;
    virtual QString headerToString() const = 0;
    virtual void writeBody(QDataStream &stream) const = 0;
    virtual void readBody(QDataStream &stream) = 0;
    virtual qint64 bodySize() const = 0;
    virtual QString bodyToString() const = 0;

    // Stores a copy of the datagram, then reads header and body (big-endian).
    void fromDatagram(const QByteArray &datagram);
    // Header and body written big-endian into a new byte array.
    QByteArray toByteArray() const;

    const QByteArray &rawData() const { return m_raw; }

protected:
    TFTPMessage() = default;
    TFTPMessage(const TFTPMessage &) = default;
    TFTPMessage &operator=(const TFTPMessage &) = default;

private:
    QByteArray m_raw;
};
