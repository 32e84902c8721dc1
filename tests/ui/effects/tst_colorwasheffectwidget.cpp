/*
 * Exercises the wash editors: ColorWashEffectWidget and the RainbowWashEffectWidget and
 * CustomWashEffectWidget that are held through it, each created and shown by showEditor after
 * startEditorTest. The rows tell the kinds apart by effectType 2, 3 and 4 and check which rows
 * show: the colour list and picker only for custom, width for rainbow and custom, and the levels
 * for colour and rainbow. setEffect loads an effect into the controls and returns false for a
 * wrong subtype or null. After loading, each control writes straight into that effect, while
 * speedChanged and directionChanged still fire when no effect is loaded. Durations are shown as
 * m:ss or h:mm:ss and stored as seconds.
 */
#include "colorlistpicker.h"
#include "colorwasheffectwidget.h"
#include "customwasheffect.h"
#include "customwasheffectwidget.h"
#include "editortestsupport.h"
#include "rainbowwasheffectwidget.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"
#include "zvcolorpickerwidget.h"

#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

// The keypad's wash editors: the colour wash, custom wash and rainbow wash
// forms, each control written straight into the effect shown, the duration
// field's limits, the direction buttons, the colour list with the picker and
// the library, and loading an effect without sending it anywhere.
class TestColorWashEffectWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rowsAndRanges_data();
    void rowsAndRanges();
    void typedDayIsClampedAtOnce();
    void storedSpeedZeroShowsOneSecondAndWritesIt();
    void reverseThenForwardWritesOneThenZero();
    void setDirectionMovesOnlyTheButtons();
    void levelControlsWriteTheEffect();
    void loadingDefaultsChangesNothing_data();
    void loadingDefaultsChangesNothing();
    void subtypeCheckedBeforeLoading();
    void libraryClickReplacesCurrentColour();
    void pickedSwatchEditsItsOwnEntry();
    void hiddenRowsLeaveTheirValues();
    void withoutEffectNothingIsWritten();

private:
    // Kept for the whole run, so whatever startEditorTest prepared stays alive as long as the test
    // object.
    std::unique_ptr<TestPreferences> m_preferences;
};

void TestColorWashEffectWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestColorWashEffectWidget::rowsAndRanges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("colours");
    QTest::addColumn<bool>("width");
    QTest::addColumn<bool>("levels");
    QTest::newRow("colour wash") << 2 << false << false << true;
    QTest::newRow("rainbow wash") << 3 << false << true << true;
    QTest::newRow("custom wash") << 4 << true << true << false;
}

