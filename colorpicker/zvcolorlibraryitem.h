#pragma once

#include "zvcolor.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDataStream;
struct ColorRecords;
class QDomDocument;

// One node of the colour library: the root, a list (its children are
// colours) or a colour. A node owns its children; its QObject parent is its
// parent node. A list keeps a key table (uid or colour text -> colour) for
// reference look-ups and a count of its children's names, so that unique
// naming stays one hash look-up per candidate name.
class ZVColorLibraryItem : public QObject
{
    Q_OBJECT

public:
    enum ItemType { CONTAINER_ITEM = 0, LIBRARY_COLOR = 1, EXPLICIT_COLOR = 2 };

    explicit ZVColorLibraryItem(ZVColorLibraryItem *parent = nullptr);
    ~ZVColorLibraryItem() override;

    virtual QVariant data(int role, int column) const;
    virtual bool setData(const QVariant &value, int role);
    virtual QStringList mimeTypes() const;
    virtual bool writeMimeData(const QString &mimeType, QDataStream &stream) const;

    // The "ColorLibrary" element of a list; only the format "FS3" is known.
    QDomElement writeXml(QDomDocument &document, bool *ok, const QString &format, bool isUserLibrary) const;

    // The colours of a list that files store (those with a uid), in row order.
    ColorRecords colorRecords() const;

    // Tree.
    ZVColorLibraryItem *parentItem() const { return m_parent; }
    const QList<ZVColorLibraryItem *> &children() const { return m_children; }
    int childCount() const { return int(m_children.size()); }
    ZVColorLibraryItem *child(int row) const;
    int row() const;
    void insertChild(int position, ZVColorLibraryItem *item);
    void appendChild(ZVColorLibraryItem *item) { insertChild(childCount(), item); }
    // Takes the child out of the tree (and the key table); the caller deletes it.
    ZVColorLibraryItem *takeChild(int position);

    // Key table of a list.
    void registerKey(const QString &key, ZVColorLibraryItem *item);
    ZVColorLibraryItem *itemForKey(const QString &key) const { return m_keys.value(key); }
    // Names of the children.
    bool hasChildNamed(const QString &name) const { return m_childNames.value(name) > 0; }
    // `base` when no child bears it, else the first of "base 2", "base 3", ...
    // that none bears.
    QString uniqueChildName(const QString &base) const;

    // Fields.
    QString name() const { return m_name; }
    void setName(const QString &name);
    ZVColor color() const { return m_color; }
    void setColor(const ZVColor &color) { m_color = color; }
    QString uid() const { return m_uid; }
    QString colorText() const { return m_colorText; }
    QPixmap swatchIcon() const { return m_swatchIcon; }
    void setSwatchIcon(const QPixmap &icon) { m_swatchIcon = icon; }
    QString vendorId() const { return m_vendorId; }
    ItemType itemType() const { return m_type; }
    bool isShown() const { return m_shown != 0; }
    bool isUserList() const { return m_userList; }
    void setUserList(bool userList) { m_userList = userList; }
    QString originatingPreset() const { return m_originatingPreset; }

private:
    void countName(const QString &name, int delta);

    QList<ZVColorLibraryItem *> m_children;
    QHash<QString, ZVColorLibraryItem *> m_keys;
    ZVColorLibraryItem *m_parent = nullptr;
    QString m_name;
    ZVColor m_color;
    QString m_uid;
    QString m_colorText;
    QPixmap m_swatchIcon;
    QString m_vendorId;
    ItemType m_type = CONTAINER_ITEM;
    int m_shown = 1;
    bool m_userList = false;
    QString m_originatingPreset;
    QHash<QString, int> m_childNames;
    // Per base name, the last number uniqueChildName found taken: numbers
    // below it stay taken until a child's name goes away, which clears it.
    mutable QHash<QString, int> m_numberHints;
};
