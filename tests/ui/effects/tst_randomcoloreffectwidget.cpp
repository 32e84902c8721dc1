/*
 * These tests cover RandomColorEffectWidget with a KalveraRandomColorEffect attached. They check
 * what the editor writes back: a clamped speed, slider and spin-box levels, and the effect type it
 * reports. Durations are in seconds, and the field shows them as m:ss or h:mm:ss, so 86399 appears
 * as "23:59:59", one second short of a day. Signal counts separate a value that is only displayed
 * from one that is also written into the effect.
 */
#include "editortestsupport.h"
#include "kalverafixedcoloreffect.h"
#include "kalverarandomcoloreffect.h"
#include "randomcoloreffectwidget.h"
#include "screenshot.h"

#include <QSignalSpy>
#include <QSpinBox>

// The keypad's random colour editor: duration, saturation and intensity
// written into the effect, speeds brought into 1 … 86399, fade untouched.
class TestRandomColorEffectWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void form();
    void loadedSpeedIsLimited_data();
    void loadedSpeedIsLimited();
    void typedDayIsClampedAtOnce();
    void levelsWriteTheEffect();
    void setSpeedWritesOnlyWhenLimited();
    void otherKindsAreRefused();

private:
    std::unique_ptr<TestPreferences> m_preferences;
};

void TestRandomColorEffectWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestRandomColorEffectWidget::form()
{
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    // The random-colour editor reports type 5.
    QCOMPARE(editor->effectType(), 5);
    QCOMPARE(editor->minimumWidth(), 400);
    QCOMPARE(editor->durationField()->toolTip(), QStringLiteral("0:01 - 23:59:59"));
    // Before any effect is attached, the duration field is empty.
    QCOMPARE(editor->durationField()->text(), QString());
    // The saturation and intensity spin boxes share the same range and tooltip.
    for (QSpinBox *spin : {editor->saturationSpinBox(), editor->intensitySpinBox()}) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 255);
        QCOMPARE(spin->toolTip(), QStringLiteral("0 - 255"));
    }
    QCOMPARE(editor->saturationSlider()->maximum(), 255);
    saveShot(editor.get(), QStringLiteral("random-colour"));
}

void TestRandomColorEffectWidget::loadedSpeedIsLimited_data()
{
    // Each row gives the speed stored in the effect, the speed after setEffect, the field's text,
    // and the number of writes. Only the out-of-range speeds 0, -5 and 86400 are written, each
    // exactly once; for example 86400 becomes 86399 and shows "23:59:59".
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("changes");
    QTest::newRow("zero") << 0 << 1 << "0:01" << 1;
    QTest::newRow("negative") << -5 << 1 << "0:01" << 1;
    QTest::newRow("default") << 10 << 10 << "0:10" << 0;
    QTest::newRow("maximum") << 86399 << 86399 << "23:59:59" << 0;
    QTest::newRow("a day") << 86400 << 86399 << "23:59:59" << 1;
}

void TestRandomColorEffectWidget::loadedSpeedIsLimited()
{
    QFETCH(int, stored);
    QFETCH(int, written);
    QFETCH(QString, shown);
    QFETCH(int, changes);
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    KalveraRandomColorEffect effect;
    effect.setSpeed(stored);
    // The spy starts after setSpeed, so only a limiting write made by setEffect is counted.
    QSignalSpy spy(&effect, &KalveraEffect::effectParamsChanged);
    QVERIFY(editor->setEffect(&effect));
    QCOMPARE(effect.speed(), written);
    QCOMPARE(editor->durationField()->text(), shown);
    QCOMPARE(spy.count(), changes);
}

void TestRandomColorEffectWidget::typedDayIsClampedAtOnce()
{
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    KalveraRandomColorEffect effect;
    QVERIFY(editor->setEffect(&effect));
    // "24h" is 86400 seconds. It is cut to the maximum while typing, and both the text and the
    // effect change before focus leaves the field.
    retype(editor->durationField(), QStringLiteral("24h"));
    QCOMPARE(editor->durationField()->text(), QStringLiteral("23:59:59"));
    QCOMPARE(effect.speed(), 86399);
    // "2m" is 120 seconds. After Tab moves focus away, the field shows "2:00".
    retype(editor->durationField(), QStringLiteral("2m"));
    QTest::keyClick(editor->durationField(), Qt::Key_Tab);
    QCOMPARE(editor->durationField()->text(), QStringLiteral("2:00"));
    QCOMPARE(effect.speed(), 120);
}

void TestRandomColorEffectWidget::levelsWriteTheEffect()
{
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    KalveraRandomColorEffect effect;
    // Fade is set before the effect is attached, so the end of the test can check that level edits
    // leave it alone.
    effect.setFade(true);
    QVERIFY(editor->setEffect(&effect));
    // Dragging the intensity slider writes into the effect and also moves the paired spin box.
    QVERIFY(dragSliderTo(editor->intensitySlider(), 200));
    QCOMPARE(effect.intensity(), 200);
    QCOMPARE(editor->intensitySpinBox()->value(), 200);
    editor->saturationSlider()->setFocus();
    // Home moves the focused saturation slider to its minimum, 0, which is written as the effect's
    // saturation.
    QTest::keyClick(editor->saturationSlider(), Qt::Key_Home);
    QCOMPARE(effect.saturation(), 0);
    QCOMPARE(effect.fade(), true);
    saveShot(editor.get(), QStringLiteral("random-edited"));
}

// A speed set from outside within range only shows; one out of range is
// also written, limited.
void TestRandomColorEffectWidget::setSpeedWritesOnlyWhenLimited()
{
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    KalveraRandomColorEffect effect;
    QVERIFY(editor->setEffect(&effect));
    QSignalSpy speeds(editor.get(), &RandomColorEffectWidget::speedChanged);
    // 50 is in range, so the field shows "0:50" while the effect keeps its default of 10 and no
    // speedChanged is emitted.
    editor->setSpeed(50);
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:50"));
    QCOMPARE(effect.speed(), 10);
    QCOMPARE(speeds.count(), 0);
    // 0 is out of range, so it is limited to 1, written into the effect, and reported once through
    // speedChanged.
    editor->setSpeed(0);
    QCOMPARE(effect.speed(), 1);
    QCOMPARE(speeds.count(), 1);
}

void TestRandomColorEffectWidget::otherKindsAreRefused()
{
    auto editor = showEditor<RandomColorEffectWidget>();
    QVERIFY(editor);
    KalveraFixedColorEffect fixed;
    // A fixed-colour effect and a null pointer are refused, and no effect stays attached.
    QVERIFY(!editor->setEffect(&fixed));
    QVERIFY(!editor->setEffect(nullptr));
    QCOMPARE(editor->effect(), nullptr);
}

QTEST_MAIN(TestRandomColorEffectWidget)
#include "tst_randomcoloreffectwidget.moc"
