#include "qmtdiscover.h"

#include "qmtconstants.h"

QByteArray QmtDiscover::toByteArray() const
{
    const QString line = QString::number(Qmt::kMarker) + QLatin1Char(':') + QString::number(Qmt::kDiscoverCode)
                         + QLatin1Char(':') + m_address + QLatin1Char(':') + QString::number(Qmt::kListenPort)
                         + QLatin1Char('\n');
    return line.toLatin1();
}
