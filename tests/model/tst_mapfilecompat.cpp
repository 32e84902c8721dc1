/*
 * Tests that map text opens into MapModel and saves again exactly as the fixed digests expect, for
 * corpus files, handwritten rows and a large generated installation. openDigest is the shared
 * path: it opens the file into a fresh model while signal spies record activity, and builds a
 * trace from the open results, messages, progress arguments, version, image file and post-sync. It
 * then saves the model next to the input and returns two truncated hashes joined by '/'. generate
 * builds the same large model on every call. The broken-file test uses it to check that a failed
 * open leaves a full model unchanged, and the large-map test uses it to check that a saved map
 * reopens to identical bytes.
 */
#include "datasupply.h"
#include "dictionaryresources.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// The map file stays what it was: every file, well-formed or not, opens to
// the same model with the same messages and progress, and every saved file
// has the same bytes. Each row's digest covers what opening the file did
// (result, messages, progress, the map's values) and the bytes of the whole
// opened model saved again; the digests were taken from the program before
// the file was read in one pass. A light the file brings without its own
// single-light group gets one, so the saved bytes of such files hold one
// more group element per such light and nothing else changed (opening
// them still gives the same messages and progress). Hash iteration is made
// repeatable so that the order of groups and properties in a saved file is
// too.
namespace {

using namespace ModelConstants;

// Runs during static initialization, before initTestCase or any model exists; initTestCase checks
// the flag.
const bool kRepeatableHashes = [] {
    QHashSeed::setDeterministicGlobalSeed();
    return true;
}();

// Used by generate: 3000 lights go round-robin over 24 supplies, 125 per supply. For example,
// light index 100 lands on supply 4 as its fifth light (onSupply 4), so it gets port 4 % 4 = 0 and
// channel (4 / 4) * 3 = 3.
constexpr int kGeneratedSupplies = 24;
constexpr int kGeneratedLights = 3000;
constexpr int kGeneratedPorts = 4;
constexpr int kChannelStride = 3;

// An unopenable file and an empty file both give an empty array; opensAsBefore_data fails a
// fixture in either case.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the open succeeds and every byte is written; the empty row writes a zero-length
// file.
bool writeAll(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray sha(const QByteArray &bytes)
{
    // Keeps the first 24 hex characters of SHA-256 (96 bits); each expected digest is two of these
    // joined by '/'.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(24);
}

template<typename T>
QList<quint64> sortedKeys(const QHash<quint64, T *> &table)
{
    // Sorting makes the uid order handed to saveMap independent of hash iteration.
    QList<quint64> keys = table.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A failed save yields the literal "not saved", so the digest still compares; an unreadable result
// yields empty bytes.
QByteArray saveAll(MapModel &model, const QString &path)
{
    if (!model.saveMap(path, sortedKeys(model.getDataSupplies()), sortedKeys(model.getLights())))
        return "not saved";
    return readAll(path);
}

// What opening the file (once or several times into one model) did, and the
// whole model saved again.
QByteArray openDigest(const QString &path, int times)
{
    // A fresh model on every call, so nothing carries over between rows.
    MapModel model;
    QSignalSpy msgs(&model, &MapModel::msg);
    QSignalSpy started(&model, &MapModel::progressStarted);
    QSignalSpy updated(&model, &MapModel::progressUpdated);
    QByteArray trace;
    // The same network description goes to every open, so whatever openMap does with it is the
    // same on each run.
    const NetworkInfo network{QStringLiteral("eth0"), QStringLiteral("255.255.0.0"), QStringLiteral("198.18.0.1")};
    // With times 2 the same file is read twice into one model; this is how the "site twice merges"
    // row gets its own digest.
    for (int i = 0; i < times; ++i)
        trace += model.openMap(path, network) ? "opened;" : "refused;";
    for (const QVariantList &args : std::as_const(msgs))
        trace += args.at(0).toString().replace(path, QStringLiteral("<file>")).toUtf8() + ';';
    // Only the second and third progressStarted arguments enter the trace.
    for (const QVariantList &args : std::as_const(started))
        trace += QByteArray::number(args.at(1).toInt()) + args.at(2).toString().toUtf8() + ';';
    for (const QVariantList &args : std::as_const(updated))
        trace += QByteArray::number(args.at(0).toInt()) + ',';
    trace += model.getVersion().toUtf8() + ';' + model.getImageFile().toUtf8() + ';'
        + QByteArray::number(model.getPostSync()) + ';';
    // A fixed name in the input's own temporary directory, removed along with it.
    const QString saved = QFileInfo(path).absoluteDir().filePath(QStringLiteral("saved-again.map"));
    // The first half depends only on opening and the second only on the saved bytes, so rows that
    // save the same model share a second half.
    return sha(trace) + '/' + sha(saveAll(model, saved));
}

// Every fifth light gets "16 bit" and every third "RGBW"; index 15 gets both.
void setProperties(Light *light, int index)
{
    light->setProperty(QStringLiteral("Resolution"),
                       index % 5 == 0 ? QStringLiteral("16 bit") : QStringLiteral("8 bit"));
    light->setProperty(QStringLiteral("Dimming Curve"), QStringLiteral("Square Law"));
    light->setProperty(QStringLiteral("LED Chemistry"),
                       index % 3 == 0 ? QStringLiteral("RGBW") : QStringLiteral("RGB"));
    light->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("1"));
}

// A large installation built the same way every time: supplies with ports,
// lights with properties and positions, each light's own group and one
// group of every supply's lights.
void generate(MapModel &model)
{
    // Collects uids per supply so each supply group is built after all lights exist.
    QList<QList<quint64>> lightsOfSupply(kGeneratedSupplies);
    for (int s = 0; s < kGeneratedSupplies; ++s) {
        // Supplies 3, 7, 11, … use kModeSacn; the rest use kModeVyrexUnicast.
        auto *supply = new DataSupply(s % 4 == 3 ? kModeSacn : kModeVyrexUnicast);
        supply->setUid(0x10000000u + quint64(s));
        supply->setSerialNumber(0x00100000u + quint64(s));
        // The name contains '<' and '&', so the saved bytes cover how those characters are
        // written.
        supply->setName(QStringLiteral("Supply <%1> & co").arg(s));
        supply->setIpAddress(QHostAddress(QStringLiteral("198.18.%1.%2").arg(s / 200).arg(1 + s % 200)));
        supply->setVersion(2);
        supply->setPortCount(kGeneratedPorts);
        supply->setPortFlags(1, 0x1F);
        // Called after the port count and flags are set.
        supply->buildPortIndexTable();
        model.addDataSupply(supply);
    }
    for (int i = 0; i < kGeneratedLights; ++i) {
        const int s = i % kGeneratedSupplies;
        const int onSupply = i / kGeneratedSupplies;
        // All 24 supplies were added above, so the lookup is dereferenced without a check.
        DataSupply *supply = model.getDataSupply(0x10000000u + quint64(s));
        auto *light = new Light();
        // Light uids are 1..3000, apart from supply uids (0x10000000+) and group uids
        // (0x20000000+).
        const quint64 uid = quint64(i + 1);
        light->setUid(uid);
        light->setSerialNumber(0x00A10000u + uid);
        // A non-ASCII name puts UTF-8 handling into the saved bytes.
        light->setName(QStringLiteral("Light %1 \u00e9").arg(i + 1));
        light->setDataSupplyUid(supply->getUid());
        light->setPortNumber(quint8(onSupply % kGeneratedPorts));
        light->setChannel((onSupply / kGeneratedPorts) * kChannelStride);
        LightPosition position;
        position.x = 0.125 * double(i % 97);
        position.y = -0.5 * double(i % 13);
        light->setPosition(position);
        setProperties(light, i);
        model.addLight(light);
        // Each light is recorded both in the model and in its supply's own list.
        supply->addLight(uid);
        lightsOfSupply[s].append(uid);
    }
    for (int s = 0; s < kGeneratedSupplies; ++s) {
        auto *group = new Group(2, 0x20000000u + quint64(s), QStringLiteral("Supply %1").arg(s + 1));
        for (const quint64 child : std::as_const(lightsOfSupply[s]))
            group->addChild(child);
        model.addGroup(group);
    }
}

// Port types cycle through 0..6 and flags are always 1f; the "huge port count" row asks for 400
// ports.
QByteArray ports(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<p><pn>" + QByteArray::number(i) + "</pn><pt>" + QByteArray::number(i % 7) + "</pt><pf>1f</pf></p>";
    return text;
}

} // namespace

class TestMapFileCompat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(kRepeatableHashes);
        // Registered once, before any row opens a file.
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void opensAsBefore_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("times");
        QTest::addColumn<QByteArray>("digest");
        const QDir corpus(QStringLiteral(MAP_CORPUS_DIR));
        const QStringList folders{QStringLiteral("fuzz_mapfile"), QStringLiteral("fuzz_mapprocessor")};
        const QByteArray fixtures[][2] = {
            {"fuzz_mapfile/channel-near-int-max.map", "acd9ed929006b1e9393ac534/1cb3e864c9adaad240d2eeed"},
            {"fuzz_mapfile/declaration.map", "78b944d4415ddecef45783fe/9caafe2bd33e84168fbc39a6"},
            {"fuzz_mapfile/hostile.map", "acd9ed929006b1e9393ac534/136ab7cb44008acc41cd5658"},
            {"fuzz_mapfile/site.map", "b9fe2c0d109104da75e49fb1/3f26e4af16a5c2eb87af4d39"},
            {"fuzz_mapprocessor/broken.map", "2848624f76a75287743c36b8/9caafe2bd33e84168fbc39a6"},
            {"fuzz_mapprocessor/edges.map", "f7db0b02d49db0c93eee5041/fccf256e01ca773e630fdbc8"},
            {"fuzz_mapprocessor/saved.map", "b9fe2c0d109104da75e49fb1/3f26e4af16a5c2eb87af4d39"},
            {"fuzz_mapprocessor/upper.map", "a4f345368049acd988d9b6db/9caafe2bd33e84168fbc39a6"},
        };
        // A missing or empty corpus file fails the data function, naming the file.
        for (const auto &[name, digest] : fixtures) {
            const QByteArray text = readAll(corpus.filePath(QString::fromUtf8(name)));
            QVERIFY2(!text.isEmpty(), name.constData());
            QTest::newRow(name.constData()) << text << 1 << digest;
        }
        QTest::newRow("site twice merges") << readAll(corpus.filePath(QStringLiteral("fuzz_mapfile/site.map"))) << 2
                                           << QByteArray("3049ec7b035dc104e31cf5c7/2d944443a2949638d8485772");
        // Mixes comments, CDATA, an element nested inside version, whitespace around numbers,
        // unknown tags and the long tag names; the rows below use the short names.
        QTest::newRow("long tags, comments, cdata")
            << QByteArray("<map><version>2.<!--x-->3<b>.1</b></version><imagefile><![CDATA[a b.png]]></imagefile>"
                          "<postsync> 1 </postsync><DataSupply><type>2</type><self>3A</self><name>N<!--c-->m</name>"
                          "<ipaddress> 198.18.0.9 </ipaddress><portlist><!--p-->" + ports(3) + "</portlist>"
                          "<light>B</light></DataSupply><light><self>B</self><name><![CDATA[<x>]]></name>"
                          "<DataSupply>3A</DataSupply><channel>7</channel><pn>1</pn><x>1.5</x><q3>x</q3>"
                          "<properties><DMX_OFFSET>9</DMX_OFFSET><LED_CHEMISTRY>RGBW</LED_CHEMISTRY></properties>"
                          "<additional_data><k>v</k><e/></additional_data></light>"
                          "<group><type>1</type><self>40</self><name>G</name><o>3</o><child>B</child></group></map>")
            << 1 << QByteArray("cc6e072dad6859aae5f37e4a/60b8adfd71e708d681750f89");
        // The first supply has three type elements; the second has the same self, so they merge.
        QTest::newRow("two modes in one supply")
            << QByteArray("<map><c><t>2</t><t>5</t><t>0</t><s>1</s><pl>" + ports(2) + "</pl></c>"
                          "<c><t>2</t><s>1</s><n>again</n></c></map>")
            << 1 << QByteArray("54ad5f2285d12509fa9cd3cf/fe53e17b711b9d7b52f06cb5");
        QTest::newRow("duplicate uids merge")
            << QByteArray("<map><l><s>1</s><n>a</n><ch>3</ch></l><l><s>1</s><n>b</n></l>"
                          "<g><s>9</s></g><g><s>9</s><n>x</n></g></map>")
            << 1 << QByteArray("ebf6cdba9e613f44bf3e3c05/7c510c5fa8433e08550012f5");
        // Non-numeric, negative and out-of-range values in supplies, lights, groups and postsync.
        QTest::newRow("wrong types") << QByteArray("<map><c><t>two</t></c><c><t>2</t><s>zz</s><v>-1</v><u>-5</u>"
                                                   "<d>99999999999999999999</d><m>x</m></c><l><s>-1</s><pn>999</pn>"
                                                   "<ch>99999999999</ch><sn>-3</sn><fc>zz</fc></l><g><t>x</t><o>q</o>"
                                                   "<c>-</c></g><postsync>yes</postsync></map>")
                                     << 1 << QByteArray("fe57d17dd9a5697581edf3ac/fee571448dee63d12174c680");
        QTest::newRow("huge port count") << QByteArray("<map><c><t>2</t><s>5</s><pl>" + ports(400) + "</pl></c></map>")
                                         << 1 << QByteArray("70489000b9b2b8dcae1eb81b/58160ee1b49a5fa694a92f73");
        // Saves the same bytes as the empty, other-root and broken rows, but the trace differs.
        QTest::newRow("truncated")
            << QByteArray("<map><l><s>1</s><n>A</n></l><l><s>2")
            << 1 << QByteArray("3991f86620aa4b68ef2dcdd0/9caafe2bd33e84168fbc39a6");
        // Same full digest as fuzz_mapfile/declaration.map and the comment-after-the-map row.
        QTest::newRow("declaration first") << QByteArray("<?xml version=\"1.0\"?><map><l><s>1</s></l></map>") << 1
                                           << QByteArray("78b944d4415ddecef45783fe/9caafe2bd33e84168fbc39a6");
        QTest::newRow("comment after the map") << QByteArray("<map><l><s>1</s></l></map><!--end-->") << 1
                                               << QByteArray("78b944d4415ddecef45783fe/9caafe2bd33e84168fbc39a6");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE map><map><l><s>1</s></l></map>") << 1
                                       << QByteArray("7e19045a3cc006af160f8f99/372a3b849ee3987eace9e867");
        // Same full digest as fuzz_mapprocessor/upper.map.
        QTest::newRow("other root")
            << QByteArray("<keypad><l><s>1</s></l></keypad>")
            << 1 << QByteArray("a4f345368049acd988d9b6db/9caafe2bd33e84168fbc39a6");
        QTest::newRow("empty") << QByteArray() << 1 << QByteArray("14b201196c91e080790acf42/9caafe2bd33e84168fbc39a6");
    }

    void opensAsBefore()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, times);
        QFETCH(QByteArray, digest);
        // Each row gets its own directory, so saved-again.map never leaks between rows.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.map"));
        QVERIFY(writeAll(path, text));
        QCOMPARE(openDigest(path, times), digest);
    }

    // A file that breaks off after thousands of supplies, lights and groups
    // (some with uids the model holds) leaves the model as it was: nothing
    // added, merged or signalled, and what was read freed.
    void brokenFileLeavesTheModel_data()
    {
        // Each tail goes after thousands of well-formed elements, so the failure comes only at the
        // end.
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("truncated") << QByteArray("<l><s>2");
        QTest::newRow("second map") << QByteArray("</map><map>");
        QTest::newRow("text after the map") << QByteArray("</map>tail");
        QTest::newRow("mismatched tag") << QByteArray("</mop>");
        QTest::newRow("undeclared entity") << QByteArray("<l>&e;</l></map>");
    }

    void brokenFileLeavesTheModel()
    {
        QFETCH(QByteArray, tail);
        QTemporaryDir dir;
        MapModel model;
        generate(model);
        const QString held = dir.filePath(QStringLiteral("held.map"));
        const QByteArray before = saveAll(model, held);
        // Every held object again under another name, then as many new ones.
        QByteArray text = readAll(held);
        // Renaming every named element means any merge of held objects would show in the saved
        // bytes.
        text.replace("<n>", "<n>renamed ");
        // Assumes the saved file ends exactly with "</map>\n"; the new elements then go inside the
        // map element.
        text.chop(QByteArrayLiteral("</map>\n").size());
        // New uids in hex, 0x7000000 + i for lights and 0x8000000 + i for groups; for example, i =
        // 0 gives <s>7000000</s>.
        for (int i = 0; i < kGeneratedLights; ++i)
            text += "<l><s>" + QByteArray::number(0x7000000 + i, 16) + "</s><n>new</n></l><g><s>"
                + QByteArray::number(0x8000000 + i, 16) + "</s></g>";
        const QString path = dir.filePath(QStringLiteral("broken.map"));
        QVERIFY(writeAll(path, text + tail));
        // Taken after generate and the first save, so only the failed open could change it.
        const quint64 generation = model.structureGeneration();
        QSignalSpy newLights(&model, &MapModel::newLight);
        QSignalSpy newGroups(&model, &MapModel::newGroup);
        QVERIFY(!model.openMap(path, {}));
        QCOMPARE(newLights.count(), 0);
        QCOMPARE(newGroups.count(), 0);
        QCOMPARE(model.structureGeneration(), generation);
        // Still exactly the 3000 generated lights.
        QCOMPARE(model.getLights().size(), kGeneratedLights);
        // Byte equality with the first save covers names, groups, supplies and properties all at
        // once.
        QCOMPARE(saveAll(model, dir.filePath(QStringLiteral("after.map"))), before);
    }

    void largeMapSavesAndReopensAsBefore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.map"));
        MapModel model;
        generate(model);
        const QByteArray saved = saveAll(model, path);
        QCOMPARE(sha(saved), QByteArray("2791b7bf9c2783cdf663c21b"));
        MapModel reopened;
        QVERIFY(reopened.openMap(path, {}));
        QCOMPARE(reopened.getLights().size(), kGeneratedLights);
        QCOMPARE(reopened.getDataSupplies().size(), kGeneratedSupplies);
        // Expects one group per light plus the 24 supply groups, 3024 in all.
        QCOMPARE(reopened.getGroups().size(), kGeneratedLights + kGeneratedSupplies);
        // The reopened model saves to the very same bytes.
        QCOMPARE(sha(saveAll(reopened, dir.filePath(QStringLiteral("again.map")))), sha(saved));
        // The second half equals the hash checked above, so opening and saving again reproduces
        // the file.
        QCOMPARE(openDigest(path, 1), QByteArray("7d057265c5761c91f22ff2f0/2791b7bf9c2783cdf663c21b"));
    }
};

// A QCoreApplication main, so no display is needed.
QTEST_GUILESS_MAIN(TestMapFileCompat)
#include "tst_mapfilecompat.moc"
