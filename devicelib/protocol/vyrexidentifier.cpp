/*
 * Converts 64-bit device identifiers to and from text, and tests whether an address lies in a
 * range no device may use. Identifiers below 2^32 print as eight hex digits and larger ones as a
 * prefix and a 32-bit tail. Parsing trims the ends and drops every colon, so both forms read back
 * to the same value.
 */
#include "vyrexidentifier.h"

#include <QHostAddress>
#include <QList>
#include <QPair>

#include <cctype>

namespace {

constexpr quint64 kSerialLimit = Q_UINT64_C(1) << 32;

QString hex(quint64 value, int width)
{
    // The width is a minimum: a longer value is not cut, and width 0 adds no padding.
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// IANA special-purpose IPv4 ranges, searched in this order.
const QList<QPair<QHostAddress, int>> &specialPurposeSubnets()
{
    static const QList<QPair<QHostAddress, int>> subnets = {
        {QHostAddress(QStringLiteral("0.0.0.0")), 8},
        {QHostAddress(QStringLiteral("100.64.0.0")), 10},
        {QHostAddress(QStringLiteral("192.0.0.0")), 24},
        {QHostAddress(QStringLiteral("192.0.2.0")), 24},
        {QHostAddress(QStringLiteral("192.88.99.0")), 24},
        {QHostAddress(QStringLiteral("198.18.0.0")), 15},
        {QHostAddress(QStringLiteral("198.51.100.0")), 24},
        {QHostAddress(QStringLiteral("203.0.113.0")), 24},
        {QHostAddress(QStringLiteral("240.0.0.0")), 4},
    };
    return subnets;
}

} // namespace

// Example: 0x1A2B gives 00001A2B, and 0x000112345678 gives 0001:12345678.
QString serialNumberToString(quint64 identifier)
{
    if (identifier < kSerialLimit)
        return hex(identifier, 8);
    return QStringLiteral("%1:%2").arg(hex(identifier >> 32, 4), hex(identifier & 0xFFFFFFFFu, 8));
}

QString serialNumberToCompactString(quint64 identifier)
{
    if (identifier < kSerialLimit)
        return hex(identifier, 0);
    return hex(identifier >> 32, 4) + hex(identifier & 0xFFFFFFFFu, 8);
}

QString formatVersionNumber(quint64 value, bool asVersion)
{
    if (!asVersion)
        return serialNumberToString(value);
    // Example: 0x01020304 gives major 0x0102, minor 3 and build 4, printed as 00000102.0304; minor
    // and build are decimal, each two digits.
    const quint32 major = static_cast<quint32>(value >> 16);
    const unsigned minor = (value >> 8) & 0xFF;
    const unsigned build = value & 0xFF;
    return QStringLiteral("%1.%2%3")
        .arg(hex(major, 8))
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(build, 2, 10, QLatin1Char('0'));
}

QString normalizeSerialNumberText(const QString &text)
{
    QString normalized = text.trimmed();
    normalized.remove(QLatin1Char(':'));
    return normalized;
}

quint64 serialNumberFromString(const QString &text)
{
    const QString normalized = normalizeSerialNumberText(text);
    // Sixteen hex digits fill 64 bits, so toULongLong cannot overflow. The loop below also rejects
    // signs, a 0x prefix and inner blanks.
    if (normalized.isEmpty() || normalized.size() > 16)
        return 0;
    for (const QChar c : normalized) {
        // Characters beyond ASCII are mapped to 'x', which is no hex digit, so they fail too.
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return 0;
    }
    bool ok = false;
    const quint64 value = normalized.toULongLong(&ok, 16);
    // A text made only of zeros also returns 0, the same value as a failure.
    return ok ? value : 0;
}

bool isSameSerialNumber(const QString &first, const QString &second)
{
    const quint64 value = serialNumberFromString(first);
    // 0 counts as no serial, so two texts that both read as 0 never match.
    return value != 0 && value == serialNumberFromString(second);
}

bool isInKnownSubnet(const QString &address)
{
    const QHostAddress host(address);
    if (host.isNull())
        return false;
    if (host.isBroadcast() || host.isLinkLocal() || host.isLoopback() || host.isMulticast())
        return true;
    // The listed ranges are all IPv4, so an IPv6 address can match only through the flag checks
    // above.
    for (const auto &subnet : specialPurposeSubnets()) {
        if (host.isInSubnet(subnet.first, subnet.second))
            return true;
    }
    return false;
}
