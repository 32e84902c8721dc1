#pragma once

#include <QRegularExpression>
#include <QString>

// Four dot-separated decimal numbers of 0 to 255, at most three digits each,
// anchored at both ends: what address fields accept and what an apply checks.
inline QRegularExpression ipv4Expression()
{
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    return QRegularExpression(QStringLiteral("^") + octet + QStringLiteral("\\.") + octet + QStringLiteral("\\.")
                              + octet + QStringLiteral("\\.") + octet + QStringLiteral("$"));
}
