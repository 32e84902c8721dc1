/*
 * Implements the process-wide colour library as a two-level item model whose items carry their own
 * parent pointers, so indexes are built straight from item pointers and rows. Colour references
 * resolve through each list's key table, which maps uids and colour texts to items; colour text
 * met without a uid is cached in the hidden explicit list. Adding, copying and renaming go through
 * setData and addColorToList, which request a save whenever a saved (editable user) list changes.
 * SaveBatch and m_holdSaving turn the several requests of one operation into a single write of the
 * user file. Teardown sets m_destroying first so that no change made while deleting items writes
 * the file.
 */
#include "zvcolorlibrary.h"

#include "fs3projecthelper.h"
#include "swatchhelpers.h"

#include <QMimeData>
#include <QUuid>

using namespace ZVColorLibraryRoles;

namespace {
// Hidden cache list that colorForReference fills with colours known only by their text.
const QString kExplicitColors = QStringLiteral("Explicit Colors");
// Shown favourites list; flags never makes it editable, so isSavedList is false for it and its
// changes never request a save.
const QString kProjectSwatches = QStringLiteral("Project Swatches");
const QString kDefaultColorName = QStringLiteral("Color");
// Children of every item except an explicit colour get this many columns, titled by headerData.
constexpr int kColumns = 2;
} // namespace

// Holds saving for one operation made of several changes, so that it writes
// the user file at most once, at its end (unless an outer hold goes on).
class ZVColorLibrary::SaveBatch
{
public:
    // Remembers the outer hold state so nested batches restore it; only the outermost batch
    // (m_wasHeld false) writes.
    explicit SaveBatch(ZVColorLibrary *library)
        : m_library(library)
        , m_wasHeld(library->m_holdSaving)
    {
        library->m_holdSaving = true;
    }
    // Example: addNamedColor's batch wraps renameColor's batch; the inner one restores hold to
    // true and writes nothing, the outer one then finds m_savePending set by both steps and writes
    // once.
    ~SaveBatch()
    {
        m_library->m_holdSaving = m_wasHeld;
        if (!m_wasHeld && m_library->m_savePending) {
            m_library->m_savePending = false;
            m_library->saveUserFile();
        }
    }
    SaveBatch(const SaveBatch &) = delete;
    SaveBatch &operator=(const SaveBatch &) = delete;

private:
    ZVColorLibrary *m_library;
    bool m_wasHeld;
};

ZVColorLibrary *ZVColorLibrary::instance()
{
    // Built once on first call as a function-local static and installed as the reference resolver
    // before any caller gets it; it is never deleted, so the resolver stays valid until exit.
    static ZVColorLibrary *library = [] {
        auto *created = new ZVColorLibrary; // lives until the process ends
        installColorReferenceResolver(created);
        return created;
    }();
    return library;
}

