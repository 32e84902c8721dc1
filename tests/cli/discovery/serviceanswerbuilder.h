/*
 * Assembles an mDNS response byte by byte. build() writes the 12-byte header from the public
 * fields, then a PTR record naming the service, then SRV, A and TXT records whose owner names
 * point back into earlier bytes. Tests change one public field of a default builder to get a
 * malformed or rejected variant.
 */
#pragma once

// Builds a building-control device's mDNS answer in the layout such devices
// send: header, PTR record with the full service name, then SRV, A and TXT
// records whose names are compression pointers.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>

struct ServiceAnswerBuilder
{
    quint16 flags = 0x8400;
    quint16 questionCount = 0;
    quint16 answerCount = 4;
    QByteArray instance = "gw1";
    quint16 port = 8080;
    // The SRV target name as it goes on the wire.
    QByteArray target = QByteArray("\x03gw1\x05local\x00", 11);
    QList<QByteArray> textItems = {"SN=12345678", "DC=100", "BN=3"};
    quint32 address = 0xC6120002;   // 198.18.0.2

    static QByteArray labels(const QList<QByteArray> &parts)
    {
        QByteArray name;
        for (const QByteArray &part : parts)
            name += char(part.size()) + part;
        return name + '\0';
    }

    static QByteArray record(const QByteArray &name, quint16 type, quint16 recordClass, quint32 ttl,
                             const QByteArray &data)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.writeRawData(name.constData(), int(name.size()));
        stream << type << recordClass << ttl << quint16(data.size());
        stream.writeRawData(data.constData(), int(data.size()));
        return bytes;
    }

    // Two-byte compression pointer: the top two bits are set, then the offset follows, written
    // big-endian. For offset 12 the hex text is c00c, giving the bytes c0 0c; offsets stay below
    // 0x4000 here.
    static QByteArray pointer(int offset) { return QByteArray::fromHex(QByteArray::number(0xC000 | offset, 16)); }

    QByteArray build() const
    {
        QByteArray message;
        QDataStream header(&message, QIODevice::WriteOnly);
        header << quint16(0) << flags << questionCount << answerCount << quint16(0) << quint16(0);

        const int serviceNameOffset = int(message.size());
        const QByteArray serviceName = labels({"_corvo", "_tcp", "local"});
        // The instance label starts inside the PTR data: 12 header bytes, plus the 19-byte service
        // name, plus 10 bytes of type, class, TTL and length, gives 41.
        const int instanceOffset = serviceNameOffset + int(serviceName.size()) + 10;
        message += record(serviceName, 12, 1, 4500, char(instance.size()) + instance + pointer(serviceNameOffset));

        QByteArray srv;
        QDataStream srvStream(&srv, QIODevice::WriteOnly);
        srvStream << quint16(0) << quint16(0) << port;
        srv += target;
        // The SRV target follows its 2-byte name pointer, 10 fixed bytes and 6 bytes of priority,
        // weight and port. With the defaults the message is 47 bytes long at this point, so this
        // offset is 65.
        const int targetOffset = int(message.size()) + 2 + 10 + 6;
        message += record(pointer(instanceOffset), 33, 0x8001, 120, srv);

        QByteArray addressData;
        QDataStream addressStream(&addressData, QIODevice::WriteOnly);
        addressStream << address;
        message += record(pointer(targetOffset), 1, 0x8001, 120, addressData);

        QByteArray txt;
        for (const QByteArray &item : textItems)
            txt += char(item.size()) + item;
        message += record(pointer(instanceOffset), 16, 0x8001, 4500, txt);
        return message;
    }
};
