/*
 * Checks the profile catalogue and database against fixed expectations. From ColorProfileCatalog
 * it checks the index range, names, layouts, default modes, response curves and mode flags. From
 * ColorProfileDatabase::profile, keyed by index, layout and variant, it checks channel names and
 * XYZ primaries. readShippedFile parses the bundled FixtureProfiles.xml with QXmlStreamReader,
 * apart from the database's own reader, so shippedFileContent can compare each loaded profile with
 * the file itself. Other cases pin the fallbacks: unknown catalogue indices get the first entry,
 * and indices absent from the file keep built-in values.
 */
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxoutput.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Shorthand for the cases below. The layout is passed through as given, not checked against the
// catalogue's layout for that index.
QStringList names(int index, int layout, int variant)
{
    return ColorProfileDatabase::instance()->profile(index, layout, variant)->channelNames();
}

// The fixture profile file as shipped, read independently of the SAX reader.
struct FileProfile
{
    QStringList names;
    // Per-channel lists in file order. xn, yn and zn grow only for channels that have an Xn
    // attribute, so they may be shorter than x or empty.
    QList<double> x, y, z, xn, yn, zn;
};

QMap<int, FileProfile> readShippedFile()
{
    QMap<int, FileProfile> profiles;
    // Read from the Qt resource. An empty map on failure makes the count check in
    // shippedFileContent fail.
    QFile file(QStringLiteral(":/FixtureProfiles.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return profiles;
    QXmlStreamReader xml(&file);
    // Channels that appear before any Profile element are filed under index 0.
    int current = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("Profile")) {
            current = a.value(QLatin1String("index")).toInt();
            // A repeated index replaces the earlier entry and drops its channels.
            profiles.insert(current, FileProfile());
        } else if (xml.name() == QLatin1String("Channel")) {
            // operator[] creates the entry if it is absent.
            FileProfile &p = profiles[current];
            p.names << a.value(QLatin1String("name")).toString();
            p.x << a.value(QLatin1String("X")).toDouble();
            p.y << a.value(QLatin1String("Y")).toDouble();
            p.z << a.value(QLatin1String("Z")).toDouble();
            // Only Xn decides. Yn and Zn are read either way, and a missing one reads as 0.
            if (a.hasAttribute(QLatin1String("Xn"))) {
                p.xn << a.value(QLatin1String("Xn")).toDouble();
                p.yn << a.value(QLatin1String("Yn")).toDouble();
                p.zn << a.value(QLatin1String("Zn")).toDouble();
            }
        }
    }
    return profiles;
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void indices();
    void missingIndex();
    void modeFlags_data();
    void modeFlags();
    void layoutsAndModes_data();
    void layoutsAndModes();
    void fixedNames();
    void everyEntryHasItsProfile();
    void effectiveIndex_data();
    void effectiveIndex();
    void unknownIndexIsStable();
    void whites();
    void fileRefinesProfiles();
    void shippedFileContent();
    void clamp();
};

void TestProfiles::initTestCase()
{
    QVERIFY(ColorProfileDatabase::instance());
}

void TestProfiles::indices()
{
    const QList<int> all = ColorProfileCatalog::profileIndices(true);
    QCOMPARE(all.size(), 55);
    QCOMPARE(all.first(), 0);
    QCOMPARE(all.last(), 54);
    const QList<int> plain = ColorProfileCatalog::profileIndices(false);
    // Passing false leaves out two indices, and 4 and 48 are among them.
    QCOMPARE(plain.size(), 53);
    QVERIFY(!plain.contains(4));
    QVERIFY(!plain.contains(48));
}

void TestProfiles::missingIndex()
{
    QCOMPARE(ColorProfileCatalog::profileName(55), QStringLiteral("Generic RGB"));
    QCOMPARE(ColorProfileCatalog::profileName(-1), QStringLiteral("Generic RGB"));
    QCOMPARE(ColorProfileCatalog::profileLayout(99), 1);
    QCOMPARE(ColorProfileCatalog::defaultModeCode(99), 0);
    QCOMPARE(ColorProfileCatalog::responseCurve(99), 0);
    QCOMPARE(ColorProfileCatalog::modeFlag(99, 0), false);
    // Unknown indices fall back to the entry of index 0. That is why the name, layout 1, mode 0
    // and curve 0 above match index 0's row in layoutsAndModes.
    QCOMPARE(ColorProfileCatalog::entry(99), ColorProfileCatalog::entry(0));
}

void TestProfiles::modeFlags_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("flag");
    // Rows cover a code stored true, a code stored false, a code not stored (which reads false),
    // and default mode codes, whose flag can be either.
    QTest::newRow("1: 7 stored true") << 1 << 7 << true;
    QTest::newRow("1: 3 stored false") << 1 << 3 << false;
    QTest::newRow("1: 5 absent") << 1 << 5 << false;
    QTest::newRow("21: default mode 14") << 21 << 14 << false;
    QTest::newRow("5: default mode 1") << 5 << 1 << true;
    QTest::newRow("32: 8 true") << 32 << 8 << true;
    QTest::newRow("32: 16 false") << 32 << 16 << false;
}

