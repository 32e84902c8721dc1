#pragma once

#include "xmlnode.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DeviceDictionary;
class PropertyMapper;

// Reading and writing the values of the map file's object elements. Every
// value is the text content of one child element; a value that does not
// parse gives the caller's "unreadable" value.
namespace XmlValues {


quint64 hex(const QString &text, quint64 unreadable);
qint64 signedHex(const QString &text, qint64 unreadable);
quint64 decimal(const QString &text, quint64 unreadable);
qint64 signedDecimal(const QString &text, qint64 unreadable);
double real(const QString &text, double unreadable);

// Calls visit(tag, value, node) for every child element of node, in order;
// the value is the element's first child's.
template<typename Visit>
void forEachValue(const XmlNode &node, Visit &&visit)
{
    for (const XmlNode &child : node.children) {
        if (child.isElement())
            visit(child.name, child.firstValue(), child);
    }
}

// Appends the hexadecimal uid of a list element; an unreadable one is skipped.
void appendUid(QList<quint64> &uids, const QString &text);

// Upper-case hexadecimal without prefix; a negative number keeps its sign.
QString hexText(quint64 value);
QString signedHexText(qint64 value);
// Fixed point with six decimals, upper-cased.
QString realText(double value);

// The text with every character XML 1.0 cannot hold (control characters but
// tab, line feed and carriage return; U+FFFE, U+FFFF; a surrogate outside a
// pair) replaced by U+FFFD, so that a written file always parses again.
QString xmlText(const QString &value);

// Appends <tag>text</tag> to parent, the text made writable by xmlText.
void append(QDomDocument &document, QDomElement &parent, const QString &tag, const QString &text);

// True when name can be written as an element name.
bool isElementName(const QString &name);

// The "properties" element: one child per stored property, named by its
// token among the candidates and holding the device value; properties with
// no token among them and the zero-based DMX offset are left out.
QDomElement propertiesElement(QDomDocument &document, const QHash<QString, QString> &properties,
                              const QStringList &candidates, const PropertyMapper *mapper);

// Token candidates of a device: its memory-map tokens, those of every
// product-code variant covering it, then its static value names.
QStringList candidateTokens(const DeviceDictionary *dictionary, quint64 serial);

} // namespace XmlValues
