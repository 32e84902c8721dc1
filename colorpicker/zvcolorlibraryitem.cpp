/*
 * Implements the colour library's tree node. Each node keeps its children in a list and as QObject
 * children. A list also keeps two tables: a key table that maps a uid or colour text to the first
 * child registered under it, and a count of each child name. insertChild, takeChild and setName
 * keep the name count in step. uniqueChildName reads that count, using number hints so that
 * repeated naming skips numbers already found. data and setData map model roles onto fields, and
 * colorRecords and writeXml turn a list's uid colours into the file form.
 */
#include "zvcolorlibraryitem.h"

#include "fs3projecthelper.h"
#include "zvcolorlibraryroles.h"

#include <QDataStream>
#include <QDomDocument>

using namespace ZVColorLibraryRoles;

namespace {
constexpr char kFormatFs3[] = "FS3";
constexpr char kColorMimeType[] = "data/x-zvcolor";
} // namespace

ZVColorLibraryItem::ZVColorLibraryItem(ZVColorLibraryItem *parent)
    : QObject(parent)
    , m_parent(parent)
    , m_userList(parent ? parent->m_userList : false)
{
}

ZVColorLibraryItem::~ZVColorLibraryItem()
{
    // Children still in the tree are QObject children too and go with us;
    // detach them first so that none points back at a half-destroyed parent.
    for (ZVColorLibraryItem *c : std::as_const(m_children))
        c->m_parent = nullptr;
}

ZVColorLibraryItem *ZVColorLibraryItem::child(int row) const
{
    // An out-of-range row, such as -1 or childCount(), gives null, so takeChild on a bad position
    // does nothing and returns null.
    return row >= 0 && row < childCount() ? m_children.at(row) : nullptr;
}

int ZVColorLibraryItem::row() const
{
    // A node with no parent, such as the root, reports row 0. The row is found by a linear scan of
    // the siblings.
    return m_parent ? int(m_parent->m_children.indexOf(const_cast<ZVColorLibraryItem *>(this))) : 0;
}

void ZVColorLibraryItem::insertChild(int position, ZVColorLibraryItem *item)
{
    item->m_parent = this;
    item->setParent(this);
    // The flag follows the new parent, so a colour moved into another list takes that list's
    // user-list flag.
    item->m_userList = m_userList;
    // The position is clamped: with 3 children, position 10 appends at row 3 and position -1
    // inserts at row 0.
    m_children.insert(qBound(0, position, childCount()), item);
    countName(item->m_name, +1);
}

ZVColorLibraryItem *ZVColorLibraryItem::takeChild(int position)
{
    ZVColorLibraryItem *item = child(position);
    if (!item)
        return nullptr;
    m_children.removeAt(position);
    countName(item->m_name, -1);
    // Drops every key entry that points at the taken item, whatever the key.
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.value() == item)
            it = m_keys.erase(it);
        else
            ++it;
    }
    // Another child with the same key takes the entry over.
    for (ZVColorLibraryItem *c : std::as_const(m_children)) {
        // Only keys the taken item held are re-pointed, and the remaining children are scanned in
        // row order, so the first one wins. Example: if A and B both have uid u and A is taken, u
        // now gives B.
        for (const QString &key : {c->m_uid, c->m_colorText}) {
            if (!key.isEmpty() && !m_keys.contains(key) && (key == item->m_uid || key == item->m_colorText))
                m_keys.insert(key, c);
        }
    }
    // Only m_parent is cleared; the QObject parent is left as it was.
    item->m_parent = nullptr;
    return item;
}

void ZVColorLibraryItem::registerKey(const QString &key, ZVColorLibraryItem *item)
{
    if (!m_keys.contains(key)) // the first of equal keys answers, as a scan would
        m_keys.insert(key, item);
}

void ZVColorLibraryItem::countName(const QString &name, int delta)
{
    // operator[] creates a zero entry for a name not seen before, and the delta is then added to
    // it.
    int &count = m_childNames[name];
    count += delta;
    // A name whose count reaches zero or below is removed, so the table holds only names in use.
    if (count <= 0) {
        m_childNames.remove(name);
        // "base n" came free: numbering of that base starts again from 2.
        const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
        bool numbered = false;
        // Example: when "Blue 3" goes away, the text after the last blank parses as 3, which is at
        // least 2, so the hint for "Blue" is dropped. Names like "Blue 1" or "Blue x" leave the
        // hint alone, and so does a name with only a leading blank.
        if (blank > 0 && name.mid(blank + 1).toInt(&numbered) >= 2 && numbered)
            m_numberHints.remove(name.left(blank));
    }
}

