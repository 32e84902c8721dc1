/*
 * Builds and parses the set-name message. The constructor cuts the name to 32 characters and
 * copies its Latin-1 bytes into the front of the zero-filled 512-byte field; writeBody sends the
 * guard word and the whole field; getName reads the text back up to the first zero byte.
 */
#include "vyrexsetidstring.h"

#include "vyrexconfigguard.h"

#include <cstring>

VyrexSetIdString::VyrexSetIdString(quint32 sequence, const QString &name)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion,
                  Vyrex::typeValue(VyrexMessageType::SetIdString), sequence),
      m_guard(Vyrex::kConfigGuardWord)
{
    // Characters outside Latin-1 become "?" in the conversion.
    const QByteArray latin1 = name.left(kMaxNameCharacters).toLatin1();
    // At most 32 bytes, so the copy fits and the rest of the field stays zero, which ends the
    // name.
    std::memcpy(m_name.data(), latin1.constData(), size_t(latin1.size()));
}

VyrexSetIdString::VyrexSetIdString(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

QString VyrexSetIdString::getName() const
{
    const qsizetype end = m_name.indexOf('\0');
    // A field with no zero byte yields all 512 characters.
    return QString::fromLatin1(end < 0 ? m_name : m_name.left(end));
}

void VyrexSetIdString::writeBody(QDataStream &stream) const
{
    stream << m_guard;
    stream.writeRawData(m_name.constData(), kNameFieldLength);
}

void VyrexSetIdString::readBody(QDataStream &stream)
{
    stream >> m_guard;
    // Bytes the datagram does not hold stay 0.
    m_name.fill('\0', kNameFieldLength);
    stream.readRawData(m_name.data(), kNameFieldLength);
}

QString VyrexSetIdString::bodyToString() const
{
    return QStringLiteral("ID String : %1\r\n").arg(getName());
}
