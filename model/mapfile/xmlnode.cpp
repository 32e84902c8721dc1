#include "xmlnode.h"

#include <QDomNode>

namespace {

void appendText(const XmlNode &node, QString &text)
{
    for (const XmlNode &child : node.children) {
        if (child.kind == XmlNode::Kind::Text)
            text += child.value;
        else if (child.isElement())
            appendText(child, text);
    }
}

} // namespace

QString XmlNode::firstValue() const
{
    return children.isEmpty() ? QString() : children.first().value;
}

QString XmlNode::text() const
{
    QString result = QStringLiteral(""); // empty but never null, as an element's text always was
    appendText(*this, result);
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
