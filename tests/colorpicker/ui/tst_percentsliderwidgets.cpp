/*
 * Checks the intensity and opacity percent widgets, each made of a slider, a spin box and a
 * percent label kept in step. Each test builds fresh widgets and finds their children by object
 * name, so renaming a child breaks these lookups. setValue is expected to update all three
 * children without emitting. User input on the slider or the spin box must move the other control
 * and emit the widget's change signal. The label shows the value over the maximum as a percentage
 * with one decimal.
 */
#include "percentsliderwidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using ZVColorPickerLib::IntensitySliderWidget;
using ZVColorPickerLib::OpacitySliderWidget;

// The intensity and opacity widgets: percentages, silent setValue, and the
// slider and spin box following each other on user input.
class TestPercentSliderWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percentages_data();
    void percentages();
    void typedValueMovesSlider();
    void sliderKeysMoveSpinBox();
    void intensityRange();
    void form();
};

// Worked numbers with the default maximum of 255: 128/255 is 0.50196, shown as 50.2%, and 1/255 is
// 0.392%, rounded to 0.4%.
void TestPercentSliderWidgets::percentages_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("full") << 255 << QStringLiteral("100.0%");
    QTest::newRow("half") << 128 << QStringLiteral("50.2%");
    QTest::newRow("none") << 0 << QStringLiteral("0.0%");
    QTest::newRow("one") << 1 << QStringLiteral("0.4%");
}

void TestPercentSliderWidgets::percentages()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    IntensitySliderWidget intensity;
    OpacitySliderWidget opacity;
    QSignalSpy intensityChanged(&intensity, &IntensitySliderWidget::intensityChanged);
    QSignalSpy opacityChanged(&opacity, &OpacitySliderWidget::opacityChanged);
    intensity.setValue(value);
    opacity.setValue(value);
    QCOMPARE(intensity.findChild<QLabel *>(QStringLiteral("intensityPercentLabel"))->text(), text);
    QCOMPARE(opacity.findChild<QLabel *>(QStringLiteral("opacityPercentLabel"))->text(), text);
    QCOMPARE(intensity.findChild<QSlider *>(QStringLiteral("intensitySlider"))->value(), value);
    QCOMPARE(opacity.findChild<QSpinBox *>(QStringLiteral("opacitySpinBox"))->value(), value);
    QCOMPARE(opacity.value(), value);
    // Both spies must stay at zero, because a programmatic setValue is silent and only user input
    // signals.
    QCOMPARE(intensityChanged.count(), 0);
    QCOMPARE(opacityChanged.count(), 0);
}

void TestPercentSliderWidgets::typedValueMovesSlider()
{
    OpacitySliderWidget opacity;
    opacity.show();
    QVERIFY(QTest::qWaitForWindowExposed(&opacity));
    auto *spin = opacity.findChild<QSpinBox *>(QStringLiteral("opacitySpinBox"));
    QSignalSpy changed(&opacity, &OpacitySliderWidget::opacityChanged);
    spin->setFocus();
    // Selecting all first makes the typed digits replace the current value instead of being added
    // to it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("128"));
    QCOMPARE(opacity.findChild<QSlider *>(QStringLiteral("opacitySlider"))->value(), 128);
    QCOMPARE(opacity.findChild<QLabel *>(QStringLiteral("opacityPercentLabel"))->text(), QStringLiteral("50.2%"));
    // Typing may also emit for the partial values 1 and 12, so the count only has a lower bound
    // and the last emission must carry 128.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toInt(), 128);
    QCOMPARE(opacity.value(), 128);
}

void TestPercentSliderWidgets::sliderKeysMoveSpinBox()
{
    IntensitySliderWidget intensity;
    intensity.show();
    QVERIFY(QTest::qWaitForWindowExposed(&intensity));
    auto *slider = intensity.findChild<QSlider *>(QStringLiteral("intensitySlider"));
    QSignalSpy changed(&intensity, &IntensitySliderWidget::intensityChanged);
    // A click near the left end gives the slider keyboard focus, and Left then steps it down by
    // one. The spin box and the emitted value must follow.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    QVERIFY(slider->hasFocus());
    const int before = slider->value();
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(slider->value(), before - 1);
    QCOMPARE(intensity.findChild<QSpinBox *>(QStringLiteral("intensitySpinBox"))->value(), before - 1);
    QCOMPARE(changed.last().at(0).toInt(), before - 1);
}

void TestPercentSliderWidgets::intensityRange()
{
    IntensitySliderWidget intensity;
    // The percentage follows the new maximum: with a range of 0..200, a value of 100 reads 50.0%
    // rather than the 39.2% it would show against 255.
    intensity.setRange(0, 200);
    QCOMPARE(intensity.maximum(), 200);
    QCOMPARE(intensity.findChild<QSpinBox *>(QStringLiteral("intensitySpinBox"))->maximum(), 200);
    intensity.setValue(100);
    QCOMPARE(intensity.findChild<QLabel *>(QStringLiteral("intensityPercentLabel"))->text(), QStringLiteral("50.0%"));
}

void TestPercentSliderWidgets::form()
{
    IntensitySliderWidget intensity;
    OpacitySliderWidget opacity;
    QCOMPARE(intensity.findChild<QLabel *>(QStringLiteral("intensityLabel"))->text(), QStringLiteral("Intensity:"));
    QCOMPARE(opacity.findChild<QLabel *>(QStringLiteral("opacityLabel"))->text(), QStringLiteral("Opacity:"));
    QCOMPARE(opacity.findChild<QLabel *>(QStringLiteral("opacityLabel"))->toolTip(), QStringLiteral("Opacity"));
    // The spin box is expected at a fixed width of 62 pixels, and a fresh opacity widget starts at
    // 100.0%.
    QCOMPARE(intensity.findChild<QSpinBox *>(QStringLiteral("intensitySpinBox"))->width(), 62);
    QCOMPARE(opacity.findChild<QLabel *>(QStringLiteral("opacityPercentLabel"))->text(), QStringLiteral("100.0%"));
}

QTEST_MAIN(TestPercentSliderWidgets)
#include "tst_percentsliderwidgets.moc"
