/*
 * Qt Test cases that drive single property rows on their own, with no settings page around them:
 * the fixture type list, the network mode pair with its unicast address, the keypad's show
 * buttons, the date and time editor and the command button. Each test builds a row, loads it
 * through setValue or the SystemConfiguration singleton, drives it with real key and mouse input,
 * and watches the valueModified and valueReset spies and isModified. The singleton is shared by
 * every test in the process, so each test writes the keypad or address values it depends on before
 * building its row. A single SettingsPage is built once in initTestCase and only its
 * isAcceptedValue check is used.
 */
#include "propertybutton.h"
#include "propertydatetime.h"
#include "propertyfixturetype.h"
#include "propertykalverabuttons.h"
#include "propertynetworkmode.h"
#include "settingspage.h"
#include "settingspagetestdata.h"

#include "colorprofilecatalog.h"
#include "programlook.h"
#include "screenshot.h"
#include "systemconfiguration.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

// The rows made for particular properties: the fixture type, the keypad's
// network mode and show buttons, date and time, and the command button.

namespace {

// Writes the button mode and all six scene flags into the shared singleton, so each keypad test
// starts from the state it names. scenes must hold at least six entries: entry 0 goes to scene 1
// and entry 5 to scene 6.
void setKeypad(int mode, const QList<bool> &scenes)
{
    SystemConfiguration *settings = SystemConfiguration::instance();
    settings->setButtonMode(mode, false);
    settings->setScene1CheckBoxState(scenes.at(0), false);
    settings->setScene2CheckBoxState(scenes.at(1), false);
    settings->setScene3CheckBoxState(scenes.at(2), false);
    settings->setScene4CheckBoxState(scenes.at(3), false);
    settings->setScene5CheckBoxState(scenes.at(4), false);
    settings->setScene6CheckBoxState(scenes.at(5), false);
}

// Sends a real left click to the box, so the row reacts through the same toggled path as user
// input rather than through a setChecked call.
void clickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

} // namespace

