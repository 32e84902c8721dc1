/*
 * A node of the device tree: it stores one value per role for a model and owns its child nodes.
 * data and setData map each role to one member. setData filters some input (empty text, an
 * out-of-range type or DMX address) but still reports success, and returns false only for a role
 * it does not know. Children are held in m_children, which gives row order, and also as QObject
 * children. Insertion, adoption and removal keep the two in step, and row() finds a node by
 * searching its parent's list.
 */
#include "deviceitem.h"

DeviceItem::DeviceItem(DeviceItem *parentItem)
    : QObject(parentItem)
    , m_parentItem(parentItem)
{
}

DeviceItem::~DeviceItem()
{
    // Children are QObject children too; deleting them here first keeps the
    // list from pointing at destroyed rows while QObject tears down.
    qDeleteAll(m_children);
    m_children.clear();
}

QVariant DeviceItem::data(int role, int column) const
{
    switch (role) {
    case Qt::DisplayRole:
        // Display gives the name only in column 0, while EditRole below returns it for every
        // column.
        return column == 0 ? QVariant(m_name) : QVariant();
    case Qt::EditRole:
        return m_name;
    case Qt::ToolTipRole:
        return m_toolTip;
    case ItemTypeRole:
        return m_itemType;
    case IdRole:
        return m_id;
    case NetworkStateRole:
        return m_networkState;
    case ModifiedRole:
        return m_modified;
    case SpareRole1:
        return m_spare1;
    case SpareRole2:
        return m_spare2;
    case SubnetMaskRole:
        return m_subnetMask;
    case AddressableStateRole:
        return m_addressableState;
    case IpAddressRole:
        return m_ipAddress;
    case SerialNumberRole:
        return m_serialNumber;
    case DmxAddressRole:
        return m_dmxAddress;
    case LocationIndexRole:
        return m_locationIndex;
    case AddressChangedRole:
        return m_addressChanged;
    case DeviceStateRole:
        return m_deviceState;
    case FirmwareVersionRole:
        return m_firmwareVersion;
    case MapNameRole:
        return m_mapName;
    default:
        return {};
    }
}

// With keepEmpty false an empty value is ignored and the old text stays; for example, setting the
// name to "" keeps "Lamp". Tool tip, firmware version and map name pass true, so "" clears them.
// Always returns true.
bool DeviceItem::setText(QString &member, const QVariant &value, bool keepEmpty)
{
    const QString text = value.toString();
    if (keepEmpty || !text.isEmpty())
        member = text;
    return true;
}

bool DeviceItem::setData(const QVariant &value, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return setText(m_name, value, false);
    case Qt::ToolTipRole:
        return setText(m_toolTip, value, true);
    case ItemTypeRole: {
        const int type = value.toInt();
        // The check relies on Root and Fixture being the ends of the type range. A type outside it
        // is dropped, the previous type stays, and true is still returned.
        if (type >= DeviceItemType::Root && type <= DeviceItemType::Fixture)
            m_itemType = type;
        return true;
    }
    case IdRole:
        m_id = value.toULongLong();
        return true;
    case NetworkStateRole:
        m_networkState = value.toInt();
        return true;
    case ModifiedRole:
        m_modified = value.toBool();
        return true;
    case SpareRole1:
        m_spare1 = value.toInt();
        return true;
    case SpareRole2:
        m_spare2 = value.toInt();
        return true;
    case SubnetMaskRole:
        return setText(m_subnetMask, value, false);
    case AddressableStateRole:
        m_addressableState = value.toInt();
        return true;
    case IpAddressRole:
        return setText(m_ipAddress, value, false);
    case SerialNumberRole:
        return setText(m_serialNumber, value, false);
    case DmxAddressRole: {
        bool ok = false;
        const int address = value.toInt(&ok);
        // A non-number, or a number outside kMinDmxAddress..kMaxDmxAddress, leaves the stored
        // address unchanged.
        if (ok && address >= kMinDmxAddress && address <= kMaxDmxAddress)
            m_dmxAddress = address;
        return true;
    }
    case LocationIndexRole:
        m_locationIndex = value.toUInt();
        return true;
    case AddressChangedRole:
        m_addressChanged = value.toInt();
        return true;
    case DeviceStateRole:
        m_deviceState = value.toInt();
        return true;
    case FirmwareVersionRole:
        return setText(m_firmwareVersion, value, true);
    case MapNameRole:
        return setText(m_mapName, value, true);
    // Only an unknown role fails, so a caller cannot tell a filtered value from a stored one by
    // the result.
    default:
        return false;
    }
}

DeviceItem *DeviceItem::child(int row) const
{
    // An out-of-range row yields null rather than asserting.
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int DeviceItem::row() const
{
    // Found by a linear search of the parent's list; an item without a parent answers 0.
    return m_parentItem ? int(m_parentItem->m_children.indexOf(const_cast<DeviceItem *>(this))) : 0;
}

bool DeviceItem::insertChildren(int position, int count)
{
    // position may equal the list's size, which appends; a count of 0 is accepted and adds
    // nothing.
    if (position < 0 || position > m_children.size() || count < 0)
        return false;
    for (int i = 0; i < count; ++i)
        m_children.insert(position, new DeviceItem(this));
    return true;
}

bool DeviceItem::adoptChild(int position, DeviceItem *item)
{
    if (!item || position < 0 || position > m_children.size())
        return false;
    // This only sets the new links; the caller must first take item out of any earlier parent's
    // m_children.
    item->setParent(this);
    item->m_parentItem = this;
    m_children.insert(position, item);
    return true;
}

bool DeviceItem::removeChildren(int position, int count)
{
    // The whole span must lie inside the list; a count of 0 succeeds and changes nothing.
    if (position < 0 || count < 0 || position + count > m_children.size())
        return false;
    for (int i = 0; i < count; ++i)
        delete m_children.takeAt(position);
    return true;
}

void DeviceItem::clearChildren()
{
    // Deletes every descendant but keeps this item itself.
    qDeleteAll(m_children);
    m_children.clear();
}