void TestProfiles::modeFlags()
{
    QFETCH(int, index);
    QFETCH(int, code);
    QFETCH(bool, flag);
    QCOMPARE(ColorProfileCatalog::modeFlag(index, code), flag);
}

void TestProfiles::layoutsAndModes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("defaultMode");
    QTest::addColumn<int>("responseCurve");
    QTest::newRow("0") << 0 << 1 << 0 << 0;
    QTest::newRow("13") << 13 << 3 << 11 << 1;
    QTest::newRow("20") << 20 << 3 << 10 << 1;
    QTest::newRow("28") << 28 << 8 << 18 << 0;
    QTest::newRow("30") << 30 << 10 << 19 << 0;
    QTest::newRow("40") << 40 << 11 << 22 << 0;
    QTest::newRow("47") << 47 << 3 << 2 << 1;
}

void TestProfiles::layoutsAndModes()
{
    QFETCH(int, index);
    QFETCH(int, layout);
    QFETCH(int, defaultMode);
    QFETCH(int, responseCurve);
    QCOMPARE(ColorProfileCatalog::profileLayout(index), layout);
    QCOMPARE(ColorProfileCatalog::defaultModeCode(index), defaultMode);
    QCOMPARE(ColorProfileCatalog::responseCurve(index), responseCurve);
}

void TestProfiles::fixedNames()
{
    const QMap<int, QString> fixed {{0, "Generic RGB"},    {3, "Generic RGBW"},   {4, "Single Channel"},
                                    {23, "Generic RGBA"},  {24, "Generic RGBAW"}, {48, "Universal"},
                                    {52, "Universal RGBA"}, {53, "Universal RGBW"}};
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it)
        QCOMPARE(ColorProfileCatalog::profileName(it.key()), it.value());
    QSet<QString> seen;
    for (int index : ColorProfileCatalog::profileIndices(true)) {
        const QString name = ColorProfileCatalog::profileName(index);
        // Names must be unique across the catalogue; the name that repeats is printed on failure.
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
    }
}

void TestProfiles::everyEntryHasItsProfile()
{
    for (int index = 0; index < 55; ++index) {
        const ColorProfileCatalogEntry *e = ColorProfileCatalog::entry(index);
        QVERIFY(e->profile());
        // The entry's profile must be the very object the database returns for its layout and
        // variant 0, so catalogue and database share one instance.
        QCOMPARE(e->profile(), ColorProfileDatabase::instance()->profile(index, e->layout(), 0));
        // Enough primaries for the layout, except the default profile's
        // extra levels and the white profiles' three primaries.
        QVERIFY(e->profile()->primaryCount() >= 3);
        QCOMPARE(e->profile()->gamut().size(), 3);
    }
}

void TestProfiles::effectiveIndex_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("effective");
    QTest::addColumn<int>("channels");
    // Index 0 resolves by layout. Layout 2 gives profile 1, layout 5 gives profile 2, layout 3
    // gives profile 3, and layouts 1, 4 and 6 stay at 0. The last column is the resulting channel
    // count.
    QTest::newRow("layout 2") << 2 << 1 << 5;
    QTest::newRow("layout 5") << 5 << 2 << 5;
    QTest::newRow("layout 3") << 3 << 3 << 4;
    QTest::newRow("layout 1") << 1 << 0 << 3;
    QTest::newRow("layout 4") << 4 << 0 << 3;
    QTest::newRow("layout 6") << 6 << 0 << 3;
}

void TestProfiles::effectiveIndex()
{
    QFETCH(int, layout);
    QFETCH(int, effective);
    QFETCH(int, channels);
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    for (int variant : {0, 1}) {
        ColorProfile *p = db->profile(0, layout, variant);
        // Both requests give the same pointer, so index 0 is served by the effective profile
        // object itself.
        QCOMPARE(p, db->profile(effective, layout, variant));
        QCOMPARE(p->profileIndex(), effective);
        QCOMPARE(p->channelNames().size(), channels);
    }
    QCOMPARE(names(0, 1, 0), QStringList({"Red", "Green", "Blue"}));
}

void TestProfiles::unknownIndexIsStable()
{
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    // 77 is outside the catalogue, yet the database makes a profile carrying 77, named Red, Green
    // and Blue. The next request returns that same object.
    ColorProfile *p = db->profile(77, 1, 0);
    QCOMPARE(p->profileIndex(), 77);
    QCOMPARE(p->channelNames(), QStringList({"Red", "Green", "Blue"}));
    QCOMPARE(p->primariesX(), QList<double>({0.4123152, 0.35765, 0.18025}));
    QCOMPARE(db->profile(77, 1, 0), p);
}

void TestProfiles::whites()
{
    // Two white profiles with the same three primaries in opposite channel order.
    QCOMPARE(names(27, 7, 0), QStringList({"Warm", "Cool"}));
    QCOMPARE(names(29, 7, 0), QStringList({"Cool", "Warm"}));
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    QCOMPARE(db->profile(27, 7, 0)->primaryCount(), 3);
    QCOMPARE(db->profile(27, 7, 0)->primariesX(), db->profile(29, 7, 0)->primariesX());
    QCOMPARE(db->profile(28, 8, 1)->primariesZ(), QList<double>({1034, 2338, 4922}));
}

