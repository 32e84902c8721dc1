#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// Item roles of the device tree. The numbers are shared with the devices
// panel, the main window and the pages, which read and write them by number.
enum DeviceItemRole {
    ItemTypeRole = Qt::UserRole + 1,          // 257
    IdRole = Qt::UserRole + 2,                // 258
    NetworkStateRole = Qt::UserRole + 3,      // 259
    ModifiedRole = Qt::UserRole + 4,          // 260
    SpareRole1 = Qt::UserRole + 5,            // 261
    SpareRole2 = Qt::UserRole + 6,            // 262
    SubnetMaskRole = Qt::UserRole + 7,        // 263
    AddressableStateRole = Qt::UserRole + 8,  // 264
    IpAddressRole = Qt::UserRole + 9,         // 265
    SerialNumberRole = Qt::UserRole + 10,     // 266
    DmxAddressRole = Qt::UserRole + 11,       // 267
    LocationIndexRole = Qt::UserRole + 12,    // 268
    AddressChangedRole = Qt::UserRole + 13,   // 269
    DeviceStateRole = Qt::UserRole + 14,      // 270
    FirmwareVersionRole = Qt::UserRole + 15,  // 271
    MapNameRole = Qt::UserRole + 16,          // 272
};

// Row kinds (ItemTypeRole).
namespace DeviceItemType {
constexpr int Root = 0;
constexpr int Network = 1;
constexpr int DataSupply = 2;
constexpr int Port = 3;
constexpr int Fixture = 4;
} // namespace DeviceItemType

// Device states (DeviceStateRole).
namespace DeviceState {
constexpr int NotRead = 0;
constexpr int Reading = 1;
constexpr int Read = 2;
constexpr int NotConfigurable = 5;
} // namespace DeviceState

// Network states (NetworkStateRole).
namespace NetworkState {
constexpr int Inactive = 1;
constexpr int Active = 2;
} // namespace NetworkState

// One row of the device tree: a network interface, a data supply, a supply
// port or a fixture. It holds the row's presentation data, read and written
// through the item roles above, and owns the rows below it. setData applies
// the acceptance rules of each role (DMX addresses only 1..512, kinds only
// 0..4, empty names and addresses never replace stored ones) and reports
// every handled role as taken, also when the value was refused.
class DeviceItem : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceItem)

public:
    static constexpr int kMinDmxAddress = 1;
    static constexpr int kMaxDmxAddress = 512;

    explicit DeviceItem(DeviceItem *parentItem = nullptr);
    ~DeviceItem() override;

    virtual QVariant data(int role, int column) const;
    virtual bool setData(const QVariant &value, int role);

    DeviceItem *child(int row) const;
    int childCount() const { return int(m_children.size()); }
    int row() const;
    DeviceItem *parentItem() const { return m_parentItem; }
    const QList<DeviceItem *> &children() const { return m_children; }

    const QString &getName() const { return m_name; }
    int getType() const { return m_itemType; }
    quint64 getId() const { return m_id; }
    int getDeviceState() const { return m_deviceState; }
    // Direct reads of single roles for the proxy's hot paths.
    const QString &getIpAddress() const { return m_ipAddress; }
    const QString &getSerialNumber() const { return m_serialNumber; }
    const QString &getFirmwareVersion() const { return m_firmwareVersion; }
    int getDmxAddress() const { return m_dmxAddress; }
    unsigned int getLocationIndex() const { return m_locationIndex; }

    bool insertChildren(int position, int count);
    bool removeChildren(int position, int count);
    void clearChildren();

    // Takes a finished item (built without parent) in at position; the model
    // uses it to announce a row only once its roles are all set.
    bool adoptChild(int position, DeviceItem *item);

private:
    bool setText(QString &member, const QVariant &value, bool keepEmpty);

    QList<DeviceItem *> m_children;
    DeviceItem *m_parentItem;
    QString m_name;
    int m_itemType = DeviceItemType::Root;
    int m_dmxAddress = 0;
    int m_networkState = 0;
    int m_deviceState = DeviceState::NotRead;
    int m_addressableState = 0;
    bool m_modified = false;
    int m_spare1 = 0;
    int m_spare2 = 0;
    QString m_serialNumber;
    QString m_ipAddress;
    QString m_subnetMask;
    quint64 m_id = 0;
    int m_addressChanged = 0;
    QString m_firmwareVersion;
    QString m_toolTip;
    QString m_mapName;
    unsigned int m_locationIndex = 0;
};
