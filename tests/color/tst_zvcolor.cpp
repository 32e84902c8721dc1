/*
 * Qt Test suite that checks ZVColor's text form in both directions, its QDataStream form, its HSV
 * conversion, its equality, its two hash functions, its constructors and its setters. Each `_data`
 * slot builds named rows and its twin slot reads them back with QFETCH, so adding a case means
 * adding a row. Two helpers build N-channel colours from 16-bit values and turn a colour into
 * stream bytes for the stream tests. Warnings are part of the contract: rows either expect one
 * exact message with ignoreMessage or turn any warning into a failure with failOnWarning.
 */
#include "zvcolor.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

// Lets ZVColor::Spec be stored in a test data column and fetched with QFETCH.
Q_DECLARE_METATYPE(ZVColor::Spec)

namespace {

// Goes through setNchannel16 because the rows give raw 16-bit values. The first list entry is the
// alpha and the rest are levels: {0xffff, 1, 2, 3} is opaque with three levels.
ZVColor nchannel16(const QList<uint> &values, int layout, int profile, bool tonalock)
{
    ZVColor c;
    c.setNchannel16(values, layout, profile, tonalock);
    return c;
}

// The default stream settings give big-endian integers, which the byte offsets in
// streamRefusesBadInput rely on.
QByteArray streamed(const ZVColor &c)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << c;
    return bytes;
}

} // namespace

// Qt Test runs each private slot as one test function, and runs it once per row when a slot of the
// same name ending in `_data` exists.
class TestZVColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void invalidState();
    void writer_data();
    void writer();
    void reader_data();
    void reader();
    void readerRefuses_data();
    void readerRefuses();
    void roundTrip_data();
    void roundTrip();
    void streamRefusesBadInput();
    void garbageNeverCrashes();
    void hsvGolden_data();
    void hsvGolden();
    void hsvEdges();
    void equality();
    void hash_data();
    void hash();
    void spreadHash_data();
    void spreadHash();
    void spreadHashUsesTheLowBits();
    void sameFieldsComparesEveryField();
    void constructors();
    void setterFailures();
    void gettersAndDebug();
};

// A default colour is Invalid but still has layout 1, profile 0 and an all-ones alpha. It compares
// unequal even to itself, writes no text and hashes to 0 with a debug note. It converts to opaque
// black yet does not count as black.
void TestZVColor::invalidState()
{
    const ZVColor c;
    QCOMPARE(c.spec(), ZVColor::Invalid);
    QCOMPARE(c.layoutCode(), 1);
    QCOMPARE(c.profileIndex(), 0);
    QCOMPARE(c.tonalockFlag(), false);
    QCOMPARE(c.alpha32(), 4294967295u);
    QVERIFY(!(c == c));
    QVERIFY(c != c);
    QCOMPARE(c.toString(), QString());
    QTest::ignoreMessage(QtDebugMsg, "Hit Invalid case in ZVColor:qHash");
    QCOMPARE(qHash(c), size_t(0));
    QCOMPARE(c.toQColor(), QColor(0, 0, 0, 255));
    QCOMPARE(c.isBlack(), false);
}

void TestZVColor::writer_data()
{
    QTest::addColumn<ZVColor>("color");
    QTest::addColumn<QString>("text");

    // The aRgb text is kind;layout;profile;# followed by alpha, red, green and blue as four hex
    // digits each. An 8-bit 255 becomes ffff and 0.5 becomes 8000.
    QTest::newRow("opaque red") << ZVColor::fromRgb(255, 0, 0, 255, 0) << "aRgb;1;0;#ffffffff00000000";
    QTest::newRow("half red F") << ZVColor::fromRgbF(0.5, 0, 0, 1.0, 0) << "aRgb;1;0;#ffff800000000000";
    // The writer keeps profile 9 even though the aRgb reader discards it. An 8-bit value is
    // repeated into both bytes, so 128 becomes 8080 and 1 becomes 0101.
    QTest::newRow("rgb profile 9") << ZVColor::fromRgb(1, 2, 3, 128, 9) << "aRgb;1;9;#8080010102020303";
    // An HSV colour is written as aRgb, so the text never records the HSV model.
    QTest::newRow("hsv green") << ZVColor::fromHsv(120, 255, 255, 255, 0) << "aRgb;1;0;#ffff0000ffff0000";
    // aYxy writes the alpha as an integer and then the luminance, x and y, each with six decimals.
    QTest::newRow("yxy white") << ZVColor::fromxyY(0.3127, 0.329, 1.0, 0)
                               << "aYxy;1;0;65535;1.000000;0.312700;0.329000";
    // aNchannel writes the alpha and the levels as 16-bit integers (0.5 becomes 32768, 0.25
    // becomes 16384), then the origin and the Tonalock flag as 0 or 1.
    QTest::newRow("nchannel rgbw") << ZVColor::fromNchannelF({1.0, 1.0, 0.5, 0.0, 0.25}, 3, 12, true)
                                   << "aNchannel;3;12;65535;65535;32768;0;16384;0;1";
    QTest::newRow("nchannel plain") << ZVColor::fromNchannelF({0.5, 0.0, 1.0}, 7, 27, false)
                                    << "aNchannel;7;27;32768;0;65535;0;0";
}

