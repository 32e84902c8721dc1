/*
 * Tests the swatch helpers. It covers colour decoding from drag-and-drop mime data in the library
 * and foreign formats, splitting references into uid and text, drag pixmaps, and painted swatches,
 * icons and mark bars. A NamedResolver installed through ResolverScope answers reference lookups
 * from two hashes; without one, default resolution applies. References that resolve to nothing
 * decode to magenta, which many cases check for. Painting cases read single pixels, so they depend
 * on exact sizes and positions. swatchSheet writes swatches.png to the working directory for
 * viewing.
 */
#include "cctmath.h"
#include "chromaticityrenderer.h"
#include "colorreferenceresolver.h"
#include "swatchhelpers.h"
#include "zvcolor.h"

#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {

// The colour the cases expect for references that resolve to nothing.
const QColor kMagenta(255, 0, 255);
// Mark colour expected on bright swatches that are unsaturated, white or green.
const QColor kGreyMark(96, 96, 96);

// A library stand-in: knows colours by name and by uid.
class NamedResolver : public ColorReferenceResolver
{
public:
    QHash<QString, ZVColor> colours;
    QHash<QString, QString> names;

    // Lookup order: the whole reference, then its uid part from uidFromColorReference, then
    // unresolvedReferenceColor.
    ZVColor colorForReference(const QString &reference) override
    {
        if (colours.contains(reference))
            return colours.value(reference);
        if (colours.contains(uidFromColorReference(reference)))
            return colours.value(uidFromColorReference(reference));
        return unresolvedReferenceColor();
    }
    // The int argument is ignored; unknown references give an empty name.
    QString displayNameForReference(const QString &reference, int) override { return names.value(reference); }
};

// Installs a resolver for one case and installs nullptr on leaving, so later cases see default
// resolution again. Declared after the resolver it holds, so it is destroyed first.
struct ResolverScope
{
    explicit ResolverScope(ColorReferenceResolver *r) { installColorReferenceResolver(r); }
    ~ResolverScope() { installColorReferenceResolver(nullptr); }
};

std::unique_ptr<QMimeData> mime(const char *type, const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    // One format whose bytes are the UTF-8 of text.
    data->setData(QString::fromLatin1(type), text.toUtf8());
    return data;
}

ZVColor whiteAt(int cct, int tint = 0)
{
    double x = 0.0, y = 0.0;
    xyFromCctTint(cct, tint, &x, &y);
    ZVColor c;
    // Luminance 1 at the chromaticity that xyFromCctTint gives for the CCT and tint.
    c.setYxyF(1.0, x, y, 1.0, 0);
    return c;
}

QImage swatchImage(const ZVColor &color, int side, int flags)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // Starts transparent so only what paintColorSwatch draws shows.
    image.fill(Qt::transparent);
    paintColorSwatch(&image, color, side, flags);
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

class TestSwatchHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void swatchColourIsTheDisplayColour();
    void frameworkColourOnly();
    void emptyFields_data();
    void emptyFields();
    void foreignTypeWins();
    void foreignNamesResolve();
    void uids();
    void namesAndVendorIds();
    void referenceParts_data();
    void referenceParts();
    void defaultResolver_data();
    void defaultResolver();
    void nonAsciiRoundTrip();
    void dragData();
    void dragPixmapOfUidReference();
    void dragPixmapOfWhite();
    void checkerboard();
    void iconOfWhite();
    void iconOfChannelColours();
    void markBars_data();
    void markBars();
    void swatchSheet();
};

void TestSwatchHelpers::initTestCase()
{
    ChromaticityRenderer::instance(); // built once for all tests
}

void TestSwatchHelpers::swatchColourIsTheDisplayColour()
{
    const ZVColor samples[] = {ZVColor::fromRgb(12, 200, 90, 200), whiteAt(2700), whiteAt(6500, 5000),
                               ZVColor::fromRgb(0, 255, 0).toYxy(1, 0)};
    // Samples cover Rgb with alpha, two whites, and an Yxy form converted from Rgb.
    for (const ZVColor &c : samples)
        QCOMPARE(swatchColor(c), ChromaticityRenderer::instance().displayColor(c));
    // For a plain Rgb colour the display colour is the colour itself, alpha 200 included.
    QCOMPARE(swatchColor(ZVColor::fromRgb(12, 200, 90, 200)), QColor(12, 200, 90, 200));
}