// Each slot builds its own row on the stack. The only state shared between slots is m_page and the
// SystemConfiguration singleton.
class TestPropertySpecialRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A page with nothing selected: its check of a reported value, with no
    // device to ask.
    void initTestCase()
    {
        // The whole run stops here if the look cannot be applied, before any row or page is built.
        QVERIFY(applyProgramLook());
        // Installed before the page is constructed, so the page is built over the test's network
        // data.
        SettingsPageTestData::installNetwork();
        m_page = std::make_unique<SettingsPage>();
    }

    // Destroys the page at the end of the run, while the application object still exists.
    void cleanupTestCase() { m_page.reset(); }

    // The listed indices are catalogue positions, not combo positions. A fixed set of indices must
    // be left out, and the rest must appear in the alphabetical order of their profile names.
    void fixtureTypeLeavesOutHiddenProfiles()
    {
        PropertyFixtureType row;
        const QList<int> listed = row.listedIndices();
        QVERIFY(!listed.isEmpty());
        // QVERIFY2 prints the index that slipped through, so a failure names the hidden profile.
        for (int hidden : {4, 48, 21, 22, 25, 26, 27, 28, 29, 30})
            QVERIFY2(!listed.contains(hidden), qPrintable(QString::number(hidden)));
        // Sorting a copy and comparing it with the original proves the order holds without
        // depending on how the row sorts internally.
        QStringList names;
        for (int index : listed)
            names.append(ColorProfileCatalog::profileName(index));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }

    void fixtureTypeReportsTheCatalogueIndex()
    {
        PropertyFixtureType row;
        // The reported property name is the one set here, while the row's label stays "Fixture
        // Type", as the next check shows.
        row.setPropertyName(QStringLiteral("Kalvera Tonalock Profile"));
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("labelProperty"))->text(), QStringLiteral("Fixture Type"));
        const QList<int> listed = row.listedIndices();
        // Combo position 2 is selected by passing its catalogue index, not the position itself.
        row.setValue(QString::number(listed.at(2)));
        // Index 21 is one of the hidden profiles and "x" is no number. Neither moves the combo,
        // which stays on position 2, as the next check shows.
        row.setValue(QStringLiteral("21"));
        row.setValue(QStringLiteral("x"));
        auto *combo = row.findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
        QCOMPARE(combo->currentIndex(), 2);
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // One step down selects position 3. The row reports the catalogue index listed.at(3), not
        // the number 3.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().at(0).toString(), QStringLiteral("Kalvera Tonalock Profile"));
        QCOMPARE(modified.first().at(1).toString(), QString::number(listed.at(3)));
        // Reset returns to position 2, the last value the row accepted, not to anything typed or
        // stepped since.
        row.onReset();
        QCOMPARE(combo->currentIndex(), 2);
    }

    void unicastSwitchReportsModeAndAddress()
    {
        // The row reads its unicast address from the singleton when it is built, so the address
        // must be stored first.
        SystemConfiguration::instance()->setDMXUnicastIpAddress(QStringLiteral("10.1.2.3"), false);
        PropertyNetworkMode row;
        row.setPropertyName(QStringLiteral("Network Mode"));
        row.setValue(QStringLiteral("Broadcast"));
        row.show();
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        QSignalSpy reset(&row, &PropertyWidget::valueReset);
        // The radio buttons are found by creation order: index 0 is Broadcast and index 1 is
        // Unicast.
        auto *unicast = row.findChildren<QRadioButton *>().at(1);
        auto *broadcast = row.findChildren<QRadioButton *>().at(0);
        auto *address = row.findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        // Under Broadcast the address field is disabled.
        QVERIFY(!address->isEnabled());
        // The click lands 8 pixels from the left edge at mid height, on the button's indicator, so
        // the button is sure to toggle.
        QTest::mouseClick(unicast, Qt::LeftButton, {}, QPoint(8, unicast->height() / 2));
        // Switching to Unicast reports two values in order: first the mode, then the address
        // property carrying the stored address. Both are pending together.
        QCOMPARE(modified.count(), 2);
        QCOMPARE(modified.at(0).at(1).toString(), QStringLiteral("Unicast"));
        QCOMPARE(modified.at(1).at(0).toString(), QStringLiteral("Unicast IP Address"));
        QCOMPARE(modified.at(1).at(1).toString(), QStringLiteral("10.1.2.3"));
        QVERIFY(address->isEnabled());
        // Switching back adds only the mode report. The address is not reported again.
        QTest::mouseClick(broadcast, Qt::LeftButton, {}, QPoint(8, broadcast->height() / 2));
        QCOMPARE(modified.count(), 3);
        QCOMPARE(modified.at(2).at(1).toString(), QStringLiteral("Broadcast"));
        // One undo click resets both properties, the mode first and then the address, and
        // Broadcast is checked again.
        QTest::mouseClick(row.findChild<QToolButton *>(QStringLiteral("toolButtonUndo")), Qt::LeftButton);
        QCOMPARE(reset.count(), 2);
        QCOMPARE(reset.at(0).at(0).toString(), QStringLiteral("Network Mode"));
        QCOMPARE(reset.at(1).at(0).toString(), QStringLiteral("Unicast IP Address"));
        QVERIFY(broadcast->isChecked());
    }

    void networkModeApplyKeepsUnmodifiedValues()
    {
        SystemConfiguration::instance()->setDMXUnicastIpAddress(QStringLiteral("10.1.2.3"), false);
        PropertyNetworkMode row;
        // Unicast from the start, so the address field is live and filled from the singleton.
        row.setValue(QStringLiteral("Unicast"));
        row.show();
        auto *address = row.findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        QCOMPARE(address->text(), QStringLiteral("10.1.2.3"));
        // Apply with no edit pending. The later reset must still find the first applied values.
        row.onApply();
        QTest::keyClick(address, Qt::Key_Backspace);
        QTest::keyClicks(address, QStringLiteral("9"));
        QVERIFY(row.isModified());
        row.onApply();
        // A programmatic click switches to Broadcast. Reset must undo this back to the applied
        // values, not to the values from construction.
        row.findChildren<QRadioButton *>().at(0)->click();
        row.onReset();
        QCOMPARE(address->text(), QStringLiteral("10.1.2.9"));
        QVERIFY(row.findChildren<QRadioButton *>().at(1)->isChecked());
    }

    // The unicast address is never cut to fit: a text no address can grow
    // into stays as typed, is reported as typed, and the page's check
    // refuses it.
    void networkModeAddressIsNeverCut()
    {
        SystemConfiguration::instance()->setDMXUnicastIpAddress(QStringLiteral("10.1.2.3"), false);
        PropertyNetworkMode row;
        row.setPropertyName(QStringLiteral("Network Mode"));
        row.setValue(QStringLiteral("Unicast"));
        row.show();
        auto *address = row.findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // Selecting all first makes the typed text replace the stored address instead of being
        // appended to it.
        address->selectAll();
        QTest::keyClicks(address, QStringLiteral("198.18.0.30"));
        // Each keystroke emits valueModified, so the last report carries the whole text typed so
        // far.
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("198.18.0.30"));
        QVERIFY(m_page->isAcceptedValue(PropertyNetworkMode::kAddressProperty, QStringLiteral("198.18.0.30")));
        // One more digit turns the last octet into 300, which no address can hold. The field keeps
        // it anyway.
        QTest::keyClicks(address, QStringLiteral("0"));
        QCOMPARE(address->text(), QStringLiteral("198.18.0.300"));
        QCOMPARE(modified.last().at(0).toString(), PropertyNetworkMode::kAddressProperty);
        QCOMPARE(modified.last().at(1).toString(), QStringLiteral("198.18.0.300"));
        // The page's check refuses the text that the row reported, so refusal is left to the page
        // and the row never trims the text.
        QVERIFY(!m_page->isAcceptedValue(PropertyNetworkMode::kAddressProperty, QStringLiteral("198.18.0.300")));
        // Reset goes back to the address in the singleton, not to the last accepted text.
        row.onReset();
        QCOMPARE(address->text(), QStringLiteral("10.1.2.3"));
    }

    // Choosing Broadcast withdraws only an address the check refuses (typed
    // part-way, or the empty address of a keypad that never reported one):
    // a whole address typed meanwhile stays pending, to be written with the
    // mode.
    void broadcastWithdrawsOnlyARefusedAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // empty: nothing typed
        QTest::addColumn<bool>("withdrawn");
        // "10.1.2." is cut short and refused by the check, so it is withdrawn. A stored address
        // with nothing typed is accepted and stays.
        QTest::newRow("whole address typed") << QStringLiteral("10.1.2.3") << QStringLiteral("10.1.2.9") << false;
        QTest::newRow("address typed part-way") << QStringLiteral("10.1.2.3") << QStringLiteral("10.1.2.") << true;
        QTest::newRow("stored address, nothing typed") << QStringLiteral("10.1.2.3") << QString() << false;
        // A null stored address leaves the field empty. The check refuses that, so choosing
        // Broadcast withdraws it.
        QTest::newRow("no stored address") << QString() << QString() << true;
    }

    void broadcastWithdrawsOnlyARefusedAddress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, withdrawn);
        // The stored value is written to the singleton before the row is built, because the row
        // reads it at construction.
        SystemConfiguration::instance()->setDMXUnicastIpAddress(stored, false);
        PropertyNetworkMode row;
        row.setPropertyName(QStringLiteral("Network Mode"));
        // The row asks this callback whether the pending address would be refused. m_page outlives
        // every test, so capturing this is enough.
        row.setAddressCheck([this](const QString &address) {
            return m_page->isAcceptedValue(PropertyNetworkMode::kAddressProperty, address);
        });
        row.setValue(QStringLiteral("Broadcast"));
        row.show();
        auto *broadcast = row.findChildren<QRadioButton *>().at(0);
        auto *unicast = row.findChildren<QRadioButton *>().at(1);
        auto *address = row.findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
        // Switching to Unicast first makes the address pending, so the later Broadcast click has
        // an address it may withdraw.
        QTest::mouseClick(unicast, Qt::LeftButton, {}, QPoint(8, unicast->height() / 2));
        if (!typed.isEmpty()) {
            address->selectAll();
            QTest::keyClicks(address, typed);
        }
        // The text captured just before Broadcast is chosen, which is what the field must still
        // show whenever nothing is withdrawn.
        const QString shown = address->text();
        // The spies are created after the setup clicks, so they count only what the Broadcast
        // click emits.
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        QSignalSpy reset(&row, &PropertyWidget::valueReset);
        QTest::mouseClick(broadcast, Qt::LeftButton, {}, QPoint(8, broadcast->height() / 2));
        QVERIFY(broadcast->isChecked());
        // The Broadcast click emits exactly one modification, the mode. Withdrawing the address is
        // reported through valueReset instead.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().at(1).toString(), PropertyNetworkMode::kBroadcast);
        QCOMPARE(reset.count(), withdrawn ? 1 : 0);
        if (withdrawn)
            QCOMPARE(reset.first().at(0).toString(), PropertyNetworkMode::kAddressProperty);
        // A withdrawn address returns to the stored value, which is empty for the last data row.
        // Otherwise the typed or shown text stays.
        QCOMPARE(address->text(), withdrawn ? stored : shown);
        // The row stays modified in every data row, including those where the address was
        // withdrawn.
        QVERIFY(row.isModified());
    }

    void lastButtonCannotBeCleared_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("refusedAfterFourth");
        // Clearing box 1 leaves boxes 1 to 4 all cleared. Only mode 2 refuses that, because there
        // 5 and 6 do not count as checked buttons.
        QTest::newRow("mode 2 keeps 5 and 6 fixed") << 2 << true;
        QTest::newRow("mode 1 counts 5 and 6") << 1 << false;
        QTest::newRow("mode 3 counts 5 and 6") << 3 << false;
    }

    void lastButtonCannotBeCleared()
    {
        QFETCH(int, mode);
        QFETCH(bool, refusedAfterFourth);
        // Scenes 1 and 5 are on and the rest are off, so box 1 is the only one of the first four
        // that is checked.
        setKeypad(mode, {true, false, false, false, true, false});
        PropertyKalveraButtons row;
        row.loadFromConfiguration();
        row.show();
        // Box 5 is disabled only in mode 2. In mode 2, box 6 also shows checked even though its
        // stored flag is false.
        QCOMPARE(row.checkBox(5)->isEnabled(), mode != 2);
        QVERIFY(row.checkBox(5)->isChecked());
        QCOMPARE(row.checkBox(6)->isChecked(), mode == 2);
        QSignalSpy warning(&row, &PropertyKalveraButtons::signalKalveraButtonWarning);
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // This tries to clear the last checked box among 1 to 4.
        clickBox(row.checkBox(1));
        // When refused, the box, its image and the row all stay as they were: one warning, no
        // modification, and the row is not modified.
        if (refusedAfterFourth) {
            QCOMPARE(warning.count(), 1);
            QVERIFY(row.checkBox(1)->isChecked());
            QVERIFY(row.showsEnabledImage(1));
            QCOMPARE(modified.count(), 0);
            QVERIFY(!row.isModified());
            QVERIFY(!saveShot(&row, QStringLiteral("keypad-buttons-mode-2")).isEmpty());
        } else {
            // In modes 1 and 3 box 5 still counts, so clearing box 1 is allowed. The row reports
            // "Buttons Enabled" with the value "0".
            QCOMPARE(warning.count(), 0);
            QVERIFY(!row.checkBox(1)->isChecked());
            QVERIFY(!row.showsEnabledImage(1));
            QCOMPARE(modified.count(), 1);
            QCOMPARE(modified.first().at(0).toString(), QStringLiteral("Buttons Enabled"));
            QCOMPARE(modified.first().at(1).toString(), QStringLiteral("0"));
            // Box 5 is now the only checked box. Clearing it is refused with a warning and it
            // stays checked.
            clickBox(row.checkBox(5));
            QCOMPARE(warning.count(), 1);
            QVERIFY(row.checkBox(5)->isChecked());
        }
    }

    void applyWritesAllSixStates()
    {
        // Mode 1 with scenes 1 and 2 on.
        setKeypad(1, {true, true, false, false, false, false});
        PropertyKalveraButtons row;
        row.loadFromConfiguration();
        row.show();
        // Box 3 is checked and box 1 cleared, so the pending states are off, on, on for scenes 1
        // to 3.
        clickBox(row.checkBox(3));
        clickBox(row.checkBox(1));
        QVERIFY(row.isModified());
        // The spy is on the singleton itself. The count of 0 below shows that applying these
        // writes emits no configurationChanged.
        QSignalSpy changed(SystemConfiguration::instance(), &SystemConfiguration::configurationChanged);
        row.onApply();
        const SystemConfiguration *settings = SystemConfiguration::instance();
        QCOMPARE(settings->scene1CheckBoxState(), false);
        QCOMPARE(settings->scene2CheckBoxState(), true);
        QCOMPARE(settings->scene3CheckBoxState(), true);
        QCOMPARE(changed.count(), 0);
        // Once applied, the written states are the new baseline and the row is no longer modified.
        QVERIFY(!row.isModified());
    }

    void buttonModeChangeDiscardsClicks()
    {
        // All six buttons start checked, so clearing one is allowed.
        setKeypad(1, {true, true, true, true, true, true});
        PropertyKalveraButtons row;
        row.loadFromConfiguration();
        row.show();
        clickBox(row.checkBox(2));
        QVERIFY(!row.checkBox(2)->isChecked());
        // A change of button mode reloads the row from the singleton. The pending click on box 2
        // is dropped and nothing is left modified.
        row.handleButtonModeChanged(2);
        QVERIFY(row.checkBox(2)->isChecked());
        QVERIFY(!row.isModified());
    }

    void dateTimeProgramValuesEmitNothing()
    {
        PropertyDateTime row;
        row.setPropertyName(QStringLiteral("Date and Time"));
        QSignalSpy modified(&row, &PropertyWidget::valueModified);
        // Seconds are included, so the check below proves the text round trip keeps them.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        // The value travels as Qt::TextDate text, the same format that valueModified carries
        // later.
        row.setValue(when.toString(Qt::TextDate));
        // setValue, onReset and onUndo are program-driven changes, and together they emit no
        // valueModified.
        row.onReset();
        row.onUndo();
        QCOMPARE(modified.count(), 0);
        auto *editor = row.findChild<QDateTimeEdit *>(QStringLiteral("dateTimeProperty"));
        QCOMPARE(editor->dateTime(), when);
        row.show();
        // Key Up steps the editor's current section. This is user input, so it reports exactly one
        // modification.
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(modified.count(), 1);
        // The reported text parses back to exactly what the editor shows.
        QCOMPARE(QDateTime::fromString(modified.first().at(1).toString(), Qt::TextDate), editor->dateTime());
    }

    void pushButtonCarriesItsId()
    {
        PropertyButton row;
        row.show();
        QSignalSpy clicked(&row, &PropertyButton::signalButtonClicked);
        auto *button = row.findChild<QPushButton *>();
        // "PushButton" is the text before setButtonText is called.
        QCOMPARE(button->text(), QStringLiteral("PushButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The id and text are set between the two clicks, so each click reports the id current at
        // the time.
        row.setButtonId(2);
        row.setButtonText(QStringLiteral("Restore"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        // The first click, made before any id was set, carries -1.
        QCOMPARE(clicked.at(0).at(0).toInt(), -1);
        QCOMPARE(clicked.at(1).at(0).toInt(), 2);
        // Clicking the button never marks the row modified: it carries no pending value.
        QVERIFY(!row.isModified());
    }

private:
    // Built once for the whole run. Only its value check is used, with no device selected.
    std::unique_ptr<SettingsPage> m_page;
};

QTEST_MAIN(TestPropertySpecialRows)
#include "tst_propertyspecialrows.moc"
