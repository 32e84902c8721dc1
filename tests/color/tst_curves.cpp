/*
 * Checks how channel levels become DMX output: the channel count for each layout code, the base
 * points of the normal and tungsten gamma curves, the lookup tables built from them, which curve
 * the registry hands out for an index, the conversion of single levels under each curve and colour
 * mode, the quadratic level solver, and whole colours written as channel bytes. Each `_data`
 * function fills QTest columns that its matching slot fetches row by row. The output tests
 * pre-fill their buffer with 0xee so that any byte written past the expected ones fails the
 * comparison.
 */
#include "curveregistry.h"
#include "dmxoutput.h"
#include "gammacurvetungsten.h"
#include "gammacurvezvnormal.h"
#include "zvcolor.h"

#include <QTest>

// Registers the enum as a metatype so it can serve as the "mode" column type in levelsToDmx_data.
Q_DECLARE_METATYPE(ZVColor::Spec)

class TestCurves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void channelCount_data();
    void channelCount();
    void normalBasePoints_data();
    void normalBasePoints();
    void tungstenBasePoints_data();
    void tungstenBasePoints();
    void tungstenBounds();
    void tables();
    void registry();
    void levelsToDmx_data();
    void levelsToDmx();
    void solveQuadratic();
    void colorToDmx_data();
    void colorToDmx();
};

void TestCurves::channelCount_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("channels");
    // Indexed by layout code 0 to 12; layouts 0 and 12 have no channels, and so do negative codes
    // (next row), which is why colorToDmx expects nothing written for those two layouts.
    const int expected[] = {0, 3, 5, 4, 1, 5, 4, 2, 3, 3, 2, 4, 0};
    for (int layout = 0; layout <= 12; ++layout)
        QTest::addRow("layout %d", layout) << layout << expected[layout];
    QTest::newRow("negative") << -1 << 0;
}

void TestCurves::channelCount()
{
    QFETCH(int, layout);
    QFETCH(int, channels);
    QCOMPARE(channelCountForLayout(layout), channels);
}

void TestCurves::normalBasePoints_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("point");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("2") << 2 << 36;
    QTest::newRow("3") << 3 << 60;
    QTest::newRow("4") << 4 << 84;
    QTest::newRow("200") << 200 << 41036;
    // Measured points, one step of 4 below the rounded quadratic.
    QTest::newRow("236 measured") << 236 << 56416;
    QTest::newRow("239 measured") << 239 << 57808;
    QTest::newRow("253 measured") << 253 << 64528;
    // The top base point stays 15 below 65535, so every input in the last 256-wide step maps to
    // 65520 (see tables).
    QTest::newRow("255 short of full") << 255 << 65520;
}

void TestCurves::normalBasePoints()
{
    QFETCH(int, index);
    QFETCH(int, point);
    QCOMPARE(int(GammaCurveZVNormal::basePoint(index)), point);
}

void TestCurves::tungstenBasePoints_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("point");
    // Pairs of index and expected base point; indices 0 to 5 map to themselves, matching the
    // identity stretch checked in tungstenBounds.
    const int rows[][2] = {{0, 0},     {5, 5},       {10, 17},     {20, 72},     {36, 255},
                           {39, 302},  {40, 322},    {64, 1586},   {100, 6311},  {128, 12331},
                           {192, 33801}, {254, 64880}, {255, 65535}};
    for (const auto &r : rows)
        QTest::addRow("%d", r[0]) << r[0] << r[1];
}

void TestCurves::tungstenBasePoints()
{
    QFETCH(int, index);
    QFETCH(int, point);
    QCOMPARE(int(GammaCurveTungsten::basePoint(index)), point);
}

