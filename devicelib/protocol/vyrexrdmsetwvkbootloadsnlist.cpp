/*
 * Builds one chunk of the serial-number list as an RDM set; serialListData turns each serial
 * string into a six-byte entry before the base constructor checks the data size.
 */
#include "vyrexrdmsetwvkbootloadsnlist.h"

#include "rdmconstants.h"
#include "vyrexidentifier.h"

#include <QDataStream>
#include <QIODevice>

VyrexRdmSetWvkBootloadSNList::VyrexRdmSetWvkBootloadSNList(quint32 sequence,
                                                           const QString &destinationUid,
                                                           quint8 chunk, quint8 count,
                                                           const QStringList &serials)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kBootloaderSerialNumberList,
                  serialListData(chunk, count, serials), Rdm::kPortIdFixedParameter)
{
}

QByteArray VyrexRdmSetWvkBootloadSNList::serialListData(quint8 chunk, quint8 count,
                                                        const QStringList &serials)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    // Count is written as passed, not taken from serials.size(); the data is 2 bytes plus 6 per
    // serial, so 3 serials give 20 bytes.
    stream << chunk << count;
    for (const QString &serial : serials) {
        const quint64 value = serialNumberFromString(serial);
        // Example: 0x0000ABCD12345678 gives the word ABCD, then 12345678; any bits above 47 are
        // dropped by the 16-bit cast.
        stream << quint16(value >> 32) << quint32(value & 0xFFFFFFFFu);
    }
    return data;
}
