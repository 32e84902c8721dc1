// Files of the colour library: the user colour file, preset files, import
// and export. All share one XML format (see FS3ProjectHelper).
//
// The user file is written through a temporary file that replaces it only
// when the whole text was written. A user file that exists but cannot be
// read is kept as it is (and copied to "userColors.xml.bak"): saving is
// refused with a warning until a readable user file was loaded, so the
// user's lists are never overwritten by the few colours of this session.

#include "colorpickerlog.h"
#include "fs3projecthelper.h"
#include "zvcolorlibrary.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {
const QString kUserFolderName = QStringLiteral("Oskarro Kestrune");
const QString kUserFileName = QStringLiteral("userColors.xml");
const QString kBackupSuffix = QStringLiteral(".bak");
const QString kPresetFolderName = QStringLiteral("Presets");
const QString kPresetFilter = QStringLiteral("*.zvcolors");
constexpr int kIndent = 1;

QString g_presetFolder;

// Shows the wait cursor for the lifetime of the object (GUI programs only).
class WaitCursor
{
public:
    WaitCursor()
        : m_shown(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_shown;
};

enum class ReadResult { Missing, Unreadable, Read };

ReadResult readXml(const QString &path, QDomDocument *document)
{
    QFile file(path);
    if (!file.exists())
        return ReadResult::Missing;
    const bool opened = file.open(QIODevice::ReadOnly);
    qCDebug(lcColorPicker) << "Filepath:" << path << "opened" << opened;
    if (!opened)
        return ReadResult::Unreadable;
    QString error;
    int line = 0, column = 0;
    if (!document->setContent(&file, true, &error, &line, &column)) {
        qCWarning(lcColorPicker).noquote()
            << QStringLiteral("Colour library file %1 is not readable XML (line %2, column %3: %4)")
                   .arg(path)
                   .arg(line)
                   .arg(column)
                   .arg(error);
        *document = QDomDocument();
        return ReadResult::Unreadable;
    }
    return ReadResult::Read;
}

} // namespace

QString ZVColorLibrary::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + kUserFolderName;
}

QString ZVColorLibrary::userFilePath()
{
    return userDataFolder() + QLatin1Char('/') + kUserFileName;
}

QString ZVColorLibrary::presetFolder()
{
    if (!g_presetFolder.isEmpty())
        return g_presetFolder;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kPresetFolderName;
}

void ZVColorLibrary::setPresetFolder(const QString &folder)
{
    g_presetFolder = folder;
}

void ZVColorLibrary::readDocumentInto(const QDomDocument &document, FS3ProjectHelper *helper)
{
    QString error;
    helper->readDocument(document, &error);
    if (!error.isEmpty())
        qCDebug(lcColorPicker).noquote() << error;
}

static FS3ProjectHelper *newHelper(ZVColorLibrary *library)
{
    auto *helper = new FS3ProjectHelper([library](const QString &name) { return library->uniqueListName(name); },
                                        library);
    QObject::connect(helper, &FS3ProjectHelper::insertList, library, &ZVColorLibrary::createColorList);
    QObject::connect(helper, &FS3ProjectHelper::insertColor, library, &ZVColorLibrary::handleInsertColor);
    return helper;
}

void ZVColorLibrary::loadFile(const QString &path)
{
    const WaitCursor cursor;
    setHoldSaving(true);
    const bool userFile = path.isEmpty();
    const QString file = userFile ? userFilePath() : path;
    qCDebug(lcColorPicker).noquote() << file;
    QDomDocument document;
    const ReadResult result = readXml(file, &document);
    if (userFile) {
        m_userFileRefused = result == ReadResult::Unreadable;
        if (m_userFileRefused) {
            const QString backup = file + kBackupSuffix;
            if (!QFile::exists(backup) && !QFile::copy(file, backup))
                qCWarning(lcColorPicker).noquote() << "Could not keep a copy of" << file << "as" << backup;
            qCWarning(lcColorPicker).noquote()
                << "The user colour file" << file
                << "could not be read; it is kept and colour changes are not saved until it is repaired";
        }
    }
    FS3ProjectHelper *helper = newHelper(this);
    readDocumentInto(document, helper);
    helper->deleteLater();
    if (userFile)
        m_userFileLoaded = true;
    setHoldSaving(false);
}

