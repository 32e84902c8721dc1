#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

// Reads the "values" array shared by the property maps and the memory maps of
// device descriptions. Every element holds one bound ("min"/"max") or one
// "name"/"value" pair (keys compared ignoring case); the pair lands in the
// table, a later pair with the same name replacing the earlier one.
// Returns the value kind the keys describe: "Range" when every key met was a
// bound, "List" when every key met was a name or a value, else "None".
namespace JsonValueTable {

inline const QString kKindNone = QStringLiteral("None");
inline const QString kKindRange = QStringLiteral("Range");
inline const QString kKindList = QStringLiteral("List");
inline const QString kKindFlag = QStringLiteral("Flag");
inline const QString kMin = QStringLiteral("min");
inline const QString kMax = QStringLiteral("max");

QString read(const QJsonArray &array, QHash<QString, QString> &table);

// Hexadecimal text with an optional "0x" prefix; ok false when unreadable.
quint64 parseHex(const QString &text, bool *ok);

} // namespace JsonValueTable
