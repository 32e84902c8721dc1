/*
 * Drives each property row type with QTest key and mouse events and records its valueModified and
 * valueReset signals with QSignalSpy. Each report carries the property name as argument 0 and the
 * text as argument 1. One SettingsPage, built in initTestCase after installNetwork and with
 * nothing selected, judges reported texts through isAcceptedValue, both directly and through
 * refusedBy. Rows are mostly built on the stack per slot; data slots swap only the inputs.
 */
#include "propertycheckbox.h"
#include "propertycombobox.h"
#include "propertylineedit.h"
#include "propertyspinbox.h"
#include "propertytext.h"
#include "ipv4expression.h"
#include "settingspage.h"
#include "settingspagetestdata.h"

#include "programlook.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

// The standard property rows, edited as a user does: keys and clicks on
// their editors; the program's own values never count as edits.

namespace {

// Finds the editor by object name. A renamed child returns nullptr, and the tests dereference it
// directly.
template <typename Editor>
Editor *editorOf(QWidget &row, const char *name)
{
    return row.findChild<Editor *>(QLatin1String(name));
}

// Returns nullptr when the row has no undo button, which textRowIsNeverModified relies on.
QToolButton *undoOf(QWidget &row)
{
    return row.findChild<QToolButton *>(QStringLiteral("toolButtonUndo"));
}

void pressKey(QWidget *editor, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(editor, key);
}

// The reports the settings page's one check refuses, in their order.
QList<QList<QVariant>> refusedBy(const SettingsPage &page, const QSignalSpy &modified)
{
    // Keeps the spy's order, so refused.first() is the earliest refused text.
    QList<QList<QVariant>> refused;
    for (const QList<QVariant> &report : modified) {
        if (!page.isAcceptedValue(report.at(0).toString(), report.at(1).toString()))
            refused.append(report);
    }
    return refused;
}

} // namespace

class TestPropertyRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A page with nothing selected: its check of a reported value, with no
    // device to ask.
    void initTestCase()
    {
        // The look is applied and the network stubs installed before any widget or page is
        // created.
        QVERIFY(applyProgramLook());
        SettingsPageTestData::installNetwork();
        m_page = std::make_unique<SettingsPage>();
    }

    // The page is destroyed here, while the application object still exists, rather than at static
    // destruction.
    void cleanupTestCase() { m_page.reset(); }

    void percentModeShowsShares_data()
    {
        QTest::addColumn<int>("deviceValue");
        QTest::addColumn<QString>("shown");
        // Worked numbers: 128 of 255 is 50.2 %, shown as 50 %; 2 of 255 is 0.8 %, truncated to 0
        // %.
        QTest::newRow("half") << 128 << QStringLiteral("50 %");
        QTest::newRow("full") << 255 << QStringLiteral("100 %");
        QTest::newRow("none") << 0 << QStringLiteral("0 %");
        QTest::newRow("truncated") << 2 << QStringLiteral("0 %");
    }

    void percentModeShowsShares()
    {
        QFETCH(int, deviceValue);
        QFETCH(QString, shown);
        PropertySpinBox row;
        row.setPropertyName(QStringLiteral("Scale Factor"));
        row.setRange(0, 255, true);
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        row.setValue(deviceValue);
        QCOMPARE(editorOf<QSpinBox>(row, "spinBoxProperty")->text(), shown);
        // The expected stored values match taking the shown percent back to device units: 50 % of
        // 255 is 127.5, kept as 127; 0 % gives 0; 100 % gives 255. Setting a value this way must
        // not report an edit.
        QCOMPARE(row.storedValue(), deviceValue == 128 ? 127 : deviceValue == 2 ? 0 : deviceValue);
        QCOMPARE(modified.count(), 0);
        QVERIFY(!row.isModified());
    }

    void percentEditsApplyInDeviceUnits()
    {
        PropertySpinBox row;
        row.setPropertyName(QStringLiteral("Scale Factor"));
        row.setRange(0, 255, true);
        row.setValue(0);
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        auto *spin = editorOf<QSpinBox>(row, "spinBoxProperty");
        // Each Up press emits one report, so 50 presses give 50 reports, ending with "50 %".
        // Applying stores 127, as traced in percentModeShowsShares.
        pressKey(spin, Qt::Key_Up, 50);
        QCOMPARE(modified.count(), 50);
        QCOMPARE(modified.last().at(0).toString(), QStringLiteral("Scale Factor"));
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("50 %"));
        QVERIFY(row.isModified());
        QVERIFY(undoOf(row)->isVisible());
        row.onApply();
        QCOMPARE(row.storedValue(), 127);
        QVERIFY(!row.isModified());
        // Ten PageUp presses carry the value past 100 %, where it stops, so applying stores 255.
        pressKey(spin, Qt::Key_PageUp, 10);
        row.onApply();
        QCOMPARE(spin->text(), QStringLiteral("100 %"));
        QCOMPARE(row.storedValue(), 255);
    }

    void percentWithMaximumZeroShowsZero()
    {
        PropertySpinBox row;
        row.setRange(0, 0, true);
        // With maximum 0, any device value shows as 0 % and stores 0; a non-number shows "--".
        row.setValue(40);
        QCOMPARE(editorOf<QSpinBox>(row, "spinBoxProperty")->text(), QStringLiteral("0 %"));
        QCOMPARE(row.storedValue(), 0);
        row.setValue(QStringLiteral("abc"));
        QCOMPARE(editorOf<QSpinBox>(row, "spinBoxProperty")->text(), QStringLiteral("--"));
    }

    void textThatIsNoNumberShowsNoValueUntilApplied()
    {
        PropertySpinBox row;
        row.setPropertyName(QStringLiteral("DMX Address"));
        row.setRange(1, 512, false);
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // "--" puts the spin at 0, below its minimum of 1, where it shows "--" instead of a
        // number.
        row.setValue(QStringLiteral("--"));
        auto *spin = editorOf<QSpinBox>(row, "spinBoxProperty");
        QCOMPARE(spin->text(), QStringLiteral("--"));
        QCOMPARE(spin->value(), 0);
        QCOMPARE(row.storedValue(), 0);
        QCOMPARE(modified.count(), 0);
        pressKey(spin, Qt::Key_Up, 5);
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("5"));
        row.onApply();
        QCOMPARE(row.storedValue(), 5);
        // After applying a real value, the minimum is back to 1 and the "--" text is gone, so ten
        // Down presses from 5 stop at 1 instead of returning to "--".
        QCOMPARE(spin->minimum(), 1);
        QVERIFY(spin->specialValueText().isEmpty());
        pressKey(spin, Qt::Key_Down, 10);
        QCOMPARE(spin->value(), 1);
    }

    // A row that holds no value ("--"): its "--" typed back over an edit is
    // the "--" entry again, and no change at all: the row is clean and
    // reports the edit withdrawn, as its undo button does.
    void noValueTypedBackIsNoChange_data()
    {
        QTest::addColumn<bool>("lineEdit");
        QTest::newRow("spin box") << false;
        QTest::newRow("line edit") << true;
    }

    void noValueTypedBackIsNoChange()
    {
        QFETCH(bool, lineEdit);
        std::unique_ptr<PropertyWidget> row;
        QWidget *editor = nullptr;
        if (lineEdit) {
            auto *edit = new PropertyLineEdit;
            row.reset(edit);
            editor = editorOf<QLineEdit>(*edit, "lineEditProperty");
        } else {
            auto *spin = new PropertySpinBox;
            spin->setRange(1, 512, false);
            row.reset(spin);
            editor = editorOf<QSpinBox>(*spin, "spinBoxProperty");
        }
        row->setPropertyName(QStringLiteral("Default Gateway"));
        row->setValue(QStringLiteral("--"));
        row->show();
        const auto shown = [editor] {
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                return spin->text();
            return static_cast<QLineEdit *>(editor)->text();
        };
        QCOMPARE(shown(), QStringLiteral("--"));
        QSignalSpy modified(row.get(), &PropertyWidget::valueModified);
        QSignalSpy withdrawn(row.get(), &PropertyWidget::valueReset);
        editor->setFocus();
        // Ctrl+A selects the whole text, so the typed characters replace it instead of being
        // added.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("7"));
        QVERIFY(row->isModified());
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("--"));
        QCOMPARE(shown(), QStringLiteral("--"));
        QVERIFY(!row->isModified());
        QVERIFY(!undoOf(*row)->isVisible());
        QCOMPARE(withdrawn.count(), 1);
        QCOMPARE(withdrawn.first().at(0).toString(), QStringLiteral("Default Gateway"));
        // The first dash is still reported as "-". The second dash brings back "--", which ends in
        // one valueReset instead of a further valueModified.
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("-"));
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            QCOMPARE(spin->value(), spin->minimum());
    }

    void undoResetsAndReports()
    {
        PropertySpinBox row;
        row.setPropertyName(QStringLiteral("Startup Channel 1"));
        row.setRange(0, 255, false);
        row.setValue(10);
        row.show();
        QSignalSpy reset(&row, &PropertyWidget::valueReset);
        auto *spin = editorOf<QSpinBox>(row, "spinBoxProperty");
        pressKey(spin, Qt::Key_Up, 3);
        // The dynamic "modified" property is what the style sheet's [modified="true"] selector
        // matches; undo must clear it as well as restore 10 from 13.
        QCOMPARE(spin->property("modified").toBool(), true);
        QTest::mouseClick(undoOf(row), Qt::LeftButton);
        QCOMPARE(spin->value(), 10);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(reset.first().at(0).toString(), QStringLiteral("Startup Channel 1"));
        QCOMPARE(spin->property("modified").toBool(), false);
        QVERIFY(!row.isModified());
    }

    void wheelNeitherChangesSpinNorCombo()
    {
        QWidget page;
        auto *spinRow = new PropertySpinBox(&page);
        spinRow->setRange(0, 255, false);
        spinRow->setValue(7);
        auto *comboRow = new PropertyComboBox(&page);
        comboRow->setItems({QStringLiteral("A"), QStringLiteral("B")});
        page.show();
        for (QWidget *editor : {static_cast<QWidget *>(editorOf<QSpinBox>(*spinRow, "spinBoxProperty")),
                                static_cast<QWidget *>(editorOf<QComboBox>(*comboRow, "comboBoxProperty"))}) {
            const QPointF at(editor->rect().center());
            // One wheel notch upward: angleDelta (0, 120), no pixel delta, not inverted, sent
            // straight to each editor.
            QWheelEvent wheel(at, editor->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(editor, &wheel);
        }
        QCOMPARE(editorOf<QSpinBox>(*spinRow, "spinBoxProperty")->value(), 7);
        QCOMPARE(editorOf<QComboBox>(*comboRow, "comboBoxProperty")->currentIndex(), 0);
        QVERIFY(!spinRow->isModified());
    }

    void comboPlaceholderCannotBeChosen()
    {
        PropertyComboBox row;
        row.setPropertyName(QStringLiteral("Dimming Curve"));
        row.setItems({QStringLiteral("Linear"), QStringLiteral("Square")});
        row.addPlaceholderItem(QStringLiteral("--"));
        // The second call adds nothing: the count stays at two items plus one placeholder.
        row.addPlaceholderItem(QStringLiteral("--"));
        auto *combo = editorOf<QComboBox>(row, "comboBoxProperty");
        QCOMPARE(combo->count(), 3);
        const auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        // The placeholder at index 0 cannot be selected, so Up from "Linear" stays put and only
        // the Down press is reported.
        QVERIFY(!(model->item(0)->flags() & Qt::ItemIsSelectable));
        row.setValue(QStringLiteral("--"));
        QCOMPARE(combo->currentText(), QStringLiteral("--"));
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        pressKey(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("Linear"));
        pressKey(combo, Qt::Key_Up);
        QCOMPARE(combo->currentText(), QStringLiteral("Linear"));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().at(1).toString(), QStringLiteral("Linear"));
    }

    void comboSetValueIgnoresCase()
    {
        PropertyComboBox row;
        row.setItems({QStringLiteral("Linear"), QStringLiteral("Square")});
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        row.setValue(QStringLiteral("sQuArE"));
        QCOMPARE(editorOf<QComboBox>(row, "comboBoxProperty")->currentText(), QStringLiteral("Square"));
        QCOMPARE(row.storedIndex(), 1);
        // With no placeholder, a value not in the list keeps the previous entry;
        // comboValueOutsideTheListShowsThePlaceholder covers the case with one.
        row.setValue(QStringLiteral("Cubic"));
        QCOMPARE(row.storedIndex(), 1);
        QCOMPARE(modified.count(), 0);
    }

    void lineEditReportsTypingOnly()
    {
        PropertyLineEdit row;
        row.setPropertyName(QStringLiteral("Name"));
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        row.setValue(QStringLiteral("Lobby"));
        QCOMPARE(modified.count(), 0);
        row.show();
        auto *edit = editorOf<QLineEdit>(row, "lineEditProperty");
        QCOMPARE(edit->maxLength(), 256);
        QTest::keyClicks(edit, QStringLiteral("A"));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().at(1).toString(), QStringLiteral("LobbyA"));
        // No keystroke is stopped: past 32 characters the text stays as
        // typed, is reported as typed, and the page's check refuses each
        // further text.
        QTest::keyClicks(edit, QString(40, QLatin1Char('x')));
        QCOMPARE(edit->text(), QStringLiteral("LobbyA") + QString(40, QLatin1Char('x')));
        QCOMPARE(modified.count(), 41);
        const QList<QList<QVariant>> refused = refusedBy(*m_page, modified);
        // "LobbyA" has 6 characters, so the 40 x's give reports of 7 to 46 characters. Those of 33
        // to 46 characters, 14 in all, are refused; the first has 6 + 27 characters.
        QCOMPARE(refused.count(), 46 - 32);
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("Name"));
        QCOMPARE(refused.first().at(1).toString(), QStringLiteral("LobbyA") + QString(27, QLatin1Char('x')));
        // The reset restores the value set by the program and reports nothing, so the count stays
        // at 41.
        row.onReset();
        QCOMPARE(edit->text(), QStringLiteral("Lobby"));
        QCOMPARE(modified.count(), 41);
    }

    // What the user types is what the row reports, never a shorter value
    // that happens to fit: a text out of range is reported as typed and the
    // page's check refuses it; a text still in range it takes.
    void typedTextIsNeverCut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("address past 255") << QStringLiteral("ip") << QStringLiteral("198.18.0.300")
                                          << QStringLiteral("198.18.0.300") << true;
        QTest::newRow("address in range") << QStringLiteral("ip") << QStringLiteral("198.18.0.30")
                                          << QStringLiteral("198.18.0.30") << false;
        QTest::newRow("dmx past 512") << QStringLiteral("spin") << QStringLiteral("600") << QStringLiteral("600")
                                      << true;
        QTest::newRow("dmx in range") << QStringLiteral("spin") << QStringLiteral("512") << QStringLiteral("512")
                                      << false;
        QTest::newRow("percent past 100") << QStringLiteral("percent") << QStringLiteral("150")
                                          << QStringLiteral("150 %") << true;
        QTest::newRow("dmx below 1") << QStringLiteral("spin") << QStringLiteral("-20") << QStringLiteral("-20")
                                     << true;
    }

    void typedTextIsNeverCut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        std::unique_ptr<PropertyWidget> row;
        QWidget *editor = nullptr;
        if (kind == QLatin1String("ip")) {
            // The gateway: an address the page checks for its form alone.
            auto *edit = new PropertyLineEdit;
            edit->setPropertyName(QStringLiteral("Default Gateway"));
            edit->setValue(QStringLiteral("10.0.0.20"));
            row.reset(edit);
            editor = editorOf<QLineEdit>(*edit, "lineEditProperty");
        } else {
            auto *spin = new PropertySpinBox;
            spin->setPropertyName(QStringLiteral("DMX Address"));
            // The percent flag is on only for the "percent" row, which shows "150 %" for a typed
            // 150.
            spin->setRange(1, 512, kind == QLatin1String("percent"));
            spin->setValue(5);
            row.reset(spin);
            editor = editorOf<QSpinBox>(*spin, "spinBoxProperty");
        }
        row->show();
        QSignalSpy modified(row.get(), &PropertyWidget::valueModified);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        const QString text = qobject_cast<QSpinBox *>(editor) ? static_cast<QSpinBox *>(editor)->text()
                                                              : static_cast<QLineEdit *>(editor)->text();
        QCOMPARE(text, shown);
        QVERIFY(!modified.isEmpty());
        QCOMPARE(modified.last().at(1).toString(), shown);
        // The page judges the reported text exactly as shown, percent suffix included, under the
        // row's property name.
        QCOMPARE(m_page->isAcceptedValue(row->propertyName(), shown), !refused);
    }

    // The arrows still stop at the row's maximum; the program's values are
    // clamped as before.
    void arrowsStopAtTheMaximum()
    {
        PropertySpinBox row;
        row.setPropertyName(QStringLiteral("DMX Address"));
        row.setRange(1, 512, false);
        row.setValue(511);
        row.show();
        auto *spin = editorOf<QSpinBox>(row, "spinBoxProperty");
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // From 511, three Up presses stop at 512 and PageUp adds nothing, so each report stays
        // within what the page accepts.
        pressKey(spin, Qt::Key_Up, 3);
        QCOMPARE(spin->text(), QStringLiteral("512"));
        pressKey(spin, Qt::Key_PageUp);
        QCOMPARE(spin->text(), QStringLiteral("512"));
        QVERIFY(!modified.isEmpty());
        QVERIFY(refusedBy(*m_page, modified).isEmpty());
        // A value set by the program above the maximum is clamped to 512, both shown and stored.
        row.setValue(900);
        QCOMPARE(spin->text(), QStringLiteral("512"));
        QCOMPARE(row.storedValue(), 512);
    }

    void checkBoxReadsNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::newRow("two") << QStringLiteral("2") << true;
        QTest::newRow("one") << QStringLiteral("1") << true;
        QTest::newRow("zero") << QStringLiteral("0") << false;
        QTest::newRow("minus one") << QStringLiteral("-1") << false;
    }

    void checkBoxReadsNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, checked);
        PropertyCheckBox row;
        // Setting the opposite state first means the second setValue must actually change the box;
        // otherwise a row already in the expected state would pass without reading the text.
        row.setValue(checked ? QStringLiteral("0") : QStringLiteral("1"));
        row.setValue(text);
        QCOMPARE(editorOf<QCheckBox>(row, "checkBoxProperty")->isChecked(), checked);
        QCOMPARE(row.storedState(), checked);
    }

    // A value that is no number is unknown: the box shows partly checked
    // instead of the state it showed before. The first click chooses "on",
    // and the box never goes back to the third state by clicks; a reset
    // shows the unknown value again.
    void checkBoxShowsUnknownValuesPartlyChecked()
    {
        PropertyCheckBox row;
        row.setPropertyName(QStringLiteral("DMX Input"));
        row.setValue(QStringLiteral("1"));
        auto *box = editorOf<QCheckBox>(row, "checkBoxProperty");
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        row.setValue(QStringLiteral("--"));
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QVERIFY(row.storedUnknown());
        QVERIFY(!row.isModified());
        QCOMPARE(modified.count(), 0);
        row.show();
        // Unknown is left by the first click to Checked; later clicks alternate between Checked
        // and Unchecked and never return to partly checked. Three clicks give three reports: "1",
        // "0", "1".
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Checked);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Unchecked);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Checked);
        QCOMPARE(modified.count(), 3);
        QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("1"));
        QCOMPARE(modified.at(1).at(1).toString(), QStringLiteral("0"));
        row.onReset();
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QVERIFY(!row.isModified());
        row.setValue(QStringLiteral("0"));
        QCOMPARE(box->checkState(), Qt::Unchecked);
        // Once a number is set, the box is no longer tristate.
        QVERIFY(!box->isTristate());
    }

    // A value the list lacks shows the placeholder, not the entry shown
    // before.
    void comboValueOutsideTheListShowsThePlaceholder()
    {
        PropertyComboBox row;
        row.setItems({QStringLiteral("Off"), QStringLiteral("DMX In")});
        row.addPlaceholderItem(QStringLiteral("--"));
        row.setValue(QStringLiteral("DMX In"));
        auto *combo = editorOf<QComboBox>(row, "comboBoxProperty");
        QCOMPARE(combo->currentText(), QStringLiteral("DMX In"));
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        row.setValue(QStringLiteral("Bogus"));
        QCOMPARE(combo->currentText(), QStringLiteral("--"));
        // The placeholder sits at index 0, so a value not in the list stores index 0 without
        // reporting an edit.
        QCOMPARE(row.storedIndex(), 0);
        QCOMPARE(modified.count(), 0);
    }

    void checkBoxClickReportsOneOrZero()
    {
        PropertyCheckBox row;
        row.setPropertyName(QStringLiteral("Powerup Blinkscan"));
        row.setValue(QStringLiteral("0"));
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        auto *box = editorOf<QCheckBox>(row, "checkBoxProperty");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("1"));
        QCOMPARE(modified.at(1).at(1).toString(), QStringLiteral("0"));
        // The row stays modified although the second click returns to the starting "0".
        QVERIFY(row.isModified());
    }

    void textRowIsNeverModified()
    {
        PropertyText row;
        row.setPropertyName(QStringLiteral("Serial"));
        // Before any value is set, the label shows "0".
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("labelValue"))->text(), QStringLiteral("0"));
        row.setValue(QStringLiteral("Multiple"));
        row.setPlaceholder(true);
        QCOMPARE(row.value(), QStringLiteral("Multiple"));
        // This row is expected to keep no property name, even after setPropertyName.
        QVERIFY(row.propertyName().isEmpty());
        QVERIFY(!row.isModified());
        QVERIFY(!undoOf(row));
    }

    void placeholderValueIsGrey()
    {
        PropertyText row;
        row.setPropertyName(QStringLiteral("Serial"));
        row.setValue(QStringLiteral("Multiple"));
        row.setPlaceholder(true);
        row.show();
        // The window must be exposed before its palette is read and the screenshot taken.
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QLabel *value = row.findChild<QLabel *>(QStringLiteral("labelValue"));
        // The placeholder grey is compared exactly, so any change to the look's colour must be
        // made here too.
        QCOMPARE(value->palette().color(QPalette::WindowText), QColor(0x8A, 0x8A, 0x8D));
        QVERIFY(!saveShot(&row, QStringLiteral("placeholder-value")).isEmpty());
    }

private:
    // Created once in initTestCase and used only for isAcceptedValue across the slots.
    std::unique_ptr<SettingsPage> m_page;
};

QTEST_MAIN(TestPropertyRows)
#include "tst_propertyrows.moc"