void TestSwatchHelpers::frameworkColourOnly()
{
    QMimeData data;
    data.setColorData(QColor(Qt::red));
    QVERIFY(canDecodeColor(&data));
    // Colour data set through QMimeData's own colour slot makes canDecodeColor true but decodes to
    // magenta, with no colour list and no uids.
    QCOMPARE(decodeColor(&data).toQColor(), kMagenta);
    QVERIFY(decodeColors(&data).isEmpty());
    QVERIFY(decodeColorUid(&data).isEmpty());
    QVERIFY(decodeColorUids(&data).isEmpty());

    QMimeData nothing;
    nothing.setText(QStringLiteral("#ff0000"));
    // Plain text is not accepted, and null mime data gives false.
    QVERIFY(!canDecodeColor(&nothing));
    QVERIFY(!canDecodeColor(nullptr));
}

void TestSwatchHelpers::emptyFields_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("uids");
    // For a,,b the library format drops the empty middle field and gives two colours. The foreign
    // format keeps it as a magenta third in the middle. Both give two uids.
    QTest::newRow("library type skips the empty field") << QByteArray(ColorMime::kColor) << 2 << 2;
    QTest::newRow("foreign type keeps it") << QByteArray(ColorMime::kForeignColor) << 3 << 2;
}

void TestSwatchHelpers::emptyFields()
{
    QFETCH(QByteArray, type);
    QFETCH(int, colours);
    QFETCH(int, uids);
    NamedResolver library;
    library.colours.insert(QStringLiteral("a"), ZVColor::fromRgb(255, 0, 0));
    library.colours.insert(QStringLiteral("b"), ZVColor::fromRgb(0, 0, 255));
    library.names.insert(QStringLiteral("a"), QStringLiteral("Red"));
    library.names.insert(QStringLiteral("b"), QStringLiteral("Blue"));
    const ResolverScope scope(&library);
    const auto data = mime(type.constData(), QStringLiteral("a,,b"));
    QVERIFY(canDecodeColor(data.get()));
    const QList<ZVColor> decoded = decodeColors(data.get());
    QCOMPARE(decoded.size(), colours);
    QCOMPARE(decoded.first().toQColor(), QColor(255, 0, 0));
    QCOMPARE(decoded.last().toQColor(), QColor(0, 0, 255));
    if (colours == 3)
        QCOMPARE(decoded.at(1).toQColor(), kMagenta);
    QCOMPARE(decodeColorUids(data.get()).size(), uids);
}

void TestSwatchHelpers::foreignTypeWins()
{
    NamedResolver library;
    library.colours.insert(QStringLiteral("{1}x"), ZVColor::fromRgb(0, 255, 0));
    library.colours.insert(QStringLiteral("Warm"), ZVColor::fromRgb(255, 200, 100));
    library.names.insert(QStringLiteral("Warm"), QStringLiteral("Warm white"));
    const ResolverScope scope(&library);
    QMimeData data;
    data.setData(QString::fromLatin1(ColorMime::kColor), "{1}x");
    data.setData(QString::fromLatin1(ColorMime::kForeignColor), "Warm");
    // With both formats present the foreign one decides. decodeColorUid returns the whole foreign
    // name, while the uid list has one empty entry because Warm has no braces.
    QCOMPARE(decodeColor(&data).toQColor(), QColor(255, 200, 100));
    QCOMPARE(decodeColorUid(&data), QStringLiteral("Warm"));
    QCOMPARE(decodeColorUids(&data), QStringList {QString()});
    data.removeFormat(QString::fromLatin1(ColorMime::kForeignColor));
    // After the foreign format is removed the library format is used, and its uid is only the
    // braced part.
    QCOMPARE(decodeColor(&data).toQColor(), QColor(0, 255, 0));
    QCOMPARE(decodeColorUid(&data), QStringLiteral("{1}"));
}

void TestSwatchHelpers::foreignNamesResolve()
{
    NamedResolver library;
    library.colours.insert(QStringLiteral("Same"), ZVColor::fromRgb(1, 2, 3));
    library.names.insert(QStringLiteral("Same"), QStringLiteral("Same")); // its own name: not known
    const ResolverScope scope(&library);
    const auto data = mime(ColorMime::kForeignColor, QStringLiteral("Same"));
    // A name whose display name is itself stays unresolved, and so does an empty name.
    QCOMPARE(decodeColor(data.get()).toQColor(), kMagenta);
    QCOMPARE(decodeColors(data.get()).first().toQColor(), kMagenta);
    const auto empty = mime(ColorMime::kForeignColor, QString());
    QCOMPARE(decodeColor(empty.get()).toQColor(), kMagenta);
}

