/*
 * These tests check what the four standard effect editors have in common: the intensity slider and
 * spin box, the duration field, the picker set-up, and favourites. Most tests share the editors()
 * table, so each runs once per EditorKind. shownEditor builds the editor with makeEditor, shows it
 * at 600 by 900, and returns an empty pointer if it is not exposed. init resets the shared
 * swatches before every row. durationTyping has its own table because the duration field has a
 * different object name in different editors, and the fixed-colour editor is not in it.
 */
#include "editortestsupport.h"
#include "screenshot.h"

#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"
#include "zvcolorpickerwidget.h"
#include "percentsliderwidgets.h"

#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

using ZVColorPickerLib::ZVColorPickerWidget;

// What the four standard effect editors share: the intensity pair, the
// duration field's clamping, the picker set-up and the favourites, each
// checked on every editor that has it.
class TestStandardEffectWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // init runs before every row of every test, so each editor starts with the default swatches.
    void init() { ZVColorPickerWidget::resetSharedSwatches(); }
    // Each data function only calls editors(), which adds the kind column and one row per editor.
    void intensitySliderDrag_data() { editors(); }
    void intensitySliderDrag();
    void intensitySpinBoxReportsOnce_data() { editors(); }
    void intensitySpinBoxReportsOnce();
    void durationTyping_data();
    void durationTyping();
    void pickerSetUp_data() { editors(); }
    void pickerSetUp();
    void favouritesAreUnscaled_data() { editors(); }
    void favouritesAreUnscaled();

private:
    static void editors();
    // An empty result makes the caller's QVERIFY fail instead of testing a window that was never
    // exposed.
    std::unique_ptr<StandardEffectWidget> shownEditor(EditorKind kind);
    std::unique_ptr<TestPreferences> m_preferences;
};

void TestStandardEffectWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestStandardEffectWidget::editors()
{
    QTest::addColumn<EditorKind>("kind");
    QTest::newRow("fixed colour") << EditorKind::Fixed;
    QTest::newRow("custom rainbow") << EditorKind::Rainbow;
    QTest::newRow("sweep") << EditorKind::Sweep;
    QTest::newRow("streak") << EditorKind::Streak;
}

std::unique_ptr<StandardEffectWidget> TestStandardEffectWidget::shownEditor(EditorKind kind)
{
    auto editor = makeEditor(kind);
    editor->resize(600, 900);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return {};
    return editor;
}

void TestStandardEffectWidget::intensitySliderDrag()
{
    QFETCH(EditorKind, kind);
    auto editor = shownEditor(kind);
    QVERIFY(editor);
    auto *slider = editor->findChild<QSlider *>(QStringLiteral("m_sliderIntensity"));
    auto *spin = editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
    QVERIFY(slider && spin);
    QCOMPARE(spin->value(), 100);
    QCOMPARE(spin->suffix(), QStringLiteral("%"));
    QCOMPARE(spin->toolTip(), QStringLiteral("0% - 100%"));
    // steps counts every value the slider passes through; there must be at least 10 on the way
    // from 100 down to 40.
    QSignalSpy steps(slider, &QSlider::valueChanged);
    QSignalSpy spinChanges(spin, &QSpinBox::valueChanged);
    QSignalSpy changed(editor.get(), &StandardEffectWidget::signalEffectChanged);
    QVERIFY(dragSliderTo(slider, 40));
    QVERIFY(steps.count() >= 10);
    // Each slider step gives exactly one effect report, while the spin box is updated without
    // emitting its own valueChanged.
    QCOMPARE(changed.count(), steps.count());
    QCOMPARE(spinChanges.count(), 0); // the spin box follows silently
    QCOMPARE(spin->value(), 40);
    QCOMPARE(editor->getIntensity(), 40);
}

void TestStandardEffectWidget::intensitySpinBoxReportsOnce()
{
    QFETCH(EditorKind, kind);
    auto editor = shownEditor(kind);
    QVERIFY(editor);
    auto *spin = editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
    auto *slider = editor->findChild<QSlider *>(QStringLiteral("m_sliderIntensity"));
    QSignalSpy changed(editor.get(), &StandardEffectWidget::signalEffectChanged);
    spin->setFocus();
    // One Down press takes 100 to 99: it reports once and moves the slider to match.
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(slider->value(), 99);
    QCOMPARE(editor->getIntensity(), 99);
}

