/*
 * Extracts the type, serial and address from one printed record while always keeping the original
 * text. If the text is not valid JSON or not an object, isJsonObject stays false and the three
 * fields stay empty.
 */
#include "zvpublishedrecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

QString textMember(const QJsonObject &object, const char *name)
{
    // A member that is a number, an object or null yields an empty text here, just as a missing
    // member does.
    return object.value(QLatin1String(name)).toString();
}

} // namespace

ZvPublishedRecord ZvPublishedRecord::fromJsonText(const QString &text)
{
    ZvPublishedRecord record;
    record.text = text;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return record;
    record.isJsonObject = true;
    const QJsonObject object = document.object();
    record.type = textMember(object, "type");
    record.serial = textMember(object, "serial");
    record.address = textMember(object, "address");
    return record;
}
