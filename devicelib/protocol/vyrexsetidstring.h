#pragma once

#include "vyrexheader.h"

// Gives a device a new name: the configuration guard word, then a 512-byte
// Latin-1 field holding at most the first 32 characters, zero-filled.
class VyrexSetIdString : public VyrexHeader
{
public:
    static constexpr int kNameFieldLength = 512;
    static constexpr int kMaxNameCharacters = 32;

    VyrexSetIdString(quint32 sequence, const QString &name);
    explicit VyrexSetIdString(const QByteArray &datagram);

    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    qint64 bodySize() const override { return kBodySize; }
    QString bodyToString() const override;

    quint32 getGuard() const { return m_guard; }
    // The name up to its first zero byte.
    QString getName() const;

    static constexpr qint64 kBodySize = 4 + kNameFieldLength;

private:
    quint32 m_guard = 0;
    QByteArray m_name = QByteArray(kNameFieldLength, '\0');
};
