/*
 * Reads a device's answer to the discovery question into a table of texts. read walks the four
 * records in order with one DnsPacketReader: it skips the PTR and address records by jumping to
 * their data end, and hands the SRV and TXT records to readServiceRecord and readTextRecord. Each
 * TXT item then goes through readTextItem, which maps its key with textItemKeys and turns a device
 * code into a model name with deviceModels.
 */
#include "dnsserviceanswer.h"

#include "dnsconstants.h"
#include "dnspacketreader.h"

#include <QBuffer>
#include <QDataStream>
#include <QList>

namespace {

// TXT item key -> key of the answer table.
const QHash<QByteArray, QString> &textItemKeys()
{
    // Only these three TXT keys are kept; every other item is dropped.
    static const QHash<QByteArray, QString> keys = {
        {"SN", QString::fromLatin1(DnsServiceAnswer::kSerialNumberKey)},
        {"DC", QString::fromLatin1(DnsServiceAnswer::kDeviceCodeKey)},
        {"BN", QString::fromLatin1(DnsServiceAnswer::kBoxNumberKey)},
    };
    return keys;
}

// Device code -> model name of the building-control product line.
const QHash<quint8, QString> &deviceModels()
{
    // Looked up by modelName; a code missing from the table gives an empty text.
    static const QHash<quint8, QString> models = {
        {78, QStringLiteral("Corvo Room Controller RC-8")},
        {100, QStringLiteral("Corvo DALI Gateway DG-64")},
        {101, QStringLiteral("Corvo DALI Gateway DG-128")},
        {121, QStringLiteral("Corvo Panel Controller PC-12")},
        {195, QStringLiteral("Corvo Relay Controller RL-16")},
        {220, QStringLiteral("Corvo Area Controller AC-200")},
    };
    return models;
}

} // namespace

DnsServiceAnswer::DnsServiceAnswer(QDataStream &stream)
{
    QIODevice *device = stream.device();
    if (!device)
        return;
    // A buffer is read as the whole message from the current position, so backward pointers to the
    // header or earlier records resolve; the seek then leaves the stream just after the answer.
    if (auto *buffer = qobject_cast<QBuffer *>(device)) {
        qsizetype end = buffer->pos();
        read(buffer->data(), buffer->pos(), &end);
        buffer->seek(end);
        return;
    }
    qsizetype end = 0;
    // Here only the rest of the device is read, so pointer offsets, which count from the message
    // start, land on the wrong bytes.
    read(device->readAll(), 0, &end);
}

DnsServiceAnswer::DnsServiceAnswer(const QByteArray &message, qsizetype offset)
{
    qsizetype end = offset;
    read(message, offset, &end);
}

QString DnsServiceAnswer::modelName(quint8 deviceCode)
{
    return deviceModels().value(deviceCode);
}

void DnsServiceAnswer::read(const QByteArray &message, qsizetype offset, qsizetype *end)
{
    DnsPacketReader reader(message, offset);

    // PTR record of the service: nothing in it is needed.
    const DnsPacketReader::Record pointerRecord = reader.readRecordHeader();
    // Jumping to dataEnd skips the PTR data whatever its length.
    reader.setPosition(pointerRecord.dataEnd);

    readServiceRecord(reader);

    // Address record: not needed either (the sender's address is used).
    const DnsPacketReader::Record addressRecord = reader.readRecordHeader();
    reader.setPosition(addressRecord.dataEnd);

    readTextRecord(reader);
    *end = reader.position();
}

void DnsServiceAnswer::readServiceRecord(DnsPacketReader &reader)
{
    const DnsPacketReader::Record record = reader.readRecordHeader();
    // The limit keeps port and host label reads inside the SRV data.
    reader.setLimit(record.dataEnd);
    reader.readU16();   // priority
    reader.readU16();   // weight
    const quint16 port = reader.readU16();
    const QByteArray hostLabel = reader.readFirstLabel();
    reader.clearLimit();
    // The limit is lifted before the position is set, and the cursor then skips whatever remains
    // of the host name after its first label.
    reader.setPosition(record.dataEnd);

    m_values.insert(QString::fromLatin1(kPortKey), QString::number(port));
    m_values.insert(QString::fromLatin1(kNameKey), QString::fromUtf8(hostLabel));
}

void DnsServiceAnswer::readTextRecord(DnsPacketReader &reader)
{
    const DnsPacketReader::Record record = reader.readRecordHeader();
    reader.setLimit(record.dataEnd);
    // Every pass consumes at least its length byte, so the loop ends.
    while (reader.remaining() > 0) {
        const quint8 length = reader.readU8();
        // A length byte that claims more than the record holds gives only the bytes that are left.
        readTextItem(reader.readBytes(length));
    }
    reader.clearLimit();
}

void DnsServiceAnswer::readTextItem(const QByteArray &item)
{
    // "SN=123" splits into two parts and is kept; "DC" with no "=", or "a=b=c" with three parts,
    // is skipped.
    const QList<QByteArray> parts = item.split('=');
    if (parts.size() != 2)
        return;
    const auto key = textItemKeys().constFind(parts.at(0));
    if (key == textItemKeys().constEnd())
        return;
    QString value = QString::fromUtf8(parts.at(1));
    if (parts.at(0) == "DC") {
        bool ok = false;
        const qulonglong code = parts.at(1).toULongLong(&ok);
        // The code is taken modulo 256: "DC=356" gives 100 and the model name of code 100, while
        // "DC=abc" still stores an empty text under the device code key.
        value = ok ? modelName(static_cast<quint8>(code % 256)) : QString();
    }
    m_values.insert(key.value(), value);
}
