/*
 * Extracts the two trailing texts of a discovery reply from the raw datagram bytes, writes them
 * back out, and splits the description into lines to pick out tagged fields. Lines are split on CR
 * or LF with empty lines dropped, and each field takes its value from the first line that matches.
 * The formatting helpers at the end are shared by both reply classes.
 */
#include "vyrexdiscoveryreplytexts.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// One zero-terminated text from offset start: the stored bytes (cut to
// maxLength) and the offset just after the real terminator (or the end of
// the datagram when there is none).
QByteArray readText(const QByteArray &datagram, qsizetype start, qsizetype maxLength, qsizetype *next)
{
    if (start < 0 || start >= datagram.size()) {
        *next = datagram.size();
        return {};
    }
    // Example: for the bytes "AB\0CD" read from offset 0, end is 2, next is 3 and "AB" is
    // returned. From offset 3 there is no terminator, so next and end are both 5 and "CD" is
    // returned.
    qsizetype end = datagram.indexOf('\0', start);
    *next = end < 0 ? datagram.size() : end + 1;
    if (end < 0)
        end = datagram.size();
    return datagram.mid(start, qMin(end - start, maxLength));
}

QString removeAll(QString line, const QString &tag)
{
    return line.remove(tag);
}

// The line with every letter removed, then every ':' removed.
QString stripLetter(QString line, QChar letter)
{
    return line.remove(letter).remove(QLatin1Char(':'));
}

bool passes(const QString &line, QChar letter)
{
    // A line passes if the letter is followed by ':' anywhere in it or if the letter begins the
    // line, so both "V:1.2" and "V1.2" pass.
    return line.contains(QString(letter) + QLatin1Char(':')) || line.startsWith(letter);
}

QString firstTagged(const QStringList &lines, const QString &tag)
{
    for (const QString &line : lines) {
        if (line.contains(tag))
            return removeAll(line, tag);
    }
    return {};
}

QString firmwareVersion(const QStringList &lines, bool withVersion3Fields)
{
    QList<QChar> letters{QLatin1Char('V'), QLatin1Char('R')};
    if (withVersion3Fields)
        letters.append(QLatin1Char('A'));
    // Lines form the outer loop, so the earliest line matching any of the letters wins, even when
    // a later line matches 'V'.
    for (const QString &line : lines) {
        for (const QChar letter : letters) {
            if (passes(line, letter))
                return stripLetter(line, letter);
        }
    }
    return {};
}

QString bootloaderVersion(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (passes(line, QLatin1Char('B')))
            return stripLetter(line, QLatin1Char('B'));
    }
    return {};
}

} // namespace

void VyrexDiscoveryReplyTexts::read(const QByteArray &datagram, qsizetype start)
{
    qsizetype next = 0;
    m_versionString = readText(datagram, start, kMaxTextLength, &next);
    // The name starts where the description's terminator ended. If the description ran to the end
    // of the datagram, start equals the datagram size and the name is empty.
    m_idString = readText(datagram, next, kMaxTextLength, &next);
}

void VyrexDiscoveryReplyTexts::write(QDataStream &stream) const
{
    stream.writeRawData(m_versionString.constData(), int(m_versionString.size()));
    stream << quint8(0);
    QByteArray id = m_idString;
    // The name is padded with zeros to exactly kBufferSize bytes, so a 5-byte name is followed by
    // 507 zeros.
    id.append(kBufferSize - id.size(), '\0');
    stream.writeRawData(id.constData(), int(id.size()));
}

VyrexDiscoveryReplyTexts::VersionFields VyrexDiscoveryReplyTexts::decode(bool withVersion3Fields) const
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    const QStringList lines = versionString().split(lineBreaks, Qt::SkipEmptyParts);
    VersionFields fields;
    fields.manufacture = firstTagged(lines, QStringLiteral("M:"));
    fields.description = firstTagged(lines, QStringLiteral("D:"));
    fields.sftNumber = firstTagged(lines, QStringLiteral("#:"));
    fields.firmwareVersion = firmwareVersion(lines, withVersion3Fields);
    if (withVersion3Fields)
        fields.bootloaderVersion = bootloaderVersion(lines);
    return fields;
}

namespace VyrexDiscoveryReplyForms {

QString toText(const LabelledValues &values)
{
    QString text;
    for (const auto &[label, value] : values)
        text += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    return text;
}

QString ipAddressText(quint32 wireWord)
{
    // Read little-endian, the first octet on the wire is the low byte.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(wireWord & 0xFF)
        .arg((wireWord >> 8) & 0xFF)
        .arg((wireWord >> 16) & 0xFF)
        .arg((wireWord >> 24) & 0xFF);
}

QString macAddressText(const quint8 (&mac)[6])
{
    QStringList parts;
    for (const quint8 byte : mac)
        parts.append(QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper());
    return parts.join(QLatin1Char(':'));
}

} // namespace VyrexDiscoveryReplyForms
