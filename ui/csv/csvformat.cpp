/*
 * Writes and reads comma-separated text. quoteField and the append and join helpers build a line,
 * quoting a field only when it holds the separator, a quote or a line break. splitRecords cuts a
 * file's bytes into records, each with the line it starts on, and splitFields cuts one record into
 * fields. Both readers apply the same quoting rule, so a line break inside a quoted field stays in
 * its record.
 */
#include "csvformat.h"

namespace CsvFormat {

namespace {

constexpr QChar kLineFeed = QLatin1Char('\n');
constexpr QChar kCarriageReturn = QLatin1Char('\r');
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

bool needsQuotes(const QString &field)
{
    for (const QChar c : field) {
        if (c == kSeparator || c == kQuote || c == kLineFeed || c == kCarriageReturn)
            return true;
    }
    return false;
}

} // namespace

QString quoteField(const QString &field)
{
    if (!needsQuotes(field))
        return field;
    QString quoted = field;
    // Quotes are doubled before wrapping: a"b becomes "a""b".
    quoted.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + quoted + kQuote;
}

template<typename Fields>
void appendFields(QString &text, const Fields &fields)
{
    // Separators go only between fields, so an empty list, or a single empty field, appends
    // nothing.
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            text += kSeparator;
        first = false;
        if (needsQuotes(field))
            text += quoteField(field);
        else
            text += field;
    }
}

void appendLine(QString &text, std::initializer_list<QString> fields)
{
    appendFields(text, fields);
    text += QLatin1String(kLineEnd);
}

QString joinFields(const QStringList &fields)
{
    QString line;
    appendFields(line, fields);
    return line;
}

// A quote opens a quoted field only as the field's first character; inside
// one, a doubled quote is a quote and a single one ends the quoting. A quote
// elsewhere is an ordinary character.
QStringList splitFields(const QString &record)
{
    // Without a quote no field can be quoted, so a plain split is enough; an empty record gives
    // one empty field.
    if (!record.contains(kQuote))
        return record.split(kSeparator);
    QStringList fields;
    QString field;
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
        if (quoted) {
            if (c != kQuote)
                field += c;
            else if (i + 1 < record.size() && record.at(i + 1) == kQuote)
                field += record.at(++i);
            else
                quoted = false;
        } else if (c == kQuote && fieldStart) {
            // The opening quote itself is dropped; characters after the closing quote join the
            // field as plain ones: "a"b gives ab.
            quoted = true;
        } else if (c == kSeparator) {
            fields.append(field);
            field.clear();
            fieldStart = true;
            continue;
        } else {
            field += c;
        }
        fieldStart = false;
    }
    fields.append(field);
    return fields;
}

QList<Record> splitRecords(const QByteArray &bytes)
{
    // A leading UTF-8 byte order mark is dropped before decoding.
    const QByteArray body = bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes;
    const QString text = QString::fromUtf8(body);
    QList<Record> records;
    qsizetype start = 0;
    int line = 1;
    int startLine = 1;
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kLineFeed)
            ++line;
        if (quoted) {
            if (c == kQuote) {
                if (i + 1 < text.size() && text.at(i + 1) == kQuote)
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == kLineFeed) {
            qsizetype end = i;
            if (end > start && text.at(end - 1) == kCarriageReturn)
                --end;
            records.append({text.mid(start, end - start), startLine});
            start = i + 1;
            startLine = line;
            fieldStart = true;
            continue;
        }
        // As in splitFields, a quote opens quoting only at a line start or right after a
        // separator.
        quoted = c == kQuote && fieldStart;
        fieldStart = c == kSeparator;
    }
    // A final line feed leaves nothing after it, so no empty last record is added; empty input
    // gives no records.
    if (start >= text.size())
        return records;
    if (!quoted) {
        records.append({text.mid(start), startLine});
        return records;
    }
    // The file ended inside a quoted field: that quote spans nothing, and
    // every line from the record's first on is a record of its own.
    QStringList rest = text.mid(start).split(kLineFeed);
    if (rest.last().isEmpty())
        rest.removeLast();
    for (QString &piece : rest) {
        if (piece.endsWith(kCarriageReturn))
            piece.chop(1);
        records.append({piece, startLine++});
    }
    return records;
}

} // namespace CsvFormat