void TestSwatchHelpers::uids()
{
    const auto data = mime(ColorMime::kColor, QStringLiteral("{u1}#ff0000,#00ff00,,{u3}"));
    QCOMPARE(decodeColorUid(data.get()), QStringLiteral("{u1}"));
    // The empty third field is skipped and the unbraced second field gives an empty uid, so three
    // uids result.
    QCOMPARE(decodeColorUids(data.get()), (QStringList {QStringLiteral("{u1}"), QString(), QStringLiteral("{u3}")}));
    const auto foreign = mime(ColorMime::kForeignColor, QStringLiteral("Name,{u2}y"));
    // For the foreign format the single uid is the whole first field, while the list holds only
    // braced uids.
    QCOMPARE(decodeColorUid(foreign.get()), QStringLiteral("Name"));
    QCOMPARE(decodeColorUids(foreign.get()), (QStringList {QString(), QStringLiteral("{u2}")}));
    QMimeData none;
    QVERIFY(decodeColorUid(&none).isEmpty());
}

void TestSwatchHelpers::namesAndVendorIds()
{
    QMimeData data;
    data.setData(QString::fromLatin1(ColorMime::kName), encodeColorFields({"Red", "", "Café"}));
    data.setData(QString::fromLatin1(ColorMime::kVendorId), encodeColorFields({"L101", "", ""}));
    // Empty fields survive the name and vendor-id round trip, unlike empty fields in the library
    // colour format.
    QCOMPARE(decodeColorNames(&data), (QStringList {"Red", "", "Café"}));
    QCOMPARE(decodeColorVendorIds(&data), (QStringList {"L101", "", ""}));
    QMimeData none;
    QVERIFY(decodeColorNames(&none).isEmpty());
    QVERIFY(decodeColorVendorIds(&none).isEmpty());
}

void TestSwatchHelpers::referenceParts_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("text");
    QTest::newRow("uid and text") << QStringLiteral("{a}b") << QStringLiteral("{a}") << QStringLiteral("b");
    QTest::newRow("no brace") << QStringLiteral("#ff0000") << QString() << QStringLiteral("#ff0000");
    // The uid runs up to and including the first closing brace. A reference that does not start
    // with an opening brace keeps its whole text, so this case yields uid } with text }x.
    QTest::newRow("leading brace") << QStringLiteral("}x") << QStringLiteral("}") << QStringLiteral("}x");
    QTest::newRow("bare uid") << QStringLiteral("{a}") << QStringLiteral("{a}") << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestSwatchHelpers::referenceParts()
{
    QFETCH(QString, reference);
    QFETCH(QString, uid);
    QFETCH(QString, text);
    QCOMPARE(uidFromColorReference(reference), uid);
    QCOMPARE(colorTextFromReference(reference), text);
}

void TestSwatchHelpers::defaultResolver_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("colour text") << QStringLiteral("#ff8000") << QColor(255, 128, 0);
    QTest::newRow("uid and colour text") << QStringLiteral("{abc}#0000ff") << QColor(0, 0, 255);
    // The ZVColor string form is accepted as colour text too.
    QTest::newRow("stored text form") << ZVColor::fromRgb(10, 20, 30).toString() << QColor(10, 20, 30);
    QTest::newRow("uid alone") << QStringLiteral("{abc}") << kMagenta;
    QTest::newRow("empty") << QString() << kMagenta;
}

void TestSwatchHelpers::defaultResolver()
{
    QFETCH(QString, reference);
    QFETCH(QColor, expected);
    const auto data = mime(ColorMime::kColor, reference);
    QCOMPARE(decodeColor(data.get()).toQColor(), expected);
    // Without a library no foreign name is known.
    const auto foreign = mime(ColorMime::kForeignColor, reference);
    // Even references that decode in the library format stay magenta when sent as foreign names.
    QCOMPARE(decodeColor(foreign.get()).toQColor(), kMagenta);
}

void TestSwatchHelpers::nonAsciiRoundTrip()
{
    const QString reference = QStringLiteral("{Ålesund-é-✓}aRgb;1;0;#ffffffff80000000");
    std::unique_ptr<QMimeData> data(colorDragMimeData(reference));
    // The mime bytes are the UTF-8 of the reference, and uid and colour decode back unchanged.
    QCOMPARE(data->data(QString::fromLatin1(ColorMime::kColor)), reference.toUtf8());
    QCOMPARE(decodeColorUid(data.get()), QStringLiteral("{Ålesund-é-✓}"));
    QCOMPARE(decodeColorUids(data.get()), QStringList {QStringLiteral("{Ålesund-é-✓}")});
    QCOMPARE(decodeColor(data.get()).toQColor(), QColor(255, 128, 0));
    const QString name = QStringLiteral("Crème brûlée");
    QMimeData names;
    names.setData(QString::fromLatin1(ColorMime::kName), encodeColorFields({name}));
    QCOMPARE(decodeColorNames(&names), QStringList {name});
}

