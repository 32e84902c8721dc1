/*
 * Feeds the profile database's file reader one small XML file per case and checks which profiles
 * it changes. The helpers channel, profile and rgb build the XML, write saves it in a temporary
 * directory, readProfileFile loads it into the shared database singleton, and names reads the
 * channel names back through layout 1. The database is one instance for the whole run, so what a
 * case stores at 55 or -1 is still there in later cases. For that reason the cases either check
 * only what their own file sets, or compare with a snapshot taken first.
 */
#include "colorprofiledatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The fixture profile file reader, with one tiny file per case. Profiles
// 55 and -1 lie outside the catalogue, so the cases do not disturb the
// shipped profiles (except where a case checks that one stays unchanged).
class TestProfileHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Stops the run early if the temporary directory could not be made or the database singleton
    // is missing, since every later case needs both.
    void initTestCase();
    void acceptsEdgeIndices_data();
    void acceptsEdgeIndices();
    void rejectedIndexStopsReading();
    void firstProfileRejected();
    void partialPlainSetIgnored();
    void otherContentIgnored();
    void malformedXml();
    void missingFile();
    void badChannelIndexAndNumbers();
    void tooFewChannels();

private:
    QString write(const QByteArray &xml);
    // Variant 0 is the set the gamut test calls Tonalock and variant 1 the plain set. Layout 1 is
    // always passed.
    QStringList names(int index, int variant = 0) const
    {
        return ColorProfileDatabase::instance()->profile(index, 1, variant)->channelNames();
    }
    // Holds every file written; its contents are removed with it when the test object goes away.
    QTemporaryDir m_dir;
    // Counter for file names, so each call to write makes a new file instead of overwriting an
    // earlier one.
    int m_files = 0;
};

namespace {

// The X, Y and Z values are always the same. extra is pasted raw into the tag, so it must be
// complete attribute text such as an Xn, Yn and Zn set.
QByteArray channel(int index, const char *name, const char *extra = "")
{
    return QByteArray("<Channel index=\"") + QByteArray::number(index) + "\" name=\"" + name
        + "\" X=\"0.64\" Y=\"0.33\" Z=\"0.03\" " + extra + "/>";
}

// Wraps ready-made Channel elements in a Profile element with the given index; the name is always
// Test.
QByteArray profile(int index, const QByteArray &channels)
{
    return "<Profile index=\"" + QByteArray::number(index) + "\" name=\"Test\">" + channels + "</Profile>";
}

// Three channels at positions 0, 1 and 2, named first, B and C, all given the same extra
// attributes. One extra string therefore gives every channel a full plain set.
QByteArray rgb(const char *first = "A", const char *extra = "")
{
    return channel(0, first, extra) + channel(1, "B", extra) + channel(2, "C", extra);
}

} // namespace

void TestProfileHandler::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(ColorProfileDatabase::instance());
}

QString TestProfileHandler::write(const QByteArray &xml)
{
    // The counter is incremented before use, so the first file is profiles1.xml.
    const QString path = m_dir.filePath(QStringLiteral("profiles%1.xml").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(xml);
    // QFile closes and flushes when it leaves scope at this return, before the caller reads the
    // path.
    return path;
}

void TestProfileHandler::acceptsEdgeIndices_data()
{
    QTest::addColumn<int>("index");
    // Both indices lie just outside the catalogue's 0 to 54 range, one on each side.
    QTest::newRow("55") << 55;
    QTest::newRow("-1") << -1;
}

void TestProfileHandler::acceptsEdgeIndices()
{
    QFETCH(int, index);
    // Every channel carries Xn 1, Yn 2 and Zn 3, a full plain set, so variant 1 is expected to get
    // Z values 3, 3, 3.
    const QString path = write("<Profiles>" + profile(index, rgb("First", "Xn=\"1\" Yn=\"2\" Zn=\"3\"")) + "</Profiles>");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(path));
    QCOMPARE(names(index), QStringList({"First", "B", "C"}));
    QCOMPARE(names(index, 1), QStringList({"First", "B", "C"}));
    QCOMPARE(ColorProfileDatabase::instance()->profile(index, 1, 1)->primariesZ(), QList<double>({3, 3, 3}));
}

void TestProfileHandler::rejectedIndexStopsReading()
{
    // Profiles 55, 56 and -1 in that order. The case expects 55 to be stored, 56 to be rejected,
    // and reading to stop before -1.
    const QString path = write("<Profiles>" + profile(55, rgb("Before")) + profile(56, rgb()) + profile(-1, rgb("After"))
                               + "</Profiles>");
    // ignoreMessage both silences this debug message and requires it; the case fails if the reader
    // never emits it.
    QTest::ignoreMessage(QtDebugMsg, "invalid profile definition");
    QVERIFY(!ColorProfileDatabase::instance()->readProfileFile(path));
    QCOMPARE(names(55).first(), QStringLiteral("Before"));
    // Checked with != because -1 still holds the names an earlier case stored.
    QVERIFY(names(-1).first() != QStringLiteral("After"));

    // -2 is rejected on the low side as 56 is on the high side, so only -1 to 55 are accepted.
    const QString low = write("<Profiles>" + profile(-2, rgb("Never")) + "</Profiles>");
    QTest::ignoreMessage(QtDebugMsg, "invalid profile definition");
    QVERIFY(!ColorProfileDatabase::instance()->readProfileFile(low));
    QVERIFY(names(-2).first() != QStringLiteral("Never"));
}