void TestZVColor::writer()
{
    QFETCH(ZVColor, color);
    QFETCH(QString, text);
    QCOMPARE(color.toString(), text);
}

void TestZVColor::reader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ZVColor::Spec>("spec");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("tonalock");
    QTest::addColumn<uint>("origin");
    QTest::addColumn<QString>("written");

    // Each row gives the input text, the fields expected after parsing, and the text the parsed
    // colour writes back.
    QTest::newRow("aRgb red") << "aRgb;1;0;#ffffffff00000000" << ZVColor::Rgb << 1 << 0 << false << 0u
                              << "aRgb;1;0;#ffffffff00000000";
    // aRgb reading resets the layout to 1 and the profile to 0 whatever the text holds, so the
    // written text differs from the input.
    QTest::newRow("aRgb drops layout and profile")
        << "aRgb;5;7;#ffff123456789abc" << ZVColor::Rgb << 1 << 0 << false << 0u << "aRgb;1;0;#ffff123456789abc";
    QTest::newRow("aYxy keeps layout, drops profile")
        << "aYxy;11;7;65535;0.500000;0.312700;0.329000" << ZVColor::Yxy << 11 << 0 << false << 0u
        << "aYxy;11;0;65535;0.500000;0.312700;0.329000";
    // With no origin or flag fields, the reader sets origin 0 and Tonalock on, and the writer then
    // appends ";0;1".
    QTest::newRow("aNchannel without trailer reads as Tonalock")
        << "aNchannel;3;12;65535;65535;0;0;32768" << ZVColor::Nchannel << 3 << 12 << true << 0u
        << "aNchannel;3;12;65535;65535;0;0;32768;0;1";
    QTest::newRow("aNchannel with origin and flag")
        << "aNchannel;3;12;65535;65535;0;0;32768;1;0" << ZVColor::Nchannel << 3 << 12 << false << 1u
        << "aNchannel;3;12;65535;65535;0;0;32768;1;0";
    // The number of levels is taken from the fields present, not checked against the layout code.
    // Layout 7 accepts three levels here.
    QTest::newRow("aNchannel three levels on a two-channel layout")
        << "aNchannel;7;27;65535;100;200;300;0;1" << ZVColor::Nchannel << 7 << 27 << true << 0u
        << "aNchannel;7;27;65535;100;200;300;0;1";
    // The alpha alone is accepted as a colour with no levels.
    QTest::newRow("aNchannel layout without channels")
        << "aNchannel;0;0;65535" << ZVColor::Nchannel << 0 << 0 << true << 0u << "aNchannel;0;0;65535;0;1";
    // Short hex has 8-bit channels, each repeated into 16 bits (80 becomes 8080), with an opaque
    // alpha when none is given.
    QTest::newRow("#RRGGBB") << "#ff8000" << ZVColor::Rgb << 1 << 0 << false << 0u << "aRgb;1;0;#ffffffff80800000";
    QTest::newRow("#AARRGGBB") << "#80ff8000" << ZVColor::Rgb << 1 << 0 << false << 0u
                               << "aRgb;1;0;#8080ffff80800000";
    QTest::newRow("#RRRRGGGGBBBB") << "#123456789ABC" << ZVColor::Rgb << 1 << 0 << false << 0u
                                   << "aRgb;1;0;#ffff123456789abc";
    QTest::newRow("#AAAARRRRGGGGBBBB") << "#0001000200030004" << ZVColor::Rgb << 1 << 0 << false << 0u
                                       << "aRgb;1;0;#0001000200030004";
    // Plain colour names are read as well: blue becomes full blue at full alpha.
    QTest::newRow("svg name") << "blue" << ZVColor::Rgb << 1 << 0 << false << 0u << "aRgb;1;0;#ffff00000000ffff";
}

void TestZVColor::reader()
{
    QFETCH(QString, text);
    QFETCH(ZVColor::Spec, spec);
    QFETCH(int, layout);
    QFETCH(int, profile);
    QFETCH(bool, tonalock);
    QFETCH(uint, origin);
    QFETCH(QString, written);

    // Any warning at all fails the row, so a valid text must parse silently.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const ZVColor c(text);
    QCOMPARE(c.spec(), spec);
    QCOMPARE(c.layoutCode(), layout);
    QCOMPARE(c.profileIndex(), profile);
    QCOMPARE(c.tonalockFlag(), tonalock);
    QCOMPARE(c.origin(), origin);
    QCOMPARE(c.toString(), written);
}

