/*
 * These tests drive a shown StandardEffectsPage: its effect-type combo, the editor stack, the
 * colour library tree, and keyboard shortcuts. init builds a fresh 1100 by 900 page for each test
 * after resetting the shared picker swatches, and cleanup destroys it, so no test sees another
 * test's page. choose moves the combo with arrow keys one step at a time, so every type between
 * the old index and the new one is selected and signalled on the way. The page's editors() list is
 * indexed by combo position: 0 is the fixed colour, 2 is sweep and 3 is streak, which the spy
 * lists rely on.
 */
#include "colorswatchwidget.h"
#include "colortreeandfilterwidget.h"
#include "colorviewwidget.h"
#include "editortestsupport.h"
#include "screenshot.h"
#include "standardeffectspage.h"
#include "whitepickerwidget.h"
#include "zvcolorlibrarytreeview.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"
#include "zvcolorpickerwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

using ZVColorPickerLib::ZVColorPickerWidget;

// The standard effects page: the effect-type combo and the editor stack,
// one typed signal per effect with colours scaled by the intensity, library
// clicks for the shown editor only, and shortcuts that reach only the shown
// editor's picker.
class TestStandardEffectsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Destroying the page after each test lets the next init build a new one.
    void cleanup() { m_page.reset(); }
    void constructionEmitsNoIndex();
    void choosingSweepShowsItsEditorFirst();
    void intensityScalesFixedColour_data();
    void intensityScalesFixedColour();
    void defaultRainbowPalette();
    void sweepAndStreakSignals();
    void libraryClickReachesOnlyTheShownEditor();
    void shortcutsReachOnlyTheShownPicker();
    void editorShots();

private:
    void choose(int index);
    // The list order matches the combo indices, so reports.at(i) and main.at(i) belong to the
    // editor of effect type i.
    QList<StandardEffectWidget *> editors() const { return m_page->editors(); }

    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<StandardEffectsPage> m_page;
};

