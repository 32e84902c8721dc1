#pragma once

#include "pharosmessage.h"

// The message type that starts every Pharos datagram. Built from a datagram
// alone it reads just the type, which is how received datagrams are sorted.
class PharosHeader : public PharosMessage
{
public:
    explicit PharosHeader(quint16 messageType = 0) : m_messageType(messageType) {}
    explicit PharosHeader(const QByteArray &datagram);

    quint16 messageType() const { return m_messageType; }

    void writeHeader(QDataStream &stream) const override;
    void readHeader(QDataStream &stream) override;
    int headerSize() const override;
    QString headerToString() const override { return {}; }
    void writeBody(QDataStream &) const override {}
    void readBody(QDataStream &) override {}
    int bodySize() const override { return 0; }
    QString bodyToString() const override { return {}; }

private:
    quint16 m_messageType = 0;
};
