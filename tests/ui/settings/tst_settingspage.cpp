/*
 * Qt Test cases that run a real SettingsPage over a real MapModel. The model is filled with
 * supplies and lights from SettingsPageTestData, a selection is passed to
 * handleSelectedDevicesChanged, and the tests check which rows show, how differing values merge
 * into "--" or "Multiple", and how the refusal banner, apply, undo and the unsaved-changes
 * question behave. init builds a fresh model and page for every test, so no selection, edit or
 * banner carries over from one test to the next. Editors are found by their object names through
 * small helpers, ScriptedPrompter answers the page's questions, and saveShot stores an image of
 * each state checked.
 */
#include "settingspage.h"

#include "adddeviceswindow.h"
#include "devicedictionary.h"
#include "propertymapper.h"
#include "networkinterfacewidget.h"
#include "notificationbanner.h"
#include "programlook.h"
#include "propertycheckbox.h"
#include "propertyfirmware.h"
#include "propertylineedit.h"
#include "propertyspinbox.h"
#include "propertytext.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "settingspagetestdata.h"
#include "vyrexreadinterface.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QApplication>

#include <memory>

using namespace SettingsPageTestData;
using WindowDriver::activate;
using WindowDriver::clickAndType;

// The settings page over a real map model: which rows the selection shows,
// how several devices merge into one row, and the question about edits not
// yet applied.

namespace {

// 192.168.1.1 with the first octet in the least significant byte.
const QString kGatewayDecimal = QString::number(1u << 24 | 1u << 16 | 168u << 8 | 192u);

// Takes a possibly null row, so a search loop that found no row yields null here instead of
// crashing.
QLineEdit *lineEditOf(PropertyWidget *row)
{
    // Looks only at the row's own editor named "lineEditProperty", not at other line edits further
    // down in the row.
    return row ? row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty")) : nullptr;
}

// The row must hold a combo named "comboBoxProperty". The text returned is what the user sees,
// including the "--" placeholder.
QString comboText(PropertyWidget *row)
{
    return row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"))->currentText();
}

// Returns the displayed text, not value(), so "--" and out-of-range text typed into the box can be
// compared as the user sees them.
QString spinText(PropertyWidget *row)
{
    return row->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"))->text();
}

// Returns the row's own spin box, found by object name.
QSpinBox *spinOf(PropertyWidget *row)
{
    return row->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
}

// The per-row undo button. Whether it is visible is the row's undo mark.
QToolButton *undoOf(PropertyWidget *row)
{
    return row->findChild<QToolButton *>(QStringLiteral("toolButtonUndo"));
}

// Where an editor sits on the page, once the page has laid out what changed.
QPoint placeOf(QWidget *editor, QWidget *page)
{
    // Runs pending layout requests at once, so a banner shown or hidden just before has already
    // moved whatever it would move before the position is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The centre of the editor in page coordinates, which is what a click aimed at the row would
    // hit.
    return editor->mapTo(page, editor->rect().center());
}

// The read-only value label of a text row, such as the serial that shows "Multiple".
QString labelValue(PropertyWidget *row)
{
    return row->findChild<QLabel *>(QStringLiteral("labelValue"))->text();
}

} // namespace

