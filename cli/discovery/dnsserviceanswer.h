#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class DnsPacketReader;
class QDataStream;

// Reads a building-control device's answer to the DnsQuery, which holds four
// answer records in a fixed order: the PTR record of the service, the SRV
// record (TCP port and host name), the address record, and the TXT record with
// the items "SN" (serial number), "DC" (device code) and "BN" (box number).
// The result is a table of texts: "name" (first label of the SRV host name),
// "Port", and "Serial number", "Device code" and "Box Number" when the TXT
// record holds them. Record types are not checked. Every read stays inside the
// message and inside each record's data: a short or malformed answer gives
// zeros and empty texts for what is missing.
class DnsServiceAnswer
{
public:
    static constexpr const char *kNameKey = "name";
    static constexpr const char *kPortKey = "Port";
    static constexpr const char *kSerialNumberKey = "Serial number";
    static constexpr const char *kDeviceCodeKey = "Device code";
    static constexpr const char *kBoxNumberKey = "Box Number";

    // Reads from the stream's device, positioned just after the header. A
    // buffer device is read as a whole message, so compressed names that refer
    // to the header's end or earlier records resolve.
    explicit DnsServiceAnswer(QDataStream &stream);
    // Reads the answers of message starting at offset.
    DnsServiceAnswer(const QByteArray &message, qsizetype offset);

    QHash<QString, QString> values() const { return m_values; }

    // The model name of a device code; empty for an unknown code.
    static QString modelName(quint8 deviceCode);

private:
    void read(const QByteArray &message, qsizetype offset, qsizetype *end);
    void readServiceRecord(DnsPacketReader &reader);
    void readTextRecord(DnsPacketReader &reader);
    void readTextItem(const QByteArray &item);

    QHash<QString, QString> m_values;
};
