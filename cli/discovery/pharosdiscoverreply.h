#pragma once

#include "pharosheader.h"

#include <QJsonObject>

// A controller's answer to the discover datagram: type 0x0102, the total
// length, then UTF-8 text of pairs "(key=value)" separated by ",". Reading
// exchanges "variant" and "type" in every pair (keys and values alike), drops
// the brackets and keeps the text up to a second "="; a part without "=" is
// skipped. The length is trusted only as far as the datagram goes.
class PharosDiscoverReply : public PharosHeader
{
public:
    explicit PharosDiscoverReply(const QByteArray &datagram);

    quint16 length() const { return m_length; }
    QJsonObject properties() const { return m_properties; }

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    int bodySize() const override;

private:
    void addPair(QString part);

    quint16 m_length = 0;
    QJsonObject m_properties;
};
