#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>

// One ANSI E1.20 RDM packet as it travels inside Vyrex RDM messages.
//
// The controller builds a request from UID texts and parameter data, packs it
// big-endian with its 16-bit checksum and sends it wrapped in a little-endian
// Vyrex datagram; the fixture's response comes back the same way and is
// unpacked into an empty packet, whose users then test the checksum and the
// response type. Every packet, built or parsed, takes a transaction number
// from one process-wide 8-bit counter that wraps at 256.
//
// Parameter data longer than E1.20 allows (231 bytes) is refused: the packet
// is then invalid and packs to no bytes at all, so a corrupt packet never
// reaches the wire. Unpacking stays inside the bytes given, whatever the
// length fields say; what is missing reads as 0.
class RDMMsg
{
public:
    RDMMsg(const QString &sourceUid, const QString &destinationUid, quint8 commandClass,
           quint16 parameterId, const QByteArray &parameterData, quint8 portId);
    RDMMsg();
    virtual ~RDMMsg() = default;

    RDMMsg(const RDMMsg &) = default;
    RDMMsg &operator=(const RDMMsg &) = default;

    // False after parameter data over the E1.20 limit was refused.
    bool isValid() const { return m_valid; }

    // Replaces the data and both length fields. Data over the limit is
    // refused with a warning: nothing changes and the result is false.
    bool setParameterData(const QByteArray &parameterData);

    quint16 calculateChecksum() const;
    // A packet unpacked from too few bytes never passes: its missing
    // checksum bytes read as 0, which could otherwise match a sum of 0.
    bool isChecksumValid() const { return m_complete && m_checksum == calculateChecksum(); }
    // False when the last unpack ran out of bytes before the checksum's end.
    bool isComplete() const { return m_complete; }

    // Stores the computed checksum and returns the packet's bytes; empty for
    // an invalid packet.
    QByteArray pack();
    void writeTo(QDataStream &stream);
    // Reads start code, sub-start code and message length L from the
    // stream, then L further bytes (as many as the stream has), and unpacks.
    void readFrom(QDataStream &stream);
    void unpack(const QByteArray &bytes);

    qint64 size() const;

    quint16 getParameterId() const { return m_parameterId; }
    quint8 getParameterDataLength() const { return m_parameterDataLength; }
    quint8 getResponseType() const { return m_portIdResponseType; }
    quint8 getCommandClass() const { return m_commandClass; }
    quint8 getTransactionNumber() const { return m_transactionNumber; }
    quint8 getMessageLength() const { return m_messageLength; }
    quint16 getChecksum() const { return m_checksum; }
    QByteArray getParameterData() const { return m_parameterData; }
    // Twelve upper-case hexadecimal digits: manufacturer id, device id.
    QString getSourceUid() const;
    QString getDestinationUid() const;
    // The UID texts as passed to the sending constructor, after cleaning.
    QString getSourceUidText() const { return m_sourceUidText; }
    QString getDestinationUidText() const { return m_destinationUidText; }

    QString toString() const;

    // Name of a parameter id in the diagnostic text.
    static QString parameterName(quint16 parameterId);
    // The twelve-digit text form of a UID.
    static QString uidToString(quint16 manufacturerId, quint32 deviceId);
    // Test seam: the transaction number the next packet takes.
    static void setNextTransactionNumber(quint8 value);

private:
    // Every field from the start code to the end of the parameter data.
    QByteArray packWithoutChecksum() const;
    static quint8 takeTransactionNumber();

    QString m_sourceUidText;
    QString m_destinationUidText;
    quint8 m_startCode;
    quint8 m_subStartCode;
    quint8 m_messageLength = 0;
    quint16 m_destinationManufacturerId = 0;
    quint32 m_destinationDeviceId = 0;
    quint16 m_sourceManufacturerId = 0;
    quint32 m_sourceDeviceId = 0;
    quint8 m_transactionNumber;
    quint8 m_portIdResponseType = 0;
    quint8 m_messageCount = 0;
    quint16 m_subDevice = 0;
    quint8 m_commandClass = 0;
    quint16 m_parameterId = 0;
    quint8 m_parameterDataLength = 0;
    QByteArray m_parameterData;
    quint16 m_checksum = 0;
    bool m_valid = true;
    bool m_complete = true;
};