void TestZVColor::readerRefuses_data()
{
    QTest::addColumn<QString>("text");
    // An expected message must be emitted exactly once, or the row fails.
    QTest::addColumn<QString>("message"); // empty: refused without a message

    QTest::newRow("empty") << "" << "";
    QTest::newRow("three fields") << "aRgb;1;0" << "";
    QTest::newRow("aRgb with five fields") << "aRgb;1;0;#ff0000;x" << "";
    QTest::newRow("aYxy with six fields") << "aYxy;1;0;65535;1;0.3" << "";
    // Hex of the wrong length or with a bad digit is reported through setRgb16's range check
    // rather than a parse error.
    QTest::newRow("short hex") << "#abc" << "ZVColor::setRgb16: RGB parameters out of range";
    QTest::newRow("odd hex") << "#12345" << "ZVColor::setRgb16: RGB parameters out of range";
    QTest::newRow("bad hex digit") << "aRgb;1;0;#gg0000" << "ZVColor::setRgb16: RGB parameters out of range";
    QTest::newRow("hex of 18 characters") << "#00112233445566778" << "";
    // Text with an unknown kind falls through to name lookup, so the warning quotes the whole text
    // as a colour name.
    QTest::newRow("unknown kind") << "aXyz;1;0;1" << "ZVColor::setNamedColor: Unknown color name 'aXyz;1;0;1'";
    QTest::newRow("unknown name") << "notacolour" << "ZVColor::setNamedColor: Unknown color name 'notacolour'";
    QTest::newRow("empty fields") << ";;;" << "ZVColor::setNamedColor: Unknown color name ';;;'";
    QTest::newRow("aYxy alpha above 16 bits") << "aYxy;1;0;70000;1;0.3;0.3"
                                              << "ZVColor::setAlpha16: value out of range";
    QTest::newRow("aNchannel missing levels")
        << "aNchannel;3;0;65535;1" << "ZVColor::setNamedColor: channel levels do not fit 'aNchannel;3;0;65535;1'";
    QTest::newRow("aNchannel level above 16 bits") << "aNchannel;3;0;65535;70000;0;0;0"
                                                   << "ZVColor::setNchannel16: level list out of range";
    // Alpha 1, then levels 2 to 10 (nine in all, above the eight that fit), then the origin and
    // flag.
    QTest::newRow("aNchannel nine levels")
        << "aNchannel;1;0;1;2;3;4;5;6;7;8;9;10;0;1"
        << "ZVColor::setNamedColor: channel levels do not fit 'aNchannel;1;0;1;2;3;4;5;6;7;8;9;10;0;1'";
}

void TestZVColor::readerRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, message);

    if (message.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    else
        QTest::ignoreMessage(QtWarningMsg, message.toLatin1().constData());
    // Starting from a valid colour shows that a refused text leaves the colour Invalid rather than
    // unchanged.
    ZVColor c = ZVColor::fromRgb(1, 2, 3);
    c.setNamedColor(text);
    QCOMPARE(c.spec(), ZVColor::Invalid);
    QCOMPARE(c.toString(), QString());
}

void TestZVColor::roundTrip_data()
{
    QTest::addColumn<ZVColor>("color");
    // False where the text form loses something: a nonzero profile on aRgb or aYxy, the Tonalock
    // flag on RGB, or the HSV model, which is written as aRgb.
    QTest::addColumn<bool>("textKeepsAll"); // profile and form survive the text form

    ZVColor tonalockRgb = ZVColor::fromRgb(10, 20, 30, 40, 0);
    tonalockRgb.setTonalockFlag(true);
    ZVColor twoWhites = nchannel16({65535, 13107, 26214, 39321}, 10, 30, true);
    twoWhites.setOrigin(1);

    QTest::newRow("rgb") << ZVColor::fromRgb(12, 200, 255, 128, 0) << true;
    QTest::newRow("rgb profile 5") << ZVColor::fromRgb(12, 200, 255, 128, 5) << false;
    QTest::newRow("rgb tonalock") << tonalockRgb << false;
    QTest::newRow("hsv") << ZVColor::fromHsv(200, 100, 50, 255, 0) << false;
    QTest::newRow("yxy") << ZVColor::fromxyY(0.25, 0.5, 0.75, 0) << true;
    QTest::newRow("yxy profile 3") << ZVColor::fromxyY(0.25, 0.5, 0.75, 3) << false;
    QTest::newRow("nchannel rgbaw") << nchannel16({65535, 0, 16384, 32768, 49152, 65535}, 2, 1, true) << true;
    QTest::newRow("nchannel three levels for two channels") << twoWhites << true;
    QTest::newRow("nchannel plain") << nchannel16({32768, 65535, 0, 65535}, 8, 26, false) << true;
}