ZVColorLibrary::ZVColorLibrary(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(new ZVColorLibraryItem)
    , m_defaultColor(Qt::magenta)
{
    // Both built-in lists are created here, before any preset or user list; Project Swatches is
    // marked a user list, but flags still keeps it from being editable, so it is never saved.
    findOrCreateList(kExplicitColors, true);
    const QModelIndex swatches = findOrCreateList(kProjectSwatches, false);
    setData(swatches, true, UserListRole);
}

ZVColorLibrary::~ZVColorLibrary()
{
    // Set first so that setData, removeRows and renameColor, if called while items go away, do not
    // request a save.
    m_destroying = true;
    // Uninstalls only when this library is the installed resolver, so destroying a separate test
    // library leaves instance() hooked up.
    if (&colorReferenceResolver() == this)
        installColorReferenceResolver(nullptr);
    // The reset brackets freeing the root for attached views; with m_root null, index, rowCount
    // and columnCount answer empty.
    beginResetModel();
    delete m_root;
    m_root = nullptr;
    endResetModel();
}

// ---------------------------------------------------------------- references

QString ZVColorLibrary::uidFromReference(const QString &reference)
{
    return uidFromColorReference(reference);
}

QString ZVColorLibrary::colorTextFromReference(const QString &reference)
{
    return ::colorTextFromReference(reference);
}

ZVColor ZVColorLibrary::colorForReference(const QString &reference)
{
    // Two paths: a reference with a uid, or with no text at all, is looked up by uid across all
    // lists and falls back to its own text or the default colour; text alone goes through the
    // explicit cache. Example: "{x}" with no match and no text gives magenta; "{x}" plus a text
    // gives the parsed text.
    const QString uid = uidFromReference(reference);
    const QString text = colorTextFromReference(reference);
    if (!uid.isEmpty() || text.isEmpty()) {
        if (!uid.isEmpty()) {
            for (const ZVColorLibraryItem *list : m_root->children()) {
                // The first list in row order that knows the key wins.
                if (const ZVColorLibraryItem *hit = list->itemForKey(uid))
                    return hit->color();
            }
        }
        return text.isEmpty() ? m_defaultColor : ZVColor(text);
    }
    // Text alone is served from the explicit cache, which gains an entry the first time a text is
    // seen so later references reuse it.
    ZVColorLibraryItem *explicitList = itemFor(findOrCreateList(kExplicitColors, true));
    if (const ZVColorLibraryItem *hit = explicitList->itemForKey(text))
        return hit->color();
    const ZVColor parsed(text);
    // The hidden cache grows without telling views.
    auto *item = new ZVColorLibraryItem(explicitList);
    item->setData(text, ColorTextRole);
    item->setColor(parsed);
    item->setName(text);
    explicitList->appendChild(item);
    // Registered under its text so the itemForKey look-up above finds it next time.
    explicitList->registerKey(text, item);
    return parsed;
}

QString ZVColorLibrary::displayNameForReference(const QString &reference, int mode)
{
    // An entry found by uid gives its name; otherwise one found by colour text gives that text.
    // With neither, mode 1 echoes the whole reference, mode 2 the parsed colour's n-channel text
    // or name, and any other mode an empty string.
    const QString uid = uidFromReference(reference);
    const QString text = colorTextFromReference(reference);
    QString result;
    if (const QModelIndex byUid = findColorByUid(uid); byUid.isValid())
        result = itemFor(byUid)->name();
    else if (const QModelIndex byText = findColorByText(text); byText.isValid())
        result = itemFor(byText)->colorText();
    if (!result.isEmpty())
        return result;
    if (mode == 1)
        return reference;
    if (mode == 2) {
        const ZVColor parsed(text);
        return parsed.spec() == ZVColor::Nchannel ? parsed.nchannelText() : parsed.name();
    }
    return {};
}

// ---------------------------------------------------------------- look-ups

ZVColorLibraryItem *ZVColorLibrary::itemFor(const QModelIndex &index) const
{
    // Every index stores its item in internalPointer, so an invalid index maps to null and
    // anything else is a cast.
    return index.isValid() ? static_cast<ZVColorLibraryItem *>(index.internalPointer()) : nullptr;
}

QModelIndex ZVColorLibrary::indexFor(ZVColorLibraryItem *item) const
{
    if (!item)
        return {};
    // The row comes from the item's position in its parent and the column is always 0.
    return createIndex(item->row(), 0, item);
}

QModelIndex ZVColorLibrary::rootIndex() const
{
    // The root sits at row 0, column 0 under the invalid index, matching index() and rowCount().
    return m_root ? createIndex(0, 0, m_root) : QModelIndex();
}

QModelIndex ZVColorLibrary::findList(const QString &name) const
{
    // Linear scan; with duplicate names the lowest row wins.
    const QList<ZVColorLibraryItem *> &lists = m_root->children();
    for (int row = 0; row < lists.size(); ++row) {
        if (lists.at(row)->name() == name)
            return createIndex(row, 0, lists.at(row));
    }
    return {};
}

QModelIndex ZVColorLibrary::findColorByKey(const QString &key, QString (ZVColorLibraryItem::*field)() const) const
{
    // An empty uid or text never matches, so a reference lacking that part falls through to the
    // other look-up.
    if (key.isEmpty())
        return {};
    // Every list's key table holds its colours under their uid or colour text.
    for (ZVColorLibraryItem *list : m_root->children()) {
        // The field check makes sure the hit's uid (or colour text) really equals the key, not
        // just a string registered under it.
        if (ZVColorLibraryItem *hit = list->itemForKey(key); hit && (hit->*field)() == key)
            return indexFor(hit);
    }
    return {};
}

QModelIndex ZVColorLibrary::findColorByUid(const QString &uid) const
{
    return findColorByKey(uid, &ZVColorLibraryItem::uid);
}

QModelIndex ZVColorLibrary::findColorByText(const QString &colorText) const
{
    return findColorByKey(colorText, &ZVColorLibraryItem::colorText);
}

bool ZVColorLibrary::isList(const QModelIndex &index) const
{
    // Lists are exactly the root's children: the root has no parent index, and colours have a list
    // as parent.
    return index.isValid() && parent(index) == rootIndex();
}

bool ZVColorLibrary::isSavedList(const QModelIndex &index) const
{
    // Saved lists are editable lists, so the rule in flags (user list, column 0, not Project
    // Swatches) decides which changes reach the user file.
    return isList(index) && flags(index).testFlag(Qt::ItemIsEditable);
}

QString ZVColorLibrary::uniqueListName(const QString &name) const
{
    return m_root->uniqueChildName(name);
}

QModelIndex ZVColorLibrary::findOrCreateList(const QString &name, bool hidden)
{
    // An existing list of that name is returned as is; hidden applies only when the list is
    // created.
    if (const QModelIndex found = findList(name); found.isValid())
        return found;
    const int row = m_root->childCount();
    // insertRows tells views about the new row; the name then goes through setData, so it is
    // trimmed and refused under the same rules as a rename.
    insertRows(row, 1, rootIndex());
    const QModelIndex created = index(row, 0, rootIndex());
    setData(created, name, Qt::EditRole);
    if (hidden)
        setData(created, false, ShownRole);
    // Only the new row changed (a range from the root to a list would span
    // two parents).
    Q_EMIT dataChanged(created, created);
    return created;
}

// ---------------------------------------------------------------- adding and naming

QString ZVColorLibrary::addColorToList(const ZVColor &color, const QString &uid, const QString &listName,
                                       const QString &originatingPreset, const QString &vendorId)
{
    // The item is built and registered between beginInsertRows and endInsertRows, its fields
    // written on the item directly rather than through setData, so no per-field dataChanged or
    // save happens; one save request follows for the whole add.
    const QModelIndex list = findOrCreateList(listName, false);
    ZVColorLibraryItem *listItem = itemFor(list);
    const int n = listItem->childCount();
    beginInsertRows(list, n, n);
    auto *item = new ZVColorLibraryItem(listItem);
    listItem->appendChild(item);
    // An empty uid gets a fresh braced QUuid; a given uid is used as it is.
    item->setData(uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces) : uid, UidRole);
    item->setColor(color);
    if (m_swatchIconFunction)
        item->setSwatchIcon(m_swatchIconFunction(color));
    // Default name made unique among the list's children; callers wanting another name rename
    // afterwards.
    item->setData(listItem->uniqueChildName(kDefaultColorName), Qt::EditRole);
    item->setData(originatingPreset, OriginatingPresetRole);
    if (!vendorId.isEmpty())
        item->setData(vendorId, VendorIdRole);
    // Registered by hand because the uid went in through the item, and only setData registers
    // keys.
    listItem->registerKey(item->uid(), item);
    endInsertRows();
    if (isSavedList(list))
        requestSave();
    Q_EMIT dataChanged(list, list);
    Q_EMIT addedColorToList(list);
    return item->uid();
}

