/*
 * Builds the image description as an RDM set for the boot-load image-info parameter; imageInfoData
 * packs the four values before the base constructor checks the data size.
 */
#include "vyrexrdmsetwvkbootloadimageinfo.h"

#include "rdmconstants.h"

#include <QDataStream>
#include <QIODevice>

VyrexRdmSetWvkBootloadImageInfo::VyrexRdmSetWvkBootloadImageInfo(quint32 sequence,
                                                                 const QString &destinationUid,
                                                                 quint64 first, quint64 second,
                                                                 quint64 third, quint64 fourth)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kBootloaderImageInfo,
                  imageInfoData(first, second, third, fourth), Rdm::kPortIdFixedParameter)
{
}

QByteArray VyrexRdmSetWvkBootloadImageInfo::imageInfoData(quint64 first, quint64 second,
                                                          quint64 third, quint64 fourth)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // Big-endian is set explicitly; it is also QDataStream's default, so the bytes do not depend
    // on any global stream setting.
    stream.setByteOrder(QDataStream::BigEndian);
    // Always 32 bytes, each value as eight bytes, high byte first: first = 0x1000 gives 00 00 00
    // 00 00 00 10 00.
    stream << first << second << third << fourth;
    return data;
}
