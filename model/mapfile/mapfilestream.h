#pragma once

#include "xmlnode.h"

#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

class QIODevice;

// Reads a map file's XML in one pass. It keeps the rules of the document
// parser the file has always been read with: text that is only white space
// is dropped, comments and processing instructions are nodes, an XML
// declaration is a node of the document, and errors carry that parser's
// message, line and column. Each child node of the root element is built as
// a tree, handed to the visitor and released before the next one is read,
// so the whole document is never held in memory.
class MapFileStream
{
public:
    struct Result
    {
        bool wellFormed = false;
        QString error;
        int errorLine = 0;
        int errorColumn = 0;
        // Nodes of the document itself: the root element, an XML
        // declaration, comments and processing instructions around it.
        int documentNodes = 0;
        QString rootName;
        // Child nodes of the root element, visited or not.
        int rootChildren = 0;
        bool visited = false;

        // True when the document is well-formed and holds nothing but one
        // element of the given name.
        bool isSingle(const QString &name) const
        {
            return wellFormed && documentNodes == 1 && rootName == name;
        }
    };
    using Visitor = std::function<void(const XmlNode &child)>;

    // Reads the device to its end. The visitor sees the root element's
    // children only when the root is named rootName and is the document's
    // first node; whether the document is acceptable is known only from
    // the result, after the last byte was read.
    static Result read(QIODevice *device, const QString &rootName, const Visitor &visit);

private:
    MapFileStream(QIODevice *device, const QString &rootName, const Visitor &visit);

    bool readProlog();
    bool readBody();
    bool readToken();
    void startElement();
    void endElement();
    void addNode(XmlNode::Kind kind, const QString &value);
    void addChild(XmlNode node);
    bool fail(const QString &message);

    QXmlStreamReader m_reader;
    const QString &m_rootName;
    const Visitor &m_visit;
    Result m_result;
    int m_depth = 0;
    bool m_building = false;
    XmlNode m_child;
    std::vector<XmlNode *> m_open;
};
