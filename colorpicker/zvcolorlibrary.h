#pragma once

#include "colorreferenceresolver.h"
#include "zvcolor.h"
#include "zvcolorlibraryitem.h"
#include "zvcolorlibraryroles.h"

#include <QAbstractItemModel>
#include <QDomDocument>
#include <QModelIndexList>
#include <QPixmap>

#include <functional>

class FS3ProjectHelper;
class QMimeData;

// The process-wide colour library: named lists of colours in a two-level
// item model (root -> lists -> colours), with the hidden "Explicit Colors"
// cache of colours referenced by colour text alone, the "Project Swatches"
// favourites (never saved), the user's lists (saved to the user colour
// file after every change, or once at the end of an operation that holds
// saving), preset lists and imports.
//
// Colour references are "{uid}" followed by a colour text, or either part
// alone; the library resolves them for drag data, pickers and effects, and
// instance() installs it as the resolver of the swatch and drag helpers.
//
// The model's invalid index holds one row, the root (rootIndex()), so that
// every index has a parent chain that ends at the invalid index; only
// column 0 has children. GUI thread only.
class ZVColorLibrary : public QAbstractItemModel, public ColorReferenceResolver
{
    Q_OBJECT

public:
    using ItemType = ZVColorLibraryItem::ItemType;
    using SwatchIconFunction = std::function<QPixmap(const ZVColor &)>;

    static ZVColorLibrary *instance();
    // A separate library (tests); instance() is the program's.
    explicit ZVColorLibrary(QObject *parent = nullptr);
    ~ZVColorLibrary() override;

    // References.
    static QString uidFromReference(const QString &reference);
    static QString colorTextFromReference(const QString &reference);
    ZVColor colorForReference(const QString &reference) override;
    QString displayNameForReference(const QString &reference, int mode) override;

    QModelIndex rootIndex() const;
    QModelIndex findList(const QString &name) const;
    QModelIndex findColorByUid(const QString &uid) const;
    bool containsUid(const QString &uid) const { return findColorByUid(uid).isValid(); }
    QModelIndex findColorByText(const QString &colorText) const;
    bool isList(const QModelIndex &index) const;
    bool isSavedList(const QModelIndex &index) const;
    QString uniqueListName(const QString &name) const;
    QModelIndex findOrCreateList(const QString &name, bool hidden);

    QString addColorToList(const ZVColor &color, const QString &uid, const QString &listName,
                           const QString &originatingPreset, const QString &vendorId);
    void addNamedColor(const ZVColor &color, const QString &name, const QString &uid, const QString &listName,
                       const QString &vendorId, const QString &originatingPreset);
    QString copyColorToList(const QString &uid, const QString &listName);
    QString qualifiedName(const QString &uid) const;
    QString renameColor(const QString &uid, const QString &newName, bool keepExtras);

    void setHoldSaving(bool hold);
    bool holdSaving() const { return m_holdSaving; }
    bool savePending() const { return m_savePending; }
    void setSwatchIconFunction(SwatchIconFunction function) { m_swatchIconFunction = std::move(function); }
    QPixmap swatchIcon(const ZVColor &color) const;
    bool builtInListsFilled() const { return m_builtInListsFilled; }
    void setBuiltInListsFilled() { m_builtInListsFilled = true; }
    ZVColor defaultColor() const { return m_defaultColor; }

    // Files.
    static QString userDataFolder();
    static QString userFilePath();
    // The folder of "*.zvcolors" presets: "Presets" beside the program unless set.
    static QString presetFolder();
    static void setPresetFolder(const QString &folder);
    void loadFile(const QString &path);
    void loadPresets();
    // Writes the user file through a temporary file; false (and a warning)
    // when it was not written: not loaded yet, a bad user file kept, a name
    // the file cannot hold, or a failed write. The file is then kept as it
    // was, and the first failure after a good save emits userFileNotSaved.
    bool saveUserFile();
    // Why a colour or list name cannot be kept in a colour file (a control
    // character or an unpaired surrogate, which XML cannot hold); empty when
    // it can. setData refuses such a name.
    static QString nameProblem(const QString &name);
    QDomDocument exportDocument(const QModelIndexList &indexes, const QString &listName) const;
    // Writes exportDocument to `path`; false (and a warning) on failure.
    bool exportToFile(const QModelIndexList &indexes, const QString &listName, const QString &path) const;
    bool userFileLoaded() const { return m_userFileLoaded; }
    // True while the user file on disk could not be read: it is kept and never overwritten.
    bool userFileRefused() const { return m_userFileRefused; }
    // Start-up order: built-in lists (filled by `fillBuiltIn`), presets, user file; once per library.
    void loadStartupLists(const std::function<void(ZVColorLibrary *)> &fillBuiltIn);
    // Number of user-file writes so far (diagnostics and tests).
    int userFileWrites() const { return m_userFileWrites; }

    // QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

public Q_SLOTS:
    void createColorList(QString colorListName, bool isUserList);
    void handleInsertColor(QString uid, QString name, QString valueString, QString originatingPreset,
                           QString listId, QString vendorID);
    void onColorLibraryListChanged(QString listId);

Q_SIGNALS:
    void changed(QString listId);
    void addedColorToList(const QModelIndex &listId);
    // The user file could not be written and was kept as it was; `text`
    // tells the user why. Emitted once until a save goes through again.
    void userFileNotSaved(const QString &text);

private:
    class SaveBatch;
    ZVColorLibraryItem *itemFor(const QModelIndex &index) const;
    QModelIndex indexFor(ZVColorLibraryItem *item) const;
    QModelIndex findColorByKey(const QString &key, QString (ZVColorLibraryItem::*field)() const) const;
    void requestSave();
    void readDocumentInto(const QDomDocument &document, FS3ProjectHelper *helper);
    bool writeText(const QByteArray &text, const QString &path, const char *what, QString *reason = nullptr) const;
    void userFileSaved(bool saved, const QString &reason);

    ZVColorLibraryItem *m_root = nullptr;
    ZVColor m_defaultColor;
    SwatchIconFunction m_swatchIconFunction;
    bool m_builtInListsFilled = false;
    bool m_destroying = false;
    bool m_userFileLoaded = false;
    bool m_holdSaving = false;
    bool m_savePending = false;
    bool m_userFileRefused = false;
    bool m_userFileSaveFailing = false;
    int m_userFileWrites = 0;
};
