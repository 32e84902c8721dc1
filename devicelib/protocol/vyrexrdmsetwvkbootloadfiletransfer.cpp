/*
 * Builds one firmware image block as an RDM set; blockData lays out the parameter data before the
 * base constructor sees it, so an oversized block is refused there and the packet dropped.
 */
#include "vyrexrdmsetwvkbootloadfiletransfer.h"

#include "rdmconstants.h"

#include <QDataStream>
#include <QIODevice>

VyrexRdmSetWvkBootloadFileTransfer::VyrexRdmSetWvkBootloadFileTransfer(
    quint32 sequence, const QString &destinationUid, quint16 block, quint8 length,
    const QByteArray &bytes)
    : VyrexRdmSet(sequence, destinationUid, Rdm::Pid::kBootloaderImageFile,
                  blockData(block, length, bytes), Rdm::kPortIdFixedParameter)
{
}

QByteArray VyrexRdmSetWvkBootloadFileTransfer::blockData(quint16 block, quint8 length,
                                                         const QByteArray &bytes)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // Multi-byte fields go most significant byte first, matching RDM parameter data.
    stream.setByteOrder(QDataStream::BigEndian);
    // Block 3 with length 64 starts the data as 00 03 40; length is written as given, independent
    // of bytes.size().
    stream << block << length;
    // The raw bytes are appended after the stream's writes, without any length prefix.
    data.append(bytes);
    return data;
}
