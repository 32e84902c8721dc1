/*
 * Tests how supply, light and group elements are read from and written to the map file. Each test
 * parses an XML snippet into a DOM element and builds a `Light`, `DataSupply` or `Group` from it,
 * then checks the getters. Writer tests serialise `writeXml` output and compare it as text.
 * Together they fix which long and short tags a reader accepts, which defaults replace unreadable
 * or absent values, and which tags, order and formats a writer emits.
 */
#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "modelconstants.h"

#include <QDomDocument>
#include <QTest>

// The map-file elements of supplies, lights and groups: what each reader
// takes from short and long tags, unreadable values, and what each writer
// produces.
namespace {

// The caller supplies the document so it stays in scope for as long as the returned element is
// used.
QDomElement parse(const QString &xml, QDomDocument &document)
{
    document.setContent(xml);
    return document.documentElement();
}

QString serialise(const QDomElement &element)
{
    QString text;
    QTextStream stream(&text);
    // An indent of -1 makes Qt add no whitespace, so the whole element comes out on one line and
    // can be compared as an exact string.
    element.save(stream, -1);
    return text;
}

} // namespace

class TestModelElements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs `initTestCase` before every other slot, so both resource sets are registered
    // before any element is read or written.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void lightFromShortAndLongTags()
    {
        QDomDocument document;
        QDomNode node = parse(
            "<l><self>1A</self><name>Cove</name><pn>258</pn><lightnumber>7</lightnumber><fixture>FF</fixture>"
            "<DataSupply>100</DataSupply><fixturecode>-2</fixturecode><x>1.5</x><y>-2</y><q3>0.5</q3>"
            "<channel>9</channel><sn>901120</sn><tonalockprofileid>12</tonalockprofileid>"
            "<tonalockiomode>22</tonalockiomode>"
            "<properties><LED_CHEMISTRY>2</LED_CHEMISTRY><DMX_OFFSET>40</DMX_OFFSET>"
            "<FIRMWARE_VERSION>0x0102</FIRMWARE_VERSION></properties>"
            "<additional_data><node_id>{6f2b3c84-58a4-4b55-9e0f-2f2f2b9f8a11}</node_id></additional_data>"
            "<unknown>1</unknown></l>",
            document);
        Light light(&node);
        QCOMPARE(light.getUid(), quint64(0x1A));
        QCOMPARE(light.getName(), QStringLiteral("Cove"));
        // 258 does not fit in a `quint8`, so it wraps: 258 - 256 = 2.
        QCOMPARE(light.getPortNumber(), quint8(2)); // modulo 256
        QCOMPARE(light.getLightNumber(), 7u);
        QCOMPARE(light.getFixture(), quint64(0xFF));
        QCOMPARE(light.getDataSupplyUid(), quint64(0x100));
        QCOMPARE(light.getFixtureCode(), -2);
        QCOMPARE(light.getPosition().x, 1.5);
        QCOMPARE(light.getPosition().y, -2.0);
        QCOMPARE(light.getPosition().q3, 0.5);
        QCOMPARE(light.getChannel(), 9);
        // The address is one more than the channel: the channel tag gives 9, so the expected
        // address is 10.
        QCOMPARE(light.getProperty("DMX Address"), QStringLiteral("10")); // DMX_OFFSET is not read
        QCOMPARE(light.getSerialNumber(), quint64(901120));
        QCOMPARE(light.getProperty("LED Chemistry"), QStringLiteral("RGBW"));
        QCOMPARE(light.getProperty("Firmware Version"), QStringLiteral("0x0102")); // verbatim
        // The chemistry read from `LED_CHEMISTRY` 2 is expected to give four colour channels.
        QCOMPARE(light.getColorChannelCount(), 4); // the layout follows the properties
        QVERIFY(!light.getNodeId().isNull());
    }

    void lightUnreadableValues()
    {
        QDomDocument document;
        QDomNode node = parse("<l><s>xyz</s><sn>1234ABCD</sn><fc>q</fc><ch>abc</ch><x>no</x><q3>-</q3></l>",
                              document);
        Light light(&node);
        // 4294967295 is 0xFFFFFFFF, the value expected when the uid text is not valid hexadecimal.
        QCOMPARE(light.getUid(), quint64(4294967295u));
        QCOMPARE(light.getSerialNumber(), quint64(4294967295u)); // decimal in a light
        QCOMPARE(light.getFixtureCode(), -1);
        // An unreadable channel still produces a DMX Address, 0 + 1 = 1, unlike the absent channel
        // in the next test.
        QCOMPARE(light.getChannel(), 0);
        QCOMPARE(light.getProperty("DMX Address"), QStringLiteral("1"));
        QCOMPARE(light.getPosition().x, 0.0);
        QCOMPARE(light.getPosition().q3, 0.0);
    }

    void lightWithoutChannel()
    {
        QDomDocument document;
        QDomNode node = parse("<l><s>5</s></l>", document);
        Light light(&node);
        QCOMPARE(light.getChannel(), 0);
        QVERIFY(!light.hasProperty("DMX Address"));
        // An absent `q3` defaults to 1.0, while the unreadable `q3` in the previous test gives
        // 0.0.
        QCOMPARE(light.getPosition().q3, 1.0);
        QCOMPARE(light.getName(), QStringLiteral("Default Light"));
    }

    void lightWritesShortTagsInOrder()
    {
        Light light;
        light.setUid(0xAB);
        light.setName("Graze");
        light.setPortNumber(1);
        light.setDataSupplyUid(0x10);
        light.setFixtureCode(-3);
        light.setSerialNumber(0x000D2000);
        LightPosition position;
        position.x = 0.25;
        light.setPosition(position);
        light.setProperty("LED Chemistry", "RGBW");
        light.setProperty("DMX Address", "4");
        // An unknown property name is expected to be left out of the written properties.
        light.setProperty("No Such Property", "1");
        QDomDocument document;
        const QString xml = serialise(light.writeXml(document));
        // Uids are written as hexadecimal (0xAB as AB, 0x10 as 10), the serial number as decimal
        // (0xD2000 = 13*65536 + 2*4096 = 860160), and doubles with six decimals. DMX Address 4
        // becomes channel 3, and RGBW is written as `LED_CHEMISTRY` 2. Unset fields keep their
        // defaults, including `q3` 1.
        QCOMPARE(xml, QStringLiteral("<l><s>AB</s><n>Graze</n><pn>1</pn><ln>0</ln><f>0</f><c>10</c><fc>-3</fc>"
                                     "<x>0.250000</x><y>0.000000</y><z>0.000000</z><q0>0.000000</q0>"
                                     "<q1>0.000000</q1><q2>0.000000</q2><q3>1.000000</q3><ch>3</ch>"
                                     "<sn>860160</sn><tonalockprofileid>40</tonalockprofileid>"
                                     "<tonalockiomode>22</tonalockiomode>"
                                     "<properties><LED_CHEMISTRY>2</LED_CHEMISTRY></properties>"
                                     "<additional_data/></l>"));
    }

    void lightWritesOnlyWellFormedNames()
    {
        Light light;
        light.setAdditionalData("node_id", "{6f2b3c84-58a4-4b55-9e0f-2f2f2b9f8a11}");
        light.setAdditionalData("bad key<", "x");
        light.setAdditionalData("", "y");
        QDomDocument document;
        QDomElement element = light.writeXml(document);
        // The element must be attached to the document, or `toString` would not include it.
        document.appendChild(element);
        QDomDocument reread;
        // Re-parsing must succeed, which shows the keys "bad key<" and "" were not written as
        // element names.
        QVERIFY(reread.setContent(document.toString()));
        Light copy(&element);
        QCOMPARE(copy.getAdditionalData().keys(), QStringList({"node_id"}));
    }

    void supplyFromTags()
    {
        QDomDocument document;
        QDomNode node = parse(
            "<c><type>3</type><self>1F</self><name>North</name><serialnumber>1234ABCD</serialnumber>"
            "<ipaddress>198.18.0.9</ipaddress><macaddress>00:11:22:33:44:55</macaddress>"
            "<universenumber>4</universenumber><dmxbuffersize>300</dmxbuffersize><version>2</version>"
            "<versionstring>M:A T:B F:1 B:2</versionstring><family>Halden</family>"
            "<portlist><port><portnum>2</portnum><porttype>3</porttype><portflags>1f</portflags></port>"
            "<p><pn>0</pn><pt>0</pt></p></portlist>"
            "<light>A</light><l>zz</l><l>B</l><missing>1</missing>"
            "<properties><SEND_VYREX_VER>2</SEND_VYREX_VER><LIGHT_NUMBER>5</LIGHT_NUMBER></properties></c>",
            document);
        // Port 0 is read from long tags and has flags "1f" read as hexadecimal, 31. Port 1 has
        // number 0 and type 0, but both are expected to read as 1. The light text "zz" is skipped,
        // so only 0xA and 0xB remain. A `missing` tag marks the supply as missing.
        DataSupply supply(2, &node);
        QCOMPARE(supply.getMode(), 3);
        QCOMPARE(supply.getUid(), quint64(0x1F));
        QCOMPARE(supply.getName(), QStringLiteral("North"));
        QCOMPARE(supply.getSerialNumber(), quint64(0x1234ABCD)); // hexadecimal in a supply
        QCOMPARE(supply.getIpAddress(), QStringLiteral("198.18.0.9"));
        QCOMPARE(supply.getMacAddress(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(supply.getUniverse(), 4);
        QCOMPARE(supply.getDMXBufSize(), 300);
        QCOMPARE(supply.getVersion(), quint16(2));
        QCOMPARE(supply.getFamily(), QStringLiteral("Halden"));
        QCOMPARE(supply.getPortCount(), 2);
        QCOMPARE(supply.getPortNumber(0), quint8(2));
        QCOMPARE(supply.getPortType(0), quint8(3));
        // No start-code tag is given, so 0xFFF0 is the expected default.
        QCOMPARE(supply.getPortStartCode(0), quint16(0xFFF0));
        QCOMPARE(supply.getPortFlags(0), 31u);
        QCOMPARE(supply.getPortNumber(1), quint8(1));
        QCOMPARE(supply.getPortType(1), quint8(1));
        QCOMPARE(supply.getPortIndexTable(), QList<quint8>({1, 0}));
        QCOMPARE(supply.getLightUids(), QList<quint64>({0xA, 0xB}));
        QVERIFY(supply.isMissing());
        QCOMPARE(supply.getProperty("Protocol Version"), QStringLiteral("Vyrex v2"));
        QCOMPARE(supply.getProperty("Base Light Number"), QStringLiteral("5"));
    }

    void supplyUnreadableValues()
    {
        QDomDocument document;
        QDomNode node = parse("<c><t>x</t><s>?</s><sn>g</sn><ip>300.1.1.1</ip><mac>1:2</mac><d>many</d>"
                              "<v>z</v></c>",
                              document);
        DataSupply supply(2, &node);
        QCOMPARE(supply.getMode(), 0);
        QCOMPARE(supply.getUid(), quint64(4294967295u));
        QCOMPARE(supply.getSerialNumber(), quint64(4294967295u));
        // 300 is not a valid octet, so the address falls back to 10.0.0.0. The two-part MAC falls
        // back to all zeros.
        QCOMPARE(supply.getIpAddress(), QStringLiteral("10.0.0.0"));
        QCOMPARE(supply.getMacAddress(), QStringLiteral("00:00:00:00:00:00"));
        // An unreadable buffer size gives 512, while an absent one is written as 12 in the writer
        // test below.
        QCOMPARE(supply.getDMXBufSize(), 512);
        QCOMPARE(supply.getVersion(), quint16(1));
    }

    void hostileSupplyElement()
    {
        // A huge buffer size is a number only; 300 ports clamp to 255.
        QString ports;
        for (int i = 0; i < 300; ++i)
            ports += QStringLiteral("<p><pn>%1</pn><pt>1</pt></p>").arg(i % 256);
        QDomDocument document;
        QDomNode node = parse(QStringLiteral("<c><t>2</t><d>4000000000</d><pl>%1</pl></c>").arg(ports), document);
        DataSupply supply(2, &node);
        // 4000000000 exceeds `int`, so the stored size saturates at `INT_MAX` instead of wrapping.
        QCOMPARE(supply.getDMXBufSize(), INT_MAX);
        QCOMPARE(supply.getPortCount(), 255);
        QCOMPARE(supply.getPortNumber(254), quint8(254));
        QCOMPARE(supply.getPortIndexTable().size(), 254);
    }

    void supplyWritesPortFlagsWithoutBitTwo()
    {
        QDomDocument document;
        QDomNode node = parse("<c><t>2</t><s>1</s><pl><p><pn>1</pn><pt>6</pt><pf>1f</pf></p></pl><l>A</l></c>",
                              document);
        DataSupply supply(2, &node);
        QDomDocument out;
        // Flags 0x1f = 0b11111 lose bit two (value 4), giving 0x1b.
        const QString xml = serialise(supply.writeXml(out));
        QVERIFY2(xml.contains("<pl><p><pn>1</pn><pt>6</pt><pf>1b</pf></p></pl><l>A</l><properties/>"),
                 qPrintable(xml));
        QVERIFY(xml.startsWith("<c><t>2</t><s>1</s><n>New DataSupply</n><sn>FFFFFFFF</sn><ip>0.0.0.0</ip>"
                               "<mac>FF:FF:FF:FF:FF:FF</mac><u>0</u><d>12</d><v>1</v><vs></vs><family></family>"));
    }

    void groupFromTags()
    {
        QDomDocument document;
        QDomNode node = parse("<g><type>1</type><self>2F</self><name>Rows</name><o>12</o>"
                              "<child>A</child><c>x</c><c>B</c></g>",
                              document);
        // The child text "x" is not valid hexadecimal and is dropped. The writer then emits only
        // short tags.
        Group group(node);
        QCOMPARE(group.getType(), 1);
        QCOMPARE(group.getUid(), quint64(0x2F));
        QCOMPARE(group.getName(), QStringLiteral("Rows"));
        QCOMPARE(group.getOrder(), 12);
        QCOMPARE(group.getChildren(), QList<quint64>({0xA, 0xB}));
        QDomDocument out;
        QCOMPARE(serialise(group.writeXml(out)),
                 QStringLiteral("<g><t>1</t><s>2F</s><n>Rows</n><o>12</o><c>A</c><c>B</c></g>"));
    }

    void groupUnreadableValues()
    {
        QDomDocument document;
        QDomNode node = parse("<g><t>?</t><s>?</s><o>?</o></g>", document);
        Group group(node);
        QCOMPARE(group.getType(), 0);
        QCOMPARE(group.getUid(), quint64(4294967295u));
        // An unreadable order falls back to 40, and a missing name to "New Group".
        QCOMPARE(group.getOrder(), 40);
        QCOMPARE(group.getName(), QStringLiteral("New Group"));
    }
};

// `QTEST_GUILESS_MAIN` runs the slots under a `QCoreApplication`. The moc include is needed
// because the `Q_OBJECT` class is defined in this `.cpp` file.
QTEST_GUILESS_MAIN(TestModelElements)
#include "tst_modelelements.moc"
