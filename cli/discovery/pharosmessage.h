#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class QDataStream;

// Root of the Pharos controller messages: big-endian datagrams that start
// with a 16-bit message type. A message keeps a copy of the datagram it was
// read from. Derived classes that read a datagram call fromDatagram() in their
// own constructor.
class PharosMessage
{
public:
    virtual ~PharosMessage() = default;

    virtual QJsonObject toJson() const { return {}; }
    virtual void writeHeader(QDataStream &stream) const = 0;
    virtual void readHeader(QDataStream &stream) = 0;
    virtual int headerSize() const = 0;
    virtual QString headerToString() const = 0;
    virtual void writeBody(QDataStream &stream) const = 0;
    virtual void readBody(QDataStream &stream) = 0;
    virtual int bodySize() const = 0;
    virtual QString bodyToString() const = 0;

    QByteArray toByteArray() const;
    QByteArray rawData() const { return m_rawData; }

protected:
    void fromDatagram(const QByteArray &datagram);

private:
    QByteArray m_rawData;
};
