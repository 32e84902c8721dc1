/*
 * Exercises ColorSwatchWidget, a fixed 31-pixel square whose colour is shown by a child frame
 * named m_color. A click with either button selects it and emits signalSelected every time, even
 * when it is already selected, and switches the frame's border style from #EDEDF0 to #D9D9D9.
 * setSelected changes only the style and emits nothing. Pixel reads from fresh grabs check that
 * the border and fill are really painted, and that the fill survives style changes and the polish
 * that comes with first showing.
 */
#include "colorswatchwidget.h"
#include "programlook.h"
#include "screenshot.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTest>

// The clickable colour swatch: clicks select and report, setSelected only
// changes the look, and the colour survives every border change.
class TestColorSwatchWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyProgramLook()); }
    void form();
    void clicksSelectAndReport_data();
    void clicksSelectAndReport();
    void setSelectedChangesOnlyTheLook();
    void colourSurvivesStyleChanges();
    void colourGivenBeforeShowingSurvivesPolish();

private:
    static QColor centrePixel(ColorSwatchWidget &swatch)
    {
        // kSide / 2 is the middle of the square, well inside the 2-pixel border, so this reads the
        // fill.
        return swatch.grab().toImage().pixelColor(ColorSwatchWidget::kSide / 2, ColorSwatchWidget::kSide / 2);
    }
    static QColor borderPixel(ColorSwatchWidget &swatch)
    {
        // Column 0 lies inside the 2-pixel border, so this reads the border colour.
        return swatch.grab().toImage().pixelColor(0, ColorSwatchWidget::kSide / 2);
    }
};

void TestColorSwatchWidget::form()
{
    ColorSwatchWidget swatch;
    QCOMPARE(swatch.size(), QSize(31, 31));
    QCOMPARE(swatch.minimumSize(), QSize(31, 31));
    QCOMPARE(swatch.maximumSize(), QSize(31, 31));
    auto *frame = swatch.findChild<QFrame *>(QStringLiteral("m_color"));
    QVERIFY(frame);
    QCOMPARE(frame->geometry(), QRect(0, 0, 31, 31));
    QCOMPARE(frame->styleSheet(), QStringLiteral("border: 2px solid #EDEDF0"));
    QVERIFY(!swatch.isSelected());
}

void TestColorSwatchWidget::clicksSelectAndReport_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

void TestColorSwatchWidget::clicksSelectAndReport()
{
    QFETCH(Qt::MouseButton, button);
    ColorSwatchWidget swatch;
    swatch.setColor(Qt::blue);
    swatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&swatch));
    QSignalSpy selected(&swatch, &ColorSwatchWidget::signalSelected);
    // (15, 15) is the centre of the 31-pixel swatch.
    QTest::mouseClick(&swatch, button, {}, QPoint(15, 15));
    QCOMPARE(selected.count(), 1);
    QVERIFY(swatch.isSelected());
    QCOMPARE(swatch.colorFrame()->styleSheet(), QStringLiteral("border: 2px solid #D9D9D9"));
    QTest::mouseClick(&swatch, button, {}, QPoint(15, 15));
    QCOMPARE(selected.count(), 2); // an already selected swatch reports again
    QVERIFY(swatch.isSelected());
    QCOMPARE(centrePixel(swatch), QColor(Qt::blue));
}

void TestColorSwatchWidget::setSelectedChangesOnlyTheLook()
{
    ColorSwatchWidget swatch;
    swatch.setColor(QColor(10, 200, 30));
    swatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&swatch));
    // Taken before any click, for comparison with the border after deselecting.
    const QColor unselectedBorder = borderPixel(swatch);
    QSignalSpy selected(&swatch, &ColorSwatchWidget::signalSelected);
    QTest::mouseClick(&swatch, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(borderPixel(swatch), QColor(0xD9, 0xD9, 0xD9));
    QVERIFY(!saveShot(&swatch, QStringLiteral("swatch-selected")).isEmpty());
    // A direct setSelected(false) leaves the spy at the single click's report.
    swatch.setSelected(false);
    QCOMPARE(selected.count(), 1);
    QVERIFY(!swatch.isSelected());
    QCOMPARE(swatch.colorFrame()->styleSheet(), QStringLiteral("border: 2px solid #EDEDF0"));
    QCOMPARE(borderPixel(swatch), QColor(0xED, 0xED, 0xF0));
    QCOMPARE(borderPixel(swatch), unselectedBorder);
    QCOMPARE(centrePixel(swatch), QColor(10, 200, 30));
    QVERIFY(!saveShot(&swatch, QStringLiteral("swatch-unselected")).isEmpty());
}

void TestColorSwatchWidget::colourSurvivesStyleChanges()
{
    ColorSwatchWidget swatch;
    swatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&swatch));
    swatch.setColor(QColor(200, 40, 90));
    // The mixed order, with true repeated, checks that every style change repaints with the same
    // fill and keeps color() intact.
    for (bool flag : {true, false, true, true, false}) {
        swatch.setSelected(flag);
        QCOMPARE(centrePixel(swatch), QColor(200, 40, 90));
        QCOMPARE(swatch.color(), QColor(200, 40, 90));
    }
}

// Under the program's style sheet, polishing a widget replaces its palette:
// a swatch coloured inside a form before the form is shown keeps its colour.
void TestColorSwatchWidget::colourGivenBeforeShowingSurvivesPolish()
{
    QWidget form;
    auto *swatch = new ColorSwatchWidget(&form);
    swatch->setColor(QColor(0, 255, 0));
    swatch->setSelected(true);
    form.resize(60, 60);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(centrePixel(*swatch), QColor(0, 255, 0));
}

QTEST_MAIN(TestColorSwatchWidget)
#include "tst_colorswatchwidget.moc"
