#pragma once

#include "deviceentry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

// The process-wide collection of device descriptions. Loads every built-in
// description file once, indexes the descriptions by their serial-number
// ranges and answers questions about a device from its serial number,
// optionally refined by the RDM product code or model id it reported.
//
// Four ways of finding descriptions:
//  - the plain entry of a serial: the first plain range (start, then end
//    ascending) that holds it, so of two overlapping ranges the lower start
//    wins;
//  - the variant entries of a serial: every product-code range holding it,
//    in index order (start, end, product code);
//  - the variant entry of (serial, product code): the first of those whose
//    code shares the model part (the first six characters, case ignored);
//  - the resolved entry: the plain entry for an empty code, else the variant.
// Look-ups never fail: what matches nothing answers with "Unknown Device",
// "Unknown Token", 0 or an empty list. After loading the dictionary is only
// read, so queries may come from any thread without locking. Serial look-ups
// go through a segment index built at load time; it gives the same answers,
// order and tie-breaks as scanning the ordered range lists.
class DeviceDictionary : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceDictionary)

public:
    enum DeviceType {
        UNKNOWN = 0,
        NVU = 1,
        ETHERNET = 2,
        FIXTURE = 3,
        ETHERNET_FIXTURE = 4,
        RDM_FIXTURE = 5,
        WVK_DEVICE = 6,
        RDM_NVU = 7,
        KEYPAD = 8,
        OTHER = 9
    };
    Q_ENUM(DeviceType)

    enum FirmwareUpdateMethod {
        NO_FIRMWARE_UPDATE = 0,
        SECURE_DMX_UPDATE = 1,
        TREMIK_UPDATE = 2,
        TFTP_UPDATE = 3,
        WVK_UPDATE = 4
    };
    Q_ENUM(FirmwareUpdateMethod)

    static inline const QString kDescriptionDirectory = QStringLiteral(":/DeviceConfigFiles");
    static inline const QString kUnknownDevice = QStringLiteral("Unknown Device");
    static inline const QString kUnknownToken = QStringLiteral("Unknown Token");
    // The NVU and Ethernet-fixture models whose firmware the Wvk engine
    // updates; they must equal the "DeviceName" of their description files.
    static inline const QString kWvkNvuModelName = QStringLiteral("Halden NVU W8");
    static inline const QString kWvkEthernetFixtureModelName = QStringLiteral("Lumar Linear W");
    // Product part of the service-module variant that the fixture lists leave out.
    static inline const QString kExcludedProductPart = QStringLiteral("P.0F0F");

    // The dictionary of the built-in descriptions, created and loaded on first use.
    static DeviceDictionary *instance();

    // Loads every "*.json" file of the directory (tests use their own).
    explicit DeviceDictionary(const QString &directory);
    ~DeviceDictionary() override;

    QString getDeviceName(quint64 serial) const;
    QString getDeviceNameForVariant(quint64 serial, const QString &productCode) const;
    QString getAnyDeviceName(quint64 serial) const;
    DeviceType getDeviceType(quint64 serial) const;
    bool hasProductCodeVariants(quint64 serial) const;
    QString getProductCodeForName(const QString &deviceName) const;
    quint64 getSerialNumberForName(const QString &deviceName) const;
    QList<quint64> getSerialNumbersOfType(int deviceType) const;
    QStringList getVariantDeviceNamesOfType(int deviceType, bool excludeMarked) const;

    QStringList getTokenNames(quint64 serial) const;
    QStringList getTokenNamesForVariant(quint64 serial, const QString &productCode) const;
    QStringList getTokenNamesForModelId(quint64 serial, const QString &modelId) const;
    QStringList getAllVariantTokenNames(quint64 serial) const;
    QString getTokenNameByAddress(quint64 serial, quint16 address) const;
    QList<quint16> getReadAddresses(quint64 serial, const QString &token) const;
    QList<quint16> getWriteAddresses(quint64 serial, const QString &token) const;
    QStringList getCategory(quint64 serial, const QString &token) const;
    QString getValueKind(quint64 serial, const QString &token) const;
    qint32 getAccess(quint64 serial, const QString &token) const;
    QHash<QString, QString> getValues(quint64 serial, const QString &token) const;

    QStringList getStaticValueNames(quint64 serial) const;
    quint16 getStaticValue(const QString &name, quint64 serial) const;
    bool hasStaticValue(const QString &name, quint64 serial) const;

    QStringList getLedChemistries(quint64 serial, const QString &productCode) const;
    QString getVariantNameForLedChemistry(quint64 serial, const QString &ledChemistry) const;
    uint getTonalockProfileId(quint64 serial, const QString &ledChemistry) const;
    uint getTonalockProfileIdForVariant(quint64 serial, const QString &productCode,
                                        const QString &ledChemistry) const;
    QList<int> getTonalockInputModes(quint64 serial, const QString &productCode,
                                     const QString &ledChemistry) const;

    quint16 getFirmwareMajorVersion(quint64 serial, const QString &productCode) const;
    quint32 getSftLocation(quint64 serial, const QString &productCode) const;
    quint32 getMagicFlag(quint64 serial, const QString &productCode) const;
    quint32 getMagicLocation(quint64 serial, const QString &productCode) const;
    quint16 getSftNumber(quint64 serial, const QString &productCode) const;
    quint16 getPageSize(quint64 serial, const QString &productCode) const;
    int getFirmwareFileType(quint64 serial, const QString &productCode) const;
    quint32 getVersionLocation(quint64 serial, const QString &productCode) const;
    quint32 getWordCount(quint64 serial, const QString &productCode) const;
    quint32 getWordSize(quint64 serial, const QString &productCode) const;
    FirmwareUpdateMethod getFirmwareUpdateMethod(quint64 serial, const QString &productCode) const;

    static bool isKeypadSerialNumber(quint64 serial);
    static bool isSecureDmxNodeSerialNumber(quint64 serial);
    static QString deviceTypeToString(int deviceType);

    static bool isUnknown(int type) { return type == UNKNOWN; }
    static bool isNVU(int type) { return type == NVU; }
    static bool isEthernet(int type) { return type == ETHERNET; }
    static bool isFixture(int type) { return type == FIXTURE; }
    static bool isEthernetFixture(int type) { return type == ETHERNET_FIXTURE; }
    static bool isRdmFixture(int type) { return type == RDM_FIXTURE; }
    static bool isWvkDevice(int type) { return type == WVK_DEVICE; }
    static bool isRdmNVU(int type) { return type == RDM_NVU; }
    static bool isKeypad(int type) { return type == KEYPAD; }

