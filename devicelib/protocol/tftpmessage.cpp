/*
 * Turns a TFTP packet into bytes and back. Both directions set big-endian order, then run the
 * subclass's header step before its body step.
 */
#include "tftpmessage.h"

#include <QIODevice>

void TFTPMessage::fromDatagram(const QByteArray &datagram)
{
    // The stream reads from the stored copy, so rawData() afterwards returns exactly the datagram
    // just parsed.
    m_raw = datagram;
    QDataStream stream(m_raw);
    stream.setByteOrder(QDataStream::BigEndian);
    readHeader(stream);
    readBody(stream);
}

QByteArray TFTPMessage::toByteArray() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    writeHeader(stream);
    writeBody(stream);
    return bytes;
}
