#pragma once

#include "intelhexwriter.h"

#include <QByteArray>
#include <QtEndian>

// UU images for the secure DMX engine's tests.
namespace SecureUuImage {

// An image of `size` bytes (header included) with random content around its
// tags: SFT variant 1, SFT number field `sftNumber` (what the reader reports
// as the image's SFT number), version `version`, image length and size
// `size`.
inline QByteArray build(int size, quint16 sftNumber, quint32 version)
{
    QByteArray data = IntelHexWriter::randomBytes(size, 11);
    auto put32 = [&](int offset, quint32 value) { qToBigEndian(value, data.data() + offset); };
    data[64] = char(0x06);                                 // SFT tag
    put32(65, 4);                                          //   length
    qToBigEndian<quint16>(1, data.data() + 69);            //   variant
    qToBigEndian<quint16>(sftNumber, data.data() + 71);    //   number
    data[163] = char(0x20);                                // image length tag
    put32(164, 4);
    put32(168, quint32(size));
    data[193] = char(0x24);                                // version tag
    put32(194, 4);
    put32(198, version);
    data[202] = char(0x2F);                                // image size tag
    put32(203, quint32(size));
    return data;
}

} // namespace SecureUuImage