private:
    using PlainKey = std::pair<quint64, quint64>;
    using VariantKey = std::tuple<quint64, quint64, QString>;
    struct VariantRange
    {
        quint64 start;
        quint64 end;
        QString productCode;
        const DeviceEntry *entry;
    };
    // The descriptions that hold every serial of one stretch between range
    // bounds, and the first token of each read address among them.
    struct Resolution
    {
        const DeviceEntry *plain = nullptr;
        QList<int> variants; // indices into variantRanges, index order
        int addressTable = -1; // index into addressTables
    };

    void loadDescriptions(const QString &directory);
    void addEntry(std::unique_ptr<DeviceEntry> entry);
    void buildSegmentIndex();
    int resolutionFor(const DeviceEntry *plain, const QList<int> &variants);
    QHash<quint16, QString> buildAddressTable(const Resolution &resolution) const;
    const Resolution *resolutionOf(quint64 serial) const;
    const DeviceEntry *plainEntry(quint64 serial) const;
    QList<const DeviceEntry *> variantEntries(quint64 serial) const;
    const DeviceEntry *variantEntry(quint64 serial, const QString &productCode) const;
    const DeviceEntry *variantEntryForModelId(quint64 serial, const QString &modelId) const;
    const DeviceEntry *resolvedEntry(quint64 serial, const QString &productCode) const;
    QStringList variantTokenNames(const Resolution &resolution) const;
    QList<quint16> addressesOf(const Resolution &resolution, const QString &token, bool read) const;
    // A firmware value of the resolved entry; 0 when there is none.
    template<typename T>
    T firmwareValue(quint64 serial, const QString &productCode, T (DeviceEntry::*getter)() const) const
    {
        const DeviceEntry *entry = resolvedEntry(serial, productCode);
        return entry ? (entry->*getter)() : T(0);
    }

    std::map<PlainKey, QPointer<DeviceEntry>> plainIndex;
    std::map<VariantKey, QPointer<DeviceEntry>> variantIndex;
    std::vector<std::unique_ptr<DeviceEntry>> entries;

    std::vector<VariantRange> variantRanges; // product-code index, flattened
    std::vector<quint64> segmentStarts;      // ascending, first is 0
    std::vector<int> segmentResolution;      // per segment; -1: nothing holds it
    std::vector<Resolution> resolutions;
    std::vector<QHash<quint16, QString>> addressTables;
};
