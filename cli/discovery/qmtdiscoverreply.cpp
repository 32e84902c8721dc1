#include "qmtdiscoverreply.h"

#include "qmtconstants.h"

#include <QList>

QmtDiscoverReply::QmtDiscoverReply(const QByteArray &datagram)
{
    QByteArray text = datagram;
    text.replace('\n', QByteArray());
    const QList<QByteArray> fields = text.split(':');
    if (fields.size() != Qmt::kReplyFieldCount)
        return;
    // Only the port is trimmed; white space around the address is kept.
    m_address = QString::fromUtf8(fields.at(Qmt::kReplyAddressField));
    bool ok = false;
    const uint port = fields.at(Qmt::kReplyPortField).trimmed().toUInt(&ok);
    m_port = ok ? port : 0;
}