void ZVColorLibrary::addNamedColor(const ZVColor &color, const QString &name, const QString &uid,
                                   const QString &listName, const QString &vendorId,
                                   const QString &originatingPreset)
{
    // One batch covers the add and the rename, so the user file is written once at the end instead
    // of twice.
    const SaveBatch batch(this);
    // A uid the library already holds (the same file imported twice) gets a
    // new one: two entries of one uid would make every look-up by uid find
    // the first, and the name would go to the wrong entry.
    const QString freshUid = containsUid(uid) ? QString() : uid;
    const QString newUid = addColorToList(color, freshUid, listName, originatingPreset, vendorId);
    const QModelIndex added = findColorByUid(newUid);
    ZVColorLibraryItem *listItem = itemFor(added)->parentItem();
    // Made unique within the target list, where the new entry already counts as a child under its
    // default name.
    const QString finalName = listItem->uniqueChildName(name);
    renameColor(newUid, finalName, true);
}

void ZVColorLibrary::handleInsertColor(QString uid, QString name, QString valueString, QString originatingPreset,
                                       QString listId, QString vendorID)
{
    // The colour is parsed from its text; the slot's argument order differs from addNamedColor's,
    // so vendor id and preset swap places here.
    addNamedColor(ZVColor(valueString), name, uid, listId, vendorID, originatingPreset);
}