void TestZVColor::roundTrip()
{
    QFETCH(ZVColor, color);
    QFETCH(bool, textKeepsAll);

    // Stream: every field survives.
    ZVColor fromStream;
    QByteArray bytes = streamed(color);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in >> fromStream;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(fromStream, color);
    QCOMPARE(fromStream.toString(), color.toString());

    // Text: the writer's output reads back to the same text, and to the
    // same colour where the text form carries every field.
    // The aRgb and aYxy readers give profile 0 whatever the text says.
    const ZVColor fromText(color.toString());
    // Field 2 of the text is the profile. Only aNchannel keeps it on reading, so the expected text
    // puts 0 there for the other kinds.
    QStringList fields = color.toString().split(QLatin1Char(';'));
    if (color.spec() != ZVColor::Nchannel)
        fields[2] = QStringLiteral("0");
    const QString expected = fields.join(QLatin1Char(';'));
    QCOMPARE(fromText.toString(), expected);
    if (textKeepsAll)
        QCOMPARE(fromText, color);
}

void TestZVColor::streamRefusesBadInput()
{
    // Two values give alpha 1.0 and a single level 0.5 on layout 4, a short payload for the
    // corruption cases below.
    const QByteArray good = streamed(ZVColor::fromNchannelF({1.0, 0.5}, 4, 4, false));

    // Truncated: the colour becomes invalid and the stream says why.
    QByteArray truncated = good.left(good.size() - 3);
    QDataStream shortIn(&truncated, QIODevice::ReadOnly);
    // Starting valid again proves that a failed read resets the target to Invalid.
    ZVColor c = ZVColor::fromRgb(1, 2, 3);
    shortIn >> c;
    QCOMPARE(shortIn.status(), QDataStream::ReadPastEnd);
    QCOMPARE(c.spec(), ZVColor::Invalid);

    // An unknown spec byte.
    QByteArray badSpec = good;
    // Byte 0 is the spec byte, and 9 is a value the reader rejects.
    badSpec[0] = char(9);
    QDataStream specIn(&badSpec, QIODevice::ReadOnly);
    specIn >> c;
    QCOMPARE(specIn.status(), QDataStream::ReadCorruptData);
    QCOMPARE(c.spec(), ZVColor::Invalid);

    // A level count above eight would index past the levels.
    QByteArray badCount = good;
    badCount[5] = char(0);
    badCount[6] = char(0);
    badCount[7] = char(0);
    // Bytes 5 to 8 hold the first 32-bit word, the level count. Setting it to 9 exceeds the eight
    // level slots, and the reader must flag the data as corrupt instead of indexing past them.
    badCount[8] = char(9); // first word (count), big-endian, after spec (1) and alpha (4)
    QDataStream countIn(&badCount, QIODevice::ReadOnly);
    countIn >> c;
    QCOMPARE(countIn.status(), QDataStream::ReadCorruptData);
    QCOMPARE(c.spec(), ZVColor::Invalid);
}

// Random texts built from the pieces of colour texts, and random or cut
// stream bytes: every read ends in a valid or an invalid colour, never a
// read past the input (the suite runs under AddressSanitizer).
void TestZVColor::garbageNeverCrashes()
{
    // The piece list repeats ";" to make field separators more likely, and includes out-of-range,
    // NaN, overflowing and empty pieces.
    static const char *const pieces[] = {"aRgb", "aYxy", "aNchannel", ";", ";", ";", "#", "ff", "0", "1", "11",
                                         "65535", "70000", "-1", "0.5", "nan", "1e308", "x", ",", "", "blue"};
    // A fixed seed makes every run try the same 5000 inputs, so a failure can be reproduced.
    QRandomGenerator random(42);
    // Discards every message while random input is parsed, since most inputs warn. The previous
    // handler is restored after the loop.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int parts = int(random.bounded(1, 24));
        for (int p = 0; p < parts; ++p)
            text += QLatin1String(pieces[random.bounded(int(std::size(pieces)))]);
        const ZVColor c(text);
        // A colour that parses must write text that parses back to the same model.
        if (c.isValid())
            QCOMPARE(ZVColor(c.toString()).spec(), c.spec());

        QByteArray bytes = streamed(ZVColor::fromNchannelF({1.0, 0.5, 0.25}, 7, 27, true));
        // Truncates to a random length from 0 to the full size, then replaces roughly one byte in
        // eight with a random byte.
        bytes.truncate(int(random.bounded(bytes.size() + 1)));
        for (char &b : bytes) {
            if (random.bounded(8) == 0)
                b = char(random.bounded(256));
        }
        QDataStream in(&bytes, QIODevice::ReadOnly);
        ZVColor read;
        in >> read;
        // A read that reports success must still never claim more levels than can be stored.
        if (in.status() == QDataStream::Ok)
            QVERIFY(read.levelCount() <= ZVColor::kMaxLevels);
        else
            QCOMPARE(read.spec(), ZVColor::Invalid);
        // Called only to run the writer and the hash on whatever was read. The results do not
        // matter.
        read.toString();
        qHash(read);
    }
    qInstallMessageHandler(previous);
}