void TestStandardEffectsPage::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestStandardEffectsPage::init()
{
    // The picker swatches are shared, so a swatch colour set by one test would otherwise still be
    // there in the next.
    ZVColorPickerWidget::resetSharedSwatches();
    m_page = std::make_unique<StandardEffectsPage>();
    // Mouse clicks, visibility checks and shortcuts all need a page that is shown and exposed.
    m_page->resize(1100, 900);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Chooses an effect type with the keyboard on the combo, as a user does.
void TestStandardEffectsPage::choose(int index)
{
    // Each Down or Up press moves the index by one, so going from 0 to 2 also selects 1 and emits
    // for it.
    QComboBox *combo = m_page->effectTypeComboBox();
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

void TestStandardEffectsPage::constructionEmitsNoIndex()
{
    StandardEffectsPage page;
    QSignalSpy index(&page, &StandardEffectsPage::signalEffectIndexChanged);
    QComboBox *combo = page.effectTypeComboBox();
    // There are four effect types in the combo, and the page starts on the fixed colour in both
    // the combo and the stack.
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QStringLiteral("Fixed Color"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Custom Rainbow"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Sweep"));
    QCOMPARE(combo->itemText(3), QStringLiteral("Streak"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(page.editorStack()->currentIndex(), 0);
    QCOMPARE(page.editorStack()->currentWidget(), page.fixedColorWidget());
    QCOMPARE(index.count(), 0);
}

void TestStandardEffectsPage::choosingSweepShowsItsEditorFirst()
{
    QList<int> stackAtSignal;
    // The lambda records which stack page is current at each signal. The expected {1, 2} shows
    // that the stack switches before the signal is emitted.
    connect(m_page.get(), &StandardEffectsPage::signalEffectIndexChanged, this,
            [&](int) { stackAtSignal.append(m_page->editorStack()->currentIndex()); });
    QSignalSpy index(m_page.get(), &StandardEffectsPage::signalEffectIndexChanged);
    choose(StandardEffectsPage::Sweep);
    QCOMPARE(index.count(), 2); // through "Custom Rainbow"
    QCOMPARE(index.last().at(0).toInt(), 2);
    QCOMPARE(stackAtSignal, QList<int>({1, 2}));
    QVERIFY(m_page->sweepWidget()->isVisible());
    QVERIFY(!m_page->fixedColorWidget()->isVisible());
}

void TestStandardEffectsPage::intensityScalesFixedColour_data()
{
    // The intensity percentage becomes the HSV value of the emitted colour: 100 gives 1.0, 50
    // gives 0.5 and 0 gives 0.0.
    QTest::addColumn<int>("intensity");
    QTest::addColumn<double>("value");
    QTest::newRow("full") << 100 << 1.0;
    QTest::newRow("half") << 50 << 0.5;
    QTest::newRow("off") << 0 << 0.0;
}

void TestStandardEffectsPage::intensityScalesFixedColour()
{
    QFETCH(int, intensity);
    QFETCH(double, value);
    auto *spin = m_page->fixedColorWidget()->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
    // The spin box starts from a different value (99 when 100 is typed, 100 otherwise), so
    // retyping always counts as a change and emits.
    spin->setValue(intensity == 100 ? 99 : 100);
    QSignalSpy fixed(m_page.get(), &StandardEffectsPage::signalFixedColorChanged);
    retype(spin->findChild<QLineEdit *>(), QString::number(intensity));
    QVERIFY(fixed.count() >= 1);
    const ZVColor emitted = fixed.last().at(0).value<ZVColor>();
    // The emitted colour is HSV with profile index 0 and full alpha, and only its value is scaled.
    QCOMPARE(emitted.spec(), ZVColor::Hsv);
    QCOMPARE(emitted.profileIndex(), 0);
    QVERIFY(qAbs(emitted.valueF() - value) < 1e-6);
    QCOMPARE(emitted.alpha(), 255);
    // Red keeps hue 0 and saturation 255 while the value is above zero. At zero the colour is
    // black, and hue and saturation are not checked.
    if (intensity > 0) {
        QCOMPARE(emitted.hue(), 0);
        QCOMPARE(emitted.saturation(), 255);
    } else {
        QVERIFY(emitted.isBlack());
    }
    // The editor keeps its colour unscaled.
    QCOMPARE(m_page->fixedColorWidget()->color().name(), QStringLiteral("#ff0000"));
}

void TestStandardEffectsPage::defaultRainbowPalette()
{
    choose(StandardEffectsPage::CustomRainbow);
    // The spy starts after choose, so only the width change is counted.
    QSignalSpy rainbow(m_page.get(), &StandardEffectsPage::signalCustomRainbowChanged);
    auto *width = m_page->customRainbowWidget()->findChild<QSpinBox *>(QStringLiteral("m_spinBoxWidth"));
    width->setFocus();
    // One Up press on the width spin box gives exactly one rainbow report.
    QTest::keyClick(width, Qt::Key_Up);
    QCOMPARE(rainbow.count(), 1);
    const QString palette = rainbow.at(0).at(0).toString();
    // The palette is eight entries joined by '|'.
    const QStringList entries = palette.split(QLatin1Char('|'));
    QCOMPARE(entries.size(), 8);
    QCOMPARE(palette.count(QLatin1Char('|')), 7);
    // Every entry must be "aRgb;1;0;#" followed by sixteen lowercase hex digits.
    const QRegularExpression form(QStringLiteral("^aRgb;1;0;#[0-9a-f]{16}$"));
    for (const QString &entry : entries)
        QVERIFY2(form.match(entry).hasMatch(), qPrintable(entry));
    // Only the first and last entries are compared as whole strings.
    QCOMPARE(entries.at(0), QStringLiteral("aRgb;1;0;#ffffffff00000000"));
    QCOMPARE(entries.at(7), QStringLiteral("aRgb;1;0;#ffffffff0000ffff"));
    QCOMPARE(rainbow.at(0).at(1).toInt(), 10);
    QCOMPARE(rainbow.at(0).at(2).toInt(), 1);
}

void TestStandardEffectsPage::sweepAndStreakSignals()
{
    choose(StandardEffectsPage::Sweep);
    QSignalSpy sweep(m_page.get(), &StandardEffectsPage::signalSweepChanged);
    auto *reverse = m_page->sweepWidget()->findChild<QRadioButton *>(QStringLiteral("m_radioButtonReverse"));
    // Clicking at x 8, halfway down, lands on the radio button's indicator. The test expects this
    // one click to report twice, and the last report must carry true as its fourth argument.
    QTest::mouseClick(reverse, Qt::LeftButton, {}, QPoint(8, reverse->height() / 2));
    QCOMPARE(sweep.count(), 2);
    // The sweep report carries two colours, an integer and a flag, read in that order.
    QCOMPARE(sweep.last().at(0).value<ZVColor>().name(), QStringLiteral("#00ff00"));
    QCOMPARE(sweep.last().at(1).value<ZVColor>().name(), QStringLiteral("#000000"));
    QCOMPARE(sweep.last().at(2).toInt(), 10);
    QCOMPARE(sweep.last().at(3).toBool(), true);

    choose(StandardEffectsPage::Streak);
    QSignalSpy streak(m_page.get(), &StandardEffectsPage::signalStreakChanged);
    auto *wrap = m_page->streakWidget()->findChild<QCheckBox *>(QStringLiteral("m_checkBoxWrap"));
    // The same kind of click on the streak's wrap check box gives exactly one report with eight
    // arguments.
    QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
    QCOMPARE(streak.count(), 1);
    const QList<QVariant> args = streak.at(0);
    QCOMPARE(args.at(0).value<ZVColor>().name(), QStringLiteral("#000000")); // background
    QCOMPARE(args.at(1).value<ZVColor>().name(), QStringLiteral("#00ff00")); // pulse
    QCOMPARE(args.at(2).toInt(), 10);
    QCOMPARE(args.at(3).toInt(), 1);
    QCOMPARE(args.at(4).toInt(), 0);
    QCOMPARE(args.at(5).toInt(), 0);
    QCOMPARE(args.at(6).toBool(), false);
    QCOMPARE(args.at(7).toBool(), true);
}

void TestStandardEffectsPage::libraryClickReachesOnlyTheShownEditor()
{
    choose(StandardEffectsPage::Streak);
    // The tree belongs to the page's shared library panel, while there is one signalEffectChanged
    // spy per editor.
    ZVColorPickerLib::ZVColorLibraryTreeView *tree = m_page->colorTreeAndFilter()->treeView();
    QSignalSpy clicked(tree, &ZVColorPickerLib::ZVColorLibraryTreeView::colorItemClicked);
    QList<QSignalSpy *> reports;
    for (StandardEffectWidget *editor : editors())
        reports.append(new QSignalSpy(editor, &StandardEffectWidget::signalEffectChanged));
    // "Amber" of the sample preset, clicked in the panel's tree.
    const QModelIndex item = clickLibraryColor(tree, QStringLiteral("Basics"), 1);
    // clickLibraryColor takes a group name and a row, and returns the model index it clicked.
    QCOMPARE(item.data(Qt::DisplayRole).toString(), QStringLiteral("Amber"));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_page->streakWidget()->pulse().name(), QStringLiteral("#ffbf00"));
    // Only the shown streak editor, at index 3, reacts to the click: its pulse becomes the clicked
    // colour.
    QCOMPARE(reports.at(3)->count(), 1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reports.at(i)->count(), 0);
    // The hidden editors keep their defaults: green foreground for sweep and red for the fixed
    // colour.
    QCOMPARE(m_page->sweepWidget()->foreground().name(), QStringLiteral("#00ff00"));
    QCOMPARE(m_page->fixedColorWidget()->color().name(), QStringLiteral("#ff0000"));
    // The spies were created with new, so they are deleted here.
    qDeleteAll(reports);

    // A colour chosen inside an editor lets the tree's selection go.
    QVERIFY(tree->selectionModel()->hasSelection());
    // A click inside the streak's background swatch clears the tree's selection.
    QTest::mouseClick(m_page->streakWidget()->backgroundSwatch(), Qt::LeftButton, {}, QPoint(15, 15));
    QVERIFY(!tree->selectionModel()->hasSelection());
}

void TestStandardEffectsPage::shortcutsReachOnlyTheShownPicker()
{
    // Qt warns when one key sequence matches more than one active shortcut, so any warning
    // matching "ambiguous" fails this test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("[Aa]mbiguous")));
    // Shortcuts are delivered only to the active window, so the page is activated first.
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    choose(StandardEffectsPage::Sweep);
    QList<QSignalSpy *> main;
    for (StandardEffectWidget *editor : editors())
        main.append(new QSignalSpy(editor->colorPicker(), &ZVColorPickerLib::ZVColorPicker::mainColorChanged));
    // Swatch 2 of the sweep picker gets the recognisable colour 1, 2, 3, so the result of Ctrl+2
    // can be checked as "#010203".
    m_page->sweepWidget()->colorPicker()->body()->swatch(2)->setColor(ZVColor::fromRgb(1, 2, 3), QString());
    // Ctrl+2 is sent to the page as a whole. Only the sweep picker, at index 2, may report a new
    // main colour, and that colour becomes the sweep foreground.
    QTest::keyClick(m_page.get(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(main.at(2)->count(), 1);
    QCOMPARE(main.at(0)->count() + main.at(1)->count() + main.at(3)->count(), 0);
    QCOMPARE(m_page->sweepWidget()->foreground().name(), QStringLiteral("#010203"));

    // Ctrl+R nudges the white point on the White page of the shown picker only.
    QTest::mouseClick(m_page->sweepWidget()->colorPickerButtons()->whiteButton(), Qt::LeftButton);
    QVERIFY(m_page->sweepWidget()->colorPicker()->body()->whitePage()->isVisible());
    // The counts from Ctrl+2 are cleared so that only Ctrl+R is counted next.
    for (QSignalSpy *spy : main)
        spy->clear();
    QTest::keyClick(m_page.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(main.at(2)->count(), 1);
    QCOMPARE(main.at(0)->count() + main.at(1)->count() + main.at(3)->count(), 0);
    qDeleteAll(main);
}

void TestStandardEffectsPage::editorShots()
{
    // The names are used only to build the screenshot file names, in combo order.
    const char *names[] = {"fixed-color", "custom-rainbow", "sweep", "streak"};
    for (int index = 0; index < 4; ++index) {
        choose(index);
        // saveShot must return a non-empty result for each of the four editors.
        QVERIFY(!saveShot(m_page.get(), QStringLiteral("page-%1-with-library").arg(QLatin1String(names[index])))
                     .isEmpty());
    }
}

QTEST_MAIN(TestStandardEffectsPage)
#include "tst_standardeffectspage.moc"
