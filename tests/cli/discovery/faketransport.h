/*
 * Stands in for the discovery transport in tests: each send appends its datagram (for Qmt also the
 * local address) to a public list a test can inspect, and every send returns sendResult.
 */
#pragma once

// A discovery transport that records what is sent and lets a test inject
// received datagrams.
#include "discoverytransport.h"

#include <QList>
#include <QPair>

class FakeTransport : public DiscoveryTransport
{
public:
    bool sendMdnsQuery(const QByteArray &datagram) override
    {
        mdnsSent.append(datagram);
        return sendResult;
    }
    bool sendPharosMulticast(const QByteArray &datagram) override
    {
        pharosSent.append(datagram);
        return sendResult;
    }
    bool broadcastQmt(const QString &localAddress, const QByteArray &datagram) override
    {
        qmtSent.append({localAddress, datagram});
        return sendResult;
    }
    QString currentNetworkInterface() const override { return QStringLiteral("198.18.0.1"); }

    // Set to false to make every send report failure; the datagram is still recorded.
    bool sendResult = true;
    QList<QByteArray> mdnsSent;
    QList<QByteArray> pharosSent;
    QList<QPair<QString, QByteArray>> qmtSent;
};
