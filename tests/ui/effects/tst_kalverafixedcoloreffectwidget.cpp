/*
 * These tests show a KalveraFixedColorEffectWidget or VariableColorEffectWidget through
 * showEditor, attach an effect with setEffect, and use QSignalSpy on effectParamsChanged to tell a
 * colour that is only shown from one written into the effect. Each test builds its own editor and
 * effect, so no state passes between them except the preferences that initTestCase sets up once.
 * Spies are attached only after the state that should not be counted is in place. Colours are
 * compared either as the picker's text form (ZVColor::toString) or as ZVColor values, because one
 * colour can have several text forms.
 */
#include "colorwasheffect.h"
#include "editortestsupport.h"
#include "kalverafixedcoloreffect.h"
#include "kalverafixedcoloreffectwidget.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"
#include "zvcolorpickerwidget.h"

#include <QSignalSpy>

// The keypad's fixed and variable colour editors: the picker set up as the
// keypad page shows it, loading a colour without writing it back, and a
// colour from the library or the picker becoming the effect's colour.
class TestKalveraFixedColorEffectWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other test; if the QVERIFY on the preferences fails here, Qt Test
    // runs none of the remaining functions.
    void initTestCase();
    void form();
    void loadingTheDefaultRedWritesNothing_data();
    void loadingTheDefaultRedWritesNothing();
    void libraryColourBecomesTheEffectColour();
    void comparisonSwatchSetsTheColour();
    void otherKindsAreRefused();
    void variableColourEditor();

private:
    // Keeps the object returned by startEditorTest alive for the whole run.
    std::unique_ptr<TestPreferences> m_preferences;
};

void TestKalveraFixedColorEffectWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestKalveraFixedColorEffectWidget::form()
{
    auto editor = showEditor<KalveraFixedColorEffectWidget>();
    QVERIFY(editor);
    // The fixed editor reports type 0, while the variable editor below reports 1.
    QCOMPARE(editor->effectType(), 0);
    QCOMPARE(editor->color(), QStringLiteral("#ff0000"));
    QCOMPARE(editor->minimumWidth(), 360);
    QVERIFY(editor->acceptDrops());
    // The picker's button strip has the same 149 by 40 size that the shared standard-editor test
    // expects.
    QCOMPARE(editor->colorPickerButtons()->size(), QSize(149, 40));
    QCOMPARE(editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#ff0000"));
    saveShot(editor.get(), QStringLiteral("fixed-colour"));
}

void TestKalveraFixedColorEffectWidget::loadingTheDefaultRedWritesNothing_data()
{
    // Three rows: the plain red text, the picker's own text form of that red, and a different
    // colour. In every row, attaching the effect must not write to it.
    QTest::addColumn<QString>("stored");
    QTest::newRow("default text") << QStringLiteral("#ff0000");
    QTest::newRow("picker text form") << ZVColor(QStringLiteral("#ff0000")).toString();
    QTest::newRow("another colour") << QStringLiteral("#12ab34");
}

// The picker reports the colour in its own text form; an effect holding the
// same colour in another form is not written, so nothing goes to the keypad.
void TestKalveraFixedColorEffectWidget::loadingTheDefaultRedWritesNothing()
{
    QFETCH(QString, stored);
    auto editor = showEditor<KalveraFixedColorEffectWidget>();
    QVERIFY(editor);
    KalveraFixedColorEffect effect;
    effect.setColor(stored);
    // The spy starts after setColor, so it counts only writes made by setEffect.
    QSignalSpy changes(&effect, &KalveraEffect::effectParamsChanged);
    QSignalSpy shown(editor.get(), &KalveraFixedColorEffectWidget::colorChanged);
    QVERIFY(editor->setEffect(&effect));
    QCOMPARE(changes.count(), 0);
    // The stored text is unchanged, even when it is not in the picker's form.
    QCOMPARE(effect.color(), stored);
    QCOMPARE(editor->effect(), &effect);
    QCOMPARE(editor->colorPicker()->body()->currentColor().name(), ZVColor(stored).name());
    // The editor still reports the loaded colour to its own listeners, even though nothing reaches
    // the effect.
    QVERIFY(shown.count() >= 1);
}

void TestKalveraFixedColorEffectWidget::libraryColourBecomesTheEffectColour()
{
    auto editor = showEditor<KalveraFixedColorEffectWidget>();
    QVERIFY(editor);
    KalveraFixedColorEffect effect;
    QVERIFY(editor->setEffect(&effect));
    // The spy starts after setEffect, so its single expected count is the library colour alone.
    QSignalSpy changes(&effect, &KalveraEffect::effectParamsChanged);
    const ZVColor green(QStringLiteral("#00ff00"));
    editor->applyLibraryColor(green, QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    // The effect and the editor both hold green in the picker's text form, not necessarily the
    // "#00ff00" that was passed in.
    QCOMPARE(effect.color(), green.toString());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(editor->color(), green.toString());
    saveShot(editor.get(), QStringLiteral("library-green"));
}

// A colour set from outside shows in the picker, whose report writes it.
void TestKalveraFixedColorEffectWidget::comparisonSwatchSetsTheColour()
{
    auto editor = showEditor<KalveraFixedColorEffectWidget>();
    QVERIFY(editor);
    KalveraFixedColorEffect effect;
    QVERIFY(editor->setEffect(&effect));
    editor->setColor(QStringLiteral("#0000ff"));
    // The comparison is done on ZVColor values because the stored text may use the picker's form.
    QCOMPARE(ZVColor(effect.color()), ZVColor(QStringLiteral("#0000ff")));
    // Emitting the picker's comparison signal directly, with an empty second argument, stands in
    // for a click on the comparison swatch.
    Q_EMIT editor->colorPicker()->comparisonColorChanged(ZVColor(QStringLiteral("#ffff00")), QString());
    QCOMPARE(ZVColor(effect.color()), ZVColor(QStringLiteral("#ffff00")));
}

void TestKalveraFixedColorEffectWidget::otherKindsAreRefused()
{
    auto editor = showEditor<KalveraFixedColorEffectWidget>();
    QVERIFY(editor);
    ColorWashEffect wash;
    // A colour-wash effect and a null pointer are both refused, and neither leaves an effect
    // attached.
    QVERIFY(!editor->setEffect(&wash));
    QVERIFY(!editor->setEffect(nullptr));
    QCOMPARE(editor->effect(), nullptr);
    VariableColorEffect variable;
    // The fixed-colour editor also accepts a variable-colour effect.
    QVERIFY(editor->setEffect(&variable));
}

void TestKalveraFixedColorEffectWidget::variableColourEditor()
{
    auto editor = showEditor<VariableColorEffectWidget>();
    QVERIFY(editor);
    QCOMPARE(editor->effectType(), 1);
    VariableColorEffect effect;
    effect.setColor(QStringLiteral("#ff8000"));
    QSignalSpy changes(&effect, &KalveraEffect::effectParamsChanged);
    QVERIFY(editor->setEffect(&effect));
    // The variable editor follows the same loading rule: setEffect writes nothing.
    QCOMPARE(changes.count(), 0);
    // A library colour with an empty id is still written into the effect.
    editor->applyLibraryColor(ZVColor(QStringLiteral("#ffffff")), QString());
    QCOMPARE(ZVColor(effect.color()), ZVColor(QStringLiteral("#ffffff")));
}

QTEST_MAIN(TestKalveraFixedColorEffectWidget)
#include "tst_kalverafixedcoloreffectwidget.moc"