void TestZVColor::hsvGolden_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("saturation");
    QTest::addColumn<double>("value");

    // Computed once by tests/color/gen_color_golden.py with python3-colormath's
    // RGB_to_HSV (hue in degrees).
    QTest::newRow("orange") << 1.0 << 0.5 << 0.0 << 30.000000000 << 1.000000000 << 1.000000000;
    QTest::newRow("teal") << 0.1 << 0.6 << 0.55 << 174.000000000 << 0.833333333 << 0.600000000;
    QTest::newRow("violet") << 0.4 << 0.2 << 0.9 << 257.142857143 << 0.777777778 << 0.900000000;
    QTest::newRow("dark rose") << 0.3 << 0.05 << 0.12 << 343.200000000 << 0.833333333 << 0.300000000;
    QTest::newRow("pale yellow") << 0.95 << 0.93 << 0.6 << 56.571428571 << 0.368421053 << 0.950000000;
}

void TestZVColor::hsvGolden()
{
    QFETCH(double, r);
    QFETCH(double, g);
    QFETCH(double, b);
    QFETCH(double, hue);
    QFETCH(double, saturation);
    QFETCH(double, value);

    const ZVColor rgb = ZVColor::fromRgbF(r, g, b, 1.0, 0);
    const ZVColor hsv = rgb.toHsv();
    QCOMPARE(hsv.spec(), ZVColor::Hsv);
    // Hue is kept in hundredths of a degree.
    QVERIFY2(qAbs(hsv.hueF() * 360.0 - hue) <= 0.005, qPrintable(QString::number(hsv.hueF() * 360.0)));
    QVERIFY(qAbs(hsv.saturationF() - saturation) < 1e-9);
    QVERIFY(qAbs(hsv.valueF() - value) < 1e-9);

    // And back: within the rounding of the hue.
    const ZVColor back = hsv.toRgb();
    // The HSV-to-RGB path is checked more loosely, because the rounded hue moves the channels
    // slightly.
    QVERIFY(qAbs(back.redF() - r) < 1e-4);
    QVERIFY(qAbs(back.greenF() - g) < 1e-4);
    QVERIFY(qAbs(back.blueF() - b) < 1e-4);
}

void TestZVColor::hsvEdges()
{
    // Hue -1 marks an achromatic colour and is kept as given.
    const ZVColor grey = ZVColor::fromHsv(-1, 0, 128, 255, 0);
    QCOMPARE(grey.hue(), -1);
    const ZVColor greyRgb = grey.toRgb();
    // 128 × 16843009 is 0x80808080, the 8-bit value repeated in all four bytes of a 32-bit channel
    // word. All three channels match for a grey.
    QCOMPARE(greyRgb.word(0), 128u * 16843009u);
    QCOMPARE(greyRgb.word(1), greyRgb.word(0));
    QCOMPARE(greyRgb.word(2), greyRgb.word(0));

    const ZVColor achromatic = ZVColor::fromRgb(77, 77, 77).toHsv();
    QCOMPARE(achromatic.hue(), -1);
    QCOMPARE(achromatic.saturation(), 0);

    const ZVColor red = ZVColor::fromRgb(255, 0, 0).toHsv();
    QCOMPARE(red.hue(), 0);
    // Saturation and value are 32-bit words, so full red stores all ones in both.
    QCOMPARE(red.word(1), 4294967295u);
    QCOMPARE(red.word(2), 4294967295u);

    const ZVColor full = ZVColor::fromHsvF(1.0, 1.0, 1.0, 1.0, 0);
    // hueF 1.0 is stored as 36000 hundredths. hue() reports 359 and hueF() gives back 1.0, and the
    // conversion treats it the same as hue 0.
    QCOMPARE(full.word(0), 36000u);
    QCOMPARE(full.hue(), 359);
    QCOMPARE(full.hueF(), 1.0);
    QCOMPARE(full.toRgb(), ZVColor::fromHsvF(0.0, 1.0, 1.0, 1.0, 0).toRgb());

    ZVColor c = ZVColor::fromRgb(1, 1, 1);
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::setHsv8: HSV parameters out of range");
    // These arguments are refused by setHsv8 with a warning, and the colour becomes Invalid.
    c.setHsv8(-1, 0, 0, 255, 0);
    QCOMPARE(c.spec(), ZVColor::Invalid);
    // Hue 360 is accepted and reads back as 0.
    c.setHsv8(360, 10, 20, 30, 0);
    QCOMPARE(c.hue(), 0);
}

