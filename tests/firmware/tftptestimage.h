#pragma once

#include "intelhexwriter.h"
#include "tftpfirmwareupdateinterface.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Images and packets for the TFTP engine's tests: images made to fit the
// test dictionary (data/tftpdictionary), with the magic and version words
// where the description puts them; ACKs as a receiver sends them.
namespace TftpTestImage {

// Description values of the test dictionary (data/tftpdictionary).
constexpr quint32 kMagicOffset = 0x100;         // word size 1: bytes
constexpr quint32 kMagicValue = 0x5A5AA5A5;
constexpr quint32 kVersionOffset = 0x104;
constexpr quint32 kImageVersion = 0x00030103;   // major version 3 = 196867
inline const QString kNewVersionText = QStringLiteral("Build 12\nV196867");
inline const QString kOldVersionText = QStringLiteral("Build 11\nV196866");

// Image data of `size` bytes with the magic and version words in place.
inline QByteArray imageData(int size, quint32 magic = kMagicValue)
{
    QByteArray data = IntelHexWriter::randomBytes(size, 7);
    qToLittleEndian(magic, data.data() + kMagicOffset);
    qToLittleEndian(kImageVersion, data.data() + kVersionOffset);
    return data;
}

// Intel HEX text whose length is a whole number of 512-byte blocks: some
// lines end in "\r\n" to make up the difference.
inline QByteArray blockAlignedHex()
{
    for (int size = 0x200;; size += 16) {
        QByteArray text = IntelHexWriter::write(imageData(size), 0, 16);
        const qsizetype missing = (TFTPFirmwareUpdateInterface::kBlockSize
                                   - text.size() % TFTPFirmwareUpdateInterface::kBlockSize)
                                  % TFTPFirmwareUpdateInterface::kBlockSize;
        if (missing > text.count('\n') - 1)
            continue;
        QByteArray aligned;
        qsizetype widened = 0;
        for (const char c : std::as_const(text)) {
            if (c == '\n' && widened++ < missing)
                aligned += '\r';
            aligned += c;
        }
        return aligned;
    }
}

// Intel HEX text of two runs of records with a gap between them, the one at
// the higher address first: 0x300 bytes at kGapSegmentAddress, then
// imageData(0x200) at 0, which holds the magic and version words. Read in
// file order the magic location would fall inside the first run; read by
// address it holds the magic value.
constexpr quint32 kGapSegmentAddress = 0x8000;
inline QByteArray twoSegmentHex()
{
    QByteArray text = IntelHexWriter::write(IntelHexWriter::randomBytes(0x300, 11), kGapSegmentAddress, 16);
    text.chop(12); // its end-of-file record
    return text + IntelHexWriter::write(imageData(0x200), 0, 16);
}

// The block number of a DATA or ACK packet.
inline quint16 blockOf(const QByteArray &datagram)
{
    return datagram.size() >= 4 ? qFromBigEndian<quint16>(datagram.constData() + 2) : 0;
}

// The ACK of `block`.
inline QByteArray ack(quint16 block)
{
    QByteArray packet(4, '\0');
    qToBigEndian<quint16>(4, packet.data());
    qToBigEndian<quint16>(block, packet.data() + 2);
    return packet;
}

// An ERROR packet of `code` and `message` (ended by a zero byte).
inline QByteArray error(quint16 code, const QByteArray &message)
{
    QByteArray packet(4, '\0');
    qToBigEndian<quint16>(5, packet.data());
    qToBigEndian<quint16>(code, packet.data() + 2);
    return packet + message + '\0';
}

} // namespace TftpTestImage
