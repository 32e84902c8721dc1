#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// One described device property of a property map: its token name (the key
// that ties it to the device descriptions), display name, description,
// categories, access code, value kind and value table, plus the RDM
// parameter id and payload size for entries of the RDM map. Converts a value
// between the device's form and the form shown to the user.
class PropertyEntry : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyEntry)

public:
    // Which property map an entry came from.
    enum Source { MAIN_MAP = 0, RDM_MAP = 1 };

    PropertyEntry(const QJsonObject &object, int source);

    QString getTokenName() const { return tokenName; }
    QString getStringName() const { return stringName; }
    QString getDescription() const { return description; }
    const QString &getValueKind() const { return valueKind; }
    const QHash<QString, QString> &getValues() const { return values; }
    const QStringList &getCategories() const { return categories; }
    qint32 getAccess() const { return access; }
    quint16 getPayloadSize() const { return payloadSize; }
    int getSource() const { return source; }

    // Display form to device form: list names to their value, ranges checked
    // against their bounds (a DMX offset is shown one-based, so shifted down).
    QString toDeviceValue(const QString &text) const;
    // Device form to display form, the inverse of toDeviceValue.
    QString toDisplayValue(const QString &text) const;

    // Whether a value typed by the user reads as this property's kind and
    // lies inside its range or list (a List takes one of its names or
    // values, a Range a decimal number between its shown bounds, a Flag 0 or
    // 1, any other kind a decimal number of 32 bits). When it does not, false
    // and *accepts says what the property takes.
    bool acceptsValue(const QString &text, QString *accepts) const;
    // A whole decimal number as a user types it (blanks around it allowed,
    // no sign, no base prefix); false for anything else.
    static bool readTypedNumber(const QString &text, quint64 *number);

private:
    bool isDmxOffset() const;
    quint64 bound(const QString &name) const;
    QString listToDevice(const QString &text) const;
    QString listToDisplay(const QString &text) const;
    QString rangeToDevice(const QString &text) const;
    QString rangeToDisplay(const QString &text) const;

    QString tokenName;
    QString stringName;
    QString valueKind;
    QHash<QString, QString> values;
    QString description;
    QStringList categories;
    qint32 access = -1;
    quint16 parameterId = 0;
    quint16 payloadSize = 0;
    int source = MAIN_MAP;
};
