#pragma once

#include "intelhexwriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

// What the Wvk engine's tests update: a 2000-byte image whose trailer names
// SFT number 5 and version 6, and Wvk targets of the test dictionary
// (tests/dictionary/data/methods) with 48-bit serials 7A5140000001 onwards.
namespace WvkTestImage {

constexpr int kImageSize = 2000;
constexpr quint16 kImageSft = 5;
constexpr quint16 kImageVersion = 6;
constexpr int kVersionTrailer = 252;
constexpr int kSftTrailer = 248;

inline QByteArray imageData()
{
    QByteArray data = IntelHexWriter::randomBytes(kImageSize, 11);
    qToLittleEndian(kImageVersion, data.data() + kImageSize - kVersionTrailer);
    qToLittleEndian(kImageSft, data.data() + kImageSize - kSftTrailer);
    return data;
}

inline QString targetSerial(int index)
{
    return QStringLiteral("7A51400000%1").arg(index + 1, 2, 16, QLatin1Char('0')).toUpper();
}

inline QStringList targetSerials(int count)
{
    QStringList serials;
    for (int i = 0; i < count; ++i)
        serials << targetSerial(i);
    return serials;
}

} // namespace WvkTestImage
