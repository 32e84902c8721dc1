#include "datasupply.h"
#include "dictionaryresources.h"
#include "filesizelimit.h"
#include "group.h"
#include "light.h"
#include "mapfilecontents.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QDomDocument>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The map file: saving, opening, merging into a model that already holds
// the objects, refusals, progress and failed saves.
namespace {

using namespace ModelConstants;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList messages(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QVariantList &args : spy)
        lines << args.at(0).toString();
    return lines;
}

// The messages about groups the model took in or refused.
QStringList groupMessages(const QSignalSpy &spy)
{
    return messages(spy).filter(QRegularExpression("^loadGroup: "));
}

// Two supplies (one USB) and three lights with groups.
void fill(MapModel &model)
{
    auto *supply = new DataSupply(kModeVyrexUnicast);
    supply->setUid(0x00100001);
    supply->setSerialNumber(0x00100001);
    supply->setName("North");
    supply->setIpAddress(QHostAddress("198.18.0.5"));
    supply->setVersion(2);
    supply->setPortCount(2);
    supply->setPortNumber(1, 3);
    supply->setPortType(1, 3);
    supply->setPortFlags(0, 0x1F);
    supply->buildPortIndexTable();
    supply->setProperty("Protocol Version", "Vyrex v2");
    supply->setProperty("DMX Address", "1");
    model.addDataSupply(supply);
    auto *usb = new DataSupply(kModeUsb);
    usb->setUid(0x77);
    model.addDataSupply(usb);
    for (quint64 uid = 1; uid <= 3; ++uid) {
        auto *light = new Light();
        light->setUid(0x000D2000 + uid);
        light->setSerialNumber(0x000D2000 + uid);
        light->setName(QStringLiteral("Light %1").arg(uid));
        light->setDataSupplyUid(supply->getUid());
        light->setPortNumber(quint8(uid == 3 ? 2 : 0));
        light->setProperty("LED Chemistry", "RGBW");
        light->setChannel(int(uid) * 4);
        LightPosition position;
        position.x = 0.5 * double(uid);
        position.q3 = 0.25;
        light->setPosition(position);
        if (uid == 2)
            light->assignNewNodeId();
        model.addLight(light);
        supply->addLight(light->getUid());
    }
    auto *rows = new Group(1, 0x500, "Rows");
    rows->addChild(0x000D2001);
    rows->addChild(0x000D2002);
    rows->setOrder(12);
    model.addGroup(rows);
    auto *selection = new Group(1, kSelectionGroupUid, kSelectionGroupName);
    model.addGroup(selection);
    model.addGroup(new Group(2, 0x501, "slv selection group"));
}

// Every group of the model but the selection group, as uid -> (type, name,
// order, children), for comparing the groups of two models.
QMap<quint64, QVariantList> groupsOf(const MapModel &model)
{
    QMap<quint64, QVariantList> groups;
    for (const Group *group : model.getGroups()) {
        if (group->getUid() == kSelectionGroupUid)
            continue;
        QVariantList children;
        for (const quint64 child : group->getChildren())
            children << child;
        groups.insert(group->getUid(), {group->getType(), group->getName(), group->getOrder(), children});
    }
    return groups;
}

// A supply with three lights (uids A, B, C) on its port and the group
// elements a row puts before and after them.
QByteArray lightsWithGroups(const QByteArray &before, const QByteArray &after)
{
    QByteArray text = "<map><version>2.3.1</version>" + before
        + "<c><t>2</t><s>1</s><v>2</v><pl><p><pn>1</pn><pt>1</pt></p></pl><l>A</l><l>B</l><l>C</l></c>";
    for (const char *uid : {"A", "B", "C"})
        text += QByteArray("<l><s>") + uid + "</s><n>Light " + uid + "</n><c>1</c><ch>0</ch></l>";
    return text + after + "</map>";
}

// One supply (uid 100001) of the mode with one port of the type, its
// version and "Protocol Version" setting given before its mode and ports,
// and a light A on the port.
QByteArray supplyFile(int mode, int portType, int version)
{
    const QByteArray v = QByteArray::number(version);
    return "<map><c><properties><SEND_VYREX_VER>" + v + "</SEND_VYREX_VER></properties><v>" + v + "</v><t>"
        + QByteArray::number(mode) + "</t><s>100001</s><sn>100001</sn><ip>198.18.0.5</ip><pl><p><pn>1</pn><pt>"
        + QByteArray::number(portType) + "</pt></p></pl><l>A</l></c><l><s>A</s><c>100001</c><ch>0</ch></l></map>";
}

} // namespace

class TestMapFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.map");
        MapModel model;
        fill(model);
        QVERIFY(model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys()));

        MapModel loaded;
        const NetworkInfo network{"eth0", "255.255.255.0", "198.18.0.1"};
        QVERIFY(loaded.openMap(path, network));
        QCOMPARE(loaded.getDataSupplies().keys().size(), 1); // the USB supply is not read back
        DataSupply *supply = loaded.getDataSupply(0x00100001);
        QVERIFY(supply);
        QCOMPARE(supply->getName(), QStringLiteral("North"));
        QCOMPARE(supply->getIpAddress(), QStringLiteral("198.18.0.5"));
        QCOMPARE(supply->getVersion(), quint16(2));
        QCOMPARE(supply->getPortCount(), 2);
        QCOMPARE(supply->getPortNumber(1), quint8(3));
        QCOMPARE(supply->getPortStartCode(1), quint16(0xFFF0));
        QCOMPARE(supply->getPortFlags(0), 0x1Bu); // bit 2 is not carried
        QCOMPARE(supply->getProperty("Protocol Version"), QStringLiteral("Vyrex v2"));
        QCOMPARE(supply->getNetworkName(), QStringLiteral("eth0"));
        QCOMPARE(supply->getNetworkLabel(), QStringLiteral("255.255.255.0"));
        QCOMPARE(supply->getInterfaceAddress(), QStringLiteral("198.18.0.1"));
        QCOMPARE(supply->getLightUids(), model.getDataSupply(0x00100001)->getLightUids());
        // Port sizes are computed after loading.
        QCOMPARE(supply->getPortSendSize(0), 24);
        QCOMPARE(supply->getPortSendSize(1), 24);

        QCOMPARE(loaded.getLights().size(), 3);
        for (Light *original : model.getLights()) {
            Light *light = loaded.getLight(original->getUid());
            QVERIFY(light);
            QCOMPARE(light->getName(), original->getName());
            QCOMPARE(light->getChannel(), original->getChannel());
            QCOMPARE(light->getPortNumber(), original->getPortNumber());
            QCOMPARE(light->getSerialNumber(), original->getSerialNumber());
            QCOMPARE(light->getPosition(), original->getPosition());
            QCOMPARE(light->getProperty("LED Chemistry"), QStringLiteral("RGBW"));
            QCOMPARE(light->getTonalockProfileId(), 40);
            QCOMPARE(light->getNodeId(), original->getNodeId());
            QCOMPARE(light->getChannelCount(), 4);
        }
        // Groups: every group but the exact-case selection group.
        QVERIFY(loaded.getGroup(0x500));
        QCOMPARE(loaded.getGroup(0x500)->getChildren(), QList<quint64>({0x000D2001, 0x000D2002}));
        QCOMPARE(loaded.getGroup(0x500)->getOrder(), 12);
        QVERIFY(!loaded.getGroup(kSelectionGroupUid));
        QVERIFY(loaded.getGroup(0x501));
        QVERIFY(loaded.getGroup(0x000D2001)); // the lights' own groups come from the file
        QCOMPARE(loaded.getVersion(), QStringLiteral("2.3.1"));
    }

    void writtenForm()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("form.map");
        MapModel model;
        fill(model);
        QVERIFY(model.saveMap(path, {0x00100001}, {0x000D2001}));
        const QByteArray text = readAll(path);
        QVERIFY(text.startsWith("<map>\n <imagefile></imagefile>\n <postsync>0</postsync>\n <version>2.3.1</version>\n <c>\n  <t>2</t>\n"));
        QVERIFY(!text.contains("<?xml"));
        QVERIFY(text.contains("  <sn>860161</sn>\n")); // the light's serial in decimal
        QVERIFY(text.contains("  <sn>100001</sn>\n"));  // the supply's in hexadecimal
        QVERIFY(text.contains("<x>0.500000</x>"));
        QVERIFY(text.contains("<pf>1b</pf>"));
        QVERIFY(!text.contains("DMX_OFFSET"));
        QVERIFY(!text.contains(kSelectionGroupName));
        QVERIFY(text.contains("slv selection group"));
        QCOMPARE(text.count("<l>\n"), 1);
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        if (!xmllint.isEmpty())
            QCOMPARE(QProcess::execute(xmllint, {"--noout", path}), 0);
    }

    void saveProgress()
    {
        QTemporaryDir dir;
        MapModel model;
        fill(model);
        QSignalSpy started(&model, &MapModel::progressStarted);
        QSignalSpy texts(&model, &MapModel::progressTextChanged);
        QSignalSpy updated(&model, &MapModel::progressUpdated);
        QVERIFY(model.saveMap(dir.filePath("p.map"), model.getDataSupplies().keys(), model.getLights().keys()));
        const int total = int(model.getGroups().size() + model.getLights().size() + model.getDataSupplies().size());
        QCOMPARE(started.at(0), QVariantList({0, total, QString("Saving Interfaces...")}));
        QCOMPARE(messages(texts), QStringList({"Saving Lights...", "Saving Groups..."}));
        QCOMPARE(updated.last().at(0).toInt(), total);
        QCOMPARE(updated.count(), total); // written minus the selection group, then the total
    }

    void loadingTwiceMerges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("twice.map");
        {
            MapModel model;
            fill(model);
            QVERIFY(model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys()));
        }
        QByteArray text = readAll(path);
        text.replace("<imagefile></imagefile>", "<imagefile>plan.png</imagefile>");
        writeFile(path, text);
        MapModel model;
        QVERIFY(model.openMap(path, {}));
        model.getLight(0x000D2001)->setName("Changed");
        model.getDataSupply(0x00100001)->setProperty("Protocol Version", "Vyrex v3");
        model.getGroup(0x500)->removeChild(0x000D2002);
        QSignalSpy msgs(&model, &MapModel::msg);
        QSignalSpy newSupplies(&model, &MapModel::newDataSupply);
        QSignalSpy newLights(&model, &MapModel::newLight);
        QSignalSpy newGroups(&model, &MapModel::newGroup);
        QSignalSpy image(&model, &MapModel::newImageFile);
        QVERIFY(model.openMap(path, {}));
        const QStringList lines = messages(msgs);
        QCOMPARE(lines.count("loadDataSupply: uid already exists"), 1);
        QCOMPARE(lines.count("loadLight: uid already exists"), 3);
        QVERIFY(lines.count("loadGroup: uid already exists") >= 4);
        QCOMPARE(newSupplies.count() + newLights.count() + newGroups.count(), 0);
        QCOMPARE(image.count(), 1);
        QCOMPARE(model.getImageFile(), QStringLiteral("plan.png"));
        QCOMPARE(model.getLight(0x000D2001)->getName(), QStringLiteral("Light 1")); // the file's settings
        QCOMPARE(model.getDataSupply(0x00100001)->getProperty("Protocol Version"), QStringLiteral("Vyrex v2"));
        QCOMPARE(model.getGroup(0x500)->getChildren(), QList<quint64>({0x000D2001})); // groups stay
    }

    // A supply reopens with the protocol version it had and the value its
    // device reported: one it kept against a reported 0 or a text that is no
    // 16-bit number, and one above 3 that it took (the file holds it as it
    // is; such a supply sends nothing).
    void protocolVersionReopensTheSame_data()
    {
        QTest::addColumn<int>("discovered");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<int>("expected");
        QTest::newRow("2, reported 0") << 2 << "0" << 2;
        QTest::newRow("3, reported 0") << 3 << "0" << 3;
        QTest::newRow("1, reported no number") << 1 << "2abc" << 1;
        QTest::newRow("3, reported 65538 (2 in 16 bits)") << 3 << "65538" << 3;
        QTest::newRow("2, reported negative") << 2 << "-1" << 2;
        QTest::newRow("2, reported above 32 bits") << 2 << "4294967299" << 2;
        QTest::newRow("3 then 0") << 3 << "Vyrex v3" << 3;
        QTest::newRow("2, reported 4") << 2 << "4" << 4;
        QTest::newRow("1, reported 7") << 1 << "7" << 7;
    }

    void protocolVersionReopensTheSame()
    {
        QFETCH(int, discovered);
        QFETCH(QString, reported);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.map");
        QString shown;
        {
            MapModel model;
            fill(model);
            DataSupply *supply = model.getDataSupply(0x00100001);
            supply->setVersion(quint16(discovered));
            supply->setProperty("Protocol Version", reported);
            if (reported.startsWith("Vyrex"))
                supply->setProperty("Protocol Version", "0");
            QCOMPARE(int(supply->getVersion()), expected);
            shown = supply->getProperty("Protocol Version");
            QVERIFY(model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys()));
        }
        MapModel model;
        QVERIFY(model.openMap(path, {}));
        const DataSupply *supply = model.getDataSupply(0x00100001);
        QVERIFY(supply);
        QCOMPARE(int(supply->getVersion()), expected);
        QCOMPARE(supply->getProperty("Protocol Version"), shown);
    }

    // A file gives a supply its version as the file holds it, 0 included.
    // Merged over a supply the model holds, the file's "Protocol Version" 0
    // is stored as a device's report is: an sACN or Art-Net output (by its
    // mode or a port of type 6 or 7) takes 0, the version that streams those
    // ports; a supply with only plain ports keeps its version.
    void fileVersion0ReachesOnlyPlainSupplies_data()
    {
        using Kind = FrameRequest::Kind;
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("portType");
        QTest::addColumn<bool>("held"); // the model holds the supply at version 2 from an earlier file
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<int>>("frame"); // the request kinds of the next frame
        const QList<int> sacn{int(Kind::SacnData)};
        const QList<int> artNet{int(Kind::ArtNetData)};
        QTest::newRow("sACN output opened") << int(kModeSacn) << 6 << false << 0 << sacn;
        QTest::newRow("unicast with an Art-Net port opened") << int(kModeVyrexUnicast) << 7 << false << 0 << artNet;
        QTest::newRow("plain supply opened") << int(kModeVyrexUnicast) << 1 << false << 0 << QList<int>{};
        QTest::newRow("sACN output merged") << int(kModeSacn) << 6 << true << 0 << sacn;
        QTest::newRow("unicast with an sACN port merged") << int(kModeVyrexUnicast) << 6 << true << 0 << sacn;
        QTest::newRow("Art-Net output with a plain port merged") << int(kModeArtNet) << 1 << true << 0 << QList<int>{};
        QTest::newRow("plain supply merged")
            << int(kModeVyrexUnicast) << 1 << true << 2 << QList<int>{int(Kind::PortOut)};
    }

    void fileVersion0ReachesOnlyPlainSupplies()
    {
        QFETCH(int, mode);
        QFETCH(int, portType);
        QFETCH(bool, held);
        QTemporaryDir dir;
        const QString path = dir.filePath("version.map");
        MapModel model;
        if (held) {
            writeFile(path, supplyFile(mode, portType, 2));
            QVERIFY(model.openMap(path, {}));
            QCOMPARE(int(model.getDataSupply(0x100001)->getVersion()), 2);
        }
        writeFile(path, supplyFile(mode, portType, 0));
        QVERIFY(model.openMap(path, {}));
        DataSupply *supply = model.getDataSupply(0x100001);
        QVERIFY(supply);
        QCOMPARE(supply->getProperty("Protocol Version"), QStringLiteral("0"));
        QTEST(int(supply->getVersion()), "expected");
        QList<int> kinds;
        for (const FrameRequest &request : supply->frameRequests())
            kinds << int(request.kind);
        QTEST(kinds, "frame");
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?>\n<map><version>2.3.1</version></map>\n")
                                     << "Doc has 2 children.";
        QTest::newRow("comment beside the root") << QByteArray("<map/>\n<!-- x -->\n") << "Doc has 2 children.";
        QTest::newRow("root Map") << QByteArray("<Map><l><s>1</s></l></Map>") << "Doc has 1 children.";
        QTest::newRow("ill-formed") << QByteArray("<map><l><s>1</s></map>") << "Error in line: 1, column: 22";
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.map");
        writeFile(path, text);
        MapModel model;
        QSignalSpy msgs(&model, &MapModel::msg);
        QVERIFY(!model.openMap(path, {}));
        QCOMPARE(msgs.last().at(0).toString(), message);
        QVERIFY(model.getLights().isEmpty());
        MapFileContents contents;
        QVERIFY(!model.readMapFile(path, contents));
        QVERIFY(contents.entries.empty());
        QVERIFY(!model.takeInMap(contents, {}));
        QVERIFY(model.getLights().isEmpty());
    }

    void readingTheDocumentTakesNothingIn()
    {
        // The check a caller runs before it changes the model: the whole
        // file is read, nothing is loaded until takeInMap.
        QTemporaryDir dir;
        const QString path = dir.filePath("site.map");
        MapModel source;
        fill(source);
        QVERIFY(source.saveMap(path, source.getDataSupplies().keys(), source.getLights().keys()));
        MapModel model;
        MapFileContents contents;
        QVERIFY(model.readMapFile(path, contents));
        QVERIFY(model.getDataSupplies().isEmpty());
        QVERIFY(model.getLights().isEmpty());
        QVERIFY(model.takeInMap(contents, {QStringLiteral("eth0"), {}, {}}));
        QVERIFY(contents.entries.empty());
        MapModel opened; // what openMap takes in from the same file
        QVERIFY(opened.openMap(path, {QStringLiteral("eth0"), {}, {}}));
        QList<quint64> parsed = model.getDataSupplies().keys();
        QList<quint64> expected = opened.getDataSupplies().keys();
        std::sort(parsed.begin(), parsed.end());
        std::sort(expected.begin(), expected.end());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(parsed, expected);
        QCOMPARE(model.getLights().size(), source.getLights().size());
    }

    void missingFile()
    {
        MapModel model;
        QSignalSpy msgs(&model, &MapModel::msg);
        QVERIFY(!model.openMap("/nonexistent/site.map", {}));
        QCOMPARE(messages(msgs), QStringList({"Opening map file: /nonexistent/site.map", "Error: Unable to open file."}));
    }

    void progressWhileLoading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("many.map");
        QByteArray text = "<map>";
        for (int i = 0; i < 250; ++i)
            text += "<g><t>2</t><s>" + QByteArray::number(i + 1, 16) + "</s></g>";
        text += "</map>";
        writeFile(path, text);
        MapModel model;
        QSignalSpy msgs(&model, &MapModel::msg);
        QSignalSpy started(&model, &MapModel::progressStarted);
        QSignalSpy updated(&model, &MapModel::progressUpdated);
        QSignalSpy groups(&model, &MapModel::newGroup);
        QVERIFY(model.openMap(path, {}));
        QVERIFY(messages(msgs).contains("Map has 250 children."));
        QCOMPARE(started.at(0), QVariantList({0, 250, QString("Loading Map")}));
        QList<int> values;
        for (const QVariantList &args : std::as_const(updated))
            values << args.at(0).toInt();
        QList<int> expected;
        for (int i = 0; i <= 248; i += 2)
            expected << i;
        expected << 250;
        QCOMPARE(values, expected);
        QCOMPARE(groups.count(), 250);
    }

    void mapValues_data()
    {
        QTest::addColumn<QByteArray>("children");
        QTest::addColumn<bool>("postSync");
        QTest::addColumn<int>("supplies");
        QTest::newRow("postsync 2") << QByteArray("<postsync>2</postsync>") << true << 0;
        QTest::newRow("postsync abc") << QByteArray("<postsync>abc</postsync>") << false << 0;
        QTest::newRow("postsync 0") << QByteArray("<postsync>0</postsync>") << false << 0;
        QTest::newRow("USB supply skipped") << QByteArray("<c><t>8</t><s>5</s></c>") << false << 0;
        QTest::newRow("supply without a type skipped") << QByteArray("<c><s>5</s></c>") << false << 0;
        QTest::newRow("long tags") << QByteArray("<DataSupply><type>7</type><self>5</self></DataSupply>") << false << 1;
    }

    void mapValues()
    {
        QFETCH(QByteArray, children);
        QTemporaryDir dir;
        const QString path = dir.filePath("v.map");
        writeFile(path, "<map>" + children + "</map>");
        MapModel model;
        QSignalSpy msgs(&model, &MapModel::msg);
        QVERIFY(model.openMap(path, {}));
        QTEST(model.getPostSync(), "postSync");
        QTEST(int(model.getDataSupplies().size()), "supplies");
        QCOMPARE(msgs.count(), 3 + int(model.getDataSupplies().size())); // opening, doc, map (+ loading)
    }

    void lightWithoutChannelGetsAddressOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("l.map");
        writeFile(path, "<map><l><s>9</s></l></map>");
        MapModel model;
        QSignalSpy address(&model, &MapModel::updatedLightProperty);
        QVERIFY(model.openMap(path, {}));
        QCOMPARE(address.count(), 1);
        QCOMPARE(address.at(0), QVariantList({quint64(9), QString("DMX Address"), QString("1")}));
        QVERIFY(!model.getLight(9)->hasProperty("DMX Address"));
    }

    // A file the program saved holds every light's own group: it opens to
    // the same groups, one announced per group element and none made, and
    // saves the same again.
    void savedGroupsOpenAsSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("site.map");
        MapModel model;
        fill(model);
        // Without the USB supply, which a file carries but does not load.
        QVERIFY(model.saveMap(path, {0x00100001}, model.getLights().keys()));
        const QByteArray text = readAll(path);
        MapModel loaded;
        QSignalSpy msgs(&loaded, &MapModel::msg);
        QSignalSpy newGroups(&loaded, &MapModel::newGroup);
        QVERIFY(loaded.openMap(path, {}));
        QCOMPARE(newGroups.count(), text.count("<g>\n"));
        QCOMPARE(groupsOf(loaded), groupsOf(model));
        QVERIFY(!messages(msgs).join('\n').contains("already exists"));
        const QString again = dir.filePath("again.map");
        QVERIFY(loaded.saveMap(again, loaded.getDataSupplies().keys(), loaded.getLights().keys()));
        // The same lines; groups and properties follow hash order.
        QByteArrayList savedLines = text.split('\n');
        QByteArrayList againLines = readAll(again).split('\n');
        std::sort(savedLines.begin(), savedLines.end());
        std::sort(againLines.begin(), againLines.end());
        QCOMPARE(againLines, savedLines);
    }

    // Lights of a file without their own group elements (edited by hand or
    // written by another tool) get their single-light groups as added lights
    // do; the file's groups are taken in as they are.
    void lightsWithoutGroupsGetTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("before"); // group elements before the lights
        QTest::addColumn<QByteArray>("after");  // and after them
        QTest::addColumn<QList<quint64>>("made"); // in the order announced
        QTest::addColumn<int>("refused");         // own groups refused: the uid holds another group
        QTest::newRow("no group elements") << QByteArray() << QByteArray() << QList<quint64>{0xA, 0xB, 0xC} << 0;
        QTest::newRow("one light with its group")
            << QByteArray() << QByteArray("<g><t>3</t><s>B</s><n>Bee</n><c>B</c></g>") << QList<quint64>{0xA, 0xC}
            << 0;
        QTest::newRow("its group before the light")
            << QByteArray("<g><t>3</t><s>A</s><n>Ay</n><c>A</c></g>") << QByteArray() << QList<quint64>{0xB, 0xC}
            << 0;
        QTest::newRow("a group listing the lights is not theirs")
            << QByteArray() << QByteArray("<g><t>2</t><s>40</s><n>Row</n><c>A</c><c>B</c><c>C</c></g>")
            << QList<quint64>{0xA, 0xB, 0xC} << 0;
        QTest::newRow("another type under a light's uid")
            << QByteArray() << QByteArray("<g><t>1</t><s>C</s><n>Cee</n><c>A</c></g>") << QList<quint64>{0xA, 0xB}
            << 1;
        QTest::newRow("no type under a light's uid")
            << QByteArray("<g><s>A</s></g>") << QByteArray() << QList<quint64>{0xB, 0xC} << 1;
    }

    void lightsWithoutGroupsGetTheirOwn()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QList<quint64>, made);
        QFETCH(int, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath("other.map");
        const QByteArray text = lightsWithGroups(before, after);
        writeFile(path, text);
        MapModel model;
        QSignalSpy msgs(&model, &MapModel::msg);
        QSignalSpy newGroups(&model, &MapModel::newGroup);
        QVERIFY(model.openMap(path, {}));
        const int fileGroups = int(text.count("<g>"));
        QCOMPARE(model.getGroups().size(), fileGroups + made.size());
        QCOMPARE(newGroups.count(), fileGroups + made.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            const quint64 uid = made.at(i);
            QCOMPARE(newGroups.at(fileGroups + i).at(0).toULongLong(), uid);
            Group *own = model.getGroup(uid);
            QVERIFY(own);
            QCOMPARE(own->getType(), kSingleLightGroupType);
            QCOMPARE(own->getChildren(), QList<quint64>{uid});
            QCOMPARE(own->getName(), model.getLight(uid)->getName());
            QCOMPARE(own->getLightGrid()->totalCount, 1);
            QCOMPARE(own->getLightGrid()->rows.at(0).at(0), model.getLight(uid));
        }
        QCOMPARE(messages(msgs).count("loadGroup: uid already exists"), refused);
        // The file's groups are as the file gives them: each light's uid
        // holds its own group, made or the file's, or the file's group of
        // another type.
        const Group *a = model.getGroup(0xA);
        const Group *b = model.getGroup(0xB);
        const Group *c = model.getGroup(0xC);
        QVERIFY(a);
        QVERIFY(b);
        QVERIFY(c);
        if (!made.contains(0xA))
            QCOMPARE(a->getType(), before.contains("<t>3</t>") ? kSingleLightGroupType : 0);
        if (!made.contains(0xB))
            QCOMPARE(b->getName(), QStringLiteral("Bee"));
        if (!made.contains(0xC))
            QCOMPARE(c->getType(), 1);
        if (after.contains("<s>40</s>")) {
            Group *row = model.getGroup(0x40);
            QVERIFY(row);
            QCOMPARE(row->getLightGrid()->totalCount, 3);
        }

        // A save holds the groups; the saved file reopens to the same groups
        // and makes none.
        const QString saved = dir.filePath("saved.map");
        QVERIFY(model.saveMap(saved, model.getDataSupplies().keys(), model.getLights().keys()));
        const QByteArray savedText = readAll(saved);
        for (const quint64 uid : made)
            QVERIFY(savedText.contains("<t>3</t>\n  <s>" + QByteArray::number(uid, 16).toUpper() + "</s>"));
        MapModel reopened;
        QSignalSpy reopenedGroups(&reopened, &MapModel::newGroup);
        QVERIFY(reopened.openMap(saved, {}));
        QCOMPARE(groupsOf(reopened), groupsOf(model));
        QCOMPARE(reopenedGroups.count(), int(savedText.count("<g>\n")));
        QCOMPARE(reopenedGroups.count(), int(model.getGroups().size()));
    }

    // The selection group's uid is never a light's own group, also in a
    // model that does not hold the selection group; the one message says
    // why: the group that holds the uid, or the reservation.
    void lightWithTheSelectionUidGetsNoGroup_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("selection group held") << true << QStringList{"loadGroup: uid already exists"};
        QTest::newRow("no selection group")
            << false << QStringList{"loadGroup: uid reserved for the selection group"};
    }

    void lightWithTheSelectionUidGetsNoGroup()
    {
        QFETCH(bool, selection);
        QTemporaryDir dir;
        const QString path = dir.filePath("reserved.map");
        writeFile(path, "<map><l><s>" + QByteArray::number(kSelectionGroupUid, 16) + "</s></l><l><s>9</s></l></map>");
        MapModel model;
        auto *group = selection ? new Group(1, kSelectionGroupUid, kSelectionGroupName) : nullptr;
        if (group)
            QVERIFY(model.addGroup(group));
        QSignalSpy msgs(&model, &MapModel::msg);
        QVERIFY(model.openMap(path, {}));
        QVERIFY(model.getLight(kSelectionGroupUid));
        QCOMPARE(model.getGroup(kSelectionGroupUid), group);
        QTEST(groupMessages(msgs), "told");
        QVERIFY(model.getGroup(9)); // the other light gets its group
    }

    // A light's own group that the file brings and the model refuses (the
    // model holds another group under the light's uid) is told once, and the
    // light is not given another; a group of the file that is not the
    // light's own is told as well when refused, and the light's own then
    // too: one message per refused group.
    void refusedOwnGroupIsToldOnce_data()
    {
        QTest::addColumn<QByteArray>("group"); // the file's group element under A
        QTest::addColumn<int>("told");
        QTest::newRow("the light's own group") << QByteArray("<g><t>3</t><s>A</s><n>Ay</n><c>A</c></g>") << 1;
        QTest::newRow("a group of another type") << QByteArray("<g><t>2</t><s>A</s><n>Ay</n><c>B</c></g>") << 2;
    }

    void refusedOwnGroupIsToldOnce()
    {
        QFETCH(QByteArray, group);
        QFETCH(int, told);
        QTemporaryDir dir;
        const QString path = dir.filePath("refused.map");
        writeFile(path, lightsWithGroups(QByteArray(), group));
        MapModel model;
        auto *held = new Group(1, 0xA, "Held");
        QVERIFY(model.addGroup(held));
        QSignalSpy msgs(&model, &MapModel::msg);
        QSignalSpy newGroups(&model, &MapModel::newGroup);
        QVERIFY(model.openMap(path, {}));
        QStringList expected;
        for (int i = 0; i < told; ++i)
            expected << "loadGroup: uid already exists";
        QCOMPARE(groupMessages(msgs), expected);
        QCOMPARE(model.getGroup(0xA), held);
        QCOMPARE(held->getName(), QStringLiteral("Held"));
        QList<quint64> made;
        for (const QVariantList &args : std::as_const(newGroups))
            made << args.at(0).toULongLong();
        QCOMPARE(made, (QList<quint64>{0xB, 0xC}));
    }

    void hostileFileLoadsAndRenders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hostile.map");
        QByteArray ports;
        for (int i = 0; i < 300; ++i)
            ports += "<p><pn>" + QByteArray::number(i) + "</pn><pt>1</pt></p>";
        writeFile(path, "<map><c><t>2</t><s>1</s><v>2</v><d>4000000000</d><pl>" + ports
                            + "</pl><l>A</l></c><l><s>A</s><c>1</c><pn>250</pn><ch>500</ch></l>"
                              "<g><t>1</t><s>20</s><c>21</c><c>A</c></g><g><t>1</t><s>21</s><c>20</c></g>"
                              "<g><t>3</t><s>A</s><c>A</c></g></map>");
        MapModel model;
        QVERIFY(model.openMap(path, {}));
        QCOMPARE(model.getDataSupply(1)->getPortCount(), 255);
        QCOMPARE(model.getGroup(0x20)->getRowCount(), 1);
        QCOMPARE(model.getGroup(0x20)->getLightGrid()->totalCount, 1);
        QSignalSpy portOut(&model, &MapModel::signalSendPortOut);
        model.getLight(0xA)->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
        model.updateLights();
        QCOMPARE(portOut.count(), 1); // only the port with the light has a send size
        QCOMPARE(portOut.at(0).at(5).toByteArray().size(), 512);
    }

    void namesXmlCannotHoldReopenAsReplacement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reopened");

        const QChar replacement(0xFFFD);
        QTest::newRow("0x01") << QStringLiteral("Hall\x01" "A") << QStringLiteral("Hall") + replacement + "A";
        QTest::newRow("escape") << QStringLiteral("\x1b[1mStage") << replacement + QStringLiteral("[1mStage");
        QTest::newRow("U+FFFE") << QStringLiteral("Bar") + QChar(0xFFFE) << QStringLiteral("Bar") + replacement;
        QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << QString(replacement);
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + "b"
                                             << QStringLiteral("a") + replacement + "b";
        QTest::newRow("lone low surrogate at the end") << QStringLiteral("a") + QChar(0xDC00)
                                                       << QStringLiteral("a") + replacement;
        QTest::newRow("surrogate pair kept") << QStringLiteral("\U0001F4A1 bulb") << QStringLiteral("\U0001F4A1 bulb");
        QTest::newRow("tab and newline kept") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
    }

    void namesXmlCannotHoldReopenAsReplacement()
    {
        // Names come from devices; a character XML cannot hold must not make
        // the saved map unreadable.
        QFETCH(QString, name);
        QFETCH(QString, reopened);

        QTemporaryDir dir;
        const QString path = dir.filePath("names.map");
        MapModel model;
        fill(model);
        model.getDataSupply(0x00100001)->setName(name);
        model.getLight(0x000D2001)->setName(name);
        model.addGroup(new Group(1, 0x502, name));
        model.getLight(0x000D2002)->setProperty("Model Description", name);
        QVERIFY(model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys()));

        MapModel loaded;
        QVERIFY(loaded.openMap(path, {}));
        QCOMPARE(loaded.getDataSupply(0x00100001)->getName(), reopened);
        QCOMPARE(loaded.getLight(0x000D2001)->getName(), reopened);
        QCOMPARE(loaded.getGroup(0x502)->getName(), reopened);
        QCOMPARE(loaded.getLights().size(), 3);
    }

    void channelsTheModelNeverUsesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("channel");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("address");

        QTest::newRow("first") << QByteArray("0") << 0 << "1";
        QTest::newRow("last that fits three channels") << QByteArray("509") << 509 << "510";
        QTest::newRow("last of the buffer") << QByteArray("511") << 511 << "512";
        // Lights the model itself places past the buffer (a 16-bit offset,
        // a base light number) or without an address are kept as they are
        // and write nothing.
        QTest::newRow("past the buffer") << QByteArray("512") << 512 << "513";
        QTest::newRow("placed by a 16-bit offset") << QByteArray("65537") << 65537 << "65538";
        QTest::newRow("highest base light number") << QByteArray("262140") << 262140 << "262141";
        QTest::newRow("no address") << QByteArray("-1") << -1 << "0";
        // Channels the model never uses are refused: no address.
        QTest::newRow("below no address") << QByteArray("-2") << -1 << "0";
        QTest::newRow("near INT_MAX") << QByteArray("2147483640") << -1 << "0";
        QTest::newRow("past INT_MAX") << QByteArray("4294967300") << -1 << "0";
        QTest::newRow("INT_MIN") << QByteArray("-2147483648") << -1 << "0";
        QTest::newRow("not a number") << QByteArray("x") << 0 << "1";
    }

    void channelsTheModelNeverUsesAreRefused()
    {
        QFETCH(QByteArray, channel);
        QFETCH(int, read);
        QFETCH(QString, address);

        QTemporaryDir dir;
        const QString path = dir.filePath("ch.map");
        writeFile(path, "<map><c><t>2</t><s>1</s><v>2</v><pl><p><pn>1</pn><pt>1</pt></p></pl><l>A</l></c>"
                        "<l><s>A</s><c>1</c><pn>0</pn><ch>" + channel + "</ch></l></map>");
        MapModel model;
        QVERIFY(model.openMap(path, {}));
        Light *light = model.getLight(0xA);
        QCOMPARE(light->getChannel(), read);
        QCOMPARE(light->getProperty("DMX Address"), address);
        // A frame writes the light where it was read when its three
        // channels fit, and nothing outside the buffer.
        QSignalSpy portOut(&model, &MapModel::signalSendPortOut);
        light->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
        model.updateLights();
        QCOMPARE(portOut.count(), 1);
        const QByteArray frame = portOut.at(0).at(5).toByteArray();
        QCOMPARE(frame.size(), read < kMinPortSendSize ? kMinPortSendSize : kDmxBufferBytes);
        const bool fits = read >= 0 && read + 3 <= kDmxBufferBytes;
        if (fits)
            QVERIFY(frame.mid(read, 3) != QByteArray(3, '\0'));
        else
            QCOMPARE(frame, QByteArray(frame.size(), '\0'));

        // A save writes the channel back as read, and it reopens the same.
        const QString again = dir.filePath("again.map");
        QVERIFY(model.saveMap(again, model.getDataSupplies().keys(), model.getLights().keys()));
        MapModel reopened;
        QVERIFY(reopened.openMap(again, {}));
        QCOMPARE(reopened.getLight(0xA)->getChannel(), read);
        QCOMPARE(reopened.getLight(0xA)->getProperty("DMX Address"), address);
    }

    void failedSaveKeepsTheOldMap()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.map");
        writeFile(path, "old map");
        MapModel model;
        fill(model);
        // A path that is a folder, and a folder that does not exist.
        QVERIFY(!model.saveMap(dir.path(), {0x00100001}, {}));
        QVERIFY(!model.saveMap(dir.filePath("missing/keep.map"), {0x00100001}, {}));
        // A folder that cannot be written (skipped as root, who writes anyway).
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool writable = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
        if (!writable)
            QVERIFY(!model.saveMap(path, {0x00100001}, {}));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(readAll(path), QByteArray("old map"));
        QVERIFY(model.saveMap(path, {0x00100001}, {}));
        QVERIFY(readAll(path).startsWith("<map>"));
    }

    // A map the disk takes only in part (a full disk, a file-size limit; the
    // map is smaller than a write buffer, so nothing reaches the disk before
    // the file is closed) fails the save, and the map saved before stays
    // whole; nothing else is left in the folder.
    void shortWriteKeepsTheOldMap_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("full disk: no byte fits") << 0;
        QTest::newRow("cut mid-element") << 1000;
        QTest::newRow("one byte short") << -1;
    }
    void shortWriteKeepsTheOldMap()
    {
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.map");
        MapModel model;
        fill(model);
        QVERIFY(model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys()));
        const QByteArray old = readAll(path);
        model.getDataSupply(0x00100001)->setName("North renamed");
        const QString probe = dir.filePath("whole.map");
        QVERIFY(model.saveMap(probe, model.getDataSupplies().keys(), model.getLights().keys()));
        const qint64 size = QFileInfo(probe).size();
        QVERIFY(QFile::remove(probe));
        QVERIFY(size > 1000 && size < 16384);
        bool saved = true;
        {
            const FileSizeLimit fileLimit(limit < 0 ? size - 1 : limit);
            QVERIFY(fileLimit.isSet());
            saved = model.saveMap(path, model.getDataSupplies().keys(), model.getLights().keys());
        }
        QVERIFY(!saved);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.map")});
    }
};

QTEST_GUILESS_MAIN(TestMapFile)
#include "tst_mapfile.moc"
