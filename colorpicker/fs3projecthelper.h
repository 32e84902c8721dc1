#pragma once

#include <QDomDocument>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QXmlStreamWriter;

// The colours of one list as the files store them, position by position.
struct ColorRecords
{
    QStringList uids, names, values, originatingPresets, vendorIds;
    void append(const QString &uid, const QString &name, const QString &value, const QString &preset,
                const QString &vendorId);
};

// Reads and writes the list elements of colour library files. A short-lived
// object without state: whoever reads a document connects insertList and
// insertColor to the library first and deletes the helper afterwards.
//
// Format (no XML declaration): "ColorLibraryList" holds "ColorLibrary"
// elements (name, isUserLibrary), each holding "Color" elements (name, uid,
// value, originatingPreset, colorId).
class FS3ProjectHelper : public QObject
{
    Q_OBJECT

public:
    // Makes a list name unique among the lists already present.
    using UniqueListName = std::function<QString(const QString &)>;

    explicit FS3ProjectHelper(UniqueListName uniqueListName, QObject *parent = nullptr);

    static QDomElement writeColorLibrary(QDomDocument &document, const QStringList &uids, const QStringList &names,
                                         const QStringList &values, const QStringList &originatingPresets,
                                         const QStringList &vendorIds);

    static QDomElement writeColorLibrary(QDomDocument &document, const ColorRecords &records);
    // The same "ColorLibrary" element written straight to a stream, with its
    // "name" and "isUserLibrary" attributes (large user files are written
    // this way, without building a document first).
    static void writeColorLibrary(QXmlStreamWriter &writer, const ColorRecords &records, const QString &name,
                                  bool isUserLibrary);

    // Emits one insertList per "ColorLibrary" element (at any depth) and one
    // insertColor per "Color" element in it. Sets *error to "Found NULL
    // ZVColorLibrary element" for a list without colours; returns true.
    bool readDocument(const QDomDocument &document, QString *error);

Q_SIGNALS:
    void insertColor(QString uid, QString name, QString valueString, QString originatingPreset, QString listId,
                     QString vendorID);
    void insertList(QString name, bool isUserList);

private:
    UniqueListName m_uniqueListName;
};
