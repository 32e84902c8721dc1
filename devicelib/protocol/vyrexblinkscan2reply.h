#pragma once

#include "vyrexblinkscan2replyentry.h"
#include "vyrexheader.h"

#include <QList>

// A supply's answer to a blink-scan-2 request, one of possibly several for
// the same request (moreReplies is 1 while further replies follow). After a
// 4-byte head (port, item type, length) come entryCount items read by the
// type of the most recent head: serials (type 1), WVK lights with a
// location index (3), RDM lights (4), or node counts (2), where every count
// item after the first brings a head of its own. Parse form only.
class VyrexBlinkScan2Reply : public VyrexHeader
{
public:
    explicit VyrexBlinkScan2Reply(const QByteArray &datagram);

    QJsonObject toJson() const override;
    void writeBody(QDataStream &stream) const override;
    void readBody(QDataStream &stream) override;
    // This reply reports no body size, so size() is the header's.
    qint64 bodySize() const override { return 0; }
    QString bodyToString() const override;

    QList<VyrexBlinkScan2ReplyEntry> getEntries() const { return m_entries; }
    bool hasMoreReplies() const { return m_moreReplies == kMoreRepliesFollow; }
    quint8 getEntryCount() const { return m_entryCount; }

private:
    static constexpr quint8 kMoreRepliesFollow = 1;

    struct Head
    {
        quint8 portNumber = 0;
        quint8 type = 0;
        quint8 length = 0;
        quint8 reserved = 0;
    };

    static void readHead(QDataStream &stream, Head &head);
    static void writeHead(QDataStream &stream, const Head &head);
    static bool readItem(QDataStream &stream, int index, Head &head, VyrexBlinkScan2ReplyEntry &entry);
    static void writeItem(QDataStream &stream, int index, const VyrexBlinkScan2ReplyEntry &entry);

    quint8 m_entryCount = 0;
    quint8 m_moreReplies = 0;
    quint16 m_reserved = 0;
    Head m_firstHead;
    QList<VyrexBlinkScan2ReplyEntry> m_entries;
};
