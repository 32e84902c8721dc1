#pragma once

#include <QList>
#include <QString>

class QDomNode;

// One node of a map-file element, as the document tree the map file has
// always been read into holds it: an element with its name and every child
// node, a text (or CDATA) node with its text, or another node (comment,
// processing instruction, entity reference) with its value. Readers that
// walked the document tree walk these trees with the same results.
struct XmlNode
{
    enum class Kind { Element, Text, Other };

    XmlNode() = default;
    XmlNode(Kind nodeKind, const QString &nodeName, const QString &nodeValue)
        : kind(nodeKind)
        , name(nodeName)
        , value(nodeValue)
    {
    }
    XmlNode(const XmlNode &) = default;
    XmlNode(XmlNode &&) noexcept = default;
    XmlNode &operator=(const XmlNode &) = default;
    XmlNode &operator=(XmlNode &&) noexcept = default;
    // Frees the subtree without recursion, however deep the file nested it.
    ~XmlNode();

    Kind kind = Kind::Element;
    QString name;  // an element's tag name
    QString value; // a text's or other node's value; null for an element
    QList<XmlNode> children;

    bool isElement() const { return kind == Kind::Element; }
    // The value of the first child node: empty (null) without one, and for
    // an element as the first child.
    QString firstValue() const;
    // Every text below this node in document order, comments left out.
    QString text() const;

    // The tree of a parsed document node (its element, text and other nodes).
    static XmlNode fromDom(const QDomNode &node);

    friend bool operator==(const XmlNode &a, const XmlNode &b)
    {
        return a.kind == b.kind && a.name == b.name && a.value == b.value
            && a.value.isNull() == b.value.isNull() && a.children == b.children;
    }
};