void TestCurves::tungstenBounds()
{
    // The first six points equal their index, the whole curve rises strictly, and the two
    // quadratic stretches are checked against fits with tolerances of 3 and 27. For example, at i
    // = 39 the fit gives 302.66 against the stored 302, and at i = 40 it gives 324.88 against 322.
    for (int i = 0; i <= 5; ++i)
        QCOMPARE(int(GammaCurveTungsten::basePoint(i)), i);
    for (int i = 1; i < Curve::kBasePoints; ++i)
        QVERIFY2(GammaCurveTungsten::basePoint(i) > GammaCurveTungsten::basePoint(i - 1), qPrintable(QString::number(i)));
    for (int i = 6; i <= 39; ++i)
        QVERIFY(qAbs(GammaCurveTungsten::basePoint(i) - (0.221829 * i * i - 1.002 * i + 4.339)) <= 3.0);
    for (int i = 40; i <= 254; ++i)
        QVERIFY(qAbs(GammaCurveTungsten::basePoint(i) - (1.31 * i * i - 83.603 * i + 1573)) <= 27.0);
}

void TestCurves::tables()
{
    const GammaCurveZVNormal normal;
    const GammaCurveTungsten tungsten;
    quint16 word = 0;
    quint8 byte = 0;

    // Flat at the last base point for the top 256 inputs.
    for (int v = 65280; v <= 65535; ++v) {
        // Inputs 65280 to 65535 share base index 255 (65280 = 255 x 256), so the word stays at the
        // last base point.
        normal.toWord(quint16(v), &word);
        QCOMPARE(word, quint16(65520));
        tungsten.toWord(quint16(v), &word);
        QCOMPARE(word, quint16(65535));
    }
    // Linear interpolation: input 384 is halfway between base points 1 and 2.
    normal.toWord(384, &word);
    QCOMPARE(word, quint16(26));
    normal.toWord(32767, &word);
    QCOMPARE(word, quint16(17587));

    // Bytes round the base point to the nearest byte: 41036 = 0xA04C -> 160,
    // 17588 = 0x44B4 -> 69.
    normal.toByte(200, &byte);
    QCOMPARE(byte, quint8(160));
    // Input 128 takes base point 17588, whose low byte 0xB4 is at least 0x80, so the high byte
    // 0x44 (68) rounds up to 69; for 41036 the low byte 0x4C rounds down, leaving 0xA0 (160).
    normal.toByte(128, &byte);
    QCOMPARE(byte, quint8(69));
    tungsten.toByte(255, &byte);
    QCOMPARE(byte, quint8(255));
    normal.toByte(1000, &byte); // past the byte table: its last entry
    QCOMPARE(byte, quint8(255));

    // A plain Curve is the identity in both widths and builds no tables.
    const Curve linear;
    linear.toByte(200, &byte);
    QCOMPARE(byte, quint8(200));
    linear.toWord(12345, &word);
    QCOMPARE(word, quint16(12345));
    QVERIFY(!linear.hasTables());

    // A second build keeps the tables.
    GammaCurveZVNormal again;
    again.buildTables();
    again.toWord(384, &word);
    QCOMPARE(word, quint16(26));
}

void TestCurves::registry()
{
    const CurveRegistry &r = CurveRegistry::instance();
    // Unknown indices, both 7 and negative, return the very same object as index 0, the linear
    // curve; indices 1 and 2 are separate table-backed curves.
    QCOMPARE(&r.curve(7), &r.curve(0));
    QCOMPARE(&r.curve(-1), &r.curve(0));
    QVERIFY(!r.curve(0).hasTables());
    QVERIFY(r.curve(1).hasTables());
    QVERIFY(r.curve(2).hasTables());
    QVERIFY(&r.curve(1) != &r.curve(2));
}

