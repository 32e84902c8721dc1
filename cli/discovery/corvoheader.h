#pragma once

#include <QByteArray>
#include <QObject>

class QDataStream;

// The 9-byte header shared by every packet of the Corvo TCP protocol, and the
// encoding and decoding around it. A request is the header, a 9-byte body and
// two check bytes computed over everything before them (see checkBytes); a
// reply is the header and a body, and whatever follows the body is not read.
// Neither the sync byte nor the check bytes of a reply are tested: the device
// is trusted to speak this protocol, and a short reply reads zeros. All
// multi-byte fields are big-endian.
class CorvoHeader : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CorvoHeader)

public:
    // The header of a reply, to be filled by fromDatagram().
    CorvoHeader();
    // The header of a request.
    CorvoHeader(quint8 headerByte1, quint8 packetType, quint8 headerByte6, quint16 boxNumber);
    ~CorvoHeader() override = default;

    QByteArray toByteArray();
    void fromDatagram(const QByteArray &datagram);

    // The two check bytes appended to a request: the sum of the running sums,
    // then the running sum of every byte, both modulo 256.
    static QByteArray checkBytes(const QByteArray &bytes);

    quint8 sync() const { return m_sync; }
    quint8 headerByte1() const { return m_headerByte1; }
    quint8 packetType() const { return m_packetType; }
    quint8 headerByte6() const { return m_headerByte6; }
    quint16 boxNumber() const { return m_boxNumber; }

protected:
    virtual void writeBody(QDataStream &stream) = 0;
    virtual void readBody(QDataStream &stream) = 0;

private:
    quint8 m_sync = 0;
    quint8 m_headerByte1 = 0;
    quint8 m_packetType = 0;
    quint8 m_fixedByte3 = 0;
    quint8 m_fixedByte4 = 0;
    quint8 m_fixedByte5 = 0;
    quint8 m_headerByte6 = 0;
    quint16 m_boxNumber = 0;
};
