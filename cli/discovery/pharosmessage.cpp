/*
 * Writes a message as a big-endian datagram, header first and then body, and reads a received
 * datagram in the same order after keeping its bytes.
 */
#include "pharosmessage.h"

#include <QDataStream>
#include <QIODevice>

QByteArray PharosMessage::toByteArray() const
{
    QByteArray datagram;
    QDataStream stream(&datagram, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    writeHeader(stream);
    writeBody(stream);
    return datagram;
}

void PharosMessage::fromDatagram(const QByteArray &datagram)
{
    m_rawData = datagram;
    // The stream reads the stored copy, so rawData() returns exactly the bytes that were parsed.
    QDataStream stream(m_rawData);
    stream.setByteOrder(QDataStream::BigEndian);
    readHeader(stream);
    readBody(stream);
}