void TestColorWashEffectWidget::rowsAndRanges()
{
    QFETCH(int, kind);
    QFETCH(bool, colours);
    QFETCH(bool, width);
    QFETCH(bool, levels);
    // Held through the base type, so the same checks run on all three editors.
    std::unique_ptr<ColorWashEffectWidget> editor;
    if (kind == 2)
        editor = showEditor<ColorWashEffectWidget>();
    else if (kind == 3)
        editor = showEditor<RainbowWashEffectWidget>();
    else
        editor = showEditor<CustomWashEffectWidget>();
    QVERIFY(editor);
    QCOMPARE(editor->effectType(), kind);
    QCOMPARE(editor->colorList()->isVisible(), colours);
    QCOMPARE(editor->colorPicker()->isVisible(), colours);
    QCOMPARE(editor->colorPickerButtons()->isVisible(), colours);
    QCOMPARE(editor->widthSlider()->isVisible(), width);
    // A hidden row's spin box is also disabled.
    QCOMPARE(editor->widthSpinBox()->isEnabled(), width);
    QCOMPARE(editor->saturationSlider()->isVisible(), levels);
    QCOMPARE(editor->intensitySpinBox()->isEnabled(), levels);
    QVERIFY(editor->durationField()->isVisible());
    QVERIFY(editor->reverseButton()->isVisible());
    QCOMPARE(editor->minimumWidth(), 450);

    // The limits are the same for every kind, even where the row is hidden.
    QCOMPARE(editor->colorList()->minimumCount(), 2);
    QCOMPARE(editor->colorList()->maximumCount(), 6);
    QCOMPARE(editor->widthSlider()->minimum(), 1);
    QCOMPARE(editor->widthSlider()->maximum(), 512);
    QCOMPARE(editor->widthSpinBox()->minimum(), 1);
    QCOMPARE(editor->widthSpinBox()->maximum(), 512);
    QCOMPARE(editor->widthSpinBox()->toolTip(), QStringLiteral("1 - 512"));
    for (QSpinBox *spin : {editor->saturationSpinBox(), editor->intensitySpinBox()}) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 255);
        QCOMPARE(spin->toolTip(), QStringLiteral("0 - 255"));
    }
    QCOMPARE(editor->saturationSlider()->maximum(), 255);
    QCOMPARE(editor->intensitySlider()->toolTip(), QStringLiteral("0 - 255"));
    QCOMPARE(editor->durationField()->toolTip(), QStringLiteral("0:01 - 23:59:59"));
    // With no effect loaded, the duration field is empty.
    QCOMPARE(editor->durationField()->text(), QString());
    QCOMPARE(editor->forwardButton()->text(), QStringLiteral("Forward"));
    QCOMPARE(editor->forwardButton()->toolTip(), QStringLiteral("Left to Right"));
    QCOMPARE(editor->reverseButton()->toolTip(), QStringLiteral("Right to Left"));
    QVERIFY(editor->forwardButton()->isChecked());
    saveShot(editor.get(), QStringLiteral("empty-kind-%1").arg(kind));
}

// Typing "24h" reads as a day, more than the keypad holds: the field shows
// 23:59:59 at once and the effect gets 86399.
void TestColorWashEffectWidget::typedDayIsClampedAtOnce()
{
    auto editor = showEditor<ColorWashEffectWidget>();
    QVERIFY(editor);
    ColorWashEffect effect;
    QVERIFY(editor->setEffect(&effect));
    // A new effect starts at 10 seconds, shown as 0:10.
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:10"));
    QSignalSpy speeds(editor.get(), &ColorWashEffectWidget::speedChanged);
    retype(editor->durationField(), QStringLiteral("24h"));
    QCOMPARE(editor->durationField()->text(), QStringLiteral("23:59:59"));
    // 23 × 3600 + 59 × 60 + 59 = 86399 seconds.
    QCOMPARE(effect.speed(), 86399);
    QCOMPARE(speeds.last().at(0).toInt(), 86399);
    // Typing a new duration and leaving the field writes it in canonical form.
    retype(editor->durationField(), QStringLiteral("90"));
    // Return commits the value, and 90 seconds is shown as 1:30.
    QTest::keyClick(editor->durationField(), Qt::Key_Return);
    QCOMPARE(editor->durationField()->text(), QStringLiteral("1:30"));
    QCOMPARE(effect.speed(), 90);
    saveShot(editor.get(), QStringLiteral("duration-typed"));
}