void TestCurves::levelsToDmx_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("curve");
    QTest::addColumn<ZVColor::Spec>("mode");
    QTest::addColumn<QByteArray>("bytes");

    const auto hex = [](const char *h) { return QByteArray::fromHex(h); };
    QTest::newRow("1.0 byte") << 1.0 << 1 << 0 << ZVColor::Rgb << hex("ff");
    QTest::newRow("1.0 word") << 1.0 << 2 << 0 << ZVColor::Rgb << hex("ffff");
    QTest::newRow("0 byte") << 0.0 << 1 << 0 << ZVColor::Rgb << hex("00");
    QTest::newRow("0 word") << 0.0 << 2 << 0 << ZVColor::Nchannel << hex("0000");
    QTest::newRow("0.5 byte rounds up") << 0.5 << 1 << 0 << ZVColor::Rgb << hex("80");
    QTest::newRow("0.5 word truncates") << 0.5 << 2 << 0 << ZVColor::Rgb << hex("7fff");
    QTest::newRow("0.5 word nchannel") << 0.5 << 2 << 0 << ZVColor::Nchannel << hex("7fff");
    // Rgb and Nchannel words truncate 0.5 x 65535 = 32767.5 to 0x7fff, while Yxy rounds it to
    // 0x8000; bytes round 127.5 to 0x80 in every mode.
    QTest::newRow("0.5 word yxy rounds") << 0.5 << 2 << 0 << ZVColor::Yxy << hex("8000");
    QTest::newRow("0.5 byte yxy") << 0.5 << 1 << 0 << ZVColor::Yxy << hex("80");
    // Through the normal curve, 0.5 becomes word input 32767, which gives 17587 as in tables; the
    // byte path rounds 127.5 to 128 and reads 69.
    QTest::newRow("0.5 word normal") << 0.5 << 2 << 1 << ZVColor::Rgb << hex("44b3");       // 17587
    QTest::newRow("0.5 byte normal") << 0.5 << 1 << 1 << ZVColor::Rgb << hex("45");         // 69
    QTest::newRow("0.5 word tungsten") << 1.0 << 2 << 2 << ZVColor::Rgb << hex("ffff");
    QTest::newRow("unknown curve is linear") << 0.5 << 2 << 9 << ZVColor::Rgb << hex("7fff");
    // Yxy levels are linear light: the gamma curve is inverted.
    QTest::newRow("yxy normal word") << 0.5 << 2 << 1 << ZVColor::Yxy << hex("b281");      // 45697
    QTest::newRow("yxy normal byte") << 0.5 << 1 << 1 << ZVColor::Yxy << hex("b2");        // 178
    QTest::newRow("yxy normal zero") << 0.0 << 2 << 1 << ZVColor::Yxy << hex("0000");
    QTest::newRow("yxy tungsten word high") << 0.5 << 2 << 2 << ZVColor::Yxy << hex("be42"); // 48706
    QTest::newRow("yxy tungsten byte high") << 0.5 << 1 << 2 << ZVColor::Yxy << hex("bd");   // 189
    QTest::newRow("yxy tungsten word low") << 200 / 65535.0 << 2 << 2 << ZVColor::Yxy << hex("202b"); // 8235
    QTest::newRow("yxy tungsten byte low") << 200 / 65535.0 << 1 << 2 << ZVColor::Yxy << hex("20");   // 32
    // A level this small is written as it stands instead of going through the inverted tungsten
    // curve.
    QTest::newRow("yxy tungsten passes tiny") << 3 / 65535.0 << 2 << 2 << ZVColor::Yxy << hex("0003");
    // Levels outside 0..1 are clamped.
    QTest::newRow("above one") << 1.5 << 1 << 0 << ZVColor::Rgb << hex("ff");
    QTest::newRow("below zero") << -0.5 << 2 << 0 << ZVColor::Rgb << hex("0000");
    // NaN comes out as zero even through the normal curve.
    QTest::newRow("nan") << std::nan("") << 1 << 1 << ZVColor::Rgb << hex("00");
}

