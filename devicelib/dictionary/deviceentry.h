#pragma once

#include "memorymapentry.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

// One device model as a built-in description file tells it: device type and
// name, the serial-number ranges that identify it (plain, or tied to an RDM
// product code), its memory map, fixed values, colour-calibration (Tonalock)
// profiles and the values the firmware engines need. Filled once from its
// file and only read afterwards; an unreadable file leaves it empty.
class DeviceEntry : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceEntry)

public:
    struct SerialRange
    {
        quint64 start = 0;
        quint64 end = 0;
        bool operator==(const SerialRange &other) const = default;
    };
    struct ProductCodeRange
    {
        quint64 start = 0;
        quint64 end = 0;
        QString productCode;
        bool operator==(const ProductCodeRange &other) const = default;
    };
    struct Verification
    {
        bool verified = false;
        QString verifiedBy = QStringLiteral("Not Verified");
        QString verifiedDate = QStringLiteral("Not Verified");
    };

    DeviceEntry();
    explicit DeviceEntry(const QString &path);
    ~DeviceEntry() override;

    QString getFilePath() const { return filePath; }
    QString getDeviceName() const { return deviceName; }
    int getDeviceType() const { return deviceType; }
    QList<SerialRange> getSerialNumberRanges() const { return serialRanges; }
    QList<ProductCodeRange> getProductCodeRanges() const { return productCodeRanges; }

    QStringList getTokenNames() const { return memoryMap.keys(); }
    QSharedPointer<MemoryMapEntry> findMemoryMapEntry(const QString &token) const;
    QStringList getCategory(const QString &token) const;
    QList<quint16> getReadAddresses(const QString &token) const;
    QList<quint16> getWriteAddresses(const QString &token) const;

    QStringList getStaticValueNames() const { return staticValues.keys(); }
    quint16 getStaticValue(const QString &name) const { return staticValues.value(name, 0); }
    bool hasStaticValue(const QString &name) const { return staticValues.contains(name); }

    QStringList getLedChemistries() const { return tonalockInputModes.keys(); }
    uint getTonalockProfileId(const QString &ledChemistry) const;
    QList<int> getTonalockInputModes(const QString &ledChemistry) const;
    quint16 getDiscoverPort() const { return discoverPort; }
    Verification getVerification() const { return *verification; }

    // Firmware values: the firmware parameters first, then the static
    // values, then the boot-loader information.
    quint16 getFirmwareMajorVersion() const;
    quint32 getSftLocation() const;
    quint32 getMagicFlag() const;
    quint32 getMagicLocation() const;
    quint16 getSftNumber() const;
    quint16 getPageSize() const;
    quint32 getVersionLocation() const;
    quint32 getWordCount() const;
    quint32 getWordSize() const;
    int getFirmwareFileType() const;
    int getUpdateType() const;

    // Keyword tables of the format.
    static int deviceTypeFromName(const QString &name);
    static int updateMethodFromKeyword(const QString &keyword);
    static int fileTypeFromName(const QString &name);

private:
    enum class Base { Decimal, Hexadecimal };
    struct FirmwareRule
    {
        const char *firmwareKey;
        Base firmwareBase;
        const char *staticName; // nullptr: no static step
        bool staticWhenPresent; // taken whenever present, 0 included
        const char *bootloaderKey; // nullptr: no boot-loader step
        Base bootloaderBase;
        quint64 limit;
    };

    void loadFile();
    void readObject(const QJsonObject &root);
    void readSerialRanges(const QJsonValue &value);
    void readMemoryMap(const QJsonValue &value);
    void readVerification(const QJsonValue &value);
    void readStaticValues(const QJsonValue &value);
    void readDiscoverPort(const QJsonValue &value);
    void readTonalockProfiles(const QJsonValue &value);
    static QHash<QString, QString> readTextTable(const QJsonValue &value, const QStringList &keys);
    quint64 firmwareValue(const FirmwareRule &rule) const;

    QString filePath;
    QString deviceName;
    int deviceType = 0;
    QMap<QString, QSharedPointer<MemoryMapEntry>> memoryMap;
    QHash<QString, quint16> staticValues;
    QList<SerialRange> serialRanges;
    QList<ProductCodeRange> productCodeRanges;
    std::unique_ptr<Verification> verification;
    QHash<QString, uint> tonalockProfileIds;
    QHash<QString, QMap<int, int>> tonalockInputModes;
    quint16 discoverPort = 6038;
    QHash<QString, QString> bootloaderInfo;
    QHash<QString, QString> firmwareParameters;
};