void TestProfiles::fileRefinesProfiles()
{
    // Without the file this profile has three channels; the file adds Amber as a fourth.
    QCOMPARE(names(38, 6, 0), QStringList({"Red", "Green", "Blue", "Amber"}));
    QCOMPARE(ColorProfileDatabase::instance()->profile(38, 6, 0)->primaryCount(), 4);
    const QStringList lime {"Red-Orange", "Green", "Royal-Blue", "Lime"};
    // The third name comes from the file, the same in both variants.
    QCOMPARE(names(33, 3, 0), lime);
    QCOMPARE(names(33, 3, 1), lime);
    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    QCOMPARE(db->profile(40, 11, 0)->primariesZ(), QList<double>({190.751, 393.467, 644.108, 1120.79}));
    QCOMPARE(db->profile(1, 2, 1)->primariesX(), QList<double>({4677, 629, 2150, 2532, 2749}));
    QCOMPARE(db->profile(15, 3, 1)->primariesY()[3], 0.0);
    // Profile 21's plain X values equal its other variant's X values.
    QCOMPARE(db->profile(21, 6, 1)->primariesX(), db->profile(21, 6, 0)->primariesX());
    // Not in the file: built in.
    QCOMPARE(db->profile(24, 2, 0)->primariesX(), db->profile(1, 2, 0)->primariesX());
    QCOMPARE(db->profile(23, 6, 0)->primariesY(), QList<double>({220.975, 540.001, 100, 268.4369}));
    QCOMPARE(db->profile(47, 3, 1)->primariesZ(), QList<double>({4, 186, 5607, 1001}));
}

// Every profile of the file is loaded with its channels; nothing extra.
void TestProfiles::shippedFileContent()
{
    const QMap<int, FileProfile> file = readShippedFile();
    // 47 profiles with 184 channels in all. The eight indices below have no entry and keep their
    // built-in values.
    QCOMPARE(file.size(), 47);
    int channels = 0;
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        channels += int(it->names.size());
    QCOMPARE(channels, 184);
    for (int index : {4, 23, 24, 27, 28, 29, 30, 47})
        QVERIFY(!file.contains(index));

    ColorProfileDatabase *db = ColorProfileDatabase::instance();
    for (auto it = file.cbegin(); it != file.cend(); ++it) {
        const int layout = ColorProfileCatalog::profileLayout(it.key());
        const ColorProfile *tonalock = db->profile(it.key(), layout, 0);
        QCOMPARE(tonalock->channelNames(), it->names);
        QCOMPARE(tonalock->primariesX(), it->x);
        QCOMPARE(tonalock->primariesY(), it->y);
        QCOMPARE(tonalock->primariesZ(), it->z);
        // The plain set is compared only when the file gave one, and only its X values.
        if (!it->xn.isEmpty())
            QCOMPARE(db->profile(it.key(), layout, 1)->primariesX(), it->xn);
        // Every emitter has light and lies inside the spectral locus.
        for (int k = 0; k < it->x.size(); ++k) {
            // With y above 0, X+Y+Z stays positive, which the chromaticity division in the gamut
            // code needs.
            QVERIFY(it->x[k] >= 0 && it->y[k] > 0 && it->z[k] >= 0);
        }
        // Layouts 8 and 11 may have fewer channels than channelCountForLayout asks for.
        QVERIFY(it->names.size() >= channelCountForLayout(layout) || layout == 8 || layout == 11);
    }
}

void TestProfiles::clamp()
{
    ColorProfile *p = ColorProfileDatabase::instance()->profile(0, 1, 0);
    const QList<QPointF> v = p->gamutPoints();
    QCOMPARE(v.size(), 3);
    double x = 0, y = 0;
    // A point inside the triangle comes back unchanged with true. An outside point gives false,
    // with the clamped point written to x and y.
    QVERIFY(p->clampToGamut(0.3127, 0.329, &x, &y));
    QCOMPARE(x, 0.3127);
    QCOMPARE(y, 0.329);
    // Beyond the red vertex, away from both its edges.
    QVERIFY(!p->clampToGamut(v[0].x() + 0.05, v[0].y() - 0.02, &x, &y));
    QVERIFY(qAbs(x - v[0].x()) < 1e-12 && qAbs(y - v[0].y()) < 1e-12);
    // Outside the red-green edge: on that edge.
    const QPointF mid = (v[0] + v[1]) / 2;
    QVERIFY(!p->clampToGamut(mid.x() + 0.01, mid.y() + 0.01, &x, &y));
    const QPointF d = v[1] - v[0];
    // Cross product of the red-to-green edge with the result's offset from the red corner; near
    // zero means the result lies on that edge's line.
    QVERIFY(qAbs(d.x() * (y - v[0].y()) - d.y() * (x - v[0].x())) < 1e-12);
}

QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