QString ZVColorLibraryItem::uniqueChildName(const QString &base) const
{
    if (!hasChildNamed(base))
        return base;
    // Example: with "Red" and "Red 2" taken and no hint, n starts at 2 and the free name "Red 3"
    // is returned. The hint is stored as 3, which is the number returned, not a taken one. The
    // child is not added here.
    int n = std::max(2, m_numberHints.value(base));
    QString candidate;
    while (hasChildNamed(candidate = QStringLiteral("%1 %2").arg(base).arg(n)))
        ++n;
    m_numberHints.insert(base, n);
    return candidate;
}

void ZVColorLibraryItem::setName(const QString &name)
{
    // A node with no parent has no name count to keep. The old name is decremented before the new
    // one is counted.
    if (m_parent) {
        m_parent->countName(m_name, -1);
        m_parent->countName(name, +1);
    }
    m_name = name;
}

QVariant ZVColorLibraryItem::data(int role, int column) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == 0)
            return m_name;
        if (column == 1)
            return m_vendorId;
        return {};
    case Qt::DecorationRole:
        // The swatch is shown only in column 0.
        return column == 0 ? QVariant(m_swatchIcon) : QVariant();
    case Qt::EditRole:
        return m_name;
    case ColorRole:
        return QVariant::fromValue(m_color);
    case UidRole:
        return m_uid;
    case ColorTextRole:
        return m_colorText;
    case UserListRole:
        return m_userList;
    case ItemTypeRole:
        return int(m_type);
    case ShownRole:
        return m_shown;
    case OriginatingPresetRole:
        return m_originatingPreset;
    case VendorIdRole:
        return m_vendorId;
    default:
        return {};
    }
}

bool ZVColorLibraryItem::setData(const QVariant &value, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
        const QString text = value.toString();
        // Empty text is ignored but still reports success. A rename clears the vendor id and
        // originating preset.
        if (!text.isEmpty()) {
            setName(text);
            m_vendorId.clear();
            m_originatingPreset.clear();
        }
        return true;
    }
    case ColorRole:
        m_color = value.value<ZVColor>();
        return true;
    case UidRole:
        m_uid = value.toString();
        // The uid and the colour text each set the type, so whichever was set last decides it.
        m_type = LIBRARY_COLOR;
        return true;
    case ColorTextRole:
        m_colorText = value.toString();
        m_type = EXPLICIT_COLOR;
        return true;
    case UserListRole:
        m_userList = value.toBool();
        return true;
    case ShownRole:
        m_shown = value.toBool() ? 1 : 0;
        return true;
    case OriginatingPresetRole:
        m_originatingPreset = value.toString();
        return true;
    case VendorIdRole:
        m_vendorId = value.toString();
        return true;
    default:
        return false;
    }
}

QStringList ZVColorLibraryItem::mimeTypes() const
{
    // A node with neither a uid nor colour text offers no MIME type, so it cannot be dragged as a
    // colour.
    if (m_uid.isEmpty() && m_colorText.isEmpty())
        return {};
    return {QString::fromLatin1(kColorMimeType)};
}

bool ZVColorLibraryItem::writeMimeData(const QString &mimeType, QDataStream &stream) const
{
    if (mimeType != QLatin1String(kColorMimeType))
        return false;
    // The stream holds two byte arrays: the uid, which may be empty, then the colour text, both as
    // UTF-8.
    stream << m_uid.toUtf8() << m_color.toString().toUtf8();
    return true;
}

ColorRecords ZVColorLibraryItem::colorRecords() const
{
    ColorRecords records;
    for (const ZVColorLibraryItem *c : m_children) {
        // Colours without a uid are left out, so explicit colour-text entries never reach a file.
        if (!c->m_uid.isEmpty())
            records.append(c->m_uid, c->m_name, c->m_color.toString(), c->m_originatingPreset, c->m_vendorId);
    }
    return records;
}

QDomElement ZVColorLibraryItem::writeXml(QDomDocument &document, bool *ok, const QString &format,
                                         bool isUserLibrary) const
{
    // Any format other than "FS3" gives a null element and sets *ok to false. ok may be null.
    if (format != QLatin1String(kFormatFs3)) {
        if (ok)
            *ok = false;
        return {};
    }
    QDomElement list = FS3ProjectHelper::writeColorLibrary(document, colorRecords());
    list.setAttribute(QStringLiteral("name"), m_name);
    list.setAttribute(QStringLiteral("isUserLibrary"), isUserLibrary ? 1 : 0);
    if (ok)
        *ok = true;
    return list;
}