void ZVColorLibrary::loadPresets()
{
    const QDir folder(presetFolder());
    const QFileInfoList files =
        folder.entryInfoList(QStringList {kPresetFilter}, QDir::Files | QDir::Readable, QDir::Unsorted);
    if (files.isEmpty())
        return;
    FS3ProjectHelper *helper = newHelper(this);
    for (const QFileInfo &info : files) {
        QDomDocument document;
        if (readXml(info.filePath(), &document) == ReadResult::Read)
            readDocumentInto(document, helper);
    }
    helper->deleteLater();
}

void ZVColorLibrary::loadStartupLists(const std::function<void(ZVColorLibrary *)> &fillBuiltIn)
{
    if (m_builtInListsFilled)
        return;
    if (fillBuiltIn)
        fillBuiltIn(this);
    loadPresets();
    setBuiltInListsFilled();
    loadFile(QString());
}

bool ZVColorLibrary::writeText(const QByteArray &text, const QString &path, const char *what) const
{
    qCDebug(lcColorPicker).noquote() << text;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcColorPicker).noquote() << "Could not write the" << what << path << ":" << file.errorString();
        return false;
    }
    file.write(text);
    if (!file.commit()) {
        qCWarning(lcColorPicker).noquote() << "Could not write the" << what << path << ":" << file.errorString();
        return false;
    }
    return true;
}

bool ZVColorLibrary::saveUserFile()
{
    if (!m_userFileLoaded)
        return false;
    if (m_userFileRefused) {
        qCWarning(lcColorPicker).noquote() << "Colour changes not saved: the user colour file" << userFilePath()
                                            << "could not be read and is kept as it is";
        return false;
    }
    // Written as a stream: the same text the document form gives, without
    // building thousands of nodes first.
    QByteArray text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(kIndent);
    writer.writeStartElement(QStringLiteral("ColorLibraryList"));
    for (int row = 0; row < m_root->childCount(); ++row) {
        const QModelIndex list = index(row, 0, rootIndex());
        if (isSavedList(list)) {
            const ZVColorLibraryItem *item = itemFor(list);
            FS3ProjectHelper::writeColorLibrary(writer, item->colorRecords(), item->name(), true);
        }
    }
    writer.writeEndDocument();
    if (text.startsWith('\n')) // the writer's line break before the first element
        text.remove(0, 1);
    if (!QDir().mkpath(userDataFolder())) {
        qCWarning(lcColorPicker).noquote() << "Could not create the folder" << userDataFolder();
        return false;
    }
    ++m_userFileWrites;
    return writeText(text, userFilePath(), "user colour file");
}

QDomDocument ZVColorLibrary::exportDocument(const QModelIndexList &indexes, const QString &listName) const
{
    ColorRecords records;
    for (const QModelIndex &index : indexes) {
        const ZVColorLibraryItem *item = itemFor(index);
        if (item && !item->uid().isEmpty())
            records.append(QString(), item->name(), item->color().toString(), item->originatingPreset(),
                           item->vendorId());
    }
    QDomDocument document;
    QDomElement list = FS3ProjectHelper::writeColorLibrary(document, records);
    list.setAttribute(QStringLiteral("name"), listName);
    list.setAttribute(QStringLiteral("isUserLibrary"), 1);
    document.appendChild(list);
    return document;
}

bool ZVColorLibrary::exportToFile(const QModelIndexList &indexes, const QString &listName, const QString &path) const
{
    return writeText(exportDocument(indexes, listName).toString(kIndent).toUtf8(), path, "colour export file");
}