void TestColorWashEffectWidget::storedSpeedZeroShowsOneSecondAndWritesIt()
{
    auto editor = showEditor<RainbowWashEffectWidget>();
    QVERIFY(editor);
    RainbowWashEffect effect;
    // Zero is below the field's 0:01 minimum, so loading raises it to 1 and writes that back, with
    // exactly one effectParamsChanged and one speedChanged.
    effect.setSpeed(0);
    QSignalSpy changes(&effect, &KalveraEffect::effectParamsChanged);
    QSignalSpy speeds(editor.get(), &ColorWashEffectWidget::speedChanged);
    QVERIFY(editor->setEffect(&effect));
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:01"));
    QCOMPARE(effect.speed(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(speeds.count(), 1);
    QCOMPARE(speeds.at(0).at(0).toInt(), 1);
}

void TestColorWashEffectWidget::reverseThenForwardWritesOneThenZero()
{
    auto editor = showEditor<ColorWashEffectWidget>();
    QVERIFY(editor);
    ColorWashEffect effect;
    QVERIFY(editor->setEffect(&effect));
    QSignalSpy directions(&effect, &ColorWashEffect::directionChanged);
    // Reverse writes direction 1 into the effect and forward writes 0, and the effect reports each
    // change.
    QTest::mouseClick(editor->reverseButton(), Qt::LeftButton);
    QCOMPARE(effect.direction(), 1);
    QVERIFY(editor->reverseButton()->isChecked());
    QTest::mouseClick(editor->forwardButton(), Qt::LeftButton);
    QCOMPARE(effect.direction(), 0);
    QCOMPARE(directions.count(), 2);
    QCOMPARE(directions.at(0).at(0).toInt(), 1);
    QCOMPARE(directions.at(1).at(0).toInt(), 0);
}

void TestColorWashEffectWidget::setDirectionMovesOnlyTheButtons()
{
    auto editor = showEditor<CustomWashEffectWidget>();
    QVERIFY(editor);
    CustomWashEffect effect;
    QVERIFY(editor->setEffect(&effect));
    QSignalSpy changes(&effect, &KalveraEffect::effectParamsChanged);
    QSignalSpy reported(editor.get(), &ColorWashEffectWidget::directionChanged);
    // setDirection moves only the buttons and emits the editor's directionChanged. The effect
    // keeps direction 0 and reports nothing.
    editor->setDirection(1);
    QVERIFY(editor->reverseButton()->isChecked());
    QVERIFY(!editor->forwardButton()->isChecked());
    QCOMPARE(effect.direction(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toInt(), 1);
}

// Keys on a focused slider and a value typed in a spin box both reach the
// effect, and the slider and its spin box follow each other.
void TestColorWashEffectWidget::levelControlsWriteTheEffect()
{
    auto editor = showEditor<RainbowWashEffectWidget>();
    QVERIFY(editor);
    RainbowWashEffect effect;
    QVERIFY(editor->setEffect(&effect));
    editor->saturationSlider()->setFocus();
    // Left lowers the focused slider one step, from the loaded 255 to 254, and the spin box
    // follows.
    QTest::keyClick(editor->saturationSlider(), Qt::Key_Left);
    QCOMPARE(effect.saturation(), 254);
    QCOMPARE(editor->saturationSpinBox()->value(), 254);
    // Typing into the spin box's line edit moves both the slider and the effect.
    retype(editor->intensitySpinBox()->findChild<QLineEdit *>(), QStringLiteral("100"));
    QCOMPARE(editor->intensitySlider()->value(), 100);
    QCOMPARE(effect.intensity(), 100);
    // The width slider is dragged rather than set, so the path from mouse input to the effect is
    // covered.
    QVERIFY(dragSliderTo(editor->widthSlider(), 40));
    QCOMPARE(effect.width(), 40);
    QCOMPARE(editor->widthSpinBox()->value(), 40);
    saveShot(editor.get(), QStringLiteral("rainbow-edited"));
}

void TestColorWashEffectWidget::loadingDefaultsChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("colour wash") << 2;
    QTest::newRow("rainbow wash") << 3;
    QTest::newRow("custom wash") << 4;
}

// The picker reports the first colour in its own text form; the effect holds
// "#ff0000" and "#00ff00", the same colours, so nothing is written.
void TestColorWashEffectWidget::loadingDefaultsChangesNothing()
{
    QFETCH(int, kind);
    std::unique_ptr<ColorWashEffectWidget> editor;
    std::unique_ptr<ColorWashEffect> effect;
    if (kind == 2) {
        editor = showEditor<ColorWashEffectWidget>();
        effect = std::make_unique<ColorWashEffect>();
    } else if (kind == 3) {
        editor = showEditor<RainbowWashEffectWidget>();
        effect = std::make_unique<RainbowWashEffect>();
    } else {
        editor = showEditor<CustomWashEffectWidget>();
        effect = std::make_unique<CustomWashEffect>();
    }
    QVERIFY(editor);
    QSignalSpy changes(effect.get(), &KalveraEffect::effectParamsChanged);
    QVERIFY(editor->setEffect(effect.get()));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(editor->effect(), effect.get());
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:10"));
    if (kind == 4) {
        auto *custom = static_cast<CustomWashEffect *>(effect.get());
        // A new custom wash holds two colours. The list shows both with the first current, the
        // picker shows the first, and the width starts at 1.
        QCOMPARE(custom->colorList(), QStringList({"#ff0000", "#00ff00"}));
        QCOMPARE(editor->colorList()->count(), 2);
        QCOMPARE(editor->colorList()->currentIndex(), 0);
        QCOMPARE(editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#ff0000"));
        QCOMPARE(editor->widthSlider()->value(), 1);
    } else {
        // Colour and rainbow washes load at full saturation and intensity, 255.
        QCOMPARE(editor->saturationSlider()->value(), 255);
        QCOMPARE(editor->intensitySpinBox()->value(), 255);
    }
}

// A rainbow wash editor given a custom wash (and the other way round)
// refuses it before reading or keeping anything.
void TestColorWashEffectWidget::subtypeCheckedBeforeLoading()
{
    auto rainbow = showEditor<RainbowWashEffectWidget>();
    QVERIFY(rainbow);
    CustomWashEffect custom;
    custom.setSpeed(0);
    QSignalSpy customChanges(&custom, &KalveraEffect::effectParamsChanged);
    // Refused before anything is read: the duration field stays empty, and the stored speed of 0
    // is neither raised to 1 nor reported.
    QVERIFY(!rainbow->setEffect(&custom));
    QCOMPARE(rainbow->effect(), nullptr);
    QCOMPARE(rainbow->durationField()->text(), QString());
    QCOMPARE(custom.speed(), 0);
    QCOMPARE(customChanges.count(), 0);

    auto customEditor = showEditor<CustomWashEffectWidget>();
    QVERIFY(customEditor);
    CustomWashEffect shown;
    QVERIFY(customEditor->setEffect(&shown));
    RainbowWashEffect other;
    other.setSpeed(77);
    // A refused effect leaves the earlier one loaded, with its 0:10 still shown.
    QVERIFY(!customEditor->setEffect(&other));
    QCOMPARE(customEditor->effect(), &shown);
    QCOMPARE(customEditor->durationField()->text(), QStringLiteral("0:10"));
    QVERIFY(!customEditor->setEffect(nullptr));
    // The colour wash editor takes any wash.
    auto washEditor = showEditor<ColorWashEffectWidget>();
    QVERIFY(washEditor);
    // 77 seconds is shown as 1:17.
    QVERIFY(washEditor->setEffect(&other));
    QCOMPARE(washEditor->durationField()->text(), QStringLiteral("1:17"));
}

// A colour clicked in the library lands on the list's current entry (the
// second, picked with the mouse) and the effect gets the new list.
void TestColorWashEffectWidget::libraryClickReplacesCurrentColour()
{
    auto editor = showEditor<CustomWashEffectWidget>();
    QVERIFY(editor);
    CustomWashEffect effect;
    QVERIFY(editor->setEffect(&effect));
    ColorListPicker *list = editor->colorList();
    const QPoint at = list->cellRect(1).center();
    QTest::mousePress(list, Qt::LeftButton, {}, at);
    QTest::mouseRelease(list, Qt::LeftButton, {}, at);
    // A press and release on swatch 1 makes it current without changing the effect.
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(effect.colorList(), QStringList({"#ff0000", "#00ff00"}));
    QSignalSpy lists(&effect, &CustomWashEffect::colorListChanged);
    const ZVColor blue(QStringLiteral("#0000ff"));
    editor->applyLibraryColor(blue, QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    // Only entry 1, the current one, changes, and the effect reports a single colorListChanged.
    QCOMPARE(effect.colorList().size(), 2);
    QCOMPARE(ZVColor(effect.colorList().at(0)), ZVColor(QStringLiteral("#ff0000")));
    QCOMPARE(ZVColor(effect.colorList().at(1)), blue);
    QCOMPARE(lists.count(), 1);
    QCOMPARE(ZVColor(list->colorAt(1)), blue);
    saveShot(editor.get(), QStringLiteral("custom-library-colour"));
}

// Loading a list while another entry is current edits the first entry only
// with its own colour: the second stays what the effect holds.
void TestColorWashEffectWidget::pickedSwatchEditsItsOwnEntry()
{
    auto editor = showEditor<CustomWashEffectWidget>();
    QVERIFY(editor);
    CustomWashEffect first;
    first.setColorList({"#ff0000", "#00ff00", "#0000ff"});
    QVERIFY(editor->setEffect(&first));
    const QPoint at = editor->colorList()->cellRect(2).center();
    QTest::mousePress(editor->colorList(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(editor->colorList(), Qt::LeftButton, {}, at);
    QCOMPARE(editor->colorList()->currentIndex(), 2);
    CustomWashEffect second;
    second.setColorList({"#ffffff", "#00ffff", "#ff00ff"});
    QSignalSpy changes(&second, &KalveraEffect::effectParamsChanged);
    // Loading the second effect resets the current index to 0 and writes nothing, even though
    // swatch 2 was current before.
    QVERIFY(editor->setEffect(&second));
    QCOMPARE(second.colorList(), QStringList({"#ffffff", "#00ffff", "#ff00ff"}));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(editor->colorList()->currentIndex(), 0);
}

// The colour wash editor never touches the width, the custom wash editor
// never the saturation and intensity, even when out of the controls' range.
void TestColorWashEffectWidget::hiddenRowsLeaveTheirValues()
{
    auto wash = showEditor<ColorWashEffectWidget>();
    QVERIFY(wash);
    ColorWashEffect washEffect;
    // Width 0 is below the slider's minimum of 1, yet the colour wash editor, which hides that
    // row, keeps it.
    washEffect.setWidth(0);
    QVERIFY(wash->setEffect(&washEffect));
    wash->setWidth(7);
    QCOMPARE(washEffect.width(), 0);

    auto custom = showEditor<CustomWashEffectWidget>();
    QVERIFY(custom);
    CustomWashEffect customEffect;
    // 300 and -4 lie outside 0 to 255. The custom editor hides these rows and leaves both values
    // as they are.
    customEffect.setSaturation(300);
    customEffect.setIntensity(-4);
    QVERIFY(custom->setEffect(&customEffect));
    custom->setSaturation(12);
    QCOMPARE(customEffect.saturation(), 300);
    QCOMPARE(customEffect.intensity(), -4);

    // A shown row limits an out-of-range value and writes the limited one.
    auto rainbow = showEditor<RainbowWashEffectWidget>();
    QVERIFY(rainbow);
    RainbowWashEffect rainbowEffect;
    rainbowEffect.setSaturation(300);
    rainbowEffect.setWidth(1000);
    // Values set before loading are replaced by the effect's own. The out-of-range 1000 and 300
    // are limited to 512 and 255 and written back into the effect.
    rainbow->setWidth(200);
    rainbow->setSaturation(100);
    QVERIFY(rainbow->setEffect(&rainbowEffect));
    QCOMPARE(rainbowEffect.saturation(), 255);
    QCOMPARE(rainbowEffect.width(), 512);
}

void TestColorWashEffectWidget::withoutEffectNothingIsWritten()
{
    auto editor = showEditor<RainbowWashEffectWidget>();
    QVERIFY(editor);
    QSignalSpy speeds(editor.get(), &ColorWashEffectWidget::speedChanged);
    QSignalSpy directions(editor.get(), &ColorWashEffectWidget::directionChanged);
    // "5m" reads as 300 seconds. With no effect loaded the signals still report, but nothing is
    // stored anywhere.
    retype(editor->durationField(), QStringLiteral("5m"));
    QTest::mouseClick(editor->reverseButton(), Qt::LeftButton);
    QCOMPARE(speeds.last().at(0).toInt(), 300);
    QCOMPARE(directions.count(), 1);
    QCOMPARE(editor->effect(), nullptr);
}

QTEST_MAIN(TestColorWashEffectWidget)
#include "tst_colorwasheffectwidget.moc"
