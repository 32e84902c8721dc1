#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One property value inside a result record. An access code below zero means
// "none" and is left out of the JSON form.
struct ZvDeviceProperty
{
    qint32 access = 0;
    QString name;
    QString value;
    QString description;
    QString type;     // "None", "Range", "List", "Flag" or the map's miss text
    QString category; // categories joined with ","
    QMap<QString, QString> validValues; // Range: "min"/"max"; List: value name -> value

    // A property with only a name and a value (access 0, nothing else).
    static ZvDeviceProperty adHoc(const QString &name, const QString &value);
};

// One result of a console command, printed as an indented JSON object or as
// one CSV line. Status 0 OFFLINE, 2 ONLINE, 3 WARNING (a value outside its
// valid values).
struct ZvDeviceRecord
{
    static constexpr qint32 kStatusOffline = 0;
    static constexpr qint32 kStatusOnline = 2;
    static constexpr qint32 kStatusWarning = 3;

    qint32 status = kStatusOffline;
    QString name;
    QString address;
    QString serial;
    QString access;
    QString type;
    QString statusDescription;
    QList<ZvDeviceProperty> properties;

    ZvDeviceRecord() = default;
    // Reads the record fields (not the properties) from a JSON object text.
    explicit ZvDeviceRecord(const QString &jsonText);

    void setOffline();
    void setOnline();
    // Marks the record WARNING at the first property whose value is not one
    // of its valid values.
    void checkValidValues();

    // CSV when format is exactly "csv", JSON otherwise.
    QString toText(const QString &format) const;
    QString toCsv() const;
    QString toJson() const;

private:
    QString toJsonThroughDocument() const;
};

// True for the version string of a node whose discovery replies the console
// ignores: its first ":"-separated part is "Dizeduv".
bool isDizeduvDevice(const QString &versionString);
