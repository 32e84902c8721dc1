/*
 * Reads a map file's XML in one QXmlStreamReader pass: read runs readProlog, then readBody only if
 * the prolog succeeded, and returns the collected Result. readToken routes each body token to
 * startElement, endElement or addNode, while m_depth tracks nesting. A root child is built in
 * m_child, with m_open as the stack of its open elements, and goes to addChild when it closes.
 * fail records the message with the reader's position and returns false, so every step can return
 * its result directly.
 */
#include "mapfilestream.h"

#include <QCoreApplication>

namespace {

// Depth of the root element's children while reading.
constexpr int kChildDepth = 1;

QString parserText(const char *text)
{
    return QCoreApplication::translate("QDomParser", text);
}

} // namespace

MapFileStream::Result MapFileStream::read(QIODevice *device, const QString &rootName, const Visitor &visit)
{
    MapFileStream stream(device, rootName, visit);
    stream.m_result.wellFormed = stream.readProlog() && stream.readBody();
    return stream.m_result;
}

MapFileStream::MapFileStream(QIODevice *device, const QString &rootName, const Visitor &visit)
    : m_reader(device)
    , m_rootName(rootName)
    , m_visit(visit)
{
    // With namespace processing off, qualifiedName gives each tag as written, prefix included, and
    // that is what is compared with the root name.
    m_reader.setNamespaceProcessing(false);
}

bool MapFileStream::fail(const QString &message)
{
    m_result.error = message;
    m_result.errorLine = int(m_reader.lineNumber());
    m_result.errorColumn = int(m_reader.columnNumber());
    return false;
}

// Everything before the root element: the declaration, one document type,
// comments and processing instructions. The first other token ends it and
// is read as part of the body.
bool MapFileStream::readProlog()
{
    bool foundDtd = false;
    while (!m_reader.atEnd()) {
        m_reader.readNext();
        if (m_reader.hasError())
            return fail(m_reader.errorString());
        switch (m_reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            // The start of the document counts as a node only when it carried an XML declaration;
            // without one the version is empty.
            if (!m_reader.documentVersion().isEmpty())
                ++m_result.documentNodes;
            break;
        case QXmlStreamReader::DTD:
            if (foundDtd)
                return fail(parserText("Multiple DTD sections are not allowed"));
            foundDtd = true;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            ++m_result.documentNodes;
            break;
        default:
            // The token is left current, not consumed: readBody's first pass calls readToken on it
            // before reading on.
            return true;
        }
    }
    return true;
}

bool MapFileStream::readBody()
{
    while (!m_reader.atEnd() && !m_reader.hasError()) {
        if (!readToken())
            return false;
        m_reader.readNext();
    }
    if (m_reader.hasError())
        return fail(m_reader.errorString());
    if (m_depth != 0)
        return fail(parserText("Tag mismatch"));
    return true;
}

bool MapFileStream::readToken()
{
    switch (m_reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        startElement();
        return true;
    case QXmlStreamReader::EndElement:
        endElement();
        return true;
    case QXmlStreamReader::Characters:
        // Text that is only white space never became a node; a CDATA
        // section always did.
        if (!m_reader.isCDATA() && m_reader.text().toString().trimmed().isEmpty())
            return true;
        // Non-blank text outside the root element, before or after it, is an error.
        if (m_depth == 0)
            return fail(parserText("Error occurred while processing the element content"));
        addNode(XmlNode::Kind::Text, m_reader.text().toString());
        return true;
    case QXmlStreamReader::Comment:
        addNode(XmlNode::Kind::Other, m_reader.text().toString());
        return true;
    case QXmlStreamReader::ProcessingInstruction:
        addNode(XmlNode::Kind::Other, m_reader.processingInstructionData().toString());
        return true;
    case QXmlStreamReader::EntityReference:
        addNode(XmlNode::Kind::Other, QString());
        return true;
    default:
        return fail(parserText("Unexpected token"));
    }
}

void MapFileStream::startElement()
{
    const QString name = m_reader.qualifiedName().toString();
    if (m_depth == 0) {
        ++m_result.documentNodes;
        m_result.rootName = name;
        // The root is visited only when it is the first node counted: with no declaration, comment
        // or instruction before <map>, the count is 1 and visited is true; one comment before it
        // makes the count 2 and nothing is visited.
        m_result.visited = m_result.documentNodes == 1 && name == m_rootName;
    } else if (m_depth == kChildDepth) {
        m_building = m_result.visited;
        if (m_building) {
            m_child = XmlNode(XmlNode::Kind::Element, name, QString());
            m_open.assign(1, &m_child);
        }
    } else if (m_building) {
        QList<XmlNode> &siblings = m_open.back()->children;
        // A pointer into this list stays valid while the element is open, since only the innermost
        // open element's list grows.
        siblings.append(XmlNode(XmlNode::Kind::Element, name, QString()));
        m_open.push_back(&siblings.last());
    }
    ++m_depth;
}

void MapFileStream::endElement()
{
    --m_depth;
    if (m_depth > kChildDepth) {
        if (m_building)
            m_open.pop_back();
    } else if (m_depth == kChildDepth) {
        // Back at depth 1 a root child has closed: it is counted whether it was built or not, then
        // m_child is reset for the next one.
        m_open.clear();
        addChild(std::move(m_child));
        m_child = XmlNode();
        m_building = false;
    }
}

void MapFileStream::addNode(XmlNode::Kind kind, const QString &value)
{
    // Comments and instructions after the root count as document nodes; under the root they become
    // children.
    if (m_depth == 0)
        ++m_result.documentNodes;
    else if (m_depth == kChildDepth)
        addChild(XmlNode(kind, QString(), value));
    else if (m_building)
        m_open.back()->children.append(XmlNode(kind, QString(), value));
}

void MapFileStream::addChild(XmlNode node)
{
    ++m_result.rootChildren;
    if (m_result.visited)
        m_visit(node);
}