void TestZVColor::equality()
{
    ZVColor a = ZVColor::fromxyY(0.3, 0.3, 0.5, 0);
    ZVColor b = a;
    QCOMPARE(a, b);
    b.setAlphaF(0.5);
    QVERIFY(a != b);

    ZVColor nan;
    // A NaN luminance makes the colour unequal to itself, as NaN compares unequal.
    nan.setYxy16(std::nan(""), 0.3, 0.3, 65535, 0);
    QVERIFY(nan != nan);

    // The profile and the Tonalock flag both take part in operator==.
    QVERIFY(ZVColor::fromRgb(1, 2, 3, 255, 0) != ZVColor::fromRgb(1, 2, 3, 255, 1));
    ZVColor flagged = ZVColor::fromRgb(1, 2, 3);
    flagged.setTonalockFlag(true);
    QVERIFY(flagged != ZVColor::fromRgb(1, 2, 3));

    // Levels at and beyond the count do not take part: make a stream whose
    // sixth level word holds a stray value.
    const ZVColor two = ZVColor::fromNchannelF({1.0, 0.5, 0.25}, 7, 27, false);
    QByteArray bytes = streamed(two);
    // The final stream byte belongs to word 9, an unused level slot for a colour with two levels.
    // Changing it alters the stored word, but the colours must still compare equal.
    bytes[bytes.size() - 1] = char(0x55);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    ZVColor stray;
    in >> stray;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(stray.word(9) != two.word(9));
    QCOMPARE(stray, two);
}

void TestZVColor::hash_data()
{
    QTest::addColumn<ZVColor>("color");
    QTest::addColumn<uint>("hash");

    // qHash packs the low byte of red, green, blue and alpha into the four bytes of the hash, 0x12
    // to 0x78.
    QTest::newRow("rgb low bytes") << ZVColor::fromRgb(0x12, 0x34, 0x56, 0x78, 0) << 0x12345678u;
    // Hue 100 degrees = 10000 hundredths = 0x2710.
    QTest::newRow("hsv hue hundredths") << ZVColor::fromHsv(100, 0x34, 0x56, 0x78, 0) << 0x10345678u;
    // For Yxy, the integer parts of the luminance, x and y (1, 0 and 0) fill the top three bytes,
    // above alpha 0xff.
    QTest::newRow("yxy integer parts") << ZVColor::fromxyY(0.3, 0.3, 1.0, 0) << 0x010000ffu;
    QTest::newRow("nchannel nibbles") << nchannel16({0xffff, 1, 2, 3}, 1, 0, false) << 0x000f3321u;
    // 1e300 and NaN give 0x00 and -258 gives 0xfe, showing that out-of-range values still produce
    // a fixed hash instead of undefined conversions.
    QTest::newRow("yxy huge values stay defined") << ZVColor(QStringLiteral("aYxy;1;0;65535;1e300;-258;nan"))
                                                  << 0x00fe00ffu;
    QTest::newRow("nchannel five digits for 0 levels") << nchannel16({0xfffe}, 4, 0, false) << 0x00e000000u;
}

void TestZVColor::hash()
{
    QFETCH(ZVColor, color);
    QFETCH(uint, hash);
    QCOMPARE(qHash(color), size_t(hash));
}

void TestZVColor::spreadHash_data()
{
    QTest::addColumn<ZVColor>("a");
    QTest::addColumn<ZVColor>("b");
    QTest::addColumn<bool>("equal");

    // The first three rows are equal under operator== and must hash alike, including -0 against 0
    // luminance.
    QTest::newRow("same rgb") << ZVColor::fromRgb(1, 2, 3) << ZVColor::fromRgb(1, 2, 3) << true;
    QTest::newRow("yxy minus zero") << ZVColor(QStringLiteral("aYxy;1;0;65535;-0;0.3;0.3"))
                                    << ZVColor(QStringLiteral("aYxy;1;0;65535;0;0.3;0.3")) << true;
    QTest::newRow("same levels") << nchannel16({0xffff, 1, 2, 3}, 1, 0, false)
                                 << nchannel16({0xffff, 1, 2, 3}, 1, 0, false) << true;
    // Fields the colour hash leaves out or folds into four bits.
    QTest::newRow("high byte of red") << ZVColor(0x1200, 0, 0, 0xffff) << ZVColor(0x1300, 0, 0, 0xffff) << false;
    QTest::newRow("profile") << ZVColor::fromRgb(1, 2, 3, 255, 0) << ZVColor::fromRgb(1, 2, 3, 255, 9) << false;
    // 0x10 and 0x20 share their low four bits, so only a hash that reads whole levels tells them
    // apart.
    QTest::newRow("level above four bits") << nchannel16({0xffff, 0x10, 2}, 1, 0, false)
                                           << nchannel16({0xffff, 0x20, 2}, 1, 0, false) << false;
    // Changing only the sixth level (7 instead of 6) must still change spreadHash.
    QTest::newRow("sixth level") << nchannel16({0xffff, 1, 2, 3, 4, 5, 6}, 1, 0, false)
                                 << nchannel16({0xffff, 1, 2, 3, 4, 5, 7}, 1, 0, false) << false;
}

