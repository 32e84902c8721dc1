/*
 * Builds and parses the set-universe message: an 8-byte body of the configuration guard word
 * followed by the 32-bit universe number, written and read in the same order.
 */
#include "vyrexsetuniverse.h"

#include "vyrexconfigguard.h"

VyrexSetUniverse::VyrexSetUniverse(quint32 sequence, quint32 universe)
    : VyrexHeader(Vyrex::kMagic, Vyrex::kHeaderVersion,
                  Vyrex::typeValue(VyrexMessageType::SetUniverse), sequence),
      m_guard(Vyrex::kConfigGuardWord),
      m_universe(universe)
{
}

VyrexSetUniverse::VyrexSetUniverse(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void VyrexSetUniverse::writeBody(QDataStream &stream) const
{
    stream << m_guard << m_universe;
}

void VyrexSetUniverse::readBody(QDataStream &stream)
{
    stream >> m_guard >> m_universe;
}

// Example: universe 0x141 prints the character with code 0x41.
QString VyrexSetUniverse::bodyToString() const
{
    // The low byte of the universe, appended as one character.
    return QStringLiteral("Universe Number : ") + QChar(quint8(m_universe & 0xFF))
        + QStringLiteral("\r\n");
}
