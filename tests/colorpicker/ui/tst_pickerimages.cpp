/*
 * Loads each picker image from the ":/images/" resource prefix after registering the resources
 * once for the whole run. Data-driven rows pair each file name with its expected pixel size. The
 * load test also fails any image that is a single flat colour. A second table checks the
 * transparency checkerboard pixel by pixel, and a last test registers the resources again and
 * expects them to still load.
 */
#include "pickertestsupport.h"

#include <QApplication>
#include <QImage>

// Every picker image the windows name loads from its resource path, at the
// size the windows draw it; the swatch checkerboard is exact.
class TestPickerImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerPickerImageResources(); }
    void loads_data();
    void loads();
    void checkerboard_data();
    void checkerboard();
    void registeringTwiceIsHarmless();
};

void TestPickerImages::loads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // Each entry's name serves as both the row tag and the file name under ":/images/".
    const struct
    {
        const char *name;
        QSize size;
    } images[] = {
        {"TransparentBackground.png", {16, 16}}, {"userIcon.png", {24, 24}},
        {"addColorGroup.png", {24, 24}},         {"importColors.png", {24, 24}},
        {"exportIcon.png", {24, 24}},            {"SpectrumThumbnail.png", {17, 16}},
        {"BlackBodyCurveThumbnail.png", {17, 16}}, {"NChannelPickerThumbnail.png", {17, 16}},
        {"AddToFavorites.png", {17, 15}},        {"information.png", {32, 32}},
        {"PlusSign.png", {14, 14}},              {"MinusSign.png", {14, 14}},
        {"WarningIndication.png", {20, 20}},
    };
    for (const auto &image : images)
        QTest::newRow(image.name) << QStringLiteral(":/images/") + QString::fromLatin1(image.name) << image.size;
}

void TestPickerImages::loads()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Something is drawn: not every pixel is the same.
    bool varied = false;
    // Compares every pixel with the top-left one and stops at the first difference, so a blank or
    // single-colour image fails.
    for (int y = 0; y < image.height() && !varied; ++y)
        for (int x = 0; x < image.width() && !varied; ++x)
            varied = image.pixel(x, y) != image.pixel(0, 0);
    QVERIFY2(varied, qPrintable(path));
}

void TestPickerImages::checkerboard_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("grey");
    // The 16 by 16 checkerboard is four 8 by 8 squares. The top-left and bottom-right squares are
    // grey 255, the other two are 204, and all are fully opaque. The rows sample the corners of
    // each square.
    QTest::newRow("top-left") << QPoint(0, 0) << 255;
    QTest::newRow("top-left inner corner") << QPoint(7, 7) << 255;
    QTest::newRow("top-right") << QPoint(8, 0) << 204;
    QTest::newRow("top-right far corner") << QPoint(15, 7) << 204;
    QTest::newRow("bottom-left") << QPoint(0, 8) << 204;
    QTest::newRow("bottom-right") << QPoint(8, 8) << 255;
    QTest::newRow("bottom-right far corner") << QPoint(15, 15) << 255;
}

void TestPickerImages::checkerboard()
{
    QFETCH(QPoint, pixel);
    QFETCH(int, grey);
    const QImage image(PickerImages::kTransparentBackground);
    const QColor colour = image.pixelColor(pixel);
    QCOMPARE(colour.red(), grey);
    QCOMPARE(colour.green(), grey);
    QCOMPARE(colour.blue(), grey);
    QCOMPARE(colour.alpha(), 255);
}

void TestPickerImages::registeringTwiceIsHarmless()
{
    // A repeated registration is expected to return 1 and leave the images loadable.
    QCOMPARE(registerPickerImageResources(), 1);
    QVERIFY(!QImage(PickerImages::kPlusSign).isNull());
}

QTEST_MAIN(TestPickerImages)
#include "tst_pickerimages.moc"
