#pragma once

#include "deviceitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

class Light;
class MapModel;
class QMimeData;

// The item model behind the device tree: network interfaces at the top, the
// data supplies found on each network below them, one "Port N" row per used
// supply port, and the fixtures on each port. It follows the map model
// through its signals, lets the main window add and remove interface rows,
// and produces the drag data of fixtures ("fixture/x-fixture", 20 bytes per
// fixture, plus a text form).
//
// Rows are announced once their roles are all set, so a view or proxy sees
// each new row complete in one rowsInserted. Supply and fixture rows are
// indexed by uid, so a look-up costs the same on 15,000 lights as on ten;
// network and port rows (whose ids are 0 and the port index) are never found
// by id. One column, no editing, no drops; GUI thread only.
class DeviceModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceModel)

public:
    static inline const QString kFixtureMimeType = QStringLiteral("fixture/x-fixture");
    static inline const QString kTextMimeType = QStringLiteral("text/plain");
    static inline const QString kRootName = QStringLiteral("Root");
    static inline const QString kPortName = QStringLiteral("Port %1");
    static constexpr int kFixtureRecordSize = 20;

    explicit DeviceModel(QObject *parent = nullptr);
    ~DeviceModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    void setMapModel(MapModel *mapModel);
    MapModel *mapModel() const;
    void addNetworkInterface(const QString &name, const QString &address, const QString &subnetMask);
    bool removeNetworkInterface(const QString &name);
    void addDataSupply(const QString &networkName, quint64 uid, const QString &name, const QString &serialNumber,
                       const QString &ipAddress, const QString &firmwareVersion);
    void addFixture(quint64 supplyUid, quint64 lightUid, quint8 port, const QString &name,
                    const QString &serialNumber, int dmxAddress, const QString &firmwareVersion,
                    unsigned int locationIndex);

    // The supply or fixture row carrying the uid; invalid when none does.
    QModelIndex findIndexById(quint64 id) const;
    // The fixture row of a light uid, the supply row of a supply uid:
    // invalid when none does (a row of the other kind carrying the same
    // number is never taken).
    QModelIndex findFixtureIndex(quint64 uid) const;
    QModelIndex findSupplyIndex(quint64 uid) const;
    bool isDataSupplyRow(const QModelIndex &index) const;
    bool isPortRow(const QModelIndex &index) const;
    bool isFixtureRow(const QModelIndex &index) const;

    // The row of a valid index of this model; the root otherwise.
    DeviceItem *itemFromIndex(const QModelIndex &index) const;
    // The channels a dragged fixture occupies on the DMX map.
    static int dragChannelCount(const Light *light);

public Q_SLOTS:
    void handleNewDataSupply(quint64 cid);
    void handleNewLight(quint64 lid);
    void handleDeletedLight(quint64 lid);
    void handleUpdatedDataSupply(quint64 cid);
    void handleUpdatedLight(quint64 lid);
    void handleUpdatedLightProperty(quint64 uid, QString propertyName, QString propertyValue);
    void handleClearModel(QString networkName);

private:
    QModelIndex indexOfItem(DeviceItem *item) const;
    DeviceItem *findNetworkItem(const QString &name) const;
    DeviceItem *findSupplyItem(quint64 uid) const;
    DeviceItem *findPortItem(DeviceItem *supply, const QString &portName) const;
    DeviceItem *appendNewRow(DeviceItem *parentItem, int type, quint64 id, const QString &name);
    void insertItem(DeviceItem *parentItem, int position, DeviceItem *item);
    void setRole(DeviceItem *item, const QVariant &value, int role);
    void indexSubtree(DeviceItem *item, bool add);
    void indexItem(DeviceItem *item, bool add);

    DeviceItem *m_rootItem;
    QPointer<MapModel> m_mapModel;
    // uid -> supply and fixture rows carrying it, in the order they came.
    QHash<quint64, QList<DeviceItem *>> m_itemsById;
};

// The number of rows two levels below parent: the sum of rowCount of every
// child row of parent in model.
int countGrandchildren(const QAbstractItemModel *model, const QModelIndex &parent);
