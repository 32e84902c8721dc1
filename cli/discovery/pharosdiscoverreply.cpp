/*
 * Parses a controller's discover reply: readBody takes the length, reads the text it announces and
 * splits it at commas, and addPair turns each part into one property. writeBody writes the
 * properties back as "(key=value)" pairs.
 */
#include "pharosdiscoverreply.h"

#include "pharosconstants.h"

#include <QDataStream>
#include <QStringList>

PharosDiscoverReply::PharosDiscoverReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void PharosDiscoverReply::readBody(QDataStream &stream)
{
    stream >> m_length;
    // The length counts the type and the length field itself: a length of 20 leaves 16 bytes of
    // text.
    const int textLength = int(m_length) - Pharos::kReplyLeadingBytes;
    QByteArray text;
    if (textLength > 0) {
        text.resize(textLength);
        const int received = stream.readRawData(text.data(), textLength);
        // A short datagram gives fewer bytes; -1 on a read error becomes an empty text.
        text.resize(qMax(received, 0));
    }
    const QStringList parts = QString::fromUtf8(text).split(QLatin1Char(','));
    for (const QString &part : parts)
        addPair(part);
}

void PharosDiscoverReply::addPair(QString part)
{
    static const QString variant = QStringLiteral("variant");
    static const QString type = QStringLiteral("type");
    // Only one direction is applied per part: "(variant=x)" becomes "type=x", and "(type=y)"
    // becomes "variant=y".
    if (part.contains(variant))
        part.replace(variant, type);
    else if (part.contains(type))
        part.replace(type, variant);
    part.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    const QStringList keyAndValue = part.split(QLatin1Char('='));
    // For "a=b=c" the key is "a" and the value "b"; the rest is dropped.
    if (keyAndValue.size() < 2)
        return;
    m_properties.insert(keyAndValue.at(0), keyAndValue.at(1));
}

void PharosDiscoverReply::writeBody(QDataStream &stream) const
{
    stream << m_length;
    QString text;
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it)
        text += QLatin1Char('(') + it.key() + QLatin1Char('=') + it.value().toString() + QStringLiteral("),");
    // Drops the trailing comma; with no properties the text stays empty.
    text.chop(1);
    const QByteArray bytes = text.toUtf8();
    stream.writeRawData(bytes.constData(), int(bytes.size()));
}

int PharosDiscoverReply::bodySize() const
{
    return Pharos::kBodySize;
}
