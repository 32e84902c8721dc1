/*
 * Computes the EEPROM-write and boot-loader checksums, builds boot-loader payloads with the
 * checksum placed in their last two bytes, and formats command frames as hex dumps, labelled text
 * lines and JSON fields for the command classes.
 */
#include "vyrexframeconstants.h"

namespace VyrexFrame {

quint8 eeWriteChecksum(quint16 address, quint16 count, quint32 serial, quint8 value)
{
    // These are big-endian, as VyrexEEWrite writes them. Example: address 0x0010, count 1, serial
    // 0x00001234 and value 0x05 give 00 10 00 01 00 00 12 34 05. With parameter code 3 they sum to
    // 0x5F, and 0xA5 - 0x5F = 0x46.
    const quint8 bytes[] = {
        quint8(address >> 8), quint8(address),
        quint8(count >> 8), quint8(count),
        quint8(serial >> 24), quint8(serial >> 16), quint8(serial >> 8), quint8(serial),
        value,
    };
    unsigned sum = kEEWriteParamCode;
    for (quint8 byte : bytes)
        sum += byte;
    // The unsigned subtraction wraps and the cast keeps the low byte, so a sum above the bias
    // still yields its value modulo 256.
    return quint8(kCommandChecksumBias - sum);
}

quint16 bootloaderChecksum(const QByteArray &payload)
{
    quint16 sum = 0;
    // The last two bytes are the checksum slot and are left out. For a payload under two bytes,
    // summed is negative, the loop never runs and the result is 0.
    const qsizetype summed = payload.size() - kBootloaderChecksumSize;
    for (qsizetype i = 0; i < summed; ++i)
        sum = quint16(sum + qint8(payload.at(i)));
    return quint16(-sum);
}

void placeBootloaderChecksum(QByteArray &payload)
{
    if (payload.size() < kBootloaderChecksumSize)
        return;
    const quint16 checksum = bootloaderChecksum(payload);
    payload[payload.size() - 2] = char(checksum >> 8);
    payload[payload.size() - 1] = char(checksum);
}

QByteArray bootloaderControlPayload(quint32 serial, quint8 command)
{
    // Bytes 5 to 262 stay zero, and bytes 263 and 264 receive the checksum.
    QByteArray payload(kBootloaderPayloadSize, '\0');
    payload[0] = char(serial >> 24);
    payload[1] = char(serial >> 16);
    payload[2] = char(serial >> 8);
    payload[3] = char(serial);
    payload[4] = char(command);
    placeBootloaderChecksum(payload);
    return payload;
}

QByteArray bootloaderPagePayload(const QByteArray &page)
{
    QByteArray payload = page;
    if (payload.size() < kBootloaderPageSize)
        payload.append(kBootloaderPageSize - payload.size(), '\0');
    // Two zero bytes are appended as the slot, so a 256-byte page becomes a 258-byte payload and
    // the checksum covers only the page.
    payload.append(kBootloaderChecksumSize, '\0');
    placeBootloaderChecksum(payload);
    return payload;
}

QString dataDump(const QByteArray &data)
{
    QString text;
    text.reserve(data.size() * 3);
    // A blank follows every byte, the last one included; empty data gives an empty string.
    for (char byte : data) {
        text += QString::number(quint8(byte), 16).rightJustified(2, QLatin1Char('0'));
        text += QLatin1Char(' ');
    }
    return text;
}

void writeCommandHead(QDataStream &stream, quint32 tempIp, quint32 universe, quint8 startCode)
{
    stream << tempIp << universe << startCode;
}

QString labelLine(const QString &label, const QString &value)
{
    return label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

QString advancedFrameText(quint32 tempIp, quint32 universe, quint8 startCode,
                          const QByteArray &payload)
{
    return labelLine(QStringLiteral("Temp IP : "), QString::number(tempIp))
        + labelLine(QStringLiteral("DMX Uni : "), QString::number(universe))
        + labelLine(QStringLiteral("Start Code : "), QString(QChar(startCode)))
        + labelLine(QStringLiteral("Payload Data : "), QString::fromUtf8(payload));
}

void addAdvancedFrameJson(QJsonObject &json, quint32 tempIp, quint32 universe, quint8 startCode)
{
    json.insert(QStringLiteral("Temp IP : "), QString::number(tempIp));
    json.insert(QStringLiteral("DMX Uni : "), QString::number(universe));
    json.insert(QStringLiteral("Start Code : "), startCode);
}

} // namespace VyrexFrame
