#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"

#include <QTest>

// Start-up without a readable fixture profile file: every profile keeps its
// compiled-in values.
class TestProfilesNoFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInValuesStay();
};

void TestProfilesNoFile::builtInValuesStay()
{
    ColorProfileDatabase::setProfileFilePath(QStringLiteral(":/no/such/FixtureProfiles.xml"));
    QTest::ignoreMessage(QtDebugMsg, "could not open tonalock profile database");
    // The catalogue first: it creates the database, which creates it back.
    QCOMPARE(ColorProfileCatalog::profileLayout(38), 6);
    ColorProfileDatabase *db = ColorProfileDatabase::instance();

    QCOMPARE(db->profile(38, 6, 0)->channelNames(), QStringList({"Red", "Green", "Blue"}));
    QCOMPARE(db->profile(39, 3, 1)->primaryCount(), 3);
    QCOMPARE(db->profile(33, 3, 0)->channelNames(), QStringList({"Red-Orange", "Green", "Deep-Blue", "Lime"}));
    // Definition 3 (shared with 6 and 25) holds the emitters of index 6.
    QCOMPARE(db->profile(3, 3, 0)->primariesX(), db->profile(6, 3, 0)->primariesX());
    QCOMPARE(db->profile(25, 3, 1)->primariesZ(), db->profile(6, 3, 1)->primariesZ());
    QVERIFY(db->profile(3, 3, 0)->primariesX() != db->profile(3, 3, 1)->primariesX());
    // Definitions 2, 7, 8 and 9 have one set for both variants.
    for (int index : {2, 7, 8, 9}) {
        const int layout = ColorProfileCatalog::profileLayout(index);
        QCOMPARE(db->profile(index, layout, 0)->primariesY(), db->profile(index, layout, 1)->primariesY());
    }
    QCOMPARE(db->profile(2, 5, 0)->primariesZ()[1], 63.8737);
    QCOMPARE(db->profile(8, 6, 0)->primariesX()[3], 987.0858);
    // 17, 18 and 20 keep their plain emitters in whole numbers.
    for (double v : db->profile(17, 1, 1)->primariesX())
        QCOMPARE(v, std::round(v));
    // Every profile still has its gamut.
    for (int index = 0; index < 55; ++index)
        QCOMPARE(ColorProfileCatalog::entry(index)->profile()->gamut().size(), 3);
}

QTEST_GUILESS_MAIN(TestProfilesNoFile)
#include "tst_profilesnofile.moc"
