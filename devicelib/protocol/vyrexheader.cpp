/*
 * Implements the header fields every message shares: writing and reading them in one fixed order
 * and printing them as text or JSON. The subclasses' toJson builds on this one first.
 */
#include "vyrexheader.h"

VyrexHeader::VyrexHeader(quint32 magic, quint16 version, quint16 type, quint32 sequence)
    : m_magic(magic), m_version(version), m_type(type), m_sequence(sequence)
{
}

VyrexHeader::VyrexHeader(const QByteArray &datagram)
{
    // A derived class that parses must call fromDatagram itself: virtual
    // readBody is not yet the derived one while this constructor runs.
    fromDatagram(datagram);
}

QJsonObject VyrexHeader::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("Vyrex Magic"), QString::number(m_magic, 16).toUpper());
    json.insert(QStringLiteral("Vyrex Message Version"), QString::number(m_version));
    json.insert(QStringLiteral("Message Type"), m_type);
    // Widened to qint64 so that sequence numbers above 0x7FFFFFFF stay positive in JSON.
    json.insert(QStringLiteral("Sequence Number"), static_cast<qint64>(m_sequence));
    return json;
}

void VyrexHeader::writeHeader(QDataStream &stream) const
{
    // Its 4 + 2 + 2 + 4 bytes make up the 12-byte header, and readHeader must take the fields in
    // this same order.
    stream << m_magic << m_version << m_type << m_sequence;
}

void VyrexHeader::readHeader(QDataStream &stream)
{
    stream >> m_magic >> m_version >> m_type >> m_sequence;
}

QString VyrexHeader::headerToString() const
{
    // Magic and type print as upper-case hex and version and sequence as decimal, whereas toJson
    // gives the type as a plain number.
    return QStringLiteral("Magic: %1\r\nVersion: %2\r\nType: %3\r\nSequence: %4\r\n")
        .arg(QString::number(m_magic, 16).toUpper())
        .arg(m_version)
        .arg(QString::number(m_type, 16).toUpper())
        .arg(m_sequence);
}