// Every slot gets its own model and page from init. Tests that need focus changes from Tab or
// clicks first make the page's window active with activate.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once: the look, the network data and the metatypes are needed by every page built
    // later.
    void initTestCase()
    {
        QVERIFY(applyProgramLook());
        installNetwork();
        // Registering the hash types by name lets QSignalSpy record signal arguments of these
        // types and value<PropertiesHash_T>() read them back.
        qRegisterMetaType<DevicesHash_T>("DevicesHash_T");
        qRegisterMetaType<PropertiesHash_T>("PropertiesHash_T");
    }

    // A fresh model and page for each test, so rows, pending edits and the banner start empty.
    void init()
    {
        m_model = new MapModel;
        m_page = new SettingsPage;
        // A fixed size keeps the layout, the row positions and the saved images the same from run
        // to run.
        m_page->resize(1000, 900);
        m_page->setMapModel(m_model);
        // The page must be active: an inactive page ignores selection changes, as
        // inactivePageKeepsItsRows checks.
        m_page->setActive(true);
        m_page->show();
    }

    // The page is deleted before the model it was given.
    void cleanup()
    {
        delete m_page;
        delete m_model;
    }

    void propertyListIsRegistered()
    {
        // network() holds the list the page registered with the test network data. The page uses
        // list id 1.
        QCOMPARE(network().listId, 1);
        const QStringList &names = network().registered;
        // "Dimming Curve" is both a controller and a fixture name, yet it is registered only once.
        QCOMPARE(names.count(QStringLiteral("Dimming Curve")), 1);
        QVERIFY(names.contains(QStringLiteral("VYREX_UNIVERSE")));
        // "Date and Time" has a controller row but is not in the registered list.
        QVERIFY(!names.contains(QStringLiteral("Date and Time")));
        QCOMPARE(names.last(), QStringLiteral("Startup Colors"));
        // 80 controller and 34 fixture names, 16 of them in both, and 13 more.
        QCOMPARE(names.size(), 80 + 34 - 16 + 13);
    }

    // A read with the registered list fills every property a light needs
    // before it is driven (its "address" and "output" properties): a light
    // holding every registered name counts as read.
    void registeredListCoversTheDrivenProperties_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::newRow("linear") << quint64(0x000D2001);
        QTest::newRow("linear high output") << quint64(0x000D0001);
        QTest::newRow("linear pro") << quint64(0x000D8001);
        QTest::newRow("cove") << quint64(0x000E0001);
        QTest::newRow("secure graze") << quint64(0x7A51A0000001);
        QTest::newRow("rdm fixture") << quint64(0x7A5130000001);
        QTest::newRow("ethernet fixture") << quint64(0x00300001);
        QTest::newRow("node driver") << quint64(0x7A5140000001);
    }

    void registeredListCoversTheDrivenProperties()
    {
        QFETCH(quint64, serial);
        Light light;
        light.setSerialNumber(serial);
        // Every registered name except "Device Info" gets the value "0", which is enough to test
        // which names are present.
        for (const QString &name : network().registered) {
            if (name != QLatin1String("Device Info"))
                light.setProperty(name, QStringLiteral("0"));
        }
        // Passes only if every name in the light's "address" and "output" groups is in the
        // registered list.
        QVERIFY(light.hasAllProperties({QStringLiteral("address"), QStringLiteral("output")}));
    }

    void rowsFollowThePropertyMap()
    {
        // Known to the map: a row; special keys: their own rows.
        QVERIFY(qobject_cast<PropertySpinBox *>(m_page->fixtureRow(QStringLiteral("Pixel Cell Count"))));
        QVERIFY(m_page->fixtureRow(QStringLiteral("Dimming Curve"))->findChild<QComboBox *>());
        QVERIFY(qobject_cast<PropertySpinBox *>(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))));
        QVERIFY(m_page->controllerRow(QStringLiteral("Factory Default Settings")));
        QVERIFY(m_page->controllerRow(QStringLiteral("Buttons Enabled")));
        QVERIFY(m_page->controllerRow(QStringLiteral("Date and Time")));
        // The two name lists hold 80 and 34 entries, the figures that the registered list's size
        // is built from.
        QCOMPARE(SettingsPage::controllerPropertyNames().size(), 80);
        QCOMPARE(SettingsPage::fixturePropertyNames().size(), 34);
        // 25 zones: twelve below GMT, GMT itself at index 12, and twelve above it.
        QCOMPARE(SettingsPage::timeZoneNames().size(), 25);
        QCOMPARE(SettingsPage::timeZoneNames().first(), QStringLiteral("GMT -12"));
        QCOMPARE(SettingsPage::timeZoneNames().at(12), QStringLiteral("GMT"));
        QCOMPARE(SettingsPage::timeZoneNames().last(), QStringLiteral("GMT +12"));
    }

    void oneSupplyShowsItsController()
    {
        // The gateway is stored as a decimal number, with the first octet in the lowest byte.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), kGatewayDecimal},
                   {QStringLiteral("Subnet Mask"), QStringLiteral("255.255.255.0")},
                   {QStringLiteral("Powerup Blinkscan"), QStringLiteral("1")}});
        // A single whole supply puts the page in controller mode.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::ControllerMode));
        // The decimal gateway is shown in dotted form: 1<<24 | 1<<16 | 168<<8 | 192 reads from the
        // lowest byte up as 192.168.1.1.
        QCOMPARE(lineEditOf(m_page->controllerRow(QStringLiteral("Default Gateway")))->text(),
                 QStringLiteral("192.168.1.1"));
        QCOMPARE(nameEdit()->text(), QStringLiteral("Lobby"));
        QVERIFY(nameEdit()->isVisible());
        QCOMPARE(ipEdit()->text(), QStringLiteral("10.0.0.20"));
        QVERIFY(m_page->controllerRow(QStringLiteral("Powerup Blinkscan"))->isVisible());
        // Fixture-only rows are hidden in controller mode, even a name that both lists share.
        QVERIFY(!m_page->controllerRow(QStringLiteral("Dimming Curve"))->isVisible());
        QVERIFY(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))->isEnabled());
        // The DMX address row is a fixture row, and the keypad button rows appear only for a
        // keypad supply, so both are hidden here.
        QVERIFY(!m_page->dmxAddressRow()->isVisible());
        QVERIFY(!m_page->controllerRow(QStringLiteral("Buttons Enabled"))->isVisible());
        QVERIFY(!saveShot(m_page, QStringLiteral("controller-one-supply")).isEmpty());
    }

    void twoSuppliesMergeTheirValues()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Subnet Mask"), QStringLiteral("255.255.255.0")}});
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"),
                  {{QStringLiteral("Subnet Mask"), QStringLiteral("255.255.0.0")}});
        // Two supplies at once merge their values into one set of rows.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1, 2}), {});
        PropertyWidget *nameRow = nullptr;
        // The Name row has no accessor, so it is found by property name. If there were several,
        // the last match would win.
        for (PropertyLineEdit *row : m_page->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == QStringLiteral("Name"))
                nameRow = row;
        }
        // Two names cannot be edited as one, so the Name row shows "--" and is disabled.
        QCOMPARE(lineEditOf(nameRow)->text(), QStringLiteral("--"));
        QVERIFY(!nameRow->isEnabled());
        // The subnet masks differ, so the merged value is "--".
        QCOMPARE(lineEditOf(m_page->controllerRow(QStringLiteral("Subnet Mask")))->text(), QStringLiteral("--"));
        QVERIFY(!m_page->macRow()->isVisible());
        // Per-supply rows such as the MAC address and the universe are hidden or disabled when two
        // supplies are selected.
        QVERIFY(!m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))->isEnabled());
        PropertyText *serial = nullptr;
        // The serial row is a text row whose value reads "Multiple". The loop finds it by that
        // value, not by name.
        for (PropertyText *row : m_page->findChildren<PropertyText *>()) {
            if (row->isVisible() && row->value() == QStringLiteral("Multiple"))
                serial = row;
        }
        QVERIFY(serial);
    }

    void keypadSupplyShowsItsButtonRows()
    {
        // A supply in unicast mode with this serial is treated as a keypad and gets the keypad
        // button rows.
        addSupply(*m_model, 1, QStringLiteral("Keypad"), QStringLiteral("10.0.0.30"), {},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60001);
        // With one keypad selected, every keypad button row is visible. QVERIFY2 names the row
        // that is missing.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        for (const QString &name : SettingsPage::keypadButtonPropertyNames())
            QVERIFY2(m_page->controllerRow(name)->isVisible(), qPrintable(name));
        addSupply(*m_model, 2, QStringLiteral("Keypad 2"), QStringLiteral("10.0.0.31"), {},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60002);
        // With two keypads selected, every keypad button row is hidden: button states are not
        // merged.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1, 2}), {});
        for (const QString &name : SettingsPage::keypadButtonPropertyNames())
            QVERIFY2(!m_page->controllerRow(name)->isVisible(), qPrintable(name));
    }

    // The keypad's own lists hold no "--" of the map: a value they lack
    // shows "--" (not known), never the entry of the keypad shown before,
    // and "--" cannot be chosen, so it is never written.
    void keypadListValueOutsideTheListShowsThePlaceholder_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("time zone") << QStringLiteral("Time Zone") << QStringLiteral("GMT +2")
                                   << QStringLiteral("GMT +99");
        QTest::newRow("active show") << QStringLiteral("Active Show") << QStringLiteral("Rainbow Wash")
                                     << QStringLiteral("No Such Show");
    }

    void keypadListValueOutsideTheListShowsThePlaceholder()
    {
        QFETCH(QString, property);
        QFETCH(QString, known);
        QFETCH(QString, unknown);
        // Keypad 1 holds a value that is in the list. Keypad 2 holds one the list lacks.
        addSupply(*m_model, 1, QStringLiteral("Keypad"), QStringLiteral("10.0.0.30"), {{property, known}},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60001);
        addSupply(*m_model, 2, QStringLiteral("Keypad 2"), QStringLiteral("10.0.0.31"), {{property, unknown}},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60002);
        // The same row object serves both selections, so a value left over from keypad 1 would
        // show if the row were not reset.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        PropertyWidget *row = m_page->controllerRow(property);
        QVERIFY(row && row->isVisible());
        QCOMPARE(comboText(row), known);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        QVERIFY(row->isVisible());
        // The value the list lacks shows "--", and loading it does not count as an edit.
        QCOMPARE(comboText(row), QStringLiteral("--"));
        QVERIFY(!row->isModified());
        auto *combo = row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
        // The placeholder is an entry in the combo's own model.
        const int placeholder = combo->findText(QStringLiteral("--"));
        QVERIFY(placeholder >= 0);
        // The entry's ItemIsEnabled flag is cleared, so the combo cannot select it.
        QVERIFY(!(combo->model()->flags(combo->model()->index(placeholder, 0)) & Qt::ItemIsEnabled));
        // The arrow keys step over it: Up from the first real entry stays.
        QSignalSpy modified(row, &PropertyWidget::valueModified);
        // The combo gets focus so that the key clicks act as a user pressing keys would.
        combo->setFocus();
        // Down moves to a real entry. Two Ups then try to go past the first real entry to "--".
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        QTest::keyClick(combo, Qt::Key_Up);
        QVERIFY(combo->currentText() != QStringLiteral("--"));
        // No modification reported along the way carries the placeholder.
        for (const QList<QVariant> &change : std::as_const(modified))
            QVERIFY(change.at(1).toString() != QStringLiteral("--"));
    }

    // No input reaches the "--" of a keypad list: typing it, the wheel and
    // the jump keys all step over it, so it is never offered for writing.
    void keypadPlaceholderIsReachedByNoInput_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("time zone") << QStringLiteral("Time Zone") << QStringLiteral("GMT +99");
        QTest::newRow("active show") << QStringLiteral("Active Show") << QStringLiteral("No Such Show");
    }

    void keypadPlaceholderIsReachedByNoInput()
    {
        QFETCH(QString, property);
        QFETCH(QString, unknown);
        addSupply(*m_model, 2, QStringLiteral("Keypad 2"), QStringLiteral("10.0.0.31"), {{property, unknown}},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60002);
        // The selection starts on the value outside the list, so the combo shows "--".
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        PropertyWidget *row = m_page->controllerRow(property);
        QVERIFY(row && row->isVisible());
        auto *combo = row->findChild<QComboBox *>(QStringLiteral("comboBoxProperty"));
        QCOMPARE(combo->currentText(), QStringLiteral("--"));
        QSignalSpy modified(row, &PropertyWidget::valueModified);
        combo->setFocus();
        // Down first, so there is a real entry to move away from.
        QTest::keyClick(combo, Qt::Key_Down);
        // Typing in a combo searches by entry text. "--" would match the placeholder if it could
        // be reached.
        QTest::keyClicks(combo, QStringLiteral("--"));
        // Waiting longer than the keyboard input interval makes the next key start a new search
        // instead of extending "--".
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        // A single minus, searched on its own.
        QTest::keyClick(combo, Qt::Key_Minus);
        // Ctrl+Home, Home and PageUp each jump towards the top of the list, where "--" could sit.
        QTest::keyClick(combo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(combo, Qt::Key_Home);
        QTest::keyClick(combo, Qt::Key_PageUp);
        // Three wheel notches upward, each of 120 units, sent straight to the combo.
        for (int i = 0; i < 3; ++i) {
            QWheelEvent up(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &up);
        }
        // At least the first Down changed the value, so the checks below inspect real reports.
        QVERIFY(!modified.isEmpty());
        QVERIFY(combo->currentText() != QStringLiteral("--"));
        for (const QList<QVariant> &change : std::as_const(modified))
            QVERIFY(change.at(1).toString() != QStringLiteral("--"));
    }

    void usbSupplyHidesNetworkRows()
    {
        // A supply connected by USB.
        DataSupply *supply = addSupply(*m_model, 1, QStringLiteral("USB"), QStringLiteral("0.0.0.0"), {},
                                       ModelConstants::kModeUsb);
        // A family and a MAC address are set, yet the MAC row is still hidden, as checked below.
        supply->setFamily(QStringLiteral("Varrow"));
        supply->setMacAddress(QStringLiteral("00:11:22:33:44:55"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // The universe, MAC, Name and IP Address rows are all hidden for a USB supply.
        QVERIFY(!m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))->isVisible());
        QVERIFY(!m_page->macRow()->isVisible());
        // Name and IP Address are found by property name, because they have no accessor.
        for (PropertyLineEdit *row : m_page->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == QStringLiteral("Name") || row->propertyName() == QStringLiteral("IP Address"))
                QVERIFY(!row->isVisible());
        }
    }

    // Rows are shown again for a network supply after a USB supply hid them:
    // the page mode does not change between two supplies.
    void networkSupplyAfterUsbSupplyShowsNetworkRows()
    {
        // Supply 1 is USB and supply 2 is a network supply, and the two are selected one after the
        // other.
        addSupply(*m_model, 1, QStringLiteral("USB"), QStringLiteral("0.0.0.0"), {}, ModelConstants::kModeUsb);
        addSupply(*m_model, 2, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        // Both selections are in controller mode, so any row hidden here must be shown again by
        // the next selection itself.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(!nameEdit()->isVisible());
        QVERIFY(!ipEdit()->isVisible());
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        QVERIFY(nameEdit()->isVisible());
        QVERIFY(ipEdit()->isVisible());
        QCOMPARE(nameEdit()->text(), QStringLiteral("Lobby"));
        QCOMPARE(ipEdit()->text(), QStringLiteral("10.0.0.20"));
        QVERIFY(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))->isVisible());
        QVERIFY(!saveShot(m_page, QStringLiteral("network-supply-after-usb")).isEmpty());
    }

    // A supply whose map holds no value for a property ("--", or a name the
    // list lacks) shows that, never the value of the supply shown before.
    void unknownValuesShowNoStaleValue()
    {
        // Supply 1 holds known values, and supply 2 holds "--" and a mode the list lacks.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("DMX Input"), QStringLiteral("1")},
                   {QStringLiteral("DMX Mode"), QStringLiteral("DMX In")}});
        addSupply(*m_model, 2, QStringLiteral("Added"), QStringLiteral("10.0.0.21"),
                  {{QStringLiteral("DMX Input"), QStringLiteral("--")},
                   {QStringLiteral("DMX Mode"), QStringLiteral("Bogus")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // The check box of the DMX Input row is kept, so the same box shows the value of each
        // selection.
        auto *input = m_page->controllerRow(QStringLiteral("DMX Input"))->findChild<QCheckBox *>();
        QCOMPARE(input->checkState(), Qt::Checked);
        QCOMPARE(comboText(m_page->controllerRow(QStringLiteral("DMX Mode"))), QStringLiteral("DMX In"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        // "--" on a check box row shows the partial state, not the checked state left over from
        // supply 1.
        QCOMPARE(input->checkState(), Qt::PartiallyChecked);
        // "Bogus" is not in the DMX Mode list, so the combo shows "--".
        QCOMPARE(comboText(m_page->controllerRow(QStringLiteral("DMX Mode"))), QStringLiteral("--"));
        // Showing unknown values creates no pending edits.
        QVERIFY(!m_page->hasModifiedProperties());
        QVERIFY(!saveShot(m_page, QStringLiteral("unknown-values")).isEmpty());
    }

    // A value typed out of its row's range stays as typed, the banner names
    // it at once, and apply refuses it: nothing is written, and the row goes
    // back to the stored value. No keystroke is dropped to make it fit.
    void outOfRangeTextIsRefusedNotCut_data()
    {
        QTest::addColumn<bool>("fixture");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QString>("stored");
        // rowName is the name the banner uses. For the universe row it differs from the map key
        // used to find the row.
        QTest::newRow("ip address") << false << QStringLiteral("198.18.0.300") << QStringLiteral("IP Address")
                                    << QStringLiteral("10.0.0.20");
        QTest::newRow("dmx address") << true << QStringLiteral("600") << QStringLiteral("DMX Address")
                                     << QStringLiteral("5");
        // 70000 is above the universe's range. The two "below" rows type -20 under the lowest
        // values, 1 and 0.
        QTest::newRow("universe") << false << QStringLiteral("70000") << QStringLiteral("Vyrex Universe")
                                  << QStringLiteral("0");
        QTest::newRow("dmx address below 1") << true << QStringLiteral("-20") << QStringLiteral("DMX Address")
                                             << QStringLiteral("5");
        QTest::newRow("universe below 0") << false << QStringLiteral("-20") << QStringLiteral("Vyrex Universe")
                                          << QStringLiteral("0");
    }

    void outOfRangeTextIsRefusedNotCut()
    {
        QFETCH(bool, fixture);
        QFETCH(QString, typed);
        QFETCH(QString, rowName);
        QFETCH(QString, stored);
        // Light 11 sits on supply 1, so one model serves both the fixture and the controller data
        // rows.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("5")}});
        // Fixture rows select the light, and the other rows select the whole supply.
        if (fixture)
            m_page->handleSelectedDevicesChanged({11}, {}, {});
        else
            m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // Waits until the window is mapped, so key events and grabs act on a real window.
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QWidget *editor = nullptr;
        // The DMX address for a fixture, the IP field of the header, or the universe spin box.
        if (fixture)
            editor = m_page->dmxAddressRow()->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
        else if (rowName == QLatin1String("IP Address"))
            editor = ipEdit();
        else
            editor = m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))->findChild<QSpinBox *>();
        QVERIFY(editor);
        // Reads the spin box's shown text rather than its value, so text out of range is compared
        // as typed.
        const auto editorText = [editor] {
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                return spin->text();
            return static_cast<QLineEdit *>(editor)->text();
        };
        QCOMPARE(editorText(), stored);
        editor->setFocus();
        // Ctrl+A selects all, so the typed text replaces the stored value.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        // Every typed character stays in the editor, even the ones that take it out of range.
        QCOMPARE(editorText(), typed);
        // The message has two spaces after "entered." and names the row and the value typed, for
        // example "DMX Address cannot be set to 600."
        const QString refusal =
            QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.").arg(rowName, typed);
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), refusal);
        // The image is named from the data tag with spaces turned into hyphens, so "dmx address
        // below 1" becomes "refused-dmx-address-below-1".
        QVERIFY(!saveShot(m_page, QStringLiteral("refused-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                         .replace(QLatin1Char(' '), QLatin1Char('-'))))
                     .isEmpty());
        // Spies on each channel apply could write through, so "nothing is written" covers all
        // three.
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        QSignalSpy addresses(m_page, &SettingsPage::signalDataSupplyIPAddressesChanged);
        QSignalSpy universes(m_page, &SettingsPage::signalDataSupplyUniversesChanged);
        // The banner is hidden before apply, so seeing it again afterwards proves that apply
        // itself showed the refusal.
        m_page->hideNotificationBanner();
        // Apply returns false and emits none of the three signals.
        QVERIFY(!m_page->applyProperties());
        QCOMPARE(written.count() + addresses.count() + universes.count(), 0);
        QCOMPARE(m_page->banner()->text(), refusal);
        QVERIFY(m_page->banner()->isVisible());
        // A refused apply also discards the edit: the editor shows the stored value again.
        QCOMPARE(editorText(), stored);
        // The model still holds the old DMX address and IP address.
        QCOMPARE(m_model->getLight(11)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));
        QCOMPARE(m_model->getDataSupply(1)->getIpAddress(), QStringLiteral("10.0.0.20"));
    }

    // A number the field cannot take stays as typed when the user leaves the
    // field (Tab, or a click on another row) in the active window: the field,
    // the pending change, the undo mark and the banner keep agreeing. Typing
    // the stored value back is a change like any other, so Apply takes it.
    void leavingASpinBoxKeepsTheTypedValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave"); // "tab", or "click" on the startup channel row
        QTest::addColumn<bool>("banner");   // told while typing
        // Tab moves focus on, and "click" presses the startup channel spin box. Both leave the DMX
        // field.
        QTest::newRow("-20, tab") << QStringLiteral("-20") << QStringLiteral("tab") << true;
        QTest::newRow("-20, click") << QStringLiteral("-20") << QStringLiteral("click") << true;
        QTest::newRow("minus sign, tab") << QStringLiteral("-") << QStringLiteral("tab") << true;
        // An emptied field is named as Apply would refuse it.
        QTest::newRow("emptied, tab") << QString() << QStringLiteral("tab") << true;
        // A number the field takes is pending as well, and named nowhere.
        QTest::newRow("12, tab") << QStringLiteral("12") << QStringLiteral("tab") << false;
        // 12 is inside the range, so the banner stays hidden while the change is pending.
        QTest::newRow("12, click") << QStringLiteral("12") << QStringLiteral("click") << false;
    }

    void leavingASpinBoxKeepsTheTypedValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(bool, banner);
        // Light 11 has a DMX address and a first startup channel, so both spin box rows are shown.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1,
                 {{QStringLiteral("DMX Address"), QStringLiteral("5")},
                  {QStringLiteral("Startup Channel 1"), QStringLiteral("7")}});
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        // Focus only moves by Tab or click in an active window, so the page's window is activated
        // first.
        QVERIFY(activate(m_page));
        m_page->hideNotificationBanner(); // the light's scan is incomplete
        // The DMX address row and its spin box stay the same objects for the whole test.
        PropertySpinBox *row = m_page->dmxAddressRow();
        QSpinBox *dmx = spinOf(row);
        // startupChannelRow takes a 0-based index: 0 is the "Startup Channel 1" row.
        QSpinBox *channel = spinOf(m_page->startupChannelRow(0));
        QVERIFY(channel->isVisible());
        // clickAndType from WindowDriver focuses the box and types into it.
        clickAndType(dmx, typed);
        if (leave == QLatin1String("tab"))
            QTest::keyClick(dmx, Qt::Key_Tab);
        else
            QTest::mouseClick(channel, Qt::LeftButton);
        // The field has lost focus, so the checks below are about the value that survives leaving
        // it.
        QVERIFY(!dmx->hasFocus());
        // The box keeps the typed text instead of fixing it up or falling back to the last valid
        // value.
        QCOMPARE(dmx->text(), typed);
        QVERIFY(row->isModified());
        // The pending change holds exactly the typed text, even "-" or an empty string.
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("DMX Address")), typed);
        // The banner shows only for text Apply would refuse. The emptied field is named as well,
        // with an empty value.
        QCOMPARE(m_page->banner()->isVisible(), banner);
        if (banner)
            QCOMPARE(m_page->banner()->text(), SettingsPage::kInvalidValueText.arg(QStringLiteral("DMX Address"), typed));
        // The data tag becomes the image name: ", " turns into "-" and then spaces into "-", so
        // "minus sign, tab" becomes "left-spin-box-minus-sign-tab".
        QVERIFY(!saveShot(m_page, QStringLiteral("left-spin-box-%1")
                                      .arg(QString::fromLatin1(QTest::currentDataTag())
                                               .replace(QLatin1String(", "), QLatin1String("-"))
                                               .replace(QLatin1Char(' '), QLatin1Char('-'))))
                     .isEmpty());

        // The stored value typed back: shown, pending and applied.
        clickAndType(dmx, QStringLiteral("5"));
        // Leaving the field again, this time with a value equal to the stored one.
        QTest::keyClick(dmx, Qt::Key_Tab);
        // The field shows "5", the change is still pending, and the banner has gone.
        QCOMPARE(dmx->text(), QStringLiteral("5"));
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("DMX Address")), QStringLiteral("5"));
        QVERIFY(!m_page->banner()->isVisible());
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        // Apply accepts the change and writes once, even though the value equals the stored one.
        QVERIFY(m_page->applyProperties());
        QCOMPARE(written.count(), 1);
        // Argument 1 of signalPropertiesChanged is the hash of written properties.
        QCOMPARE(written.first().at(1).value<PropertiesHash_T>().value(QStringLiteral("DMX Address")),
                 QStringLiteral("5"));
        // After apply the row matches the model again and is no longer modified.
        QVERIFY(!row->isModified());
    }

    // A DMX address below the row's range is told as one above it is: the
    // banner at once, the undo mark, the pending change; leaving keeps it,
    // and Apply refuses it and names it.
    void dmxAddressOutsideItsRangeIsTold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("differing"); // a second light at another address: the row shows "--"
        // 0 is one below the range and 600 is above it. The third row types 0 over a field that
        // shows "--".
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("600") << QStringLiteral("600") << false;
        QTest::newRow("0 over differing addresses") << QStringLiteral("0") << true;
    }

    void dmxAddressOutsideItsRangeIsTold()
    {
        QFETCH(QString, typed);
        QFETCH(bool, differing);
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("5")}});
        // A second light at address 1 makes the two addresses differ.
        QList<quint64> lights{11};
        if (differing) {
            addLight(*m_model, 12, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")}});
            lights.append(12);
        }
        m_page->handleSelectedDevicesChanged(lights, {}, {});
        QVERIFY(activate(m_page));
        m_page->hideNotificationBanner();
        // With differing addresses the field shows "--", and a refused apply must return to that,
        // not to 5.
        const QString stored = differing ? QStringLiteral("--") : QStringLiteral("5");
        PropertySpinBox *row = m_page->dmxAddressRow();
        QSpinBox *dmx = spinOf(row);
        QCOMPARE(dmx->text(), stored);
        clickAndType(dmx, typed);
        // The banner names the DMX Address row and the text typed, for example "DMX Address cannot
        // be set to 0."
        const QString refusal = SettingsPage::kInvalidValueText.arg(QStringLiteral("DMX Address"), typed);
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), refusal);
        // The refused value is still an edit: the row is marked, its undo button shows and the
        // change is pending.
        QVERIFY(row->isModified());
        QVERIFY(undoOf(row)->isVisible());
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("DMX Address")), typed);
        // Leaving by Tab keeps the value, the pending change and the banner text.
        QTest::keyClick(dmx, Qt::Key_Tab);
        QVERIFY(!dmx->hasFocus());
        QCOMPARE(dmx->text(), typed);
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("DMX Address")), typed);
        QCOMPARE(m_page->banner()->text(), refusal);
        // The image name is the data tag with spaces turned into hyphens.
        QVERIFY(!saveShot(m_page, QStringLiteral("dmx-told-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                         .replace(QLatin1Char(' '), QLatin1Char('-'))))
                     .isEmpty());
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        // Apply refuses. Nothing is written, and the banner stays with the same text.
        QVERIFY(!m_page->applyProperties());
        QCOMPARE(written.count(), 0);
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), refusal);
        // The field returns to what the selection shows, "5" or "--".
        QCOMPARE(dmx->text(), stored);
        // Light 11 keeps address 5 whether or not a second light is selected.
        QCOMPARE(m_model->getLight(11)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));
    }

    // The "--" row of fixtures whose values differ: typing its "--" back
    // over an edit is no change (no undo mark, nothing pending, nothing
    // named, nothing written); a "-" or "--" typed is what the field shows
    // when the user leaves it, never the number typed before, and the
    // undo mark, the pending change, the banner and Apply agree with it.
    void typingTheNoValueEntryBack_data()
    {
        QTest::addColumn<bool>("startup"); // the startup channel row, else the DMX address row
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        // 7 is typed first, then "--" over it, which returns to showing no value.
        QTest::newRow("dmx: 7, then --") << false << QStringLiteral("7") << QStringLiteral("--");
        QTest::newRow("dmx: 7, then -") << false << QStringLiteral("7") << QStringLiteral("-");
        // An empty first value means nothing is typed before "--".
        QTest::newRow("dmx: -- over --") << false << QString() << QStringLiteral("--");
        QTest::newRow("startup channel: 7, then --") << true << QStringLiteral("7") << QStringLiteral("--");
        QTest::newRow("startup channel: 7, then -") << true << QStringLiteral("7") << QStringLiteral("-");
        QTest::newRow("startup channel: -- over --") << true << QString() << QStringLiteral("--");
    }

    void typingTheNoValueEntryBack()
    {
        QFETCH(bool, startup);
        QFETCH(QString, first);
        QFETCH(QString, then);
        // Both lights differ on both properties (5 against 1 and 4 against 9), so both rows start
        // at "--".
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1,
                 {{QStringLiteral("DMX Address"), QStringLiteral("5")},
                  {QStringLiteral("Startup Channel 1"), QStringLiteral("4")}});
        addLight(*m_model, 12, 1,
                 {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                  {QStringLiteral("Startup Channel 1"), QStringLiteral("9")}});
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        QVERIFY(activate(m_page));
        m_page->hideNotificationBanner(); // the lights' scan is incomplete
        PropertySpinBox *row = startup ? m_page->startupChannelRow(0) : m_page->dmxAddressRow();
        const QString name = row->propertyName();
        QSpinBox *spin = spinOf(row);
        // The row starts with no shared value.
        QCOMPARE(spin->text(), QStringLiteral("--"));
        // The click gives the box focus, so the key clicks below act on it.
        QTest::mouseClick(spin, Qt::LeftButton);
        // The first edit, when there is one, must be pending before it is overwritten.
        if (!first.isEmpty()) {
            clickAndType(spin, first);
            QCOMPARE(m_page->modifiedProperties().value(name), first);
        }
        // Ctrl+A selects all of it, so "then" replaces it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, then);
        QTest::keyClick(spin, Qt::Key_Tab);
        QVERIFY(!spin->hasFocus());
        // After leaving the field, it shows what was typed last, never the 7 typed before.
        QCOMPARE(spin->text(), then);
        // Only "--" counts as no change. Any other text, a lone "-" among them, is an edit.
        const bool change = then != QLatin1String("--");
        // The row's mark, its undo button, the page's pending state and the pending map all follow
        // the same flag.
        QCOMPARE(row->isModified(), change);
        QCOMPARE(undoOf(row)->isVisible(), change);
        QCOMPARE(m_page->hasModifiedProperties(), change);
        QCOMPARE(m_page->modifiedProperties().contains(name), change);
        // For "-" the banner reads, for example, "DMX Address cannot be set to -."
        const QString refusal = SettingsPage::kInvalidValueText.arg(name, then);
        QCOMPARE(m_page->banner()->isVisible(), change);
        if (change) {
            QCOMPARE(m_page->modifiedProperties().value(name), then);
            QCOMPARE(m_page->banner()->text(), refusal);
        }
        // "--" is replaced before "-", so it becomes "no value" instead of two "minus". For
        // example, "dmx: 7, then --" becomes "dmx-7-then-no-value".
        const QString shot = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QLatin1String("--"), QLatin1String("no value"))
                                 .replace(QLatin1String("-"), QLatin1String("minus"))
                                 .remove(QLatin1Char(','))
                                 .remove(QLatin1Char(':'))
                                 .replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(!saveShot(m_page, QStringLiteral("no-value-typed-back-") + shot).isEmpty());
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        // With nothing pending, apply succeeds and writes nothing. A pending "-" is refused. The
        // write count is 0 in both cases.
        QCOMPARE(m_page->applyProperties(), !change);
        QCOMPARE(written.count(), 0);
        // Either way the field is back on "--".
        QCOMPARE(spin->text(), QStringLiteral("--"));
        if (change)
            QCOMPARE(m_page->banner()->text(), refusal);
        // Neither light's stored value changed.
        QCOMPARE(m_model->getLight(11)->getProperty(name), startup ? QStringLiteral("4") : QStringLiteral("5"));
        QCOMPARE(m_model->getLight(12)->getProperty(name), startup ? QStringLiteral("9") : QStringLiteral("1"));
    }

    // A map change rebuilds the supply's rows but leaves a refused edit as
    // the user left it: the banner goes on naming it while the field shows
    // it, and leaves once the field shows a value Apply takes.
    void aMapChangeKeepsARefusedEditNamed()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), kGatewayDecimal},
                   {QStringLiteral("Subnet Mask"), QStringLiteral("255.255.255.0")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Default Gateway"));
        QLineEdit *gateway = lineEditOf(row);
        // 600 is not an address, so the gateway edit is refused.
        clickAndType(gateway, QStringLiteral("600"));
        QTest::keyClick(gateway, Qt::Key_Tab);
        // The banner names the gateway and the text typed.
        const QString refusal = SettingsPage::kInvalidValueText.arg(QStringLiteral("Default Gateway"),
                                                                    QStringLiteral("600"));
        QCOMPARE(m_page->banner()->text(), refusal);

        // A reply of the supply changes the map.
        m_model->getDataSupply(1)->setProperty(QStringLiteral("Subnet Mask"), QStringLiteral("255.255.0.0"));
        // Rebuilds the supply's rows from the model after the reply changed it.
        m_page->refreshCurrentPage();
        // The subnet row takes the new model value.
        QCOMPARE(lineEditOf(m_page->controllerRow(QStringLiteral("Subnet Mask")))->text(),
                 QStringLiteral("255.255.0.0"));
        // The refused gateway edit is kept as typed through the rebuild, still pending and still
        // named in the banner.
        QCOMPARE(gateway->text(), QStringLiteral("600"));
        QVERIFY(row->isModified());
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("Default Gateway")), QStringLiteral("600"));
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), refusal);
        QVERIFY(!saveShot(m_page, QStringLiteral("refused-edit-after-map-change")).isEmpty());

        // A valid gateway hides the banner at once.
        clickAndType(gateway, QStringLiteral("10.0.0.1"));
        QVERIFY(!m_page->banner()->isVisible());
        // A second rebuild neither brings the banner back nor drops the valid pending text.
        m_page->refreshCurrentPage();
        QVERIFY(!m_page->banner()->isVisible());
        QCOMPARE(gateway->text(), QStringLiteral("10.0.0.1"));
    }

    // A supply added by hand knows no gateway: the row shows "--" like
    // every other unknown value, an untouched "--" writes nothing, and the
    // "--" typed back over an edit is no change.
    void aGatewayNotKnownShowsNoValue()
    {
        // The form gets property names from the dictionary without opening a socket.
        m_page->addDevicesWindow()->setReadInterface(m_namesOnlyReader.get());
        // Opens the supply form for the offline network.
        m_page->handleShowAddDeviceWindow(NetworkInfo{QStringLiteral("Offline mapping"), QString(), QString()});
        AddDevicesWindow *form = m_page->addDevicesWindow();
        auto *types = form->findChild<QComboBox *>(QStringLiteral("typeComboBox"));
        // Selects the supply type by its text.
        types->setCurrentIndex(types->findText(QStringLiteral("Orvane Max 3")));
        auto *address = form->findChild<QLineEdit *>(QStringLiteral("inputIPAddress"));
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("172.31.250.40"));
        // On failure, the form's reason for refusing the add is printed.
        QVERIFY2(form->isAddEnabled(), qPrintable(form->addRefusal()));
        // Emitting the page's add signal does what a click on Add would do.
        Q_EMIT m_page->signalAddButtonClicked();
        // Closes the form before the properties are looked at.
        m_page->handleCancelButtonPressed();
        // Exactly one supply was added on the offline network.
        const QList<DataSupply *> added = m_model->getDataSuppliesOnNetwork(QStringLiteral("Offline mapping"));
        QCOMPARE(added.size(), 1);
        DataSupply *supply = added.first();
        // No reply has come, so the model holds "--" for the gateway.
        QCOMPARE(supply->getProperty(QStringLiteral("Default Gateway")), QStringLiteral("--"));

        // Selects the added supply as a whole, by its own uid.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({supply->getUid()}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Default Gateway"));
        QVERIFY(row->isVisible());
        QLineEdit *gateway = lineEditOf(row);
        // The unknown gateway shows "--", and the row is not marked as changed.
        QCOMPARE(gateway->text(), QStringLiteral("--"));
        QVERIFY(!row->isModified());
        QVERIFY(!saveShot(m_page, QStringLiteral("gateway-not-known")).isEmpty());

        // "10" is only part of an address, so it is named at once.
        clickAndType(gateway, QStringLiteral("10"));
        QCOMPARE(m_page->banner()->text(),
                 SettingsPage::kInvalidValueText.arg(QStringLiteral("Default Gateway"), QStringLiteral("10")));
        // Typing "--" back over the edit.
        QTest::keyClick(gateway, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(gateway, QStringLiteral("--"));
        QTest::keyClick(gateway, Qt::Key_Tab);
        // "--" returns the row to no edit: nothing is pending, there is no undo mark and the
        // banner is hidden.
        QCOMPARE(gateway->text(), QStringLiteral("--"));
        QVERIFY(!row->isModified());
        QVERIFY(!m_page->modifiedProperties().contains(QStringLiteral("Default Gateway")));
        QVERIFY(!m_page->banner()->isVisible());

        // Another edit goes out without the gateway.
        PropertyCheckBox *flag = nullptr;
        // Takes the first visible check box row, in the order of the controller name list.
        for (const QString &name : SettingsPage::controllerPropertyNames()) {
            auto *candidate = qobject_cast<PropertyCheckBox *>(m_page->controllerRow(name));
            if (!flag && candidate && candidate->isVisible())
                flag = candidate;
        }
        QVERIFY(flag);
        auto *box = flag->findChild<QCheckBox *>();
        // The click lands 10 pixels from the left at mid height, on the box's indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        // Apply succeeds and writes once.
        QVERIFY(m_page->applyProperties());
        QCOMPARE(written.count(), 1);
        const auto properties = written.first().at(1).value<PropertiesHash_T>();
        // The written hash holds only the flag, set to "1". An untouched "--" gateway is not sent.
        QCOMPARE(properties, PropertiesHash_T({{flag->propertyName(), QStringLiteral("1")}}));
        // The model keeps "--" for the gateway.
        QCOMPARE(supply->getProperty(QStringLiteral("Default Gateway")), QStringLiteral("--"));
    }

    // A number the field takes written in another form ("+7", "007") is
    // written as its value once the user leaves the field: the page holds
    // and applies that value, and the banner names it so.
    void aNumberTypedInAnotherFormIsHeldAsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plus sign") << QStringLiteral("+7") << QStringLiteral("7") << true;
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("7") << true;
        // 0600 becomes 600, which is above the range, so it is refused like the bare number.
        QTest::newRow("leading zero, above the range") << QStringLiteral("0600") << QStringLiteral("600") << false;
    }

    void aNumberTypedInAnotherFormIsHeldAsShown()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        // A single light with address 5 on one supply.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("5")}});
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        QVERIFY(activate(m_page));
        m_page->hideNotificationBanner(); // the light's scan is incomplete
        PropertySpinBox *row = m_page->dmxAddressRow();
        QSpinBox *dmx = spinOf(row);
        // Typed into the address box, then left by Tab.
        clickAndType(dmx, typed);
        QTest::keyClick(dmx, Qt::Key_Tab);
        QVERIFY(!dmx->hasFocus());
        // After leaving, the box shows the value in plain form: "+7" and "007" become "7".
        QCOMPARE(dmx->text(), shown);
        QVERIFY(row->isModified());
        // The pending change holds the plain form, not the typed text.
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("DMX Address")), shown);
        // The refusal names the plain form, for example "DMX Address cannot be set to 600."
        const QString refusal = SettingsPage::kInvalidValueText.arg(QStringLiteral("DMX Address"), shown);
        // The banner shows only for the value above the range.
        QCOMPARE(m_page->banner()->isVisible(), !taken);
        if (!taken)
            QCOMPARE(m_page->banner()->text(), refusal);
        QSignalSpy written(m_page, &SettingsPage::signalPropertiesChanged);
        // Apply follows the same rule, taking 7 and refusing 600.
        QCOMPARE(m_page->applyProperties(), taken);
        // A value that is taken is written once, in its plain form, and reaches the light in the
        // model.
        QCOMPARE(written.count(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(written.first().at(1).value<PropertiesHash_T>().value(QStringLiteral("DMX Address")), shown);
            QCOMPARE(m_model->getLight(11)->getProperty(QStringLiteral("DMX Address")), shown);
        } else {
            // A refused apply keeps the banner text.
            QCOMPARE(m_page->banner()->text(), refusal);
        }
    }

    // The banner names every field that is invalid now, in the page's
    // order: a second refused field joins the first, and a field's own undo
    // takes it out again.
    void bannerNamesEveryFieldInvalidNow()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), kGatewayDecimal}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *gatewayRow = m_page->controllerRow(QStringLiteral("Default Gateway"));
        QLineEdit *gateway = lineEditOf(gatewayRow);
        // The decimal gateway shows as 192.168.1.1.
        QCOMPARE(gateway->text(), QStringLiteral("192.168.1.1"));
        // The first refused field, named on its own.
        clickAndType(gateway, QStringLiteral("600"));
        QCOMPARE(m_page->banner()->text(),
                 SettingsPage::kInvalidValueText.arg(QStringLiteral("Default Gateway"), QStringLiteral("600")));
        // The gateway field is left before the IP field is edited.
        QTest::keyClick(gateway, Qt::Key_Tab);
        // Each octet but the last is valid, and the last is 300.
        clickAndType(ipEdit(), QStringLiteral("198.18.0.300"));
        QVERIFY(m_page->banner()->isVisible());
        // IP Address is named before Default Gateway even though it was refused second: the banner
        // follows the page's row order, not the order of typing.
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("ERROR: Invalid property value entered.  IP Address cannot be set to 198.18.0.300.  "
                                "Default Gateway cannot be set to 600."));
        QVERIFY(!saveShot(m_page, QStringLiteral("banner-two-invalid-fields")).isEmpty());

        // The gateway row's own undo button.
        QTest::mouseClick(undoOf(gatewayRow), Qt::LeftButton);
        QCOMPARE(gateway->text(), QStringLiteral("192.168.1.1"));
        // Only the IP edit is still named.
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(),
                 SettingsPage::kInvalidValueText.arg(QStringLiteral("IP Address"), QStringLiteral("198.18.0.300")));
        QVERIFY(!saveShot(m_page, QStringLiteral("banner-after-undo")).isEmpty());

        // Mended, nothing is invalid: no banner.
        clickAndType(ipEdit(), QStringLiteral("10.0.0.40"));
        // Nothing left is invalid, so the banner is hidden.
        QVERIFY(!m_page->banner()->isVisible());
        // Undoing the page's edits takes every refused field out as well.
        clickAndType(gateway, QStringLiteral("600"));
        // A refused gateway again, to check that undoing the whole page clears it.
        QVERIFY(m_page->banner()->isVisible());
        // undoProperties drops every pending edit, and with it every name in the banner.
        m_page->undoProperties();
        QVERIFY(!m_page->banner()->isVisible());
    }

    // No row moves under the pointer while the user types: the banner that
    // tells a refused value takes no room from the rows, so a click aimed at
    // a row right after typing lands on that row.
    void rowsStayPutWhileTheBannerComesAndGoes()
    {
        // A single supply with no extra values.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        // The positions recorded next are taken with no banner showing.
        QVERIFY(!m_page->banner()->isVisible());
        QSpinBox *universe = spinOf(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE")));
        QLineEdit *ip = ipEdit();
        // Positions taken before the banner shows.
        const QPoint universeAt = placeOf(universe, m_page);
        const QPoint ipAt = placeOf(ip, m_page);
        QVERIFY(!saveShot(m_page, QStringLiteral("rows-without-banner")).isEmpty());
        // 70000 is above the universe's range, so the banner shows while the user types.
        clickAndType(universe, QStringLiteral("70000"));
        QVERIFY(m_page->banner()->isVisible());
        // Both editors are where they were before the banner appeared.
        QCOMPARE(placeOf(universe, m_page), universeAt);
        QCOMPARE(placeOf(ip, m_page), ipAt);
        QVERIFY(!saveShot(m_page, QStringLiteral("rows-with-banner")).isEmpty());
        // The click goes to what lies under the pointer, as the window
        // system would send it.
        QWidget *under = m_page->childAt(ipAt);
        // Something lies under the point where the IP field was recorded.
        QVERIFY(under);
        // The page point is mapped into the widget's own coordinates, as a real click would be.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(m_page, ipAt));
        // The IP field took focus, so the click hit the field that was aimed at.
        QVERIFY(ip->hasFocus());

        // 7 is within range, so the banner goes away.
        clickAndType(universe, QStringLiteral("7"));
        QVERIFY(!m_page->banner()->isVisible());
        // The rows stay put when the banner hides as well.
        QCOMPARE(placeOf(universe, m_page), universeAt);
        QCOMPARE(placeOf(ip, m_page), ipAt);

        // A message longer than the banner's strip, on a narrow page, lies
        // over the rows' top whole: still no row moves.
        m_page->resize(480, 900);
        // New reference positions after the resize to the narrow page.
        const QPoint narrowUniverseAt = placeOf(universe, m_page);
        const QPoint narrowIpAt = placeOf(ip, m_page);
        // The first of three edits that lengthen the banner's text on the narrow page.
        clickAndType(ip, QStringLiteral("198.18.0.300"));
        // A name of 40 characters.
        clickAndType(nameEdit(), QString(40, QLatin1Char('x')));
        // A refused universe value, named in the banner along with the others.
        clickAndType(universe, QStringLiteral("70000"));
        NotificationBanner *banner = m_page->banner();
        QVERIFY(banner->isVisible());
        // The universe refusal is part of the longer text.
        QVERIFY(banner->text().contains(QStringLiteral("Vyrex Universe cannot be set to 70000.")));
        QCOMPARE(placeOf(universe, m_page), narrowUniverseAt);
        QCOMPARE(placeOf(ip, m_page), narrowIpAt);
        // The banner grew past its starting size, and its height is exactly what its width needs
        // for the wrapped text.
        QVERIFY(banner->height() > NotificationBanner::kInitialSize.height());
        // The banner's height equals heightForWidth at its current width.
        QCOMPARE(banner->height(), banner->heightForWidth(banner->width()));
        QVERIFY(!saveShot(m_page, QStringLiteral("rows-with-long-banner")).isEmpty());
    }

    void threeFixturesMerge()
    {
        // Light addresses are 1, 1 and 5, and curves are Linear, Normal and Linear.
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                    {QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}});
        addLight(*m_model, 12, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                    {QStringLiteral("Dimming Curve"), QStringLiteral("Normal")}});
        addLight(*m_model, 13, 1, {{QStringLiteral("DMX Address"), QStringLiteral("5")},
                                    {QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}});
        // Three lights at once put the page in fixture mode.
        m_page->handleSelectedDevicesChanged({11, 12, 13}, {}, {});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::FixtureMode));
        QVERIFY(m_page->dmxAddressRow()->isVisible());
        // The addresses differ, so "--".
        QCOMPARE(spinText(m_page->dmxAddressRow()), QStringLiteral("--"));
        // The curves differ, so "--".
        QCOMPARE(comboText(m_page->fixtureRow(QStringLiteral("Dimming Curve"))), QStringLiteral("--"));
        // The serial row reads "Multiple".
        QCOMPARE(labelValue(m_page->fixtureSerialRow()), QStringLiteral("Multiple"));
        QVERIFY(!saveShot(m_page, QStringLiteral("fixtures-merged")).isEmpty());

        // Two agreeing lights show their common value.
        m_page->handleSelectedDevicesChanged({11, 13}, {}, {});
        // Lights 11 and 13 agree on Linear but not on their addresses (1 and 5).
        QCOMPARE(comboText(m_page->fixtureRow(QStringLiteral("Dimming Curve"))), QStringLiteral("Linear"));
        QCOMPARE(spinText(m_page->dmxAddressRow()), QStringLiteral("--"));
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        // Lights 11 and 12 share address 1, so the shared value shows.
        QCOMPARE(spinText(m_page->dmxAddressRow()), QStringLiteral("1"));

        // A light without a "DMX Address" makes the address unavailable.
        addLight(*m_model, 14, 1, {{QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}});
        // Light 14 has no DMX address.
        m_page->handleSelectedDevicesChanged({11, 12, 13, 14}, {}, {});
        // The DMX address row is hidden, not shown as "--".
        QVERIFY(!m_page->dmxAddressRow()->isVisible());
    }

    void incompleteScanShowsTheBanner()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")}});
        // A light that holds only its DMX address has not been read in full.
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        // The banner asks the user to wait for the scan.
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("Scan for properties on this device is incomplete. Please wait until current scan "
                                "is complete or try to read from device again"));
    }

    // A fixture read with the page's registered list holds every property
    // that read fetches, and nothing more: the banner that asks to wait for
    // the scan is hidden then, and shown while one fetched value is missing.
    void readFixtureHidesTheBanner_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("banner");
        // Each data row names a light serial, the one property left out of the read (empty means
        // none) and whether the banner must show.
        QTest::newRow("linear high output") << quint64(0x000D0001) << QString() << false;
        QTest::newRow("cove") << quint64(0x000E0001) << QString() << false;
        QTest::newRow("linear") << quint64(0x000D2001) << QString() << false;
        // One fetched value is missing, so the banner shows.
        QTest::newRow("dimming curve not read yet") << quint64(0x000D0001) << "Dimming Curve" << true;
        QTest::newRow("address not read yet") << quint64(0x000D0001) << "DMX Address" << true;
    }

    void readFixtureHidesTheBanner()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, missing);
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        // The properties the fake read filled.
        Properties read;
        DeviceDictionary *dictionary = DeviceDictionary::instance();
        // Every token and static value the dictionary knows for this serial, turned into display
        // names.
        for (const QString &token : dictionary->getTokenNames(serial) + dictionary->getStaticValueNames(serial)) {
            const QString name = PropertyMapper::instance()->getStringName(token);
            // Keeps only names in the registered list, skipping the one left out.
            if (network().registered.contains(name) && name != missing)
                read.append({name, name == QLatin1String("DMX Address") ? QStringLiteral("1") : QStringLiteral("0")});
        }
        // Guards against a dictionary that returns nothing, which would make the check below pass
        // with an empty read.
        QVERIFY(read.size() > 10);
        // The light is added with the serial that was read.
        addLight(*m_model, 11, 1, read, 1, QStringLiteral("Fixture"), serial);
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::FixtureMode));
        // QTEST compares with the data column named "banner".
        QTEST(m_page->banner()->isVisible(), "banner");
    }

    void lightsOnCaPortsGiveTheEmptyPage()
    {
        DataSupply *supply = addSupply(*m_model, 1, QStringLiteral("CA"), QStringLiteral("10.0.0.20"));
        // The supply's one port is set to port type 3.
        supply->setPortCount(1);
        supply->setPortType(0, 3);
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")}});
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        // A light on that port gives the empty page, with no DMX address row.
        QCOMPARE(m_page->pageMode(), int(SettingsPage::EmptyMode));
        QVERIFY(!m_page->dmxAddressRow()->isVisible());
    }

    void inactivePageKeepsItsRows()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        // An inactive page ignores the selection change and stays in NoMode.
        m_page->setActive(false);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // Nothing was built.
        QCOMPARE(m_page->pageMode(), int(SettingsPage::NoMode));
        m_page->setActive(true);
        // The same selection, made once the page is active, is acted on.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::ControllerMode));
    }

    void modifiedRowHasTheBlueBorder()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Subnet Mask"), QStringLiteral("255.255.255.0")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // Pixels are grabbed only after the window has been mapped.
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        PropertyWidget *universe = m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"));
        auto *spin = universe->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
        // The colour of the modified border.
        const QColor blue(0x2C, 0x94, 0xF7);
        // Before any edit, the left edge at mid height is not that colour.
        QVERIFY(QColor(spin->grab().toImage().pixel(0, spin->height() / 2)) != blue);
        // Counts the page's notifications of edited rows.
        QSignalSpy modified(m_page, &SettingsPage::propertyModified);
        // A single step up is one edit.
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(modified.count(), 1);
        QVERIFY(universe->isModified());
        QVERIFY(m_page->hasModifiedProperties());
        const QImage image = spin->grab().toImage();
        // After the edit, the left edge and the top edge of the box are drawn in that colour.
        QCOMPARE(QColor(image.pixel(0, image.height() / 2)), blue);
        QCOMPARE(QColor(image.pixel(image.width() / 2, 0)), blue);
        QVERIFY(!saveShot(m_page, QStringLiteral("modified-row")).isEmpty());
    }

    void escapeKeepsTheOldRows()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // The Name field of supply 1.
        QLineEdit *name = nameEdit();
        QTest::keyClicks(name, QStringLiteral("X"));
        // The scripted prompter answers questions in the order they come.
        ScriptedPrompter prompter;
        // Two answers are scripted, one for each question the page asks in this test.
        prompter.answerMessage(QMessageBox::Abort);
        prompter.answerMessage(QMessageBox::Abort);
        // Abort stops the check: it returns false and leaves the edits in place.
        QVERIFY(!m_page->checkForUnsavedChanges());
        // The selection change asks again and is also aborted.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        // Both questions were asked.
        QCOMPARE(prompter.asked().size(), 2);
        const ScriptedPrompter::Asked &asked = prompter.asked().first();
        QCOMPARE(asked.title, QStringLiteral("Apply changes"));
        // The question names the supply and its serial number.
        QCOMPARE(asked.text, QStringLiteral("Changes made on Lobby (%1) have not been applied and will be lost. Do "
                                            "you want to apply your changes?")
                                 .arg(m_model->getDataSupply(1)->getSerialNumberText()));
        // The first custom button is "Clear changes" and the second is "Apply changes".
        QCOMPARE(asked.customButtons, QStringList({QStringLiteral("Clear changes"), QStringLiteral("Apply changes")}));
        // The typed "X" is still there, and the page is still on Lobby.
        QCOMPARE(name->text(), QStringLiteral("LobbyX"));
        QVERIFY(m_page->hasModifiedProperties());
        // The page asked no question beyond those scripted.
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void clearChangesResetsAndMovesOn()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QTest::keyClicks(nameEdit(), QStringLiteral("X"));
        // Custom button 0 is "Clear changes".
        ScriptedPrompter prompter;
        // Clears the pending changes and goes on to the new selection.
        prompter.answerCustom(0);
        // The spies confirm that the edit was reset both one property at a time and all at once.
        QSignalSpy reset(m_page, &SettingsPage::resetProperty);
        QSignalSpy allReset(m_page, &SettingsPage::signalAllPropertiesReset);
        // The page moved on to Stairs.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(allReset.count(), 1);
        // The Name field shows the new supply's name.
        QCOMPARE(nameEdit()->text(), QStringLiteral("Stairs"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void refusedApplyKeepsThePageAndSelection()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QLineEdit *ip = ipEdit();
        // Selects all of the IP field so the typed address replaces it.
        ip->selectAll();
        QTest::keyClicks(ip, QStringLiteral("127.0.0.1"));
        // A valid pending name edit alongside the refused IP.
        QTest::keyClicks(nameEdit(), QStringLiteral("X"));
        ScriptedPrompter prompter;
        // Custom button 1 is "Apply changes".
        prompter.answerCustom(1);
        QSignalSpy ipChanged(m_page, &SettingsPage::signalDataSupplyIPAddressesChanged);
        // The refused apply makes the check return false.
        QVERIFY(!m_page->checkForUnsavedChanges());
        // The selection change does not move off the supply while the apply is refused.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        // No IP change was sent.
        QCOMPARE(ipChanged.count(), 0);
        // The banner names the refused address.
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("ERROR: Invalid property value entered.  IP Address cannot be set to 127.0.0.1."));
        // Still the first supply, with its name edit pending.
        QCOMPARE(nameEdit()->text(), QStringLiteral("LobbyX"));
        // The refused IP edit is discarded, while the valid name edit stays pending.
        QCOMPARE(ipEdit()->text(), QStringLiteral("10.0.0.20"));
        QVERIFY(!saveShot(m_page, QStringLiteral("ip-error-banner")).isEmpty());
    }

    void networkEntryShowsThePanel()
    {
        // A banner left over from earlier, which the network selection must hide.
        m_page->banner()->setText(QStringLiteral("old"));
        m_page->banner()->show();
        // Selecting a network entry rather than a device.
        m_page->handleSelectedDevicesChanged({}, {}, {QStringLiteral("eth0")});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::EmptyMode));
        QVERIFY(m_page->networkPanel()->isVisible());
        // The leftover banner is hidden.
        QVERIFY(!m_page->banner()->isVisible());
        QSignalSpy discover(m_page, &SettingsPage::signalDiscoverNVU);
        // The page passes the panel's discover signal on as its own.
        Q_EMIT m_page->networkPanel()->signalDiscoverNVU(true);
        QCOMPARE(discover.count(), 1);
        QVERIFY(!saveShot(m_page, QStringLiteral("network-panel")).isEmpty());
        // An empty selection hides the panel again.
        m_page->handleSelectedDevicesChanged({}, {}, {});
        QVERIFY(!m_page->networkPanel()->isVisible());
    }

    void addFixturesNeedsExactlyOneSupply()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        QSignalSpy shown(m_page, &SettingsPage::signalShowAddDevicesWindow);
        // With two supplies selected, Add fixtures does nothing.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1, 2}), {});
        // No form is shown, and the properties area stays.
        m_page->handleAddFixturesClicked(true);
        QCOMPARE(shown.count(), 0);
        QVERIFY(m_page->propertiesArea()->isVisible());
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        // With a single supply selected, the form opens.
        m_page->handleAddFixturesClicked(true);
        QCOMPARE(shown.count(), 1);
        // The form replaces the properties area and opens in fixture mode.
        QVERIFY(m_page->addDevicesArea()->isVisible());
        QVERIFY(!m_page->propertiesArea()->isVisible());
        QVERIFY(m_page->addDevicesWindow()->isFixtureMode());
        QVERIFY(!saveShot(m_page, QStringLiteral("add-fixtures")).isEmpty());
        // Cancel brings back the properties.
        m_page->handleCancelButtonPressed();
        QVERIFY(!m_page->addDevicesArea()->isVisible());
        QVERIFY(m_page->propertiesArea()->isVisible());
    }

    // The add-devices form left open by a selection change is prepared anew
    // by the next Add: its type list holds the new mode's types only, so a
    // supply type is never added as a fixture, nor a fixture type as a
    // supply.
    void addFormLeftOpenStartsAnewInTheOtherMode()
    {
        // Property names come from the dictionary without opening a socket.
        m_page->addDevicesWindow()->setReadInterface(m_namesOnlyReader.get());
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        auto *types = m_page->addDevicesWindow()->findChild<QComboBox *>(QStringLiteral("typeComboBox"));
        // Takes a snapshot of the type list as it stands.
        const auto listed = [types] {
            QStringList names;
            for (int i = 0; i < types->count(); ++i)
                names << types->itemText(i);
            return names;
        };
        // The network name used for each supply form.
        const NetworkInfo offline{QStringLiteral("Offline mapping"), QString(), QString()};

        // Each form on its own, from a cancelled window.
        m_page->handleShowAddDeviceWindow(offline);
        // The supply types, taken from a fresh supply form.
        const QStringList supplyTypes = listed();
        m_page->handleCancelButtonPressed();
        // The fixture types, taken from a fresh fixture form.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        m_page->handleAddFixturesClicked(true);
        const QStringList fixtureTypes = listed();
        m_page->handleCancelButtonPressed();
        // Both lists must be non-empty, or the comparisons below would prove nothing.
        QVERIFY(!supplyTypes.isEmpty());
        QVERIFY(!fixtureTypes.isEmpty());

        // The supply form, left by selecting the supply, then Add fixtures.
        m_page->handleShowAddDeviceWindow(offline);
        // Selects the last type, so a leftover choice would show up after the next Add.
        types->setCurrentIndex(types->count() - 1);
        // The selection change closes the form.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(!m_page->addDevicesArea()->isVisible());
        // Add fixtures reopens the same form.
        m_page->handleAddFixturesClicked(true);
        QVERIFY(m_page->addDevicesWindow()->isFixtureMode());
        // Only the fixture types are listed, and the first of them is selected.
        QCOMPARE(listed(), fixtureTypes);
        QCOMPARE(types->currentText(), fixtureTypes.first());

        // The fixture form, left by selecting the network, then the panel's Add.
        m_page->handleSelectedDevicesChanged({}, {}, {QStringLiteral("Offline mapping")});
        // The panel's Add opens the supply form.
        m_page->handleShowAddDeviceWindow(offline);
        // The form is no longer in fixture mode.
        QVERIFY(!m_page->addDevicesWindow()->isFixtureMode());
        QCOMPARE(listed(), supplyTypes);
        // Only the supply types are listed, and the first of them is selected.
        QCOMPARE(types->currentText(), supplyTypes.first());
    }

    void networkPanelAddShowsTheSupplyForm()
    {
        QSignalSpy shown(m_page, &SettingsPage::signalShowAddDevicesWindow);
        // Emitting the panel's signal does what a click on its Add would do.
        Q_EMIT m_page->networkPanel()->signalAddDevice(
            NetworkInfo{QStringLiteral("Offline mapping"), QString(), QString()});
        QCOMPARE(shown.count(), 1);
        QVERIFY(m_page->addDevicesArea()->isVisible());
        // The form opens in supply mode.
        QVERIFY(!m_page->addDevicesWindow()->isFixtureMode());
    }

private:
    // Returns the editor of the first line edit row with that property name, or null if there is
    // none.
    QLineEdit *headerEdit(const QString &name)
    {
        for (PropertyLineEdit *row : m_page->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == name)
                return lineEditOf(row);
        }
        return nullptr;
    }
    // The header fields have no accessors, so they are found by name.
    QLineEdit *nameEdit() { return headerEdit(QStringLiteral("Name")); }
    QLineEdit *ipEdit() { return headerEdit(QStringLiteral("IP Address")); }

    // Built in init and deleted in cleanup for each test.
    MapModel *m_model = nullptr;
    SettingsPage *m_page = nullptr;
    // New devices take their property names from the dictionary through a
    // reader over no transport: no socket opens.
    std::unique_ptr<VyrexReadInterface> m_namesOnlyReader = std::make_unique<VyrexReadInterface>(
        DeviceDictionary::instance(), PropertyMapper::instance(), nullptr);
};

// Builds the application object and runs every slot.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
