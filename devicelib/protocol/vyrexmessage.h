#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// Root of every Vyrex message. A message is a plain value: built to be sent
// (raw bytes empty) or parsed from a received datagram (raw bytes hold a copy
// of it). Parsing never fails: fields beyond the end of the datagram read as 0.
class VyrexMessage
{
public:
    virtual ~VyrexMessage() = default;

    virtual QJsonObject toJson() const { return {}; }
    virtual void writeHeader(QDataStream &stream) const = 0;
    virtual void readHeader(QDataStream &stream) = 0;
    virtual qint64 headerSize() const = 0;
    virtual QString headerToString() const = 0;
    virtual void writeBody(QDataStream &stream) const = 0;
    virtual void readBody(QDataStream &stream) = 0;
    virtual qint64 bodySize() const = 0;
    virtual QString bodyToString() const = 0;

    // Stores a copy of the datagram, then reads header and body from it
    // (little-endian).
    void fromDatagram(const QByteArray &datagram);
    // Header and body written little-endian into a new byte array.
    QByteArray toByteArray() const;
    qint64 size() const { return headerSize() + bodySize(); }

    const QByteArray &rawData() const { return m_raw; }

protected:
    VyrexMessage() = default;
    VyrexMessage(const VyrexMessage &) = default;
    VyrexMessage &operator=(const VyrexMessage &) = default;

private:
    QByteArray m_raw;
};
