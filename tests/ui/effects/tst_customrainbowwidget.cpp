/*
 * Qt Test cases for the custom rainbow editor. initTestCase() sets up the test preferences once
 * for the run. Before each test, init() shows a new editor, and cleanup() destroys it, so every
 * test starts from the eight default colours. Tests drive the colour list with simulated presses
 * and drags. They then check that the list, the picker, the width slider and the editor's change
 * signal agree. Entries are compared as plain names where nothing rewrote them, and in the
 * picker's text form where the picker echoed them back.
 */
#include "colorlistpicker.h"
#include "editortestsupport.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerwidget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

using ZVColorPickerLib::ZVColorPickerWidget;

// The custom rainbow editor: the eight default colours, the list and the
// picker editing each other, the width pair and Restore.
class TestCustomRainbowWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Destroying the editor here keeps one test's edits, such as a dragged-off entry, from
    // reaching the next test's init().
    void cleanup() { m_editor.reset(); }
    void defaults();
    void swatchPressShowsColourInPicker();
    void pickedColourGoesIntoCurrentEntry();
    void widthPair();
    void restoreLeavesEntryZeroInTextForm();
    void emptyEntryIsHarmless();

private:
    ColorListPicker *list() const { return m_editor->colorList(); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<CustomRainbowWidget> m_editor;
};

void TestCustomRainbowWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestCustomRainbowWidget::init()
{
    m_editor = showEditor<CustomRainbowWidget>();
    QVERIFY(m_editor);
}

void TestCustomRainbowWidget::defaults()
{
    // The defaults in list order: index 2 is #ffff00, index 4 is #00ffff and index 5 is #0000ff,
    // which the later tests rely on.
    QCOMPARE(m_editor->palette(),
             QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff"));
    QCOMPARE(list()->minimumCount(), 2);
    QCOMPARE(list()->maximumCount(), 8);
    QCOMPARE(list()->currentIndex(), 0);
    QCOMPARE(m_editor->speed(), 10);
    QCOMPARE(m_editor->width(), 0);
    auto *width = m_editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxWidth"));
    QCOMPARE(width->maximum(), 100);
    QCOMPARE(width->toolTip(), QStringLiteral("0 - 100"));
    QCOMPARE(m_editor->findChild<QPushButton *>(QStringLiteral("m_pushButtonRestore"))->toolTip(),
             QStringLiteral("Restore default colors"));
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#ff0000"));
}

void TestCustomRainbowWidget::swatchPressShowsColourInPicker()
{
    // The spy is made before the press, so the change caused by the picker's echo is counted.
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    const QPoint at = list()->cellRect(2).center();
    QTest::mousePress(list(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list(), Qt::LeftButton, {}, at);
    QCOMPARE(list()->currentIndex(), 2);
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#ffff00"));
    // The picker's echo writes the colour back in its text form.
    QCOMPARE(list()->colorAt(2), ZVColor(QStringLiteral("#ffff00")).toString());
    QVERIFY(changed.count() >= 1);
}

void TestCustomRainbowWidget::pickedColourGoesIntoCurrentEntry()
{
    const QPoint at = list()->cellRect(5).center();
    QTest::mousePress(list(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list(), Qt::LeftButton, {}, at);
    // The spy is made only after entry 5 is selected, so the one change counted comes from
    // applyLibraryColor alone.
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    const ZVColor picked = ZVColor::fromRgb(12, 34, 56);
    m_editor->applyLibraryColor(picked, QString());
    QCOMPARE(list()->colorAt(5), picked.toString());
    // The neighbouring entry still holds its plain default name, which shows that only the current
    // entry was written.
    QCOMPARE(list()->colorAt(4), QStringLiteral("#00ffff"));
    QCOMPARE(changed.count(), 1);
}

void TestCustomRainbowWidget::widthPair()
{
    auto *slider = m_editor->findChild<QSlider *>(QStringLiteral("m_sliderWidth"));
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    QSignalSpy steps(slider, &QSlider::valueChanged);
    QVERIFY(dragSliderTo(slider, 25));
    // Each step of the slider gives exactly one effect change, so the two counts match step for
    // step.
    QCOMPARE(changed.count(), steps.count());
    QCOMPARE(m_editor->width(), 25);
}

void TestCustomRainbowWidget::restoreLeavesEntryZeroInTextForm()
{
    // Drag red off the strip first, so that the restore has work to do.
    const QPoint at = list()->cellRect(0).center();
    QTest::mousePress(list(), Qt::LeftButton, {}, at);
    // The press and the two moves carry entry 0 down by 80 pixels, off the strip, so the count
    // drops from 8 to 7.
    QTest::mouseMove(list(), at + QPoint(1, 1));
    QTest::mouseMove(list(), at + QPoint(0, 80));
    QTest::mouseRelease(list(), Qt::LeftButton, {}, at + QPoint(0, 80));
    QCOMPARE(list()->count(), 7);
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("m_pushButtonRestore")), Qt::LeftButton);
    QCOMPARE(list()->count(), 8);
    QCOMPARE(list()->currentIndex(), 0);
    // The restored first entry is in the picker's text form, while entry 1 keeps its plain name;
    // the next line pins that text form literally.
    QCOMPARE(list()->colorAt(0), ZVColor(QStringLiteral("#ff0000")).toString());
    QCOMPARE(list()->colorAt(0), QStringLiteral("aRgb;1;0;#ffffffff00000000"));
    QCOMPARE(list()->colorAt(1), QStringLiteral("#ffa500"));
    // The whole restore, all eight entries together, counts as a single effect change.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!saveShot(m_editor.get(), QStringLiteral("custom-rainbow-restored")).isEmpty());
}

// An empty entry (an empty palette text gives one) reads as an invalid
// colour: pressing it shows nothing usable in the picker, and nothing breaks.
void TestCustomRainbowWidget::emptyEntryIsHarmless()
{
    // The trailing separator gives two entries, and the second one is empty.
    list()->setText(QStringLiteral("#ff0000|"));
    const QPoint at = list()->cellRect(1).center();
    QTest::mousePress(list(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list(), Qt::LeftButton, {}, at);
    QCOMPARE(list()->currentIndex(), 1);
    // Pressing the empty entry neither adds nor removes entries, and leaves entry 0 as it was.
    QCOMPARE(list()->count(), 2);
    QCOMPARE(list()->colorAt(0), QStringLiteral("#ff0000"));
}

QTEST_MAIN(TestCustomRainbowWidget)
#include "tst_customrainbowwidget.moc"
