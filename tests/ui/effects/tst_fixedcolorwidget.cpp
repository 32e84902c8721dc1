/*
 * Qt Test suite for FixedColorWidget. initTestCase starts the editor test support once and keeps
 * the preferences it returns. init shows a new editor before each test, and cleanup destroys it,
 * so no colour carries from one test into the next. The tests read the editor's colour, its swatch
 * and its picker, and count signalEffectChanged with a QSignalSpy.
 */
#include "colorswatchwidget.h"
#include "editortestsupport.h"
#include "screenshot.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerwidget.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using ZVColorPickerLib::ZVColorPickerWidget;

// The fixed-colour editor: red at first, library colours reach the colour
// through the picker's echo, Restore brings red back.
class TestFixedColorWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_editor.reset(); }
    void defaults();
    void libraryColourBecomesTheColour();
    void restore();

private:
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<FixedColorWidget> m_editor;
};

void TestFixedColorWidget::initTestCase()
{
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestFixedColorWidget::init()
{
    m_editor = showEditor<FixedColorWidget>();
    QVERIFY(m_editor);
}

void TestFixedColorWidget::defaults()
{
    // A new editor holds red, and the swatch and the picker body show the same colour.
    QCOMPARE(m_editor->color(), ZVColor(QStringLiteral("#ff0000")));
    QCOMPARE(m_editor->colorSwatch()->size(), QSize(30, 30));
    QVERIFY(m_editor->colorSwatch()->isSelected());
    QCOMPARE(m_editor->colorSwatch()->color(), QColor(255, 0, 0));
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("m_labelColor"))->text(), QStringLiteral("Color"));
    auto *restore = m_editor->findChild<QPushButton *>(QStringLiteral("m_pushButtonRestore"));
    QCOMPARE(restore->text(), QStringLiteral("Restore"));
    QCOMPARE(restore->toolTip(), QStringLiteral("Restore default color"));
    QCOMPARE(m_editor->colorPicker()->body()->currentColor().name(), QStringLiteral("#ff0000"));
    QCOMPARE(m_editor->minimumWidth(), 526);
}

void TestFixedColorWidget::libraryColourBecomesTheColour()
{
    // The spy is made before the call so that it counts only what applyLibraryColor emits: exactly
    // one signal, not a second one for the same colour.
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    const ZVColor blue = ZVColor::fromRgb(0, 0, 255);
    m_editor->applyLibraryColor(blue, QString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_editor->color(), blue);
    QCOMPARE(m_editor->colorSwatch()->color(), QColor(0, 0, 255));
}

void TestFixedColorWidget::restore()
{
    m_editor->applyLibraryColor(ZVColor::fromRgb(0, 0, 255), QString());
    // The spy is made after the blue is applied, so the emissions from that step are left out and
    // only those from the Restore click are counted.
    QSignalSpy changed(m_editor.get(), &StandardEffectWidget::signalEffectChanged);
    QTest::mouseClick(m_editor->findChild<QPushButton *>(QStringLiteral("m_pushButtonRestore")), Qt::LeftButton);
    QCOMPARE(changed.count(), 2); // the picker's echo, then the restore itself
    QCOMPARE(m_editor->color().name(), QStringLiteral("#ff0000"));
    QCOMPARE(m_editor->colorSwatch()->color(), QColor(255, 0, 0));
}

QTEST_MAIN(TestFixedColorWidget)
#include "tst_fixedcolorwidget.moc"
