#pragma once

#include "zvcommandabstract.h"

#include <QMap>

// "discover-ports": asks the supply at -i (or every device) for its output
// ports and prints one record per port in ascending port order. Ends 5 s after
// the last reply.
class ZvCommandDiscoverPorts : public ZvCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int kExecuteInterval = 5000;

    bool checkOptions() override;
    bool execute() override;
    void disconnectSignals() override;
    void end() override;

private Q_SLOTS:
    void handleDiscoverPortsReply(quint32 sequenceNumber, const QString &ipAddress,
                                  const QMap<quint8, QString> &portTypes);

private:
    QMetaObject::Connection m_connection;
};