void TestProfileHandler::firstProfileRejected()
{
    // Snapshot of shipped profile 7, taken before the file tries to change it.
    const QStringList before = names(7);
    // 99 comes first and is rejected, so profile 7 after it must never be read.
    const QString path = write("<Profiles>" + profile(99, rgb()) + profile(7, rgb("Changed")) + "</Profiles>");
    QTest::ignoreMessage(QtDebugMsg, "invalid profile definition");
    QVERIFY(!ColorProfileDatabase::instance()->readProfileFile(path));
    QCOMPARE(names(7), before);
}

void TestProfileHandler::partialPlainSetIgnored()
{
    // Puts a marker X list on the plain variant by hand, so any write by the reader shows. The
    // checks below read through this same pointer and expect that object to be updated in place.
    ColorProfile *plain = ColorProfileDatabase::instance()->profile(55, 1, 1);
    plain->setPrimariesX({9, 9, 9});
    // Xn and Yn without Zn add nothing to the plain set.
    const QString noZn = write("<Profiles>" + profile(55, rgb("P", "Xn=\"1\" Yn=\"1\"")) + "</Profiles>");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(noZn));
    QCOMPARE(plain->primariesX(), QList<double>({9, 9, 9}));
    // The other variant's names still come from the file even though the plain set is dropped.
    QCOMPARE(names(55).first(), QStringLiteral("P"));

    // A plain set on only some channels would shift them: ignored whole.
    const QByteArray mixed = channel(0, "Q", "Xn=\"1\" Yn=\"1\" Zn=\"1\"") + channel(1, "R") + channel(2, "S");
    const QString some = write("<Profiles>" + profile(55, mixed) + "</Profiles>");
    // The expected message includes the profile index.
    QTest::ignoreMessage(QtDebugMsg, "profile 55 has a plain set on only some channels; ignored");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(some));
    QCOMPARE(plain->primariesX(), QList<double>({9, 9, 9}));
}

void TestProfileHandler::otherContentIgnored()
{
    // Stray text, an unknown element and a Note element sit among the channels. Only Channel
    // elements count, and the Profile name attribute is not checked anywhere.
    const QString path = write("<Profiles>text<Other a=\"1\"/><Profile index=\"55\" name=\"Shown nowhere\">more text"
                               "<Note/>" + rgb("T") + "</Profile></Profiles>");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(path));
    QCOMPARE(names(55), QStringList({"T", "B", "C"}));
}

void TestProfileHandler::malformedXml()
{
    // The file breaks off inside a Channel tag, after profile 55 is complete.
    const QString path = write("<Profiles>" + profile(55, rgb("Kept")) + "<Profile index=\"-1\"><Channel index=");
    // Any warning while reading fails the case, so the parse error must show up only in the return
    // value.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!ColorProfileDatabase::instance()->readProfileFile(path));
    // Profile 55 was fully read before the break and stays applied.
    QCOMPARE(names(55).first(), QStringLiteral("Kept"));
}

void TestProfileHandler::missingFile()
{
    const QStringList before = names(55);
    QTest::ignoreMessage(QtDebugMsg, "could not open tonalock profile database");
    QVERIFY(!ColorProfileDatabase::instance()->readProfileFile(m_dir.filePath(QStringLiteral("missing.xml"))));
    QCOMPARE(names(55), before);
}

void TestProfileHandler::badChannelIndexAndNumbers()
{
    // Channel positions are insertion positions: out of range appends.
    // Malformed numbers read as 0.
    const QByteArray channels = "<Channel index=\"7\" name=\"U\" X=\"abc\" Y=\".5\" Z=\"1\"/>"
                                "<Channel index=\"-3\" name=\"V\" X=\"1\" Y=\"1\" Z=\"1\"/>"
                                "<Channel name=\"W\" X=\"2\" Y=\"2\" Z=\"2\"/>";
    const QString path = write("<Profiles>" + profile(55, channels) + "</Profiles>");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(path));
    // Traced: U goes into the empty list, V at -3 ends up before U, and W, with no index, goes
    // first, giving W, V, U.
    QCOMPARE(names(55), QStringList({"W", "V", "U"}));
    const ColorProfile *p = ColorProfileDatabase::instance()->profile(55, 1, 0);
    // U's X was abc and reads as 0; its Y of .5 reads as 0.5.
    QCOMPARE(p->primariesX(), QList<double>({2, 1, 0}));
    QCOMPARE(p->primariesY(), QList<double>({2, 1, 0.5}));
}

void TestProfileHandler::tooFewChannels()
{
    const QStringList before = names(55);
    const QString path = write("<Profiles>" + profile(55, channel(0, "Only") + channel(1, "Two")) + "</Profiles>");
    // Two channels are too few. The profile stays as it was, yet the call still returns true.
    QTest::ignoreMessage(QtDebugMsg, "profile 55 has fewer than three channels; kept as built in");
    QVERIFY(ColorProfileDatabase::instance()->readProfileFile(path));
    QCOMPARE(names(55), before);
    // The gamut still has its three corners.
    QCOMPARE(ColorProfileDatabase::instance()->profile(55, 1, 0)->gamut().size(), 3);
}

QTEST_GUILESS_MAIN(TestProfileHandler)
#include "tst_profilehandler.moc"