QString ZVColorLibrary::copyColorToList(const QString &uid, const QString &listName)
{
    const QModelIndex source = findColorByUid(uid);
    // The copy's originating preset is the source's "list/name", read before anything is added.
    const QString preset = qualifiedName(uid);
    if (!source.isValid())
        return {};
    const SaveBatch batch(this);
    const ZVColorLibraryItem *sourceItem = itemFor(source);
    const QString sourceName = sourceItem->name();
    // An empty uid gives the copy a new one, so look-ups by uid keep source and copy apart.
    const QString newUid = addColorToList(sourceItem->color(), QString(), listName, preset, sourceItem->vendorId());
    ZVColorLibraryItem *listItem = itemFor(findColorByUid(newUid))->parentItem();
    renameColor(newUid, listItem->uniqueChildName(sourceName), true);
    return newUid;
}

QString ZVColorLibrary::qualifiedName(const QString &uid) const
{
    const QModelIndex color = findColorByUid(uid);
    if (!color.isValid())
        return {};
    const QString name = itemFor(color)->name();
    if (name.isEmpty())
        return {};
    // Example: colour "Crimson" in list "Reds" gives "Reds/Crimson"; an unnamed colour or an
    // unknown uid gives an empty string.
    return itemFor(color)->parentItem()->name() + QLatin1Char('/') + name;
}

QString ZVColorLibrary::renameColor(const QString &uid, const QString &newName, bool keepExtras)
{
    const QModelIndex color = findColorByUid(uid);
    // Worked out before the rename: it needs a saved parent list, a loaded user file and no
    // teardown in progress.
    const bool save = !m_destroying && color.isValid() && isSavedList(parent(color)) && m_userFileLoaded;
    if (!color.isValid())
        return {};
    ZVColorLibraryItem *item = itemFor(color);
    // Read before the rename so keepExtras can write them back afterwards.
    const QString preset = item->originatingPreset();
    const QString vendorId = item->vendorId();
    // Folds setData's own save request and the one below into a single write.
    const SaveBatch batch(this);
    setData(color, newName, Qt::EditRole);
    if (keepExtras) {
        setData(color, preset, OriginatingPresetRole);
        setData(color, vendorId, VendorIdRole);
    }
    Q_EMIT dataChanged(color, color);
    if (save)
        requestSave();
    return newName;
}

// ---------------------------------------------------------------- saving

void ZVColorLibrary::requestSave()
{
    // While saving is held the request is only remembered; SaveBatch or setHoldSaving writes it
    // later.
    if (m_holdSaving) {
        m_savePending = true;
        return;
    }
    saveUserFile();
}

