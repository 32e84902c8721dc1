#include "discoverdriverreply.h"

#include "corvoconstants.h"

#include <QDataStream>

DiscoverDriverReply::DiscoverDriverReply(const QByteArray &datagram)
{
    fromDatagram(datagram);
}

void DiscoverDriverReply::writeBody(QDataStream &)
{
    // A reply is only ever received.
}

void DiscoverDriverReply::readBody(QDataStream &stream)
{
    // The reserved byte appears twice; the second read overwrites the first.
    stream >> m_status >> m_command >> m_subcommand >> m_reserved >> m_firstChannel >> m_reserved
        >> m_lastChannel;
    if (m_subcommand == Corvo::kSerialNumberSubcommand)
        readSerialNumbers(stream);
    else if (m_subcommand == Corvo::kAddressMapSubcommand)
        readAddressMap(stream);
}

int DiscoverDriverReply::channelCount() const
{
    return int(m_lastChannel) - int(m_firstChannel) + 1;
}

void DiscoverDriverReply::readSerialNumbers(QDataStream &stream)
{
    // Past the end of a short payload the stream reads 0, so every channel of
    // the range gets an entry.
    for (int i = 0; i < channelCount(); ++i) {
        qint64 serialNumber = 0;
        stream >> serialNumber;
        m_serialNumbers.insert(static_cast<quint8>(m_firstChannel + i), serialNumber);
    }
}

void DiscoverDriverReply::readAddressMap(QDataStream &stream)
{
    const int count = channelCount();
    if (count <= 0)
        return;
    // Only the bytes actually received are entered: a channel whose byte is
    // missing is not reported as a driver at address 0.
    m_addressBytes.resize(count);
    const int received = stream.readRawData(m_addressBytes.data(), count);
    m_addressBytes.resize(qMax(received, 0));
    for (int i = 0; i < m_addressBytes.size(); ++i) {
        const auto daliAddress = static_cast<quint8>(m_addressBytes.at(i));
        if (daliAddress != Corvo::kNoDriver)
            m_addressMap.insert(static_cast<quint8>(m_firstChannel + i), daliAddress);
    }
}
