/*
 * Checks that MapFileStream::read, given a byte buffer and the root name "map", reports the same
 * outcome as parsing the whole buffer with QDomDocument. Each input goes through two helpers that
 * fill a Parsed record. One helper uses the document parser. The other uses the stream's Result
 * plus the children its callback receives. The data-driven test then compares the two records
 * field by field. The stream's callback is handed each child of the root as an XmlNode, while the
 * document side builds the same nodes with XmlNode::fromDom. Further tests look at the stream
 * alone: child counting without visits, very deep nesting, an entity expansion bomb and the text
 * of an element.
 */
#include "mapfilestream.h"
#include "xmlnode.h"

#include <QBuffer>
#include <QDomDocument>
#include <QTest>

// The map file's one-pass reader against the document parser it stands in
// for: on every input both see the same well-formedness, error message,
// line and column, document nodes, root name, and the same tree for each
// child node of the root element.
namespace {

// One parse outcome in a form both readers can fill, so a test can compare them field by field;
// the counts and the root name stay at their defaults when the text is not well-formed.
struct Parsed
{
    bool wellFormed = false;
    QString error;
    int line = 0;
    int column = 0;
    int documentNodes = 0;
    QString rootName;
    QList<XmlNode> children;
};

// The root name passed to the stream, and the name the document helper requires before it collects
// children.
const QString kMap = QStringLiteral("map");

// Ten levels of ten references each: a thousand million copies if expanded.
QByteArray entityBomb()
{
    // Each level names the one below ten times, so e1 stands for 10 copies of "lol", e2 for 100
    // and e9 for 10 to the ninth, some three thousand million characters.
    constexpr int kLevels = 10;
    QByteArray text = "<!DOCTYPE map [<!ENTITY e0 \"lol\">";
    for (int level = 1; level < kLevels; ++level) {
        const QByteArray previous = "&e" + QByteArray::number(level - 1) + ';';
        text += "<!ENTITY e" + QByteArray::number(level) + " \"" + previous.repeated(kLevels) + "\">";
    }
    // Only e9 is referenced, inside a single child n of the root, so the whole expansion hangs on
    // that one reference.
    return text + "]><map><n>&e" + QByteArray::number(kLevels - 1) + ";</n></map>";
}

Parsed parseWithDocument(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    QDomDocument document;
    Parsed parsed;
    // Namespace processing is off; on failure setContent fills the message, line and column that
    // the stream's result is compared against.
    parsed.wellFormed = document.setContent(&buffer, false, &parsed.error, &parsed.line, &parsed.column);
    if (!parsed.wellFormed)
        return parsed;
    // The error string is emptied after success, so a well-formed parse compares as empty whatever
    // setContent left in it.
    parsed.error.clear();
    // Counts every top-level node of the document, not only the root element.
    parsed.documentNodes = int(document.childNodes().count());
    const QDomElement root = document.documentElement();
    parsed.rootName = root.tagName();
    // The children are visited only when the root is the first node.
    if (document.firstChild().isElement() && parsed.rootName == kMap) {
        for (QDomNode child = root.firstChild(); !child.isNull(); child = child.nextSibling())
            parsed.children.append(XmlNode::fromDom(child));
    }
    return parsed;
}

// Runs the stream over the same bytes and collects each child handed to the callback, in order;
// rootChildren, when given, receives the stream's own count of the root's children, which is set
// even when nothing is visited.
Parsed parseWithStream(const QByteArray &text, int *rootChildren = nullptr)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    Parsed parsed;
    const MapFileStream::Result result
        = MapFileStream::read(&buffer, kMap, [&parsed](const XmlNode &child) { parsed.children.append(child); });
    parsed.wellFormed = result.wellFormed;
    parsed.error = result.error;
    parsed.line = result.errorLine;
    parsed.column = result.errorColumn;
    if (!parsed.wellFormed) {
        parsed.children.clear(); // what was read before the error counts for nothing
        return parsed;
    }
    parsed.documentNodes = result.documentNodes;
    parsed.rootName = result.rootName;
    if (rootChildren)
        *rootChildren = result.rootChildren;
    return parsed;
}