void TestCurves::levelsToDmx()
{
    QFETCH(double, level);
    QFETCH(int, width);
    QFETCH(int, curve);
    QFETCH(ZVColor::Spec, mode);
    QFETCH(QByteArray, bytes);

    // Four sentinel bytes; the second comparison proves that only `bytes.size()` of them were
    // overwritten for the single level passed.
    QByteArray dest(4, char(0xee));
    ::levelsToDmx(1, width, &level, reinterpret_cast<quint8 *>(dest.data()), curve, mode);
    QCOMPARE(dest.left(bytes.size()), bytes);
    QCOMPARE(dest.mid(bytes.size()), QByteArray(4 - bytes.size(), char(0xee)));
}

void TestCurves::solveQuadratic()
{
    // With coefficients 1, 0, 0 the solver returns the root of x squared equal to the target: 49
    // gives 7, 10000 gives 100 but is held at the maximum 50, and a negative target has no real
    // root and gives 0.
    QCOMPARE(solveQuadraticLevel(1.0f, 0.0f, 0.0f, -1.0f, 255.0f), 0);   // no real root
    QCOMPARE(solveQuadraticLevel(1.0f, 0.0f, 0.0f, 10000.0f, 50.0f), 50); // root 100 above the maximum
    QCOMPARE(solveQuadraticLevel(1.0f, 0.0f, 0.0f, 49.0f, 255.0f), 7);
    QCOMPARE(solveQuadraticLevel(0.941203f, 16.936f, -0.065865f, 16.0f, 255.0f), 1);
}

void TestCurves::colorToDmx_data()
{
    QTest::addColumn<ZVColor>("color");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes");

    const auto hex = [](const char *h) { return QByteArray::fromHex(h); };
    ZVColor rgbw = ZVColor::fromRgb(255, 128, 0);
    // Layout 3 has four channels, so red, green and blue go out followed by a zero fourth byte;
    // layout 4 has one channel and writes only red.
    rgbw.setLayoutCode(3);
    ZVColor single = ZVColor::fromRgb(10, 20, 30);
    single.setLayoutCode(4);
    ZVColor noChannels = ZVColor::fromRgb(10, 20, 30);
    noChannels.setLayoutCode(12);
    ZVColor zero = noChannels;
    zero.setLayoutCode(0);

    QTest::newRow("rgb on four channels") << rgbw << 1 << hex("ff8000 00");
    QTest::newRow("rgb on one channel") << single << 1 << hex("0a");
    QTest::newRow("rgb words") << ZVColor::fromRgbF(1.0, 0.5, 0.0) << 2 << hex("ffff 7fff 0000");
    QTest::newRow("layout 12 writes nothing") << noChannels << 1 << QByteArray();
    QTest::newRow("layout 0 writes nothing") << zero << 2 << QByteArray();
    QTest::newRow("nchannel five channels")
        << ZVColor::fromNchannelF({1.0, 1.0, 0.5, 0.0, 0.25, 1.0}, 2, 1, true) << 1 << hex("ff 80 00 40 ff");
    // D65 white on the default emitters: levels 0.998904486, 0.998538048, 1
    // (see tst_ciemath), each rounded to a word.
    QTest::newRow("yxy white rounds its words") << ZVColor::fromxyY(0.3127, 0.3290, 1.0) << 2 << hex("ffb7 ff9f ffff");
    // Alpha 0 does not dim the output: full white still goes out as 0xff on every channel.
    QTest::newRow("alpha not applied") << ZVColor::fromRgb(255, 255, 255, 0) << 1 << hex("ffffff");
}

void TestCurves::colorToDmx()
{
    QFETCH(ZVColor, color);
    QFETCH(int, width);
    QFETCH(QByteArray, bytes);

    QByteArray dest(12, char(0xee));
    color.toDmxBytes(reinterpret_cast<quint8 *>(dest.data()), width, 2);
    QCOMPARE(dest.left(bytes.size()), bytes);
    QCOMPARE(dest.mid(bytes.size()), QByteArray(12 - bytes.size(), char(0xee)));
}

// Runs without creating an application object, since the curves need no event loop.
QTEST_APPLESS_MAIN(TestCurves)
#include "tst_curves.moc"
