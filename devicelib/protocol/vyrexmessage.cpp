/*
 * Drives every message's conversion between a datagram and its fields. Both directions run the
 * header and then the body through virtual calls, so a subclass supplies only those hooks.
 */
#include "vyrexmessage.h"

#include <QIODevice>

void VyrexMessage::fromDatagram(const QByteArray &datagram)
{
    m_raw = datagram;
    // The stream reads the stored copy, and every read past its end yields zero.
    QDataStream stream(m_raw);
    stream.setByteOrder(QDataStream::LittleEndian);
    readHeader(stream);
    readBody(stream);
}

QByteArray VyrexMessage::toByteArray() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    writeHeader(stream);
    writeBody(stream);
    return bytes;
}
