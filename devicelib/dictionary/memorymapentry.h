#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One property of a device description's memory map: the token name and the
// addresses at which the device reads and writes it, with the description's
// own categories, access code and value table for that device.
class MemoryMapEntry
{
public:
    MemoryMapEntry() = default;
    explicit MemoryMapEntry(const QJsonObject &object);
    virtual ~MemoryMapEntry() = default;

    QString getName() const { return name; }
    QList<quint16> getReadAddresses() const { return readAddresses; }
    QList<quint16> getWriteAddresses() const { return writeAddresses; }
    QStringList getCategory() const { return categories; }
    const QString &getValueKind() const { return valueKind; }
    qint32 getAccess() const { return access; }
    const QHash<QString, QString> &getValues() const { return values; }
    // Direct access for the dictionary's address index.
    const QList<quint16> &readAddressList() const { return readAddresses; }

private:
    void readAddressKeys(const QJsonObject &object);
    void readDetails(const QJsonObject &object);

    QString name = QStringLiteral("UNKNOWN_TOKEN_NAME");
    bool userConfigurable = false;
    bool readOnly = false;
    bool hasDefault = false;
    qint32 defaultValue = 0;
    QHash<QString, QString> values;
    QStringList categories;
    QString valueKind;
    qint32 access = -1;
    qint32 sameAddress = 1;
    QList<quint16> writeAddresses;
    QList<quint16> readAddresses;
};