void TestSwatchHelpers::dragData()
{
    std::unique_ptr<QMimeData> data(colorDragMimeData(QStringLiteral("#00ff00")));
    // Drag data carries the library format only.
    QCOMPARE(data->formats(), QStringList {QString::fromLatin1(ColorMime::kColor)});
    QVERIFY(canDecodeColor(data.get()));
    QCOMPARE(colorDragSpec(QStringLiteral("#00ff00")), ZVColor::Rgb);
    const QPixmap pixmap = colorDragPixmap(QStringLiteral("#00ff00"), ZVColor::Rgb);
    // 22 by 22 pixels: the colour at the centre, a dark grey frame at the corner.
    QCOMPARE(pixmap.size(), QSize(22, 22));
    QCOMPARE(pixmap.toImage().pixelColor(11, 11), QColor(0, 255, 0));
    QCOMPARE(pixmap.toImage().pixelColor(0, 0), QColor(Qt::darkGray));
}

void TestSwatchHelpers::dragPixmapOfUidReference()
{
    const QString reference = QStringLiteral("{f00}") + whiteAt(2700).toString();
    // colorDragSpec can't read the uid-prefixed reference and warns; ignoreMessage requires that
    // warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ZVColor::setNamedColor")));
    QCOMPARE(colorDragSpec(reference), ZVColor::Invalid);
    // Shown in its Rgb form, not as a white.
    const QImage shown = colorDragPixmap(reference, ZVColor::Invalid).toImage();
    QCOMPARE(shown.pixelColor(11, 11), whiteAt(2700).toQColor());
}

void TestSwatchHelpers::dragPixmapOfWhite()
{
    const ZVColor white = whiteAt(2700);
    const QString reference = white.toString();
    QCOMPARE(colorDragSpec(reference), ZVColor::Yxy);
    const QImage shown = colorDragPixmap(reference, colorDragSpec(reference)).toImage();
    // A Yxy white is drawn with the renderer's Yxy display colour, which differs from its plain
    // Rgb conversion.
    const QColor expected = ChromaticityRenderer::instance().displayColorForMode(ZVColor(reference), ZVColor::Yxy);
    QCOMPARE(shown.pixelColor(11, 11), expected.toRgb());
    QVERIFY(shown.pixelColor(11, 11) != ZVColor(reference).toQColor());
}

void TestSwatchHelpers::checkerboard()
{
    // Half-transparent red on a 20-pixel swatch lets the two-by-two board show through, so
    // diagonal quarters match and neighbours differ; corner pixels are the dark grey frame.
    const QImage half = swatchImage(ZVColor::fromRgb(255, 0, 0, 128), 20, 0);
    QVERIFY(at(half, 5, 5) != at(half, 15, 5));   // white behind vs light grey behind
    QCOMPARE(at(half, 5, 5), at(half, 15, 15));   // the two-by-two board
    QCOMPARE(at(half, 15, 5), at(half, 5, 15));
    QCOMPARE(at(half, 0, 0), QColor(Qt::darkGray));
    QCOMPARE(at(half, 19, 19), QColor(Qt::darkGray));
    const QImage opaque = swatchImage(ZVColor::fromRgb(255, 0, 0), 20, 0);
    // Opaque red hides the board completely.
    QCOMPARE(at(opaque, 5, 5), at(opaque, 15, 5));
    QCOMPARE(at(opaque, 5, 5), QColor(255, 0, 0));
}

void TestSwatchHelpers::iconOfWhite()
{
    const ZVColor white = whiteAt(2700);
    const QImage icon = swatchIcon(white).toImage();
    // 13 by 13 icon. A Yxy white gets a white corner triangle at the top right with a dark grey
    // outline.
    QCOMPARE(icon.size(), QSize(13, 13));
    const QColor body = swatchColor(white).toRgb();
    QCOMPARE(at(icon, 4, 8), body);
    QCOMPARE(at(icon, 11, 1), QColor(Qt::white));     // inside the corner triangle
    QCOMPARE(at(icon, 12, 0), QColor(Qt::darkGray));  // its outline
    QVERIFY(at(icon, 4, 8) != QColor(Qt::white));
    // An Rgb colour gets no mark.
    const QImage plain = swatchIcon(ZVColor(body)).toImage();
    QCOMPARE(at(plain, 11, 1), body);
    QCOMPARE(at(plain, 10, 9), body);
}

