/*
 * Checks the sweep editor's default colours and direction, which swatch the picker edits after
 * each swatch click, the Restore Foreground button, and how many signalEffectChanged reports a
 * change of direction gives. Preferences are set up once; init shows a fresh editor for every
 * test, and cleanup destroys it. A colour passed to applyLibraryColor lands only in the selected
 * colour and in that colour's swatch, while the other colour keeps its value.
 */
#include "colorswatchwidget.h"
#include "editortestsupport.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerwidget.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using ZVColorPickerLib::ZVColorPickerWidget;

// The sweep editor: green on black, Forward; the swatch clicked last is the
// one the picker edits; Restore and the direction buttons.
class TestSweepWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_editor.reset(); }
    void defaults();
    void backgroundSwatchThenPickEditsBackground();
    void restoreForegroundMakesItEditedAgain();
    void directionChangeReportsTwice();

private:
    // Looks the button up by object name on every call, searching all of the editor's descendants.
    QRadioButton *radio(const char *name) const { return m_editor->findChild<QRadioButton *>(QString::fromLatin1(name)); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<SweepWidget> m_editor;
};

void TestSweepWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestSweepWidget::init()
{
    m_editor = showEditor<SweepWidget>();
    QVERIFY(m_editor);
}

void TestSweepWidget::defaults()
{
    QCOMPARE(m_editor->foreground(), ZVColor(QColor(Qt::green)));
    QCOMPARE(m_editor->background(), ZVColor(QColor(Qt::black)));
    // The foreground starts out as the edited colour: its swatch is selected and the background's
    // is not.
    QVERIFY(m_editor->isForegroundSelected());
    QVERIFY(m_editor->foregroundSwatch()->isSelected());
    QVERIFY(!m_editor->backgroundSwatch()->isSelected());
    // Each swatch's color() must mirror the ZVColor the editor holds for it.
    QCOMPARE(m_editor->foregroundSwatch()->color(), QColor(Qt::green));
    QCOMPARE(m_editor->backgroundSwatch()->color(), QColor(Qt::black));
    QVERIFY(radio("m_radioButtonForward")->isChecked());
    QVERIFY(!m_editor->isReverse());
    QCOMPARE(m_editor->duration(), 10);
    // With the foreground selected, the picker shows its green.
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#00ff00"));
}

void TestSweepWidget::backgroundSwatchThenPickEditsBackground()
{
    // (15,15) is inside the swatch; the click alone moves the selection and loads black into the
    // picker, before anything is picked.
    QTest::mouseClick(m_editor->backgroundSwatch(), Qt::LeftButton, {}, QPoint(15, 15));
    QVERIFY(!m_editor->isForegroundSelected());
    QVERIFY(!m_editor->foregroundSwatch()->isSelected());
    QVERIFY(m_editor->backgroundSwatch()->isSelected());
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#000000"));
    // The spy starts after the swatch click, so only the applied colour is counted, and it must
    // give exactly one report.
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    const ZVColor picked = ZVColor::fromRgb(90, 10, 200);
    m_editor->applyLibraryColor(picked, QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_editor->background(), picked);
    QCOMPARE(m_editor->foreground(), ZVColor(QColor(Qt::green)));
    // The background swatch repaints with the picked colour as well.
    QCOMPARE(m_editor->backgroundSwatch()->color(), QColor(90, 10, 200));
}

void TestSweepWidget::restoreForegroundMakesItEditedAgain()
{
    // The foreground is first given (1,2,3) while it is selected, and then the background is
    // selected. Restore therefore has to do two things: reset the foreground to green and make it
    // the edited colour again.
    QTest::mouseClick(m_editor->foregroundSwatch(), Qt::LeftButton, {}, QPoint(15, 15));
    m_editor->applyLibraryColor(ZVColor::fromRgb(1, 2, 3), QString());
    QTest::mouseClick(m_editor->backgroundSwatch(), Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("m_pushButtonRestoreForeground")),
                      Qt::LeftButton);
    QCOMPARE(m_editor->foreground().name(), QStringLiteral("#00ff00"));
    QVERIFY(m_editor->isForegroundSelected());
    QVERIFY(m_editor->foregroundSwatch()->isSelected());
    QVERIFY(!m_editor->backgroundSwatch()->isSelected());
    // A colour picked after Restore must go to the foreground, proving that Restore moved the
    // selection and did not only reset the value.
    const ZVColor picked = ZVColor::fromRgb(200, 200, 0);
    m_editor->applyLibraryColor(picked, QString());
    QCOMPARE(m_editor->foreground(), picked);
    QCOMPARE(m_editor->background().name(), QStringLiteral("#000000"));
    // saveShot must return a non-empty result for the foreground-edited screenshot, or the test
    // fails.
    QVERIFY(!saveShot(m_editor.get(), QStringLiteral("sweep-foreground-edited")).isEmpty());
}

void TestSweepWidget::directionChangeReportsTwice()
{
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    // Clicks 8 pixels from the left edge and halfway down, as in the streak test. Here a single
    // change of direction is expected to give two reports.
    QTest::mouseClick(radio("m_radioButtonReverse"), Qt::LeftButton, {}, QPoint(8, radio("m_radioButtonReverse")->height() / 2));
    QVERIFY(m_editor->isReverse());
    QCOMPARE(changed.count(), 2);
    // A click on the button already checked changes nothing.
    QTest::mouseClick(radio("m_radioButtonReverse"), Qt::LeftButton, {}, QPoint(8, radio("m_radioButtonReverse")->height() / 2));
    QCOMPARE(changed.count(), 2);
}

QTEST_MAIN(TestSweepWidget)
#include "tst_sweepwidget.moc"
