#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

// The text form shared by the CSV files the program writes and reads: UTF-8
// without byte-order mark, fields separated by a single comma, every line
// ending in CR LF. A field is quoted (RFC 4180) only when it holds a comma,
// a quote or a line break, so every other line keeps its plain form.
namespace CsvFormat {

inline constexpr char kLineEnd[] = "\r\n";
inline constexpr QChar kSeparator = QLatin1Char(',');
inline constexpr QChar kQuote = QLatin1Char('"');

// The field as written: quoted, with inner quotes doubled, when it needs it.
QString quoteField(const QString &field);
// One line without its line end: the fields quoted as needed and joined.
QString joinFields(const QStringList &fields);
// Appends one line, the fields quoted as needed and joined, with its line end.
void appendLine(QString &text, std::initializer_list<QString> fields);
// The fields of one record, empty ones kept; quoted fields are unquoted
// (a doubled quote reads as one). An unterminated quote runs to the end.
QStringList splitFields(const QString &record);

// One record of a file with the number of the line it starts on (1-based).
struct Record
{
    QString text;
    int line = 0;
};

// The records of a whole file: the text is split at LF or CR LF outside
// quoted fields (a quoted field may span lines); a byte-order mark at the
// start is dropped; a line end at the very end starts no further record.
// A quote still open at the end of the file spans no line: the lines from
// its record on are records of their own, each checked by itself.
QList<Record> splitRecords(const QByteArray &bytes);

} // namespace CsvFormat
