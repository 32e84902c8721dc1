/*
 * Builds and parses DMX output frames. writeBody writes an eight-byte head of port, flags, timer
 * and universe, followed by the raw channel data. The data carries no length field, so parsing
 * takes everything after size() bytes, and bodySize reports only the fixed head.
 */
#include "vyrexdmxout.h"

#include "vyrexframeconstants.h"

VyrexDMXOut::VyrexDMXOut(quint32 sequence, quint8 port, quint8 flags, quint16 timer,
                         quint32 universe, const QByteArray &data)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion, Vyrex::typeValue(VyrexMessageType::DmxOut),
                  sequence),
      m_port(port), m_flags(flags), m_timer(timer), m_universe(universe), m_data(data)
{
}

VyrexDMXOut::VyrexDMXOut(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QJsonObject VyrexDMXOut::toJson() const
{
    QJsonObject json = VyrexHeader::toJson();
    // The port is inserted as a number, while the other fields are inserted as decimal strings.
    json.insert(QStringLiteral("DMX Port : "), m_port);
    json.insert(QStringLiteral("DMX Flags : "), QString::number(m_flags));
    json.insert(QStringLiteral("DMX Timer Value : "), QString::number(m_timer));
    json.insert(QStringLiteral("DMX Uni : "), QString::number(m_universe));
    return json;
}

void VyrexDMXOut::writeBody(QDataStream &stream) const
{
    stream << m_port << m_flags << m_timer << m_universe;
    // The data is written raw with no length prefix, so a receiver finds its end at the end of the
    // datagram.
    stream.writeRawData(m_data.constData(), int(m_data.size()));
}

void VyrexDMXOut::readBody(QDataStream &stream)
{
    stream >> m_port >> m_flags >> m_timer >> m_universe;
    m_data = rawData().mid(size());
}

qint64 VyrexDMXOut::bodySize() const
{
    return VyrexFrame::kDmxOutFixedBodySize;
}

QString VyrexDMXOut::bodyToString() const
{
    return QStringLiteral("DMX Port : %1\r\nDMX Flags : %2\r\nDMX Timer Value : %3\r\nDMX Uni : %4\r\n"
                          "DMX Data : %5\r\n")
        .arg(m_port)
        .arg(m_flags)
        .arg(m_timer)
        .arg(m_universe)
        .arg(VyrexFrame::dataDump(m_data));
}