void ZVColorLibrary::setHoldSaving(bool hold)
{
    m_holdSaving = hold;
    // A pending save is written at once on any call, whether hold is being set or cleared.
    if (m_savePending) {
        m_savePending = false;
        saveUserFile();
    }
}

QPixmap ZVColorLibrary::swatchIcon(const ZVColor &color) const
{
    // A null pixmap when no icon function is set.
    return m_swatchIconFunction ? m_swatchIconFunction(color) : QPixmap();
}

void ZVColorLibrary::createColorList(QString colorListName, bool isUserList)
{
    const QModelIndex list = findOrCreateList(uniqueListName(colorListName), false);
    if (!list.isValid())
        return;
    itemFor(list)->setUserList(isUserList);
    // Saved only for user lists and only once the user file is loaded, so lists made before it is
    // read do not write it.
    if (isUserList && m_userFileLoaded)
        requestSave();
}

void ZVColorLibrary::onColorLibraryListChanged(QString listId)
{
    Q_EMIT changed(listId);
}

// ---------------------------------------------------------------- model

QModelIndex ZVColorLibrary::index(int row, int column, const QModelIndex &parent) const
{
    // The invalid parent has one child, the root at (0, 0); other parents give children only from
    // column 0 and within columnCount, and a row with no child gives an invalid index.
    if (!m_root)
        return {};
    if (!parent.isValid())
        return row == 0 && column == 0 ? rootIndex() : QModelIndex();
    if (parent.column() != 0 || column < 0 || column >= columnCount(parent))
        return {};
    ZVColorLibraryItem *child = itemFor(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ZVColorLibrary::parent(const QModelIndex &index) const
{
    // From the item's own parent pointer: lists without a name or with a
    // name another list also bears still find their colours.
    ZVColorLibraryItem *item = itemFor(index);
    // The root has no parent item, so its parent is the invalid index, which ends every chain.
    if (!item || !item->parentItem())
        return {};
    return indexFor(item->parentItem());
}

int ZVColorLibrary::rowCount(const QModelIndex &parent) const
{
    if (!m_root)
        return 0;
    if (!parent.isValid())
        return 1; // the root
    // Only column 0 has children, so other columns never expand.
    return parent.column() == 0 ? itemFor(parent)->childCount() : 0;
}

int ZVColorLibrary::columnCount(const QModelIndex &parent) const
{
    if (!m_root)
        return 0;
    if (!parent.isValid())
        return 1;
    // Explicit colours get no columns under them; every other item's children show two.
    return itemFor(parent)->itemType() == ZVColorLibraryItem::EXPLICIT_COLOR ? 0 : kColumns;
}

bool ZVColorLibrary::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) != 0;
}

QVariant ZVColorLibrary::data(const QModelIndex &index, int role) const
{
    const ZVColorLibraryItem *item = itemFor(index);
    // The item answers per column, so one item can give different data in its two columns.
    return item ? item->data(role, index.column()) : QVariant();
}

bool ZVColorLibrary::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ZVColorLibraryItem *item = itemFor(index);
    if (!item)
        return false;
    QVariant stored = value;
    // Names are trimmed and refused when empty, not storable in a colour file, or already borne by
    // a sibling; the root refuses only its own name. Example: "  Red " is stored as "Red" unless
    // the list already holds a "Red".
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty() || !nameProblem(text).isEmpty())
            return false;
        const ZVColorLibraryItem *parentItem = item->parentItem();
        if ((parentItem && parentItem->hasChildNamed(text)) || (!parentItem && item->name() == text))
            return false;
        stored = text;
    }
    const bool result = item->setData(stored, role);
    if ((role == UidRole || role == ColorTextRole) && item->parentItem() && !value.toString().isEmpty())
        item->parentItem()->registerKey(value.toString(), item); // found by look-ups from now on
    // A library colour's swatch icon follows every colour change.
    if (role == ColorRole && item->itemType() == ZVColorLibraryItem::LIBRARY_COLOR && m_swatchIconFunction)
        item->setSwatchIcon(m_swatchIconFunction(item->color()));
    Q_EMIT dataChanged(index, index);
    // A change to a saved list, or to a colour in one, requests a save, but not during teardown or
    // before the user file is loaded.
    if (!m_destroying && (isSavedList(parent(index)) || isSavedList(index)) && m_userFileLoaded)
        requestSave();
    return result;
}