void TestStandardEffectWidget::durationTyping_data()
{
    QTest::addColumn<EditorKind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("reports");
    // The rainbow editor names its duration field differently. Sweep and streak share a name, so "
    // sweep" is added to keep the row names unique.
    const QList<QPair<EditorKind, QString>> fields = {
        {EditorKind::Rainbow, QStringLiteral("m_customWashTimeEditBox")},
        {EditorKind::Sweep, QStringLiteral("m_timeEditDuration")},
        {EditorKind::Streak, QStringLiteral("m_timeEditDuration")}};
    for (const auto &[kind, field] : fields) {
        const QByteArray name = field.toLatin1() + (kind == EditorKind::Sweep ? " sweep" : "");
        // Typing "100000" is clamped to 86399, shown as "23:59:59". The seven reports are the
        // clearing plus six digits.
        QTest::addRow("%s 100000", name.constData()) << kind << field << QStringLiteral("100000")
                                                     << QStringLiteral("23:59:59") << 86399 << 7;
        // The seven nines already show the maximum; the "h" then cannot follow.
        QTest::addRow("%s huge hours", name.constData()) << kind << field << QStringLiteral("9999999h")
                                                         << QStringLiteral("23:59:59") << 86399 << 8;
        // "0" stays on screen while the value is held at the minimum of 1; there are two reports,
        // the clearing and the zero.
        QTest::addRow("%s zero", name.constData()) << kind << field << QStringLiteral("0") << QStringLiteral("0") << 1
                                                   << 2;
        // Clearing alone leaves an empty field, a value of 1 and a single report.
        QTest::addRow("%s cleared", name.constData()) << kind << field << QString() << QString() << 1 << 1;
        // "1h30m" is 90 minutes, or 5400 seconds, and stays as typed. The six reports are the
        // clearing plus five keys.
        QTest::addRow("%s 1h30m", name.constData()) << kind << field << QStringLiteral("1h30m")
                                                    << QStringLiteral("1h30m") << 5400 << 6;
    }
}

void TestStandardEffectWidget::durationTyping()
{
    QFETCH(EditorKind, kind);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, seconds);
    QFETCH(int, reports);
    auto editor = shownEditor(kind);
    QVERIFY(editor);
    auto *duration = editor->findChild<EffectTimeEditWidget *>(field);
    QVERIFY(duration);
    // Every editor's field starts at ten seconds, with the same size, tooltip and minimum of 1.
    QCOMPARE(duration->text(), QStringLiteral("0:10"));
    QCOMPARE(duration->size(), QSize(80, 36));
    QCOMPARE(duration->toolTip(), QStringLiteral("0:01 - 23:59:59"));
    QCOMPARE(duration->minimum(), 1);
    QSignalSpy changed(editor.get(), &StandardEffectWidget::signalEffectChanged);
    retype(duration, typed);
    QCOMPARE(duration->text(), shown);
    QCOMPARE(duration->value(), seconds);
    QCOMPARE(changed.count(), reports); // the clearing, then each key taken
    if (typed == QLatin1String("100000"))
        QVERIFY(!saveShot(editor.get(), QStringLiteral("duration-clamped-%1").arg(field)).isEmpty());
    // Enter shows the value in its canonical form.
    QTest::keyClick(duration, Qt::Key_Return);
    // After Enter, the text must match formatDuration of the value, even in the zero and cleared
    // rows where the value is 1.
    QCOMPARE(duration->text(), EffectTimeEditWidget::formatDuration(seconds));
}

void TestStandardEffectWidget::pickerSetUp()
{
    QFETCH(EditorKind, kind);
    auto editor = shownEditor(kind);
    QVERIFY(editor);
    ZVColorPickerWidget *body = editor->colorPicker()->body();
    // The opacity slider is hidden, while the add and channel buttons are shown in the 149 by 40
    // strip.
    QVERIFY(!body->opacitySlider()->isVisible());
    QCOMPARE(editor->colorPickerButtons()->size(), QSize(149, 40));
    QVERIFY(editor->colorPickerButtons()->addButton()->isVisible());
    QVERIFY(editor->colorPickerButtons()->nChannelButton()->isVisible());
    // Opaque only: a half-transparent library colour arrives opaque.
    QSignalSpy changed(editor.get(), &StandardEffectWidget::signalEffectChanged);
    // A colour with alpha 100 is applied from the library; the picker holds it fully opaque and at
    // least one report follows.
    editor->applyLibraryColor(ZVColor::fromRgb(10, 20, 30, 100), QString());
    QVERIFY(changed.count() >= 1);
    QCOMPARE(body->currentColor().alpha(), 255);
}

void TestStandardEffectWidget::favouritesAreUnscaled()
{
    QFETCH(EditorKind, kind);
    // Resetting the library first makes sure the favourites list has exactly one row after a
    // single add.
    resetLibrary();
    auto editor = shownEditor(kind);
    QVERIFY(editor);
    auto *spin = editor->findChild<QSpinBox *>(QStringLiteral("m_spinBoxIntensity"));
    // Intensity is set to 30, yet the favourite must equal the applied colour 200, 100, 50
    // exactly, not a colour scaled by the intensity.
    spin->setValue(30);
    const ZVColor colour = ZVColor::fromRgb(200, 100, 50);
    editor->applyLibraryColor(colour, QString());
    QTest::mouseClick(editor->colorPickerButtons()->addButton(), Qt::LeftButton);
    ZVColorLibrary *library = ZVColorLibrary::instance();
    const QModelIndex list = library->findList(StandardEffectWidget::kFavoritesList);
    QVERIFY(list.isValid());
    QCOMPARE(library->rowCount(list), 1);
    QCOMPARE(library->index(0, 0, list).data(ZVColorLibraryRoles::ColorRole).value<ZVColor>(), colour);
}

QTEST_MAIN(TestStandardEffectWidget)
#include "tst_standardeffectwidget.moc"
