/*
 * Encodes a Corvo request and decodes a reply header. A request is the nine header bytes, the body
 * that the subclass writes through writeBody(), and two check bytes computed over both. A reply is
 * read header first, and readBody() then continues on the same stream.
 */
#include "corvoheader.h"

#include "corvoconstants.h"

#include <QDataStream>
#include <QIODevice>

CorvoHeader::CorvoHeader() = default;

CorvoHeader::CorvoHeader(quint8 headerByte1, quint8 packetType, quint8 headerByte6, quint16 boxNumber)
    : m_sync(Corvo::kSync),
      m_headerByte1(headerByte1),
      m_packetType(packetType),
      m_fixedByte3(Corvo::kFixedByte3),
      m_fixedByte4(Corvo::kFixedByte4),
      m_fixedByte5(Corvo::kFixedByte5),
      m_headerByte6(headerByte6),
      m_boxNumber(boxNumber)
{
}

QByteArray CorvoHeader::toByteArray()
{
    QByteArray buffer;
    {
        QDataStream stream(&buffer, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::BigEndian);
        stream << m_sync << m_headerByte1 << m_packetType << m_fixedByte3 << m_fixedByte4 << m_fixedByte5
               << m_headerByte6 << m_boxNumber;
        // The body goes through the same stream, so it follows the header bytes directly.
        writeBody(stream);
    }
    // The stream's scope has closed before this point, so the check bytes cover exactly the header
    // and body already written and are not summed into themselves.
    buffer.append(checkBytes(buffer));
    return buffer;
}

void CorvoHeader::fromDatagram(const QByteArray &datagram)
{
    QDataStream stream(datagram);
    stream.setByteOrder(QDataStream::BigEndian);
    stream >> m_sync >> m_headerByte1 >> m_packetType >> m_fixedByte3 >> m_fixedByte4 >> m_fixedByte5
        >> m_headerByte6 >> m_boxNumber;
    // The stream is left just past the nine header bytes, which is where the subclass starts
    // reading its body.
    readBody(stream);
}

QByteArray CorvoHeader::checkBytes(const QByteArray &bytes)
{
    quint8 runningSum = 0;
    quint8 sumOfSums = 0;
    for (const char byte : bytes) {
        // Worked example for the bytes 01 02: the running sum goes 1 then 3 and the sum of sums
        // goes 1 then 4, so the bytes appended are 04 03.
        runningSum = static_cast<quint8>(runningSum + static_cast<quint8>(byte));
        sumOfSums = static_cast<quint8>(sumOfSums + runningSum);
    }
    QByteArray check;
    check.append(static_cast<char>(sumOfSums));
    check.append(static_cast<char>(runningSum));
    return check;
}