// Equal colours hash alike; the fields the colour hash leaves out change it.
void TestZVColor::spreadHash()
{
    QFETCH(ZVColor, a);
    QFETCH(ZVColor, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // ::spreadHash is the free function, not a member.
    QCOMPARE(::spreadHash(a) == ::spreadHash(b), equal);
}

void TestZVColor::spreadHashUsesTheLowBits()
{
    // Opaque colours: hash tables pick buckets by the low bits.
    QSet<size_t> lowBits;
    // 64 reds that differ only in one channel should fill well over 40 of the 256 possible low
    // bytes, or buckets would collide.
    for (uint red = 0; red < 64; ++red)
        lowBits.insert(::spreadHash(ZVColor::fromRgb(red, 10, 20)) & 0xff);
    QVERIFY2(lowBits.size() > 40, qPrintable(QString::number(lowBits.size())));
}

// sameFields compares the fields as words: a difference in any one of them,
// the first and last level included, makes two colours differ.
void TestZVColor::sameFieldsComparesEveryField()
{
    // Nine values, an alpha and eight levels, fill every level slot so that the last slot is
    // covered too.
    const QList<uint> levels{0xffff, 1, 2, 3, 4, 5, 6, 7, 8};
    const ZVColor base = nchannel16(levels, 3, 12, true);
    QVERIFY(ZVColor::sameFields(base, ZVColor(base)));
    QList<QPair<QString, ZVColor>> variants;
    ZVColor c = base;
    c.setLayoutCode(4);
    variants.append({"layout", c});
    c = base;
    c.setProfileIndex(13);
    variants.append({"profile", c});
    c = base;
    c.setTonalockFlag(false);
    variants.append({"Tonalock flag", c});
    c = base;
    c.setAlpha16(0xfffe);
    variants.append({"alpha", c});
    c = base;
    c.setOrigin(1);
    variants.append({"origin", c});
    // Starts at 1 because index 0 is the alpha, covered by the setAlpha16 variant above. Adding
    // 0x100 keeps every level within 16 bits.
    for (int i = 1; i < levels.size(); ++i) {
        QList<uint> changed = levels;
        changed[i] += 0x100;
        variants.append({QStringLiteral("level %1").arg(i), nchannel16(changed, 3, 12, true)});
    }
    // Dropping the last value leaves seven levels, so the level count is the only field that
    // changes.
    variants.append({"level count", nchannel16(levels.mid(0, levels.size() - 1), 3, 12, true)});
    // Both argument orders are checked, so a comparison that only looks one way still fails.
    for (const auto &[what, variant] : std::as_const(variants)) {
        QVERIFY2(!ZVColor::sameFields(base, variant), qPrintable(what));
        QVERIFY2(!ZVColor::sameFields(variant, base), qPrintable(what));
    }
    // Bit for bit, unlike operator==: -0.0 and 0.0 differ.
    const ZVColor minusZero(QStringLiteral("aYxy;1;0;65535;-0;0.3;0.3"));
    const ZVColor zero(QStringLiteral("aYxy;1;0;65535;0;0.3;0.3"));
    QVERIFY(minusZero == zero);
    QVERIFY(!ZVColor::sameFields(minusZero, zero));
    // No colour and opaque RGB black share every field but the colour model.
    const ZVColor none;
    const ZVColor black = ZVColor::fromRgb(0, 0, 0);
    QCOMPARE(none.layoutCode(), black.layoutCode());
    QCOMPARE(none.profileIndex(), black.profileIndex());
    QCOMPARE(none.tonalockFlag(), black.tonalockFlag());
    QCOMPARE(none.alpha32(), black.alpha32());
    // Ten words are compared: every stored word, unused level slots included.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(none.word(i), black.word(i));
    QVERIFY(!ZVColor::sameFields(none, black));
}

void TestZVColor::constructors()
{
    QCOMPARE(ZVColor(QColor(10, 20, 30, 40)), ZVColor::fromRgb(10, 20, 30, 40, 0));
    // The QRgb constructor ignores the alpha in the value and gives an opaque colour.
    QCOMPARE(ZVColor(qRgba(10, 20, 30, 40)), ZVColor::fromRgb(10, 20, 30, 255, 0));
    // The arguments are 16-bit red, green, blue and alpha. The text lists alpha first: 4000 is
    // 0fa0, then 1000 is 03e8, 2000 is 07d0 and 3000 is 0bb8.
    QCOMPARE(ZVColor(1000, 2000, 3000, 4000).toString(), QStringLiteral("aRgb;1;0;#0fa003e807d00bb8"));
    QCOMPARE(ZVColor(Qt::red), ZVColor::fromRgb(255, 0, 0, 255, 0));
    QCOMPARE(ZVColor(Qt::transparent).alpha(), 0);
    // Two doubles give an opaque Yxy colour with luminance 1.0.
    const ZVColor white(0.3127, 0.329);
    QCOMPARE(white.spec(), ZVColor::Yxy);
    QCOMPARE(white.luminance(), 1.0);
    QCOMPARE(white.alpha32(), 4294967295u);
    // Float channels scale to 32 bits, so 0.5 is stored as 2^31.
    QCOMPARE(ZVColor::fromRgbF(0.5, 0, 0).word(0), 2147483648u);
}

void TestZVColor::setterFailures()
{
    ZVColor c;
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::fromRgb: RGB parameters out of range");
    QCOMPARE(ZVColor::fromRgb(256, 0, 0).spec(), ZVColor::Invalid);
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::fromxyY: xyY parameters out of range");
    QCOMPARE(ZVColor::fromxyY(1.5, 0.3, 0.3).spec(), ZVColor::Invalid);
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::setRgbF: RGB parameters out of range");
    c.setRgbF(std::nan(""), 0, 0);
    QCOMPARE(c.spec(), ZVColor::Invalid);

    // An alpha failure in setYxy16 leaves the colour invalid but carrying its values.
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::setAlpha16: value out of range");
    // Only the alpha is out of range. The colour becomes Invalid, but profile 6 and the other
    // values are already stored.
    c.setYxy16(0.5, 0.25, 0.125, 70000, 6);
    QCOMPARE(c.spec(), ZVColor::Invalid);
    QCOMPARE(c.profileIndex(), 6);

    // More than eight levels cannot be stored.
    QTest::ignoreMessage(QtWarningMsg, "ZVColor::setNchannel16: level list out of range");
    c.setNchannel16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 0, false);
    QCOMPARE(c.spec(), ZVColor::Invalid);
    // An empty list has no alpha, and is refused as well.
    c.setNchannelF({}, 1, 0, false);
    QCOMPARE(c.spec(), ZVColor::Invalid);

    c = ZVColor::fromRgb(1, 2, 3);
    // Setting a CIE x out of range on an RGB colour also leaves it Invalid.
    c.setCieX(1.5);
    QCOMPARE(c.spec(), ZVColor::Invalid);
}

