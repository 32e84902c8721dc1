#include "xmlnode.h"

#include <QDomNode>

XmlNode::~XmlNode()
{
    if (children.isEmpty())
        return;
    // Every node is emptied of its children before it is destroyed, so no
    // destructor below this one has a subtree left to free.
    QList<XmlNode> pending = std::move(children);
    while (!pending.isEmpty()) {
        XmlNode node = std::move(pending.last());
        pending.removeLast();
        for (XmlNode &child : node.children)
            pending.append(std::move(child));
        node.children.clear();
    }
}

QString XmlNode::firstValue() const
{
    return children.isEmpty() ? QString() : children.first().value;
}

QString XmlNode::text() const
{
    QString result = QStringLiteral(""); // empty but never null, as an element's text always was
    // Depth first in document order, with a stack of the siblings still to
    // visit rather than recursion.
    QList<std::pair<const XmlNode *, qsizetype>> open{{this, 0}};
    while (!open.isEmpty()) {
        auto &[node, next] = open.last();
        if (next == node->children.size()) {
            open.removeLast();
            continue;
        }
        const XmlNode &child = node->children.at(next++);
        if (child.kind == Kind::Text)
            result += child.value;
        else if (child.isElement() && !child.children.isEmpty())
            open.append({&child, 0});
    }
    return result;
}

XmlNode XmlNode::fromDom(const QDomNode &node)
{
    XmlNode result;
    if (node.isElement()) {
        result.name = node.nodeName();
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            result.children.append(fromDom(child));
    } else {
        result.kind = node.isText() || node.isCDATASection() ? Kind::Text : Kind::Other;
        result.value = node.nodeValue();
    }
    return result;
}