void TestSwatchHelpers::iconOfChannelColours()
{
    // Channel levels converted from a white with origin 1 get the corner triangle and two bars.
    // The bars are in columns 8 and 10 over rows 7 to 10, with body in column 9 and in row 6
    // above.
    ZVColor fromWhite = whiteAt(2700).toNchannel(3, 0, 1);
    fromWhite.setOrigin(1);
    const QImage both = swatchIcon(fromWhite).toImage();
    const QColor body = at(both, 4, 4);
    QCOMPARE(at(both, 11, 1), QColor(Qt::white));
    for (int y = 7; y <= 10; ++y) {
        QVERIFY(at(both, 10, y) != body);
        QVERIFY(at(both, 8, y) != body);
        QCOMPARE(at(both, 9, y), body);
    }
    QCOMPARE(at(both, 10, 6), body);

    // Levels not from a white: no triangle, but white bars.
    const ZVColor levels = ZVColor::fromNchannelF({1.0, 0.2, 0.1, 0.1, 0.0}, 3, 0, false);
    const QImage bars = swatchIcon(levels).toImage();
    const QColor levelBody = at(bars, 4, 4);
    QCOMPARE(at(bars, 11, 1), levelBody); // no triangle
    QCOMPARE(at(bars, 10, 8), QColor(Qt::white));
    QCOMPARE(at(bars, 8, 8), QColor(Qt::white));
}

void TestSwatchHelpers::markBars_data()
{
    QTest::addColumn<ZVColor>("color");
    QTest::addColumn<QColor>("mark");
    // Dark colours, dim Yxy red and saturated red or violet get white bars; bright Yxy white,
    // bright near-white and bright green get grey.
    QTest::newRow("dark") << ZVColor::fromRgb(90, 40, 40) << QColor(Qt::white);
    QTest::newRow("bright Yxy white") << whiteAt(5000) << QColor(kGreyMark);
    QTest::newRow("bright unsaturated") << ZVColor::fromRgb(255, 255, 240) << kGreyMark;
    QTest::newRow("bright saturated red") << ZVColor::fromRgb(255, 40, 0) << QColor(Qt::white);
    QTest::newRow("bright saturated violet") << ZVColor::fromRgb(200, 0, 255) << QColor(Qt::white);
    QTest::newRow("bright saturated green") << ZVColor::fromRgb(0, 255, 0) << kGreyMark;
    QTest::newRow("dim Yxy red") << ZVColor::fromxyY(0.6, 0.35, 0.5, 0) << QColor(Qt::white);
}

void TestSwatchHelpers::markBars()
{
    QFETCH(ZVColor, color);
    QFETCH(QColor, mark);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        paintDoubleBarMark(&painter, QSize(20, 20), 2, QSize(2, 5), color);
    }
    // Bars of 2 x 5: bottom-right pixels at (15, 15) and (12, 15).
    for (int y = 11; y <= 15; ++y) {
        for (int x : {15, 14, 12, 11})
            QCOMPARE(at(image, x, y), mark);
        // Column 13 between the bars stays black, as do the pixels just above and to the right of
        // them.
        QCOMPARE(at(image, 13, y), QColor(Qt::black));
    }
    QCOMPARE(at(image, 15, 10), QColor(Qt::black));
    QCOMPARE(at(image, 16, 15), QColor(Qt::black));
}

void TestSwatchHelpers::swatchSheet()
{
    ZVColor fromWhite = whiteAt(3000).toNchannel(3, 0, 1);
    fromWhite.setOrigin(1);
    const ZVColor sheet[] = {ZVColor::fromRgb(30, 120, 250), ZVColor::fromRgb(255, 0, 0, 100), whiteAt(2700),
                             whiteAt(8000), fromWhite, ZVColor::fromNchannelF({1.0, 0.9, 0.9, 0.2, 0.6}, 3, 0, false)};
    const int side = 13, gap = 4;
    // One 13-pixel slot plus a 4-pixel gap per swatch, plus a trailing gap: six swatches give
    // (13+4)*6+4 = 106 by 13+8 = 21.
    QImage out((side + gap) * int(std::size(sheet)) + gap, side + 2 * gap, QImage::Format_ARGB32);
    out.fill(Qt::white);
    {
        QPainter painter(&out);
        int x = gap;
        for (const ZVColor &c : sheet) {
            painter.drawPixmap(x, gap, swatchIcon(c));
            x += side + gap;
        }
    }
    // Scaled eight times to 848 by 168, with Qt's default fast scaling, for viewing; saved in the
    // working directory.
    QVERIFY(out.scaled(out.size() * 8).save(QStringLiteral("swatches.png")));
}

QTEST_MAIN(TestSwatchHelpers)
#include "tst_swatchhelpers.moc"
