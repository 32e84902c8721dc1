// Files of the colour library: the user colour file, preset files, import
// and export. All share one XML format (see FS3ProjectHelper).
//
// The user file is written through WholeFileWriter: it is replaced only when
// the whole text was made and reached the disk; a failed save keeps the file
// as it was and is announced once (userFileNotSaved). A user file that
// exists but cannot be read is kept as it is (and copied to
// "userColors.xml.bak"): saving is refused with a warning until a readable
// user file was loaded, so the user's lists are never overwritten by the few
// colours of this session.

#include "colorpickerlog.h"
#include "fs3projecthelper.h"
#include "wholefilewriter.h"
#include "zvcolorlibrary.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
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

bool ZVColorLibrary::writeText(const QByteArray &text, const QString &path, const char *what,
                               QString *reason) const
{
    qCDebug(lcColorPicker).noquote() << text;
    QString error;
    if (WholeFileWriter::save(path, text, &error, QIODevice::Text))
        return true;
    qCWarning(lcColorPicker).noquote() << "Could not write the" << what << path << ":" << error;
    if (reason)
        *reason = error;
    return false;
}

QString ZVColorLibrary::nameProblem(const QString &name)
{
    // The characters an XML 1.0 file can hold: tab, line feed, carriage
    // return, and from U+0020 on except unpaired surrogates, U+FFFE, U+FFFF.
    const auto code = [](char16_t u) { return QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate())
            return tr("The name holds a broken character (the unpaired surrogate U+%1), which a color file "
                      "cannot hold.")
                .arg(code(u));
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            return tr("The name holds the control character U+%1, which a color file cannot hold.").arg(code(u));
    }
    return {};
}

void ZVColorLibrary::userFileSaved(bool saved, const QString &reason)
{
    // Told once per run of failed saves: every later change would fail the
    // same way until a save goes through again.
    const bool wasFailing = m_userFileSaveFailing;
    m_userFileSaveFailing = !saved;
    if (!saved && !wasFailing)
        Q_EMIT userFileNotSaved(tr("Your color lists could not be saved to %1, which is kept as it was. "
                                   "Changes are not saved until the file can be written.\n%2")
                                    .arg(QDir::toNativeSeparators(userFilePath()), reason));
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
    // The writer stops at a character the file cannot hold and leaves the
    // rest of the text broken: such a text never replaces the file.
    if (writer.hasError()) {
        qCWarning(lcColorPicker).noquote() << "The user colour file was not written: a name holds a character "
                                              "the file cannot hold";
        userFileSaved(false, tr("A name holds a character that the file cannot hold."));
        return false;
    }
    if (text.startsWith('\n')) // the writer's line break before the first element
        text.remove(0, 1);
    if (!QDir().mkpath(userDataFolder())) {
        qCWarning(lcColorPicker).noquote() << "Could not create the folder" << userDataFolder();
        userFileSaved(false, tr("The folder %1 could not be made.").arg(QDir::toNativeSeparators(userDataFolder())));
        return false;
    }
    ++m_userFileWrites;
    QString reason;
    const bool saved = writeText(text, userFilePath(), "user colour file", &reason);
    userFileSaved(saved, reason);
    return saved;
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
    // The document form writes any character as it stands: a name the file
    // cannot hold would leave an export that no import reads.
    QStringList names {listName};
    for (const QModelIndex &index : indexes) {
        if (const ZVColorLibraryItem *item = itemFor(index))
            names << item->name();
    }
    for (const QString &name : std::as_const(names)) {
        if (const QString problem = nameProblem(name); !problem.isEmpty()) {
            qCWarning(lcColorPicker).noquote() << "Colour export" << path << "not written:" << problem;
            return false;
        }
    }
    return writeText(exportDocument(indexes, listName).toString(kIndent).toUtf8(), path, "colour export file");
}