QVariant ZVColorLibrary::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Column 0 is the swatch, any other the colour id.
    return section == 0 ? tr("Swatches") : tr("Color ID");
}

Qt::ItemFlags ZVColorLibrary::flags(const QModelIndex &index) const
{
    const ZVColorLibraryItem *item = itemFor(index);
    if (!item)
        return Qt::NoItemFlags; // the invalid index is no item a view shows
    // Only leaves, colours and empty lists, can be dragged; every item accepts drops.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (item->childCount() == 0)
        f |= Qt::ItemIsDragEnabled;
    // Editable here means saved: isSavedList tests this flag.
    if (index.column() == 0 && item->isUserList() && item->name() != kProjectSwatches)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ZVColorLibrary::insertRows(int row, int count, const QModelIndex &parent)
{
    ZVColorLibraryItem *parentItem = itemFor(parent);
    // Rows go in only under a valid item, from column 0, at a position from 0 up to the child
    // count inclusive.
    if (!parentItem || parent.column() != 0 || count < 1 || row < 0 || row > parentItem->childCount())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        parentItem->insertChild(row + i, new ZVColorLibraryItem(parentItem));
    endInsertRows();
    Q_EMIT dataChanged(parent, parent);
    return true;
}

bool ZVColorLibrary::removeRows(int row, int count, const QModelIndex &parent)
{
    ZVColorLibraryItem *parentItem = itemFor(parent);
    if (!parentItem || parentItem->childCount() == 0 || count < 1 || row < 0
        || row + count > parentItem->childCount())
        return false;
    // Decided before removal, while the first removed row still exists: removing a saved list, or
    // colours from one, requests a save.
    const bool save = !m_destroying && (isSavedList(parent) || isSavedList(index(row, 0, parent)));
    beginRemoveRows(parent, row, row + count - 1);
    // Each pass takes the same row because later rows shift up; example: row 2, count 3 of 6
    // children removes the old rows 2, 3 and 4.
    for (int i = 0; i < count; ++i) {
        // The taken item is deleted later through the event loop, not at once.
        if (ZVColorLibraryItem *taken = parentItem->takeChild(row))
            taken->deleteLater();
    }
    endRemoveRows();
    Q_EMIT dataChanged(parent, parent);
    if (save)
        requestSave();
    return true;
}

QStringList ZVColorLibrary::mimeTypes() const
{
    return m_root ? m_root->mimeTypes() : QStringList();
}

QMimeData *ZVColorLibrary::mimeData(const QModelIndexList &indexes) const
{
    QStringList references, names, presets, vendorIds;
    for (const QModelIndex &index : indexes) {
        const ZVColorLibraryItem *item = itemFor(index);
        if (!item)
            continue;
        // The uid directly followed by the colour's string, the reference form that
        // uidFromReference and colorTextFromReference split again.
        references << item->uid() + item->color().toString();
        names << item->name();
        presets << item->originatingPreset();
        vendorIds << item->vendorId();
    }
    // No item among the indexes means no drag data at all.
    if (references.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // The four lists stay parallel, one entry per item in index order; a type whose encoded text
    // is empty is left out.
    const auto store = [data](const char *type, const QStringList &fields) {
        const QByteArray text = encodeColorFields(fields);
        if (!text.isEmpty())
            data->setData(QString::fromLatin1(type), text);
    };
    store(ColorMime::kColor, references);
    store(ColorMime::kName, names);
    store(ColorMime::kOriginatingPreset, presets);
    store(ColorMime::kVendorId, vendorIds);
    return data;
}
