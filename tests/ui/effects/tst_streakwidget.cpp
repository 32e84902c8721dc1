/*
 * Drives the streak editor the way a user does, through its named child widgets and its public
 * getters. Preferences are made once for the whole run; each test gets a freshly shown editor from
 * init, and cleanup destroys it. The tests check four things. First, the defaults. Second, the 0
 * to 1000 range that each width spin box keeps while digits are typed past it. Third, that each
 * direction click and the wrap box give exactly one signalEffectChanged. Fourth, that the swatch
 * clicked last decides which colour a library colour replaces.
 */
#include "colorswatchwidget.h"
#include "editortestsupport.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerwidget.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

using ZVColorPickerLib::ZVColorPickerWidget;

// The streak editor: a green pulse edited first on black, widths 1/0/0,
// direction buttons that report each click once, and wrap.
class TestStreakWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Destroying the editor after every test means the next init shows a new one, so spies and
    // child lookups never see a widget left by the previous test.
    void cleanup() { m_editor.reset(); }
    void defaults();
    void widths_data();
    void widths();
    void directionClickReportsOnce();
    void wrapReports();
    void swatchesChooseTheEditedColour();

private:
    template<typename T>
    T *child(const char *name) const { return m_editor->findChild<T *>(QString::fromLatin1(name)); }
    void clickRadio(const char *name)
    {
        auto *button = child<QRadioButton>(name);
        // QTest clicks a widget's centre by default; this point stays 8 pixels from the left edge
        // and halfway down, where the indicator and the start of the label are.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Made once in initTestCase and kept for every test function of the run.
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<StreakWidget> m_editor;
};

void TestStreakWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestStreakWidget::init()
{
    m_editor = showEditor<StreakWidget>();
    QVERIFY(m_editor);
}

void TestStreakWidget::defaults()
{
    // The pulse is green and the background black; the pulse swatch starts as the edited colour,
    // so isBackgroundSelected is false.
    QCOMPARE(m_editor->pulse(), ZVColor(QColor(Qt::green)));
    QCOMPARE(m_editor->background(), ZVColor(QColor(Qt::black)));
    QVERIFY(!m_editor->isBackgroundSelected());
    QVERIFY(m_editor->pulseSwatch()->isSelected());
    QVERIFY(!m_editor->backgroundSwatch()->isSelected());
    // The pulse width is 1 and both tail widths are 0, matching the widths the class comment
    // names.
    QCOMPARE(m_editor->pulseWidth(), 1);
    QCOMPARE(m_editor->forwardTailWidth(), 0);
    QCOMPARE(m_editor->reverseTailWidth(), 0);
    QCOMPARE(m_editor->duration(), 10);
    QVERIFY(!m_editor->isReverse());
    QVERIFY(!m_editor->isWrap());
    // The picker starts on the pulse's colour because the pulse swatch is the selected one.
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#00ff00"));
}

void TestStreakWidget::widths_data()
{
    QTest::addColumn<QString>("name");
    // Each row names one width spin box by its object name; all three must share the same range
    // and tooltip.
    QTest::newRow("pulse") << QStringLiteral("m_spinBoxPulseWidth");
    QTest::newRow("forward tail") << QStringLiteral("m_spinBoxForwardTailWidth");
    QTest::newRow("reverse tail") << QStringLiteral("m_spinBoxReverseTailWidth");
}

void TestStreakWidget::widths()
{
    QFETCH(QString, name);
    auto *spin = m_editor->findChild<QSpinBox *>(name);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 1000);
    // The tooltip spells out the range, so it has to change together with minimum and maximum.
    QCOMPARE(spin->toolTip(), QStringLiteral("0 - 1000"));
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    QSignalSpy values(spin, &QSpinBox::valueChanged);
    // Four key presses: the value passes through 1, 15 and 150, and the fourth digit is refused
    // because 1500 would leave the range.
    retype(spin->findChild<QLineEdit *>(), QStringLiteral("1500"));
    QCOMPARE(spin->value(), 150); // the fourth digit would leave the range
    // Typing must change the value at least twice, and changed must equal values: one report per
    // value change, never more.
    QVERIFY(values.count() >= 2);
    QCOMPARE(changed.count(), values.count()); // one report per change
}

void TestStreakWidget::directionClickReportsOnce()
{
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    // Checking Reverse also unchecks Forward, yet the editor must report only once for the click.
    clickRadio("m_radioButtonReverse");
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_editor->isReverse());
    clickRadio("m_radioButtonReverse");
    QCOMPARE(changed.count(), 2); // also on the button already checked
    clickRadio("m_radioButtonForward");
    QCOMPARE(changed.count(), 3);
    QVERIFY(!m_editor->isReverse());
}

void TestStreakWidget::wrapReports()
{
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    auto *wrap = child<QCheckBox>("m_checkBoxWrap");
    // Same left-edge click point as clickRadio, so the press lands on the check box's indicator.
    QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
    QVERIFY(m_editor->isWrap());
    QCOMPARE(changed.count(), 1);
}

void TestStreakWidget::swatchesChooseTheEditedColour()
{
    // (15,15) lands inside the swatch; clicking it makes the background the edited colour and
    // deselects the pulse swatch.
    QTest::mouseClick(m_editor->backgroundSwatch(), Qt::LeftButton, {}, QPoint(15, 15));
    QVERIFY(m_editor->isBackgroundSelected());
    QVERIFY(!m_editor->pulseSwatch()->isSelected());
    const ZVColor picked = ZVColor::fromRgb(0, 80, 160);
    // applyLibraryColor writes into whichever colour is selected, so only the background takes
    // (0,80,160) and the pulse stays green.
    m_editor->applyLibraryColor(picked, QString());
    QCOMPARE(m_editor->background(), picked);
    QCOMPARE(m_editor->pulse(), ZVColor(QColor(Qt::green)));
    // Restore Pulse reselects the pulse, and the picker shows its green again; the background
    // picked above is left as it is.
    QTest::mouseClick(child<QPushButton>("m_pushButtonRestorePulse"), Qt::LeftButton);
    QVERIFY(!m_editor->isBackgroundSelected());
    QVERIFY(m_editor->pulseSwatch()->isSelected());
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#00ff00"));
    QCOMPARE(m_editor->background(), picked);
}

QTEST_MAIN(TestStreakWidget)
#include "tst_streakwidget.moc"
