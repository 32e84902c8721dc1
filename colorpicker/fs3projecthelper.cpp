/*
 * Writes colour-library records as ColorLibrary elements with Color children, either into a DOM
 * document or through a stream writer, and reads a DOM document back by emitting signals instead
 * of building objects. ColorRecords keeps five parallel string lists that append adds to together,
 * and both writers walk them by uid index. readDocument emits insertList for each ColorLibrary
 * element before the insertColor signals of that element's Color children, so receivers can file
 * each colour under the list just announced. List names pass through m_uniqueListName when one is
 * set.
 */
#include "fs3projecthelper.h"

#include <QDomNodeList>
#include <QXmlStreamWriter>

namespace {
const QString kList = QStringLiteral("ColorLibrary");
const QString kColor = QStringLiteral("Color");
// Stands in for a colour's name or value when the attribute is absent on reading.
const QString kMissing = QStringLiteral("empty attribute");
const QString kName = QStringLiteral("name");
const QString kUid = QStringLiteral("uid");
const QString kValue = QStringLiteral("value");
const QString kPreset = QStringLiteral("originatingPreset");
const QString kColorId = QStringLiteral("colorId");
const QString kIsUser = QStringLiteral("isUserLibrary");

// Gives an empty string past the end, so a list shorter than uids yields empty attributes instead
// of an out-of-range at().
QString at(const QStringList &l, qsizetype i)
{
    return i < l.size() ? l.at(i) : QString();
}
} // namespace

void ColorRecords::append(const QString &uid, const QString &name, const QString &value, const QString &preset,
                          const QString &vendorId)
{
    uids << uid;
    names << name;
    values << value;
    originatingPresets << preset;
    vendorIds << vendorId;
}

QDomElement FS3ProjectHelper::writeColorLibrary(QDomDocument &document, const ColorRecords &records)
{
    return writeColorLibrary(document, records.uids, records.names, records.values, records.originatingPresets,
                             records.vendorIds);
}

void FS3ProjectHelper::writeColorLibrary(QXmlStreamWriter &writer, const ColorRecords &records, const QString &name,
                                         bool isUserLibrary)
{
    writer.writeStartElement(kList);
    writer.writeAttribute(kName, name);
    writer.writeAttribute(kIsUser, isUserLibrary ? QStringLiteral("1") : QStringLiteral("0"));
    // The uids list sets the number of Color elements; extra entries in the other lists are
    // ignored.
    for (qsizetype i = 0; i < records.uids.size(); ++i) {
        writer.writeEmptyElement(kColor);
        writer.writeAttribute(kName, at(records.names, i));
        writer.writeAttribute(kUid, records.uids.at(i));
        writer.writeAttribute(kValue, at(records.values, i));
        writer.writeAttribute(kPreset, at(records.originatingPresets, i));
        writer.writeAttribute(kColorId, at(records.vendorIds, i));
    }
    writer.writeEndElement();
}

FS3ProjectHelper::FS3ProjectHelper(UniqueListName uniqueListName, QObject *parent)
    : QObject(parent)
    , m_uniqueListName(std::move(uniqueListName))
{
}

QDomElement FS3ProjectHelper::writeColorLibrary(QDomDocument &document, const QStringList &uids,
                                                const QStringList &names, const QStringList &values,
                                                const QStringList &originatingPresets, const QStringList &vendorIds)
{
    // The element is returned without being attached to the document, and it carries no name or
    // isUserLibrary attribute, unlike the stream form; the caller appends it where it belongs.
    QDomElement list = document.createElement(kList);
    for (qsizetype i = 0; i < uids.size(); ++i) {
        QDomElement color = document.createElement(kColor);
        color.setAttribute(kName, at(names, i));
        color.setAttribute(kUid, uids.at(i));
        color.setAttribute(kValue, at(values, i));
        color.setAttribute(kPreset, at(originatingPresets, i));
        color.setAttribute(kColorId, at(vendorIds, i));
        list.appendChild(color);
    }
    return list;
}

bool FS3ProjectHelper::readDocument(const QDomDocument &document, QString *error)
{
    const QDomNodeList lists = document.elementsByTagName(kList);
    for (int i = 0; i < lists.count(); ++i) {
        const QDomElement list = lists.at(i).toElement();
        bool numeric = false;
        // A missing or non-numeric attribute leaves numeric false, so the list counts as not a
        // user library; any nonzero number makes it one.
        const int isUser = list.attribute(QStringLiteral("isUserLibrary")).toInt(&numeric, 10);
        const QString name = m_uniqueListName ? m_uniqueListName(list.attribute(QStringLiteral("name")))
                                              : list.attribute(QStringLiteral("name"));
        Q_EMIT insertList(name, numeric && isUser != 0);
        QDomElement color = list.firstChildElement(kColor);
        // The list has already been announced. The error text is set, reading goes on with the
        // next list, and the method still returns true.
        if (color.isNull()) {
            if (error)
                *error = tr("Found NULL ZVColorLibrary element");
            continue;
        }
        for (; !color.isNull(); color = color.nextSiblingElement(kColor)) {
            // Each colour is given the list's possibly renamed name, matching the name sent with
            // insertList.
            Q_EMIT insertColor(color.attribute(QStringLiteral("uid")), color.attribute(QStringLiteral("name"), kMissing),
                             color.attribute(QStringLiteral("value"), kMissing),
                             color.attribute(QStringLiteral("originatingPreset")),
                             name, color.attribute(QStringLiteral("colorId")));
        }
    }
    return true;
}