// A readable form of a tree, for the failure message.
QString describe(const XmlNode &node)
{
    // The kind's integer value picks the letter, so it must be 0, 1 or 2 to stay inside this
    // table.
    static const char *const kinds[] = {"E", "T", "O"};
    // A node becomes kind:name[value] followed by its children in parentheses; a null value adds
    // "|null". For kind 0, name n and a null value with no children the text is "E:n[|null]()",
    // while an empty but non-null value gives "E:n[]()".
    QString text = QStringLiteral("%1:%2[%3%4](").arg(QLatin1String(kinds[int(node.kind)]), node.name, node.value,
                                                     node.value.isNull() ? QStringLiteral("|null") : QString());
    for (const XmlNode &child : node.children)
        text += describe(child);
    return text + QLatin1Char(')');
}

// One string per top-level node, so QCOMPARE can show which child differs.
QStringList describe(const QList<XmlNode> &nodes)
{
    QStringList list;
    for (const XmlNode &node : nodes)
        list << describe(node);
    return list;
}

} // namespace

// Each test builds its input as bytes and reads it through a QBuffer, with no file on disk.
class TestMapFileStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is fed to both readers. Rows cover saved maps, text and white space, node kinds,
    // prolog and epilog content, encodings, and malformed or hostile inputs; for all of them only
    // agreement between the two readers is checked.
    void sameAsTheDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("saved form") << QByteArray("<map>\n <imagefile></imagefile>\n <postsync>0</postsync>\n"
                                                  " <l>\n  <s>1</s>\n  <n>A &amp; B</n>\n  <properties>\n"
                                                  "   <DMX_ADDRESS>4</DMX_ADDRESS>\n  </properties>\n"
                                                  "  <additional_data/>\n </l>\n</map>\n");
        QTest::newRow("white space only is no node") << QByteArray("<map><n>  \n\t</n><m> a </m></map>");
        QTest::newRow("white space from references") << QByteArray("<map><n>&#32;&#9;</n><m>&#160;</m></map>");
        QTest::newRow("entities and characters") << QByteArray("<map><n>a &amp; b&#65;c&lt;&gt;&quot;</n></map>");
        QTest::newRow("cdata sections") << QByteArray("<map><n>x<![CDATA[ ]]><![CDATA[<y>]]>z</n></map>");
        QTest::newRow("empty cdata") << QByteArray("<map><n><![CDATA[]]></n><m><![CDATA[\t]]>x</m></map>");
        QTest::newRow("comment first") << QByteArray("<map><n><!--note-->x</n><!--top--></map>");
        QTest::newRow("processing instructions") << QByteArray("<map><?a b?><n><?pi?>x<?pi data ?></n></map>");
        QTest::newRow("element first") << QByteArray("<map><n><b>x</b>y</n></map>");
        QTest::newRow("text in the map") << QByteArray("<map>loose<l><s>1</s></l>tail</map>");
        QTest::newRow("deep nesting") << QByteArray("<map><c><pl><p><pn>1</pn><x><y><z>q</z></y></x></p>"
                                                    "<!--c--><p/></pl></c></map>");
        QTest::newRow("attributes are left out") << QByteArray("<map a='1'><l s='2'><s b='3'>4</s></l></map>");
        QTest::newRow("prefixed names") << QByteArray("<map><x:l><x:s>1</x:s></x:l></map>");
        QTest::newRow("empty map") << QByteArray("<map/>");
        QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map><n>x</n></map>");
        QTest::newRow("standalone declaration")
            << QByteArray("<?xml version='1.0' standalone='yes'?><map><n>x</n></map>");
        QTest::newRow("comment before the root") << QByteArray("<!--c--><map><n>x</n></map>");
        QTest::newRow("comment after the root") << QByteArray("<map><n>x</n></map>\n<!--c-->\n");
        QTest::newRow("instruction after the root") << QByteArray("<map/><?pi x?>");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE map><map><n>x</n></map>");
        QTest::newRow("internal entity") << QByteArray("<!DOCTYPE map [<!ENTITY e \"xy\">]><map><n>a&e;b</n></map>");
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE map [<!ENTITY e SYSTEM \"x.txt\">]><map><n>a&e;b</n></map>");
        QTest::newRow("document type after white space")
            << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE map>\n<map/>");
        QTest::newRow("two document types") << QByteArray("<!DOCTYPE map><!DOCTYPE map><map/>");
        QTest::newRow("other root") << QByteArray("<keypad><l><s>1</s></l></keypad>");
        QTest::newRow("latin-1 encoding")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><map><n>\xe9t\xe9</n></map>");
        // The twelve UTF-16 code units of the literal make the 24 bytes, leaving out the
        // terminating zero; the \xff\xfe byte order mark names little-endian order.
        QTest::newRow("utf-16 with bom") << QByteArray("\xff\xfe")
                + QByteArray(reinterpret_cast<const char *>(u"<map>x</map>"), 24);
        QTest::newRow("truncated") << QByteArray("<map><l><s>1</s><n>A</n></l><l><s>2");
        QTest::newRow("truncated in a tag") << QByteArray("<map>\n<l>\n<s>1</s\n");
        QTest::newRow("mismatched tags") << QByteArray("<map><l><s>1</n></l></map>");
        QTest::newRow("two roots") << QByteArray("<map/><map/>");
        QTest::newRow("text after the root") << QByteArray("<map/>tail");
        QTest::newRow("undeclared entity") << QByteArray("<map><n>&nope;</n></map>");
        QTest::newRow("bad character reference") << QByteArray("<map><n>&#1;</n></map>");
        QTest::newRow("control character") << QByteArray("<map><n>a\x01</n></map>");
        QTest::newRow("bad utf-8") << QByteArray("<map><n>\xc3\x28</n></map>");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("white space only") << QByteArray(" \n ");
        QTest::newRow("no root") << QByteArray("<?xml version='1.0'?><!--c-->");
        // The size 8 is given so the leading zero byte does not end the array: three control bytes
        // plus the five of "<map>".
        QTest::newRow("binary") << QByteArray("\x00\x01\x02<map>", 8);
        QTest::newRow("entity expansion bomb") << entityBomb();
        QTest::newRow("entity holding markup")
            << QByteArray("<!DOCTYPE map [<!ENTITY e \"<s>1</s>\">]><map><l>&e;</l></map>");
        QTest::newRow("external parameter entity")
            << QByteArray("<!DOCTYPE map [<!ENTITY % p SYSTEM \"file:///etc/hostname\"> %p;]><map><n>x</n></map>");
        QTest::newRow("external document type")
            << QByteArray("<!DOCTYPE map SYSTEM \"file:///etc/hostname\"><map><n>&e;</n></map>");
        QTest::newRow("huge attribute value")
            << QByteArray("<map><l s='" + QByteArray(1 << 20, 'a') + "'><s>1</s></l></map>");
        QTest::newRow("text before the root") << QByteArray("head<map/>");
        QTest::newRow("cdata after the root") << QByteArray("<map/><![CDATA[x]]>");
        QTest::newRow("second map after a comment") << QByteArray("<map><n>x</n></map><!--c--><map/>");
        QTest::newRow("utf-8 bom") << QByteArray("\xef\xbb\xbf<map><n>\xc3\xa9</n></map>");
        QTest::newRow("unknown encoding") << QByteArray("<?xml version='1.0' encoding='x-none'?><map/>");
        QTest::newRow("utf-16 declared, utf-8 given")
            << QByteArray("<?xml version='1.0' encoding='UTF-16'?><map><n>x</n></map>");
    }

    void sameAsTheDocument()
    {
        QFETCH(QByteArray, text);
        const Parsed document = parseWithDocument(text);
        const Parsed stream = parseWithStream(text);
        // Well-formedness, message and position are compared first, so an error mismatch is
        // reported before any tree comparison.
        QCOMPARE(stream.wellFormed, document.wellFormed);
        QCOMPARE(stream.error, document.error);
        QCOMPARE(stream.line, document.line);
        QCOMPARE(stream.column, document.column);
        QCOMPARE(stream.documentNodes, document.documentNodes);
        QCOMPARE(stream.rootName, document.rootName);
        // The string form gives a readable failure message; the equality check after it compares
        // the nodes themselves.
        QCOMPARE(describe(stream.children), describe(document.children));
        QVERIFY(stream.children == document.children);
    }

    void childrenCountedWhenNotVisited()
    {
        int rootChildren = 0;
        // The declaration comes before the root, so the stream counts two document nodes and, like
        // the document helper, visits no child; the root's three children are an element, a text
        // and a comment.
        const Parsed parsed = parseWithStream("<?xml version='1.0'?><map><a/>t<!--c--></map>", &rootChildren);
        QVERIFY(parsed.wellFormed);
        QCOMPARE(parsed.documentNodes, 2);
        QCOMPARE(rootChildren, 3);
        QVERIFY(parsed.children.isEmpty());
    }

    // A file nesting elements far deeper than any map is read, its text
    // gathered and its tree freed without recursion.
    void deepNestingIsReadAndFreed()
    {
        // Four hundred thousand x tags nest inside n.
        constexpr int kDepth = 400000;
        const QByteArray text = "<map><l><s>1</s><n>" + QByteArray("<x>").repeated(kDepth) + "deep"
            + QByteArray("</x>").repeated(kDepth) + "</n></l></map>";
        QBuffer buffer;
        buffer.setData(text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QString name;
        int visited = 0;
        const MapFileStream::Result result = MapFileStream::read(&buffer, kMap, [&](const XmlNode &child) {
            ++visited;
            // The first child is l; its children are s then n, so index 1 is n, whose gathered
            // text reaches down through all the x levels to "deep".
            name = child.children.at(1).text();
        });
        QVERIFY(result.isSingle(kMap));
        // The single l is the root's only child, so the callback runs once.
        QCOMPARE(visited, 1);
        QCOMPARE(name, QStringLiteral("deep"));
    }

    // A file whose entities would expand a thousand million times is
    // refused by the reader's expansion limit, with nothing visited.
    void entityBombIsRefused()
    {
        const Parsed parsed = parseWithStream(entityBomb());
        QVERIFY(!parsed.wellFormed);
        // The refusal must carry a message, and parseWithStream drops any child read before it.
        QVERIFY(!parsed.error.isEmpty());
        QVERIFY(parsed.children.isEmpty());
    }

    void textOfAnElement()
    {
        const Parsed parsed = parseWithStream("<map><n>a<!--c-->b<x>c<![CDATA[d]]></x><?p e?></n><e/></map>");
        QCOMPARE(parsed.children.size(), 2);
        // text() joins the text and CDATA of n and its descendants and skips the comment and the
        // instruction, giving a, b, c and d; firstValue() is the first text alone.
        QCOMPARE(parsed.children.at(0).text(), QStringLiteral("abcd"));
        QCOMPARE(parsed.children.at(0).firstValue(), QStringLiteral("a"));
        // An empty element's text is empty, never null; its first value null.
        QVERIFY(!parsed.children.at(1).text().isNull());
        QVERIFY(parsed.children.at(1).firstValue().isNull());
    }
};

QTEST_GUILESS_MAIN(TestMapFileStream)
#include "tst_mapfilestream.moc"