void TestZVColor::gettersAndDebug()
{
    const ZVColor c = ZVColor::fromRgb(0x12, 0xab, 0xff, 255, 0);
    QCOMPARE(c.name(), QStringLiteral("#12abff"));
    // An 8-bit 0x12 reads back as the 16-bit 0x1212.
    QCOMPARE(c.red16(), 0x1212);

    const ZVColor n = ZVColor::fromNchannelF({1.0, 1.0, 0.5, 0.0}, 1, 0, true);
    // The text lists the alpha and then the levels in 8-bit steps (0.5 rounds to 128), followed by
    // the Tonalock marker.
    QCOMPARE(n.nchannelText(), QStringLiteral("255,255,128,0 Tonalock"));
    QList<int> levels;
    n.nchannelLevels8(levels);
    QCOMPARE(levels, QList<int>({255, 255, 128, 0}));
    // The buffer needs room for the alpha and the eight level slots. Slots past the level count
    // come back as 0.0.
    double all[ZVColor::kMaxLevels + 1];
    n.getNchannelF(all);
    // The 32-bit word 2^31 divided by 2^32 − 1 gives a value just above 0.5, not 0.5 exactly.
    QCOMPARE(all[2], 2147483648.0 / 4294967295.0);
    QCOMPARE(all[8], 0.0);

    QString text;
    QDebug(&text) << ZVColor::fromRgb(255, 0, 0) << ZVColor() << ZVColor::fromxyY(0.5, 0.25, 1.0);
    // QDebug adds a space after each item, which is why the expected text ends with one. Yxy
    // prints the alpha, the luminance, then x and y.
    QCOMPARE(text, QStringLiteral("ZVColor(ARGB 65535, 65535, 0, 0) ZVColor(Invalid) ZVColor(AYxy 65535, 1, 0.5, 0.25) "));

    ZVColor lum = ZVColor::fromxyY(0.3, 0.3, 0.5);
    // Changing the luminance leaves the chromaticity alone, as the cieX check shows.
    lum.setLuminance(0.25);
    QCOMPARE(lum.luminance(), 0.25);
    QCOMPARE(lum.cieX(), 0.3);
    QVERIFY(ZVColor::fromxyY(0.3, 0.3, 0.0).isBlack());
}

// Builds main without a QApplication. Only value types such as QColor are used, so no GUI objects
// are needed.
QTEST_APPLESS_MAIN(TestZVColor)
#include "tst_zvcolor.moc"
