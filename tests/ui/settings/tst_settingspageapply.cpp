#include "settingspage.h"

#include "datasupply.h"
#include "manualclock.h"
#include "modelconstants.h"
#include "notificationbanner.h"
#include "programlook.h"
#include "propertycheckbox.h"
#include "propertylineedit.h"
#include "propertynetworkmode.h"
#include "propertyspinbox.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "settingspagetestdata.h"
#include "systemconfiguration.h"
#include "unicastaddress.h"
#include "vyrexidentifier.h"
#include "windowdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsPageTestData;
using WindowDriver::activate;
using WindowDriver::clickAndType;

// Applying and undoing the page's edits: what reaches the model, which
// writes are emitted in which order and with which spacing (on the manual
// clock), and which typed values are refused.

namespace {

using Table = QHash<QString, QString>;

Table entry(const QString &key, const QString &value)
{
    return Table{{key, value}};
}

struct Emission
{
    QString signal;
    qint64 at;
    QVariantList arguments;
};

QLineEdit *lineEditOf(PropertyWidget *row)
{
    return row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
}

QSpinBox *spinOf(PropertyWidget *row)
{
    return row->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A clock whose waits end at once with false, as the real clock's do once
// the program is asked to quit.
class QuitAskedClock : public ManualClock
{
public:
    using ManualClock::ManualClock;
    bool wait(int, const std::function<bool()> &stop) override
    {
        ManualClock::wait(0, stop);
        return false;
    }
};

} // namespace

class TestSettingsPageApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(applyProgramLook());
        installNetwork();
        qRegisterMetaType<DevicesHash_T>("DevicesHash_T");
        qRegisterMetaType<PropertiesHash_T>("PropertiesHash_T");
    }

    void init()
    {
        network().onNetwork.clear();
        m_clock = new ManualClock(1000);
        m_model = new MapModel;
        m_page = new SettingsPage;
        m_page->setClock(m_clock);
        m_page->resize(1000, 900);
        m_page->setMapModel(m_model);
        m_page->setActive(true);
        m_page->show();
        m_emissions.clear();
        record();
    }

    void cleanup()
    {
        delete m_page;
        delete m_model;
        delete m_clock;
    }

    void writesComeInOrderWithTheirWaits()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Powerup Blinkscan"), QStringLiteral("0")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        auto *blinkscan = m_page->controllerRow(QStringLiteral("Powerup Blinkscan"))->findChild<QCheckBox *>();
        QTest::mouseClick(blinkscan, Qt::LeftButton, {}, QPoint(10, blinkscan->height() / 2));
        typeInto(headerEdit(QStringLiteral("Name")), QStringLiteral("Foyer"));
        QTest::keyClick(spinOf(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))), Qt::Key_Up);
        typeInto(headerEdit(QStringLiteral("IP Address")), QStringLiteral("10.0.0.40"));
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("properties"), QStringLiteral("names"),
                                                QStringLiteral("universes"), QStringLiteral("addresses"),
                                                QStringLiteral("apply"), QStringLiteral("allReset")}));
        QCOMPARE(m_emissions.at(0).at, 1000);
        QCOMPARE(m_emissions.at(1).at, 2500);
        QCOMPARE(m_emissions.at(2).at, 4000);
        QCOMPARE(m_emissions.at(3).at, 7000);
        const auto properties = m_emissions.at(0).arguments.at(1).value<PropertiesHash_T>();
        QCOMPARE(properties, PropertiesHash_T({{QStringLiteral("Powerup Blinkscan"), QStringLiteral("1")}}));
        const auto devices = m_emissions.at(0).arguments.at(0).value<DevicesHash_T>();
        QCOMPARE(devices.value(QStringLiteral("10.0.0.20")), QStringList({QStringLiteral("00120001")}));
        QCOMPARE(m_emissions.at(0).arguments.at(2).value<DeviceControlTask::DeviceType>(), DeviceControlTask::NVU);
        QCOMPARE(m_emissions.at(1).arguments.at(0).value<Table>(),
                 entry(QStringLiteral("10.0.0.20"), QStringLiteral("Foyer")));
        QCOMPARE(m_emissions.at(2).arguments.at(0).value<Table>(),
                 entry(QStringLiteral("10.0.0.20"), QStringLiteral("1")));
        QCOMPARE(m_emissions.at(3).arguments.at(0).value<Table>(),
                 entry(QStringLiteral("10.0.0.20"), QStringLiteral("10.0.0.40")));
        QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Powerup Blinkscan")), QStringLiteral("1"));
        QVERIFY(!m_page->hasModifiedProperties());
        QVERIFY(m_page->isEnabled());
    }

    void windowTakesNoInputDuringTheWaits()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("Name")), QStringLiteral("Foyer"));
        QList<bool> enabledAtNames;
        connect(m_page, &SettingsPage::signalDataSupplyNamesChanged, this,
                [this, &enabledAtNames] { enabledAtNames.append(m_page->isEnabled()); });
        QVERIFY(m_page->applyProperties());
        QCOMPARE(enabledAtNames, QList<bool>({false}));
        QVERIFY(m_page->isEnabled());
    }

    void addressAloneHasNoWait()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("IP Address")), QStringLiteral("192.168.001.010"));
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder().first(), QStringLiteral("addresses"));
        QCOMPARE(m_emissions.first().at, 1000);
        QCOMPARE(m_emissions.first().arguments.at(0).value<Table>(),
                 entry(QStringLiteral("10.0.0.20"), QStringLiteral("192.168.1.10")));
        // The field shows what was written.
        QCOMPARE(headerEdit(QStringLiteral("IP Address"))->text(), QStringLiteral("192.168.1.10"));
    }

    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        for (const char *address : {"127.0.0.1", "255.255.255.255", "224.0.0.1", "169.254.1.1", "100.64.0.1",
                                    "0.0.0.0", "240.0.0.1", "198.18.0.5", "10.0.0.1", "10.0.0.21", "10.0.0.",
                                    // The address rule of every address field: a free address with
                                    // anything around its numbers, or a sign, is no whole address.
                                    " 10.0.0.50", "10.0.0.50 ", "10.0.0.+50"})
            QTest::newRow(address) << QString::fromLatin1(address);
    }

    void refusedAddresses()
    {
        QFETCH(QString, address);
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("IP Address")), address);
        m_emissions.clear();
        QVERIFY(!m_page->applyProperties());
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("allReset")}));
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("ERROR: Invalid property value entered.  IP Address cannot be set to %1.")
                     .arg(address));
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(headerEdit(QStringLiteral("IP Address"))->text(), QStringLiteral("10.0.0.20"));
        QCOMPARE(m_model->getDataSupply(1)->getIpAddress(), QStringLiteral("10.0.0.20"));
        m_clock->advance(SettingsPage::kInvalidBannerMs - 1);
        QVERIFY(m_page->banner()->isVisible());
        m_clock->advance(1);
        QVERIFY(!m_page->banner()->isVisible());
    }

    // Apply checks every edit before it writes any and names every refused
    // one in the banner, in the page's order, so one Apply tells them all;
    // each goes back to its stored value and nothing is written.
    void applyNamesEveryInvalidField()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), QStringLiteral("16885952")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        QLineEdit *gateway = lineEditOf(m_page->controllerRow(QStringLiteral("Default Gateway")));
        QSpinBox *universe = spinOf(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE")));
        clickAndType(headerEdit(QStringLiteral("IP Address")), QStringLiteral("10.0.0."));
        clickAndType(gateway, QStringLiteral("10.0.0."));
        clickAndType(universe, QStringLiteral("70000"));
        QTest::keyClick(universe, Qt::Key_Tab);
        m_emissions.clear();
        QVERIFY(!m_page->applyProperties());
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("allReset")}));
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("ERROR: Invalid property value entered.  IP Address cannot be set to 10.0.0..  "
                                "Default Gateway cannot be set to 10.0.0..  Vyrex Universe cannot be set to 70000."));
        QVERIFY(!saveShot(m_page, QStringLiteral("apply-names-every-invalid-field")).isEmpty());
        QCOMPARE(headerEdit(QStringLiteral("IP Address"))->text(), QStringLiteral("10.0.0.20"));
        QCOMPARE(gateway->text(), QStringLiteral("192.168.1.1"));
        QCOMPARE(universe->text(), QStringLiteral("0"));
        QVERIFY(!m_page->hasModifiedProperties());
        QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Default Gateway")), QStringLiteral("16885952"));
        QCOMPARE(m_model->getDataSupply(1)->getIpAddress(), QStringLiteral("10.0.0.20"));
    }

    void freeAddressIsAccepted()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("172.31.250.10"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("IP Address")), QStringLiteral("172.31.250.20"));
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder().first(), QStringLiteral("addresses"));
    }

    void supplyOffTheNetworkChangesInTheModel()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        network().onNetwork.clear();
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("Name")), QStringLiteral("Foyer"));
        QVERIFY(m_page->applyProperties());
        QCOMPARE(m_model->getDataSupply(1)->getName(), QStringLiteral("Foyer"));
        QCOMPARE(signalsInOrder().first(), QStringLiteral("names"));
    }

    void addressSpreadsOverTheCells()
    {
        const QList<Light *> cells = addStrip();
        Light *headLight = m_model->getLight(11);
        QCOMPARE(headLight->getChannelCount(), 3);
        m_page->handleSelectedDevicesChanged({11, 12, 13, 14}, {}, {});
        typeDmxAddress(QStringLiteral("10"));
        QVERIFY(m_page->applyProperties());
        QCOMPARE(headLight->getProperty(QStringLiteral("DMX Address")), QStringLiteral("10"));
        QCOMPARE(cells.at(0)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("13"));
        QCOMPARE(cells.at(1)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("16"));
        QCOMPARE(cells.at(2)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("19"));
        QCOMPARE(m_emissions.first().arguments.at(2).value<DeviceControlTask::DeviceType>(),
                 DeviceControlTask::FIXTURE);
    }

    void startupChannelSendsTheColours()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        Light *light = addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                                  {QStringLiteral("Startup Colors"), QStringLiteral("0,0,0")},
                                                  {QStringLiteral("Startup Channel 1"), QStringLiteral("0")},
                                                  {QStringLiteral("Startup Channel 2"), QStringLiteral("0")}});
        m_page->handleSelectedDevicesChanged({11}, {}, {});
        QSpinBox *channel = spinOf(m_page->startupChannelRow(1));
        QVERIFY(channel->isVisible());
        QTest::keyClick(channel, Qt::Key_Up);
        QVERIFY(m_page->applyProperties());
        const auto properties = m_emissions.first().arguments.at(1).value<PropertiesHash_T>();
        QCOMPARE(properties.value(QStringLiteral("Startup Channel 2")), QStringLiteral("1"));
        QVERIFY(properties.contains(QStringLiteral("Startup Colors")));
        QCOMPARE(properties.value(QStringLiteral("Startup Colors")), light->getProperty(QStringLiteral("Startup Colors")));
    }

    void usbFixturesGetOneWritePerPort()
    {
        addSupply(*m_model, 1, QStringLiteral("USB"), QStringLiteral("0.0.0.0"), {}, ModelConstants::kModeUsb);
        addSupply(*m_model, 2, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        const Properties properties = {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                       {QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}};
        addLight(*m_model, 11, 1, properties, 1);
        addLight(*m_model, 12, 1, properties, 2);
        addLight(*m_model, 13, 2, properties, 1);
        m_page->handleSelectedDevicesChanged({11, 12, 13}, {}, {});
        auto *curve = m_page->fixtureRow(QStringLiteral("Dimming Curve"))->findChild<QComboBox *>();
        QTest::keyClick(curve, Qt::Key_Down);
        QVERIFY(m_page->applyProperties());
        QList<Emission> writes;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal == QStringLiteral("properties"))
                writes.append(emission);
        }
        QCOMPARE(writes.size(), 3);
        QSet<QString> ports;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(writes.at(i).arguments.at(2).value<DeviceControlTask::DeviceType>(),
                     DeviceControlTask::USB_FIXTURE);
            const auto devices = writes.at(i).arguments.at(0).value<DevicesHash_T>();
            QCOMPARE(devices.value(QStringLiteral("00120001")).size(), 1);
            ports.insert(writes.at(i).arguments.at(1).value<PropertiesHash_T>().value(QStringLiteral("Port")));
        }
        QCOMPARE(ports, QSet<QString>({QStringLiteral("1"), QStringLiteral("2")}));
        const auto network = writes.at(2).arguments.at(1).value<PropertiesHash_T>();
        QVERIFY(!network.contains(QStringLiteral("Port")));
        QCOMPARE(writes.at(2).arguments.at(0).value<DevicesHash_T>().keys(), QStringList({QStringLiteral("10.0.0.20")}));
    }

    // The "--" of values that differ is never written: stepping back to it
    // is no change at all (no undo mark, nothing pending, nothing named).
    void noValueIsNeverWritten()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addLight(*m_model, 11, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                    {QStringLiteral("Startup Channel 1"), QStringLiteral("4")}});
        addLight(*m_model, 12, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                    {QStringLiteral("Startup Channel 1"), QStringLiteral("9")}});
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        PropertySpinBox *row = m_page->startupChannelRow(0);
        QSpinBox *channel = spinOf(row);
        QCOMPARE(channel->text(), QStringLiteral("--"));
        QTest::keyClick(channel, Qt::Key_Up);
        QCOMPARE(m_page->modifiedProperties().value(QStringLiteral("Startup Channel 1")), QStringLiteral("0"));
        QTest::keyClick(channel, Qt::Key_Down);
        QCOMPARE(channel->text(), QStringLiteral("--"));
        QVERIFY(!row->isModified());
        QVERIFY(!m_page->modifiedProperties().contains(QStringLiteral("Startup Channel 1")));
        QVERIFY(!m_page->hasModifiedProperties());
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
        QVERIFY(!m_page->banner()->text().contains(QStringLiteral("Startup Channel 1")));
        QCOMPARE(m_model->getLight(11)->getProperty(QStringLiteral("Startup Channel 1")), QStringLiteral("4"));
        QCOMPARE(m_model->getLight(12)->getProperty(QStringLiteral("Startup Channel 1")), QStringLiteral("9"));
    }

    void partialGatewayIsRefused()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), QStringLiteral("16885952")}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QLineEdit *gateway = lineEditOf(m_page->controllerRow(QStringLiteral("Default Gateway")));
        typeInto(gateway, QStringLiteral("10.0.0."));
        QVERIFY(!m_page->applyProperties());
        QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Default Gateway")), QStringLiteral("16885952"));
        typeInto(gateway, QStringLiteral("10.0.0.1"));
        QVERIFY(m_page->applyProperties());
        QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Default Gateway")),
                 QString::number(1u << 24 | 10u));
    }

    // The page refuses every value the device write would refuse, and names
    // it before anything is written: a subnet mask is kept as a number, so a
    // dotted mask never reaches the model nor a device.
    void aValueTheWriteRefusesIsRefusedByThePage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("dotted mask") << QStringLiteral("255.255.0.0") << false;
        QTest::newRow("past 32 bits") << QStringLiteral("4294967296") << false;
        QTest::newRow("signed") << QStringLiteral("-1") << false;
        QTest::newRow("number") << QStringLiteral("65535") << true;
    }

    void aValueTheWriteRefusesIsRefusedByThePage()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        const QString mask = QStringLiteral("Subnet Mask");
        const QString stored = QStringLiteral("16777215");
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), {{mask, stored}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(mask);
        QVERIFY(row);
        QLineEdit *edit = lineEditOf(row);
        QCOMPARE(edit->text(), stored);
        typeInto(edit, typed);
        const QString refusal = SettingsPage::kInvalidValueText.arg(mask, typed);
        QCOMPARE(m_page->banner()->isVisible(), !accepted);
        if (!accepted)
            QCOMPARE(m_page->banner()->text(), refusal);
        m_emissions.clear();
        QCOMPARE(m_page->applyProperties(), accepted);
        if (!accepted) {
            QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
            QCOMPARE(m_page->banner()->text(), refusal);
            QCOMPARE(edit->text(), stored);
            QCOMPARE(m_model->getDataSupply(1)->getProperty(mask), stored);
            return;
        }
        QCOMPARE(m_emissions.first().arguments.at(1).value<PropertiesHash_T>(), PropertiesHash_T({{mask, typed}}));
        QCOMPARE(m_model->getDataSupply(1)->getProperty(mask), typed);
    }

    // What the gateway field shows is checked once, by the banner and by
    // Apply alike: a text that is no whole dotted address (a gateway on its
    // way to 10.0.0.1, a number past an octet, an address cut short, an
    // emptied field) is named while it is shown and never written; a whole
    // address is written as the number the supply keeps.
    void aGatewayIsCheckedAsItsFieldShowsIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written"); // empty: refused
        QTest::newRow("10") << QStringLiteral("10") << QString();
        QTest::newRow("600") << QStringLiteral("600") << QString();
        QTest::newRow("10.0.0.") << QStringLiteral("10.0.0.") << QString();
        QTest::newRow("emptied") << QString() << QString();
        QTest::newRow("no value over a known one") << QStringLiteral("--") << QString();
        QTest::newRow("10.0.0.1") << QStringLiteral("10.0.0.1") << QString::number(1u << 24 | 10u);
        // Leading zeros are decimal: never 8.0.0.1 (octal) nor 0 (no address).
        QTest::newRow("010.0.0.1") << QStringLiteral("010.0.0.1") << QString::number(1u << 24 | 10u);
        QTest::newRow("08.0.0.09") << QStringLiteral("08.0.0.09") << QString::number(9u << 24 | 8u);
        // The address rule of every address field: nothing around the
        // numbers, no sign.
        QTest::newRow("leading blank") << QStringLiteral(" 10.0.0.50") << QString();
        QTest::newRow("trailing blank") << QStringLiteral("10.0.0.50 ") << QString();
        QTest::newRow("sign") << QStringLiteral("10.0.0.+50") << QString();
    }

    void aGatewayIsCheckedAsItsFieldShowsIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const QString stored = QStringLiteral("16885952"); // 192.168.1.1
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"),
                  {{QStringLiteral("Default Gateway"), stored}});
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Default Gateway"));
        QLineEdit *gateway = lineEditOf(row);
        QCOMPARE(gateway->text(), QStringLiteral("192.168.1.1"));
        clickAndType(gateway, typed);
        QTest::keyClick(gateway, Qt::Key_Tab);
        QVERIFY(!gateway->hasFocus());
        QCOMPARE(gateway->text(), typed);
        QVERIFY(row->isModified());
        const bool refused = written.isEmpty();
        const QString refusal = SettingsPage::kInvalidValueText.arg(QStringLiteral("Default Gateway"), typed);
        QCOMPARE(m_page->banner()->isVisible(), refused);
        if (refused)
            QCOMPARE(m_page->banner()->text(), refusal);
        m_emissions.clear();
        QCOMPARE(m_page->applyProperties(), !refused);
        if (refused) {
            QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
            QVERIFY(m_page->banner()->isVisible());
            QCOMPARE(m_page->banner()->text(), refusal);
            QCOMPARE(gateway->text(), QStringLiteral("192.168.1.1"));
            QVERIFY(!row->isModified());
            QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Default Gateway")), stored);
            return;
        }
        QCOMPARE(signalsInOrder().first(), QStringLiteral("properties"));
        QCOMPARE(m_emissions.first().arguments.at(1).value<PropertiesHash_T>(),
                 PropertiesHash_T({{QStringLiteral("Default Gateway"), written}}));
        QCOMPARE(m_model->getDataSupply(1)->getProperty(QStringLiteral("Default Gateway")), written);
        // The field shows what was written, without leading zeros.
        const quint32 number = written.toUInt();
        const QString dotted = QStringLiteral("%1.%2.%3.%4")
                                   .arg(number & 0xFF)
                                   .arg((number >> 8) & 0xFF)
                                   .arg((number >> 16) & 0xFF)
                                   .arg(number >> 24);
        QCOMPARE(gateway->text(), dotted);
        QVERIFY(!row->isModified());
    }

    // Broadcast takes no address: one the check refuses (typed part-way, or
    // the empty address of a keypad that never reported one) is no longer
    // pending or named, and Apply writes the mode alone; a whole address
    // typed before the switch stays pending and is written with the mode. A
    // whole unicast address is written without its leading zeros, and its
    // field then shows what was written.
    void keypadNetworkModeWritesWhatTheRowShows_data()
    {
        QTest::addColumn<QString>("stored");   // the keypad settings' address
        QTest::addColumn<QString>("mode");     // the keypad's stored mode
        QTest::addColumn<QString>("typed");    // empty: nothing typed
        QTest::addColumn<QString>("switches"); // radio buttons clicked after typing
        QTest::addColumn<PropertiesHash_T>("written");
        QTest::addColumn<QString>("shown"); // the address field after Apply
        // The banner once the address is typed (empty: none shown).
        QTest::addColumn<QString>("bannerWhileTyped");
        const QString mode = QStringLiteral("Network Mode");
        const QString address = PropertyNetworkMode::kAddressProperty;
        QTest::newRow("partial address, then Broadcast")
            << QStringLiteral("10.1.2.3") << QStringLiteral("Unicast") << QStringLiteral("10.0.0.") << "Broadcast"
            << PropertiesHash_T({{mode, QStringLiteral("Broadcast")}}) << QStringLiteral("10.1.2.3")
            << QStringLiteral("ERROR: Invalid property value entered.  Unicast IP Address cannot be set to 10.0.0..");
        QTest::newRow("whole address, then Broadcast")
            << QStringLiteral("10.1.2.3") << QStringLiteral("Unicast") << QStringLiteral("10.0.0.9") << "Broadcast"
            << PropertiesHash_T({{mode, QStringLiteral("Broadcast")}, {address, QStringLiteral("10.0.0.9")}})
            << QStringLiteral("10.0.0.9") << QString();
        QTest::newRow("no stored address, Unicast then Broadcast")
            << QString() << QStringLiteral("Broadcast") << QString() << "Unicast,Broadcast"
            << PropertiesHash_T({{mode, QStringLiteral("Broadcast")}}) << QString() << QString();
        QTest::newRow("whole address with leading zeros")
            << QStringLiteral("10.1.2.3") << QStringLiteral("Unicast") << QStringLiteral("010.000.0.05") << ""
            << PropertiesHash_T({{address, QStringLiteral("10.0.0.5")}}) << QStringLiteral("10.0.0.5") << QString();
    }

    void keypadNetworkModeWritesWhatTheRowShows()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QString, switches);
        QFETCH(PropertiesHash_T, written);
        QFETCH(QString, shown);
        QFETCH(QString, bannerWhileTyped);
        // The keypad settings hold this keypad's configuration.
        SystemConfiguration::instance()->setIpAddress(QStringLiteral("10.0.0.30"), false);
        SystemConfiguration::instance()->setDMXUnicastIpAddress(stored, false);
        addSupply(*m_model, 1, QStringLiteral("Keypad"), QStringLiteral("10.0.0.30"),
                  {{QStringLiteral("Network Mode"), mode}}, ModelConstants::kModeVyrexUnicast, 0xFDB60001);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Network Mode"));
        QVERIFY(row);
        QLineEdit *address = lineEditOf(row);
        QCOMPARE(address->text(), stored);
        if (!typed.isEmpty()) {
            clickAndType(address, typed);
            QCOMPARE(m_page->banner()->isVisible() ? m_page->banner()->text() : QString(), bannerWhileTyped);
        }
        const QList<QRadioButton *> buttons = row->findChildren<QRadioButton *>();
        for (const QString &text : switches.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QRadioButton *button = buttons.at(text == QLatin1String("Broadcast") ? 0 : 1);
            QCOMPARE(button->text(), text);
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
            QVERIFY(button->isChecked());
        }
        // No field the user cannot reach is named, and nothing pending holds
        // the mode back.
        QVERIFY(!m_page->banner()->isVisible());
        QVERIFY(row->isModified());
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder().first(), QStringLiteral("properties"));
        QCOMPARE(m_emissions.first().arguments.at(1).value<PropertiesHash_T>(), written);
        QVERIFY(!row->isModified());
        QCOMPARE(address->text(), shown);
        QVERIFY(!m_page->banner()->isVisible());
    }

    // Only a keypad's network mode row reads its address from the keypad
    // settings: any other supply with a network mode shows its own unicast
    // address, and one without such an address is sent the mode alone.
    void networkModeOfOtherSuppliesShowsTheirOwnAddress_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("stored"); // the supply's own address; empty: it has none
        QTest::addColumn<QString>("typed");  // empty: nothing typed
        QTest::addColumn<PropertiesHash_T>("written");
        const QString mode = QStringLiteral("Network Mode");
        const QString address = PropertyNetworkMode::kAddressProperty;
        const QString unicast = QStringLiteral("Unicast");
        QTest::newRow("Ethernet bridge, Unicast")
            << quint64(0x00200001) << QStringLiteral("10.0.0.77") << QString()
            << PropertiesHash_T({{mode, unicast}, {address, QStringLiteral("10.0.0.77")}});
        QTest::newRow("Ethernet bridge, Unicast to a typed address")
            << quint64(0x00200001) << QStringLiteral("10.0.0.77") << QStringLiteral("10.0.0.78")
            << PropertiesHash_T({{mode, unicast}, {address, QStringLiteral("10.0.0.78")}});
        QTest::newRow("supply without a unicast address, Unicast")
            << quint64(0x00110001) << QString() << QString() << PropertiesHash_T({{mode, unicast}});
    }

    void networkModeOfOtherSuppliesShowsTheirOwnAddress()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(PropertiesHash_T, written);
        SystemConfiguration::instance()->setDMXUnicastIpAddress(QStringLiteral("10.0.0.5"), false);
        Properties held = {{QStringLiteral("Network Mode"), QStringLiteral("Broadcast")}};
        if (!stored.isEmpty())
            held.append({PropertyNetworkMode::kAddressProperty, stored});
        addSupply(*m_model, 1, QStringLiteral("Bridge"), QStringLiteral("10.0.0.30"), held,
                  ModelConstants::kModeVyrexUnicast, serial);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Network Mode"));
        QVERIFY(row && row->isVisible());
        QLineEdit *address = lineEditOf(row);
        QCOMPARE(address->text(), stored);
        QCOMPARE(address->isVisible(), !stored.isEmpty());
        QRadioButton *button = row->findChildren<QRadioButton *>().at(1);
        QCOMPARE(button->text(), QStringLiteral("Unicast"));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QVERIFY(button->isChecked());
        if (!typed.isEmpty())
            clickAndType(address, typed);
        QVERIFY(!m_page->banner()->isVisible());
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder().first(), QStringLiteral("properties"));
        QCOMPARE(m_emissions.first().arguments.at(1).value<PropertiesHash_T>(), written);
        QCOMPARE(m_model->getDataSupply(1)->getProperty(PropertyNetworkMode::kAddressProperty),
                 written.value(PropertyNetworkMode::kAddressProperty));
        QVERIFY(!m_page->banner()->isVisible());
    }

    // The row shows the unicast address the selected device holds, dotted:
    // a device read stores it as the device's number, which is shown as the
    // address the write encodes back into that number, so Unicast + Apply
    // sends what the device holds. A keypad shows the keypad settings'
    // address only when the settings are that keypad's; with another
    // keypad's settings it shows its own. 0 is no address: the field is
    // empty and Unicast asks for one. A supply with no such value read shows
    // no field and is sent the mode alone.
    void networkModeShowsTheAddressTheDeviceHolds_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("settingsKeypad"); // whose configuration the keypad settings hold
        QTest::addColumn<QString>("held");           // the device's value; "-": none read
        QTest::addColumn<QString>("shown");          // "-": no address field
        QTest::addColumn<PropertiesHash_T>("written"); // after Unicast + Apply; empty: refused
        const QString mode = QStringLiteral("Network Mode");
        const QString address = PropertyNetworkMode::kAddressProperty;
        const QString unicast = QStringLiteral("Unicast");
        const QString own = QStringLiteral("10.0.0.30");     // the selected device's address
        const QString other = QStringLiteral("10.0.0.31");   // another keypad's
        constexpr quint64 bridge = 0x00200001;
        constexpr quint64 keypad = 0xFDB60001;
        const PropertiesHash_T toTen = {{mode, unicast}, {address, QStringLiteral("10.0.0.5")}};
        QTest::newRow("bridge holding the number") << bridge << other << QStringLiteral("83886090")
                                                   << QStringLiteral("10.0.0.5") << toTen;
        QTest::newRow("bridge holding the number of 10.0.0.200")
            << bridge << other << QStringLiteral("3355443210") << QStringLiteral("10.0.0.200")
            << PropertiesHash_T({{mode, unicast}, {address, QStringLiteral("10.0.0.200")}});
        QTest::newRow("bridge holding a dotted address") << bridge << other << QStringLiteral("10.0.0.5")
                                                         << QStringLiteral("10.0.0.5") << toTen;
        QTest::newRow("bridge holding 0") << bridge << other << QStringLiteral("0") << QString() << PropertiesHash_T();
        QTest::newRow("bridge with no value read") << bridge << other << QStringLiteral("-") << QStringLiteral("-")
                                                   << PropertiesHash_T({{mode, unicast}});
        QTest::newRow("keypad with its own settings") << keypad << own << QStringLiteral("3355443210")
                                                      << QStringLiteral("10.0.0.9")
                                                      << PropertiesHash_T({{mode, unicast},
                                                                           {address, QStringLiteral("10.0.0.9")}});
        QTest::newRow("keypad, another keypad's settings")
            << keypad << other << QStringLiteral("83886090") << QStringLiteral("10.0.0.5") << toTen;
        QTest::newRow("keypad, another keypad's settings, 0")
            << keypad << other << QStringLiteral("0") << QString() << PropertiesHash_T();
        QTest::newRow("keypad, another keypad's settings, no value read")
            << keypad << other << QStringLiteral("-") << QString() << PropertiesHash_T();
    }

    void networkModeShowsTheAddressTheDeviceHolds()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, settingsKeypad);
        QFETCH(QString, held);
        QFETCH(QString, shown);
        QFETCH(PropertiesHash_T, written);
        SystemConfiguration *settings = SystemConfiguration::instance();
        settings->setIpAddress(settingsKeypad, false);
        settings->setDMXUnicastIpAddress(QStringLiteral("10.0.0.9"), false);
        Properties properties = {{QStringLiteral("Network Mode"), QStringLiteral("Broadcast")}};
        if (held != QLatin1String("-"))
            properties.append({PropertyNetworkMode::kAddressProperty, held});
        addSupply(*m_model, 1, QStringLiteral("Device"), QStringLiteral("10.0.0.30"), properties,
                  ModelConstants::kModeVyrexUnicast, serial);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertyWidget *row = m_page->controllerRow(QStringLiteral("Network Mode"));
        QVERIFY(row && row->isVisible());
        QLineEdit *field = lineEditOf(row);
        const bool hasField = shown != QLatin1String("-");
        QCOMPARE(field->isVisible(), hasField);
        if (hasField)
            QCOMPARE(field->text(), shown);
        QRadioButton *button = row->findChildren<QRadioButton *>().at(1);
        QCOMPARE(button->text(), QStringLiteral("Unicast"));
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QVERIFY(button->isChecked());
        m_emissions.clear();
        if (written.isEmpty()) {
            // No address to send: named at once, and Apply sends nothing.
            const QString refusal = SettingsPage::kInvalidValueText.arg(PropertyNetworkMode::kAddressProperty, QString());
            QCOMPARE(m_page->banner()->isVisible() ? m_page->banner()->text() : QString(), refusal);
            QVERIFY(!m_page->applyProperties());
            QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
            QCOMPARE(m_page->banner()->text(), refusal);
            return;
        }
        QVERIFY(!m_page->banner()->isVisible());
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder().first(), QStringLiteral("properties"));
        QCOMPARE(m_emissions.first().arguments.at(1).value<PropertiesHash_T>(), written);
        QCOMPARE(m_emissions.first().arguments.at(0).value<DevicesHash_T>(),
                 DevicesHash_T({{QStringLiteral("10.0.0.30"), {serialNumberToString(serial)}}}));
        // Where the row showed the device's own number, the write encodes
        // what it sends back into that number.
        if (settingsKeypad != QLatin1String("10.0.0.30") && UnicastAddress::numberOf(held)
            && written.contains(PropertyNetworkMode::kAddressProperty))
            QCOMPARE(UnicastAddress::toNumber(written.value(PropertyNetworkMode::kAddressProperty)),
                     *UnicastAddress::numberOf(held));
    }

    void keypadButtonsAreNeverSent()
    {
        addSupply(*m_model, 1, QStringLiteral("Keypad"), QStringLiteral("10.0.0.30"), {},
                  ModelConstants::kModeVyrexUnicast, 0xFDB60001);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        m_page->onPropertyModified(QStringLiteral("Buttons Enabled"), QStringLiteral("0"));
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
    }

    void undoOnEmptyTablesStillReports()
    {
        QSignalSpy reset(m_page, &SettingsPage::resetProperty);
        m_page->undoProperties();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("allReset")}));
    }

    void rowUndoOfTheLastEditReports()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        PropertyWidget *universe = m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"));
        QTest::keyClick(spinOf(universe), Qt::Key_Up);
        m_emissions.clear();
        QTest::mouseClick(universe->findChild<QToolButton *>(QStringLiteral("toolButtonUndo")), Qt::LeftButton);
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("allReset")}));
        QVERIFY(m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("universes")));
    }

    // A supply selected with its fixtures shows the fixtures' values (the
    // fixture view), none of its own: no edit may change the supply. Devices
    // the device write does not take in one write (a supply with fixtures,
    // fixtures of two types, supplies of two types) are refused whole, as the
    // write would refuse them, before anything is stored or sent, and the
    // banner says why. Fixtures of one type, supplies alone, and fixtures of
    // two types whose startup colours put them in writes of their own (with
    // every edit of that apply) are written.
    void devicesNotWrittenTogetherAreRefusedWhole_data()
    {
        QTest::addColumn<QList<quint64>>("lights");
        QTest::addColumn<QList<quint64>>("supplies");
        QTest::addColumn<QStringList>("edits"); // the rows changed ("undo " a row undone), in order
        QTest::addColumn<bool>("refused");
        const QStringList curve{QStringLiteral("Dimming Curve")};
        const QStringList channel{QStringLiteral("Startup Channel 2")};
        using Uids = QList<quint64>;
        QTest::newRow("supply with its fixtures") << Uids{11, 12} << Uids{1} << curve << true;
        // The startup colours would put the supply in a write of its own.
        QTest::newRow("supply with its fixtures, startup channel") << Uids{11, 12} << Uids{1} << channel << true;
        QTest::newRow("USB supply with fixtures") << Uids{11, 12} << Uids{2} << curve << true;
        QTest::newRow("fixtures of two types") << Uids{11, 13} << Uids{} << curve << true;
        QTest::newRow("fixtures of one type") << Uids{11, 12} << Uids{} << curve << false;
        QTest::newRow("fixtures of two types, colours apart") << Uids{11, 13} << Uids{} << channel << false;
        QTest::newRow("fixtures of two types, curve with a startup channel")
            << Uids{11, 13} << Uids{} << channel + curve << false;
        // Each pending edit is checked again when another changes: the
        // channel typed after the curve puts the fixtures apart, and the
        // channel undone puts them back in one write.
        QTest::newRow("fixtures of two types, startup channel after the curve")
            << Uids{11, 13} << Uids{} << curve + channel << false;
        QTest::newRow("fixtures of two types, startup channel undone")
            << Uids{11, 13} << Uids{} << channel + curve + QStringList{QStringLiteral("undo Startup Channel 2")}
            << true;
        QTest::newRow("supply alone") << Uids{} << Uids{1} << curve << false;
        QTest::newRow("supplies of two types") << Uids{} << Uids{1, 3} << curve << true;
        // The USB supply gets its own write, the other the network write.
        QTest::newRow("USB supply beside a network supply") << Uids{} << Uids{1, 2} << curve << false;
        // Written as before: the network refuses what it cannot reach.
        QTest::newRow("supply off the current network") << Uids{} << Uids{4} << curve << false;
    }

    void devicesNotWrittenTogetherAreRefusedWhole()
    {
        QFETCH(QList<quint64>, lights);
        QFETCH(QList<quint64>, supplies);
        QFETCH(QStringList, edits);
        QFETCH(bool, refused);
        const QString curve = QStringLiteral("Dimming Curve");
        const QString channel = QStringLiteral("Startup Channel 2");
        const Properties held = {{curve, QStringLiteral("Linear")}, {channel, QStringLiteral("0")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), held);
        addSupply(*m_model, 2, QStringLiteral("USB"), QStringLiteral("0.0.0.0"), held, ModelConstants::kModeUsb);
        addSupply(*m_model, 3, QStringLiteral("Keypad"), QStringLiteral("10.0.0.30"), held,
                  ModelConstants::kModeVyrexUnicast, 0xFDB60003);
        addSupply(*m_model, 4, QStringLiteral("Elsewhere"), QStringLiteral("10.0.1.20"), held);
        network().onNetwork.remove(QStringLiteral("10.0.1.20"));
        // Two fixtures of one type (Vantor Linear RGB) and one of another
        // (Lumar Linear), each with startup colours of its own.
        for (const auto &[uid, serial] : {std::pair<quint64, quint64>{11, 0x000D0011}, {12, 0x000D0012},
                                          {13, 0x00300013}}) {
            addLight(*m_model, uid, 1,
                     held + Properties{{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                       {QStringLiteral("Startup Channel 1"), QStringLiteral("0")},
                                       {QStringLiteral("Startup Colors"), QString::number(uid * 1000)}},
                     1, QStringLiteral("Fixture"), serial);
        }
        m_page->handleSelectedDevicesChanged(lights, wholeSupplies(supplies), {});
        QCOMPARE(m_page->pageMode(), lights.isEmpty() ? int(SettingsPage::ControllerMode)
                                                      : int(SettingsPage::FixtureMode));
        QList<PropertyWidget *> rows;
        PropertiesHash_T typed;
        for (const QString &edit : edits) {
            const QString undoPrefix = QStringLiteral("undo ");
            const bool undo = edit.startsWith(undoPrefix);
            const QString property = undo ? edit.mid(undoPrefix.size()) : edit;
            PropertyWidget *row = property == channel ? m_page->startupChannelRow(1)
                                : lights.isEmpty()    ? m_page->controllerRow(curve)
                                                      : m_page->fixtureRow(curve);
            QVERIFY(row && row->isVisible());
            if (undo) {
                QTest::mouseClick(row->findChild<QToolButton *>(QStringLiteral("toolButtonUndo")), Qt::LeftButton);
                QVERIFY(!row->isModified());
                typed.remove(property);
                continue;
            }
            QWidget *editor = property == channel ? static_cast<QWidget *>(spinOf(row)) : row->findChild<QComboBox *>();
            QTest::keyClick(editor, property == channel ? Qt::Key_Up : Qt::Key_Down);
            QVERIFY(row->isModified());
            typed.insert(property, m_page->modifiedProperties().value(property));
            QVERIFY(!typed.value(property).isEmpty());
            rows.append(row);
        }
        // Told at once, while the field shows the edit (the fixtures' scan
        // is not complete, which the banner says otherwise).
        const QString shownBanner = m_page->banner()->isVisible() ? m_page->banner()->text() : QString();
        QCOMPARE(shownBanner == SettingsPage::kNotWrittenTogetherText, refused);
        QVERIFY(!shownBanner.contains(SettingsPage::kInvalidValueHeading));
        m_emissions.clear();
        QCOMPARE(m_page->applyProperties(), !refused);
        // The dimming curve and startup channel a device holds.
        const auto stored = [&](quint64 uid) {
            if (const Light *light = m_model->getLight(uid))
                return QStringList{light->getProperty(curve), light->getProperty(channel)};
            const DataSupply *supply = m_model->getDataSupply(uid);
            return QStringList{supply->getProperty(curve), supply->getProperty(channel)};
        };
        QSet<QString> written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            const auto properties = emission.arguments.at(1).value<PropertiesHash_T>();
            for (auto edit = typed.cbegin(); edit != typed.cend(); ++edit)
                QCOMPARE(properties.value(edit.key()), edit.value());
            const auto devices = emission.arguments.at(0).value<DevicesHash_T>();
            // A USB supply's write names it by its key.
            if (emission.arguments.at(2).value<DeviceControlTask::DeviceType>() == DeviceControlTask::CONTROLLER)
                written.unite(QSet<QString>(devices.keyBegin(), devices.keyEnd()));
            for (const QStringList &serials : devices)
                written.unite(QSet<QString>(serials.cbegin(), serials.cend()));
        }
        if (refused) {
            QCOMPARE(written, QSet<QString>());
            QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("allReset")}));
            QVERIFY(m_page->banner()->isVisible());
            QCOMPARE(m_page->banner()->text(), SettingsPage::kNotWrittenTogetherText);
            for (const PropertyWidget *row : std::as_const(rows))
                QVERIFY(!row->isModified());
            QVERIFY(!m_page->hasModifiedProperties());
            for (quint64 uid : {1, 2, 3, 4, 11, 12, 13})
                QCOMPARE(stored(uid), QStringList({QStringLiteral("Linear"), QStringLiteral("0")}));
            QVERIFY(!saveShot(m_page, QStringLiteral("not-written-together-%1")
                                          .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')))
                         .isEmpty());
            return;
        }
        QSet<QString> selected;
        for (quint64 uid : lights)
            selected.insert(m_model->getLight(uid)->getSerialNumberText());
        for (quint64 uid : supplies)
            selected.insert(m_model->getDataSupply(uid)->getSerialNumberText());
        QCOMPARE(written, selected);
        for (quint64 uid : lights + supplies) {
            for (auto edit = typed.cbegin(); edit != typed.cend(); ++edit)
                QCOMPARE(stored(uid).at(edit.key() == curve ? 0 : 1), edit.value());
        }
        QVERIFY(!m_page->banner()->isVisible() || !m_page->banner()->text().startsWith(QStringLiteral("ERROR")));
    }

    // The banner's advice taken: with a supply and its fixtures selected and
    // a refused curve still shown, the user deselects the supply and takes
    // "Apply changes". The apply is refused and nothing stays pending, so
    // the selection change goes ahead (the window keeps the user's click)
    // with the banner still saying why; the fixtures alone then take the
    // curve.
    void deselectingTheSupplyAfterARefusedApplyGoesAhead()
    {
        const QString curve = QStringLiteral("Dimming Curve");
        const Properties held = {{curve, QStringLiteral("Linear")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), held);
        for (const auto &[uid, serial] : {std::pair<quint64, quint64>{11, 0x000D0011}, {12, 0x000D0012}})
            addLight(*m_model, uid, 1, held + Properties{{QStringLiteral("DMX Address"), QStringLiteral("1")}}, 1,
                     QStringLiteral("Fixture"), serial);
        m_page->handleSelectedDevicesChanged({11, 12}, wholeSupplies({1}), {});
        auto *box = m_page->fixtureRow(curve)->findChild<QComboBox *>();
        QTest::keyClick(box, Qt::Key_Down);
        QVERIFY(m_page->fixtureRow(curve)->isModified());
        QCOMPARE(m_page->banner()->text(), SettingsPage::kNotWrittenTogetherText);

        ScriptedPrompter prompter;
        prompter.answerCustom(1); // Apply changes
        m_emissions.clear();
        // The window asks before it lets the tree's selection change.
        QVERIFY(m_page->checkForUnsavedChanges());
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(!m_page->hasModifiedProperties());
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), SettingsPage::kNotWrittenTogetherText);
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
        for (quint64 uid : {11, 12})
            QCOMPARE(m_model->getLight(uid)->getProperty(curve), QStringLiteral("Linear"));
        QCOMPARE(m_model->getDataSupply(1)->getProperty(curve), QStringLiteral("Linear"));

        // The page follows without asking again.
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(box->currentText(), QStringLiteral("Linear"));
        QTest::keyClick(box, Qt::Key_Down);
        const QString typed = m_page->modifiedProperties().value(curve);
        QVERIFY(!typed.isEmpty());
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QStringList written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            QCOMPARE(emission.arguments.at(1).value<PropertiesHash_T>(), PropertiesHash_T({{curve, typed}}));
            for (const QStringList &serials : emission.arguments.at(0).value<DevicesHash_T>())
                written += serials;
        }
        written.sort();
        QCOMPARE(written, QStringList({QStringLiteral("000D0011"), QStringLiteral("000D0012")}));
        QCOMPARE(m_model->getDataSupply(1)->getProperty(curve), QStringLiteral("Linear"));
    }

    // Fixtures the device write has no path to (no serial number, or one the
    // dictionary does not know), such as those of an sACN or an Art-Net
    // output, are written over no network: the rows' own rules decide what
    // they take, and an applied value goes into the model and the saved map,
    // with nothing sent for them (no write the device write would fail). A
    // fixture the write reaches, selected with them, is still written.
    void fixturesNoWriteReachesKeepTheirEditsInTheMap_data()
    {
        QTest::addColumn<QList<quint64>>("lights");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("sent"); // the serials of the network write
        using Uids = QList<quint64>;
        QTest::newRow("no serial, sACN output") << Uids{21} << QStringLiteral("20") << QStringList();
        QTest::newRow("no serial, Art-Net output") << Uids{22} << QStringLiteral("300") << QStringList();
        QTest::newRow("no serial, both outputs") << Uids{21, 22} << QStringLiteral("512") << QStringList();
        QTest::newRow("unknown serial") << Uids{23} << QStringLiteral("7") << QStringList();
        QTest::newRow("no serial, with a fixture the write reaches")
            << Uids{21, 24} << QStringLiteral("40") << QStringList{QStringLiteral("000D0024")};
    }

    void fixturesNoWriteReachesKeepTheirEditsInTheMap()
    {
        QFETCH(QList<quint64>, lights);
        QFETCH(QString, typed);
        QFETCH(QStringList, sent);
        const QString address = QStringLiteral("DMX Address");
        const Properties at9 = {{address, QStringLiteral("10")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        DataSupply *sacn = addSupply(*m_model, 5, QStringLiteral("sACN"), QStringLiteral("10.0.0.60"), {},
                                     ModelConstants::kModeSacn);
        DataSupply *artNet = addSupply(*m_model, 6, QStringLiteral("Art-Net"), QStringLiteral("10.0.0.61"), {},
                                       ModelConstants::kModeArtNet);
        QVERIFY(sacn && artNet);
        sacn->setSerialNumber(0);
        artNet->setSerialNumber(0);
        QVERIFY(sacn->isSacnOrArtNetOutput() && artNet->isSacnOrArtNetOutput());
        const auto addFixture = [&](quint64 uid, quint64 supply, quint64 serial) {
            Light *light = addLight(*m_model, uid, supply, at9, 1, QStringLiteral("Fixture"), serial);
            if (light && serial == 0)
                light->setSerialNumber(0); // addLight gives 0 a serial of its own
            return light;
        };
        QVERIFY(addFixture(21, 5, 0));
        QVERIFY(addFixture(22, 6, 0));
        QVERIFY(addFixture(23, 5, 0x01000001));
        QVERIFY(addFixture(24, 1, 0x000D0024));
        QCOMPARE(m_model->getLight(21)->getChannel(), 9);

        m_page->handleSelectedDevicesChanged(lights, {}, {});
        QVERIFY(activate(m_page));
        QSpinBox *dmx = spinOf(m_page->dmxAddressRow());
        QVERIFY(dmx->isVisible());
        clickAndType(dmx, typed);
        QTest::keyClick(dmx, Qt::Key_Tab);
        QVERIFY(!m_page->banner()->isVisible() || !m_page->banner()->text().startsWith(QStringLiteral("ERROR")));
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QStringList written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            QCOMPARE(emission.arguments.at(1).value<PropertiesHash_T>(), PropertiesHash_T({{address, typed}}));
            for (const QStringList &serials : emission.arguments.at(0).value<DevicesHash_T>())
                written += serials;
        }
        QCOMPARE(written, sent);
        for (quint64 uid : lights)
            QCOMPARE(m_model->getLight(uid)->getProperty(address), typed);

        // Saved and opened again: the file holds the new addresses.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("outputs.map"));
        QVERIFY(m_model->saveMap(path, m_model->getDataSupplies().keys(), m_model->getLights().keys()));
        MapModel reopened;
        QVERIFY(reopened.openMap(path, NetworkInfo{}));
        for (quint64 uid : {21, 22, 23, 24}) {
            const Light *light = reopened.getLight(uid);
            QVERIFY(light);
            const QString expected = lights.contains(uid) ? typed : QStringLiteral("10");
            QCOMPARE(light->getProperty(address), expected);
            QCOMPARE(light->getChannel(), expected.toInt() - 1);
        }
    }

    // An apply stores a device setting of devices no write reaches (no
    // serial, or a serial the dictionary does not know) in the map only, by
    // design, and writes the others. The banner then names those devices,
    // by name and serial, in one notice per apply; an apply that writes
    // every device (over the network or USB) says nothing.
    void devicesNoWriteReachesAreToldOncePerApply_data()
    {
        QTest::addColumn<QList<quint64>>("lights");
        QTest::addColumn<QList<quint64>>("supplies");
        QTest::addColumn<QString>("banner"); // empty: none shown
        QTest::addColumn<QStringList>("sent"); // the serials of every write emitted
        using Uids = QList<quint64>;
        const QString one = SettingsPage::kMapOnlyDeviceText;
        const QString several = SettingsPage::kMapOnlyDevicesText;
        QTest::newRow("no serial, sACN output")
            << Uids{21} << Uids{} << one.arg(QStringLiteral("Spot 21 (no serial)")) << QStringList();
        QTest::newRow("unknown serial, Vyrex supply")
            << Uids{25} << Uids{} << one.arg(QStringLiteral("Spot 25 (01000001)")) << QStringList();
        QTest::newRow("several, one notice")
            << Uids{25, 21, 22} << Uids{}
            << several.arg(QStringLiteral("Spot 25 (01000001), Spot 21 (no serial), Spot 22 (no serial)"))
            << QStringList();
        QTest::newRow("with fixtures the write reaches")
            << Uids{24, 21, 26} << Uids{} << one.arg(QStringLiteral("Spot 21 (no serial)"))
            << QStringList{QStringLiteral("000D0024"), QStringLiteral("000D0026")};
        QTest::newRow("every fixture written")
            << Uids{24, 26} << Uids{} << QString()
            << QStringList{QStringLiteral("000D0024"), QStringLiteral("000D0026")};
        QTest::newRow("USB fixture") << Uids{27} << Uids{} << QString() << QStringList{QStringLiteral("000D0027")};
        QTest::newRow("supply without a serial")
            << Uids{} << Uids{5} << one.arg(QStringLiteral("sACN (no serial)")) << QStringList();
        QTest::newRow("supply written") << Uids{} << Uids{1} << QString() << QStringList{QStringLiteral("00120001")};
    }

    void devicesNoWriteReachesAreToldOncePerApply()
    {
        QFETCH(QList<quint64>, lights);
        QFETCH(QList<quint64>, supplies);
        QFETCH(QString, banner);
        QFETCH(QStringList, sent);
        const QString curve = QStringLiteral("Dimming Curve");
        const QString blinkscan = QStringLiteral("Powerup Blinkscan");
        const Properties held = {{QStringLiteral("DMX Address"), QStringLiteral("10")}, {curve, QStringLiteral("Linear")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), {{blinkscan, QStringLiteral("0")}});
        DataSupply *sacn = addSupply(*m_model, 5, QStringLiteral("sACN"), QStringLiteral("10.0.0.60"),
                                     {{blinkscan, QStringLiteral("0")}}, ModelConstants::kModeSacn);
        DataSupply *artNet = addSupply(*m_model, 6, QStringLiteral("Art-Net"), QStringLiteral("10.0.0.61"), {},
                                       ModelConstants::kModeArtNet);
        QVERIFY(addSupply(*m_model, 7, QStringLiteral("USB"), QStringLiteral("0.0.0.0"), {}, ModelConstants::kModeUsb));
        QVERIFY(sacn && artNet);
        sacn->setSerialNumber(0);
        artNet->setSerialNumber(0);
        const auto addFixture = [&](quint64 uid, quint64 supply, quint64 serial) {
            Light *light = addLight(*m_model, uid, supply, held, 1, QStringLiteral("Spot %1").arg(uid), serial);
            if (light && serial == 0)
                light->setSerialNumber(0); // addLight gives 0 a serial of its own
            return light;
        };
        QVERIFY(addFixture(21, 5, 0));
        QVERIFY(addFixture(22, 6, 0));
        QVERIFY(addFixture(24, 1, 0x000D0024));
        QVERIFY(addFixture(25, 1, 0x01000001));
        QVERIFY(addFixture(26, 1, 0x000D0026));
        QVERIFY(addFixture(27, 7, 0x000D0027));

        m_page->handleSelectedDevicesChanged(lights, wholeSupplies(supplies), {});
        QVERIFY(activate(m_page));
        QString edited = curve;
        if (lights.isEmpty()) {
            edited = blinkscan;
            auto *box = m_page->controllerRow(blinkscan)->findChild<QCheckBox *>();
            QVERIFY(box && box->isVisible());
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
        } else {
            auto *combo = m_page->fixtureRow(curve)->findChild<QComboBox *>();
            QVERIFY(combo && combo->isVisible());
            QTest::keyClick(combo, Qt::Key_Down);
        }
        // Nothing is told before the apply (a fixture with only some of its
        // properties read has the page say so: that banner is put away).
        QVERIFY(!m_page->banner()->isVisible() || !m_page->banner()->text().startsWith(QStringLiteral("NOTE")));
        QVERIFY(!m_page->banner()->isVisible() || !m_page->banner()->text().startsWith(QStringLiteral("ERROR")));
        m_page->hideNotificationBanner();
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QStringList written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            for (const QStringList &serials : emission.arguments.at(0).value<DevicesHash_T>())
                written += serials;
        }
        written.sort();
        QCOMPARE(written, sent);
        // The edit is taken, also by the devices it reaches in the map only.
        const QString value = lights.isEmpty() ? QStringLiteral("1")
                                               : m_page->fixtureRow(curve)->findChild<QComboBox *>()->currentText();
        for (quint64 uid : lights)
            QCOMPARE(m_model->getLight(uid)->getProperty(edited), value);
        for (quint64 uid : supplies)
            QCOMPARE(m_model->getDataSupply(uid)->getProperty(edited), value);
        QCOMPARE(m_page->banner()->isVisible() ? m_page->banner()->text() : QString(), banner);
        QVERIFY(!saveShot(m_page, QStringLiteral("map-only-notice-%1").arg(QString::fromLatin1(QTest::currentDataTag())))
                     .isEmpty());
        // The writes of the apply end and the page is refreshed (the map
        // builder asks for it): the notice stays for its time, then goes.
        m_page->refreshCurrentPage();
        const QString afterRefresh = m_page->banner()->isVisible() ? m_page->banner()->text() : QString();
        if (banner.isEmpty())
            QVERIFY2(!afterRefresh.startsWith(QStringLiteral("NOTE")), qPrintable(afterRefresh));
        else
            QCOMPARE(afterRefresh, banner);
        if (!banner.isEmpty()) {
            m_clock->advance(SettingsPage::kMapOnlyBannerMs);
            QVERIFY(!m_page->banner()->isVisible());
            m_page->refreshCurrentPage();
            QVERIFY(!m_page->banner()->isVisible() || m_page->banner()->text() != banner);
        }
        // A later apply with nothing pending tells nothing new.
        m_page->hideNotificationBanner();
        QVERIFY(m_page->applyProperties());
        QVERIFY(!m_page->banner()->isVisible());
    }

    // "Apply changes", answered when the selection changes with an edit
    // pending, applies it: the notice of the devices it stored the edit on
    // in the map only stays over the page of the new selection. "Clear
    // changes" stores nothing and tells nothing; a notice of an earlier
    // apply goes with a selection change as every message does.
    void mapOnlyNoticeOfAnApplyAtASelectionChange_data()
    {
        QTest::addColumn<int>("answer");         // the custom button: 0 clear, 1 apply
        QTest::addColumn<QList<quint64>>("lights"); // selected next, with supply 1 when empty
        QTest::addColumn<bool>("told");
        QTest::addColumn<bool>("byWindow"); // the window asks before the page hears of the selection
        using Uids = QList<quint64>;
        QTest::newRow("apply, then a supply") << 1 << Uids{} << true << false;
        QTest::newRow("apply, then a fixture") << 1 << Uids{24} << true << false;
        QTest::newRow("clear, then a supply") << 0 << Uids{} << false << false;
        QTest::newRow("window asks, apply, then a supply") << 1 << Uids{} << true << true;
        QTest::newRow("window asks, apply, then a fixture") << 1 << Uids{24} << true << true;
        QTest::newRow("window asks, clear, then a supply") << 0 << Uids{} << false << true;
    }

    void mapOnlyNoticeOfAnApplyAtASelectionChange()
    {
        QFETCH(int, answer);
        QFETCH(QList<quint64>, lights);
        QFETCH(bool, told);
        QFETCH(bool, byWindow);
        const QString blinkscan = QStringLiteral("Powerup Blinkscan");
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), {{blinkscan, QStringLiteral("0")}});
        DataSupply *sacn = addSupply(*m_model, 5, QStringLiteral("sACN"), QStringLiteral("10.0.0.60"),
                                     {{blinkscan, QStringLiteral("0")}}, ModelConstants::kModeSacn);
        QVERIFY(sacn);
        sacn->setSerialNumber(0);
        QVERIFY(addLight(*m_model, 24, 1,
                         {{QStringLiteral("DMX Address"), QStringLiteral("10")},
                          {QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}},
                         1, QStringLiteral("Spot 24"), 0x000D0024));
        const auto editBlinkscan = [&] {
            m_page->handleSelectedDevicesChanged({}, wholeSupplies({5}), {});
            auto *box = m_page->controllerRow(blinkscan)->findChild<QCheckBox *>();
            QVERIFY(box && box->isVisible());
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
            QVERIFY(m_page->hasModifiedProperties());
        };
        QVERIFY(activate(m_page));
        editBlinkscan();
        if (QTest::currentTestFailed())
            return;
        const QString notice = SettingsPage::kMapOnlyDeviceText.arg(QStringLiteral("sACN (no serial)"));
        ScriptedPrompter prompter;
        prompter.answerCustom(answer);
        if (byWindow)
            QVERIFY(m_page->checkForUnsavedChanges());
        m_page->handleSelectedDevicesChanged(lights, lights.isEmpty() ? wholeSupplies({1}) : wholeSupplies({}), {});
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(m_model->getDataSupply(5)->getProperty(blinkscan), told ? QStringLiteral("1") : QStringLiteral("0"));
        const QString shown = m_page->banner()->isVisible() ? m_page->banner()->text() : QString();
        if (told)
            QCOMPARE(shown, notice);
        else
            QVERIFY2(!shown.startsWith(QStringLiteral("NOTE: This change")), qPrintable(shown));
        if (!told)
            return;
        // Its time still runs out.
        m_clock->advance(SettingsPage::kMapOnlyBannerMs);
        QVERIFY(!m_page->banner()->isVisible());

        // A notice of an apply made before goes with the next selection.
        editBlinkscan();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_page->applyProperties());
        QCOMPARE(m_page->banner()->isVisible() ? m_page->banner()->text() : QString(),
                 SettingsPage::kMapOnlyDeviceText.arg(QStringLiteral("sACN (no serial)")));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(!m_page->banner()->isVisible());
        QCOMPARE(prompter.asked().size(), 1);
    }

    // Fixtures some of which leave the model while an edit is pending: 21 of
    // an sACN output, without a serial (the edit goes into the map only), and
    // 24, 25, 26 behind a supply the write reaches.
    void addFixturesThatMayLeave()
    {
        const Properties held = {{QStringLiteral("DMX Address"), QStringLiteral("10")},
                                 {QStringLiteral("Dimming Curve"), QStringLiteral("Linear")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        DataSupply *sacn = addSupply(*m_model, 5, QStringLiteral("sACN"), QStringLiteral("10.0.0.60"), {},
                                     ModelConstants::kModeSacn);
        QVERIFY(sacn);
        sacn->setSerialNumber(0);
        Light *withoutSerial = addLight(*m_model, 21, 5, held, 1, QStringLiteral("Spot 21"), 0);
        QVERIFY(withoutSerial);
        withoutSerial->setSerialNumber(0); // addLight gives 0 a serial of its own
        const QList<std::pair<quint64, quint64>> written = {{24, 0x000D0024}, {25, 0x000D0025}, {26, 0x000D0026}};
        for (const auto &[uid, serial] : written)
            QVERIFY(addLight(*m_model, uid, 1, held, 1, QStringLiteral("Spot %1").arg(uid), serial));
    }

    // The dimming curve's next entry chosen; empty when its row is not shown.
    QString chooseNextCurve()
    {
        PropertyWidget *row = m_page->fixtureRow(QStringLiteral("Dimming Curve"));
        auto *combo = row ? row->findChild<QComboBox *>() : nullptr;
        if (!combo || !combo->isVisible())
            return {};
        QTest::keyClick(combo, Qt::Key_Down);
        return combo->currentText();
    }

    // A fixture that leaves with an edit pending is named by the banner as
    // the map-only notice names it: its name and serial, "no serial" for
    // none.
    void aLeftFixtureIsNamedAsTheNoticesNameIt_data()
    {
        QTest::addColumn<quint64>("leaving");
        QTest::addColumn<QString>("named");
        QTest::newRow("no serial") << quint64(21) << QStringLiteral("Spot 21 (no serial)");
        QTest::newRow("serial") << quint64(26) << QStringLiteral("Spot 26 (000D0026)");
    }

    void aLeftFixtureIsNamedAsTheNoticesNameIt()
    {
        QFETCH(quint64, leaving);
        QFETCH(QString, named);
        addFixturesThatMayLeave();
        if (QTest::currentTestFailed())
            return;
        m_page->handleSelectedDevicesChanged({leaving, 24}, {}, {});
        QVERIFY(activate(m_page));
        QVERIFY(!chooseNextCurve().isEmpty());
        m_model->deleteLight(leaving);
        m_page->handleSelectedDevicesChanged({24}, {}, {});
        QVERIFY(m_page->hasModifiedProperties());
        QVERIFY(m_page->banner()->isVisible());
        QCOMPARE(m_page->banner()->text(), SettingsPage::kEditsDroppedForOneText.arg(named));
    }

    // One of three fixtures leaves with an edit pending: the edited row keeps
    // the value chosen and its mark, and Apply writes it to the two left
    // only.
    void theFixturesLeftKeepTheEditAndApplyGoesToThemOnly()
    {
        addFixturesThatMayLeave();
        if (QTest::currentTestFailed())
            return;
        m_page->handleSelectedDevicesChanged({24, 25, 26}, {}, {});
        QVERIFY(activate(m_page));
        const QString curve = chooseNextCurve();
        QVERIFY(!curve.isEmpty());
        m_model->deleteLight(25);
        m_page->handleSelectedDevicesChanged({24, 26}, {}, {});
        PropertyWidget *row = m_page->fixtureRow(QStringLiteral("Dimming Curve"));
        QCOMPARE(row->findChild<QComboBox *>()->currentText(), curve);
        QVERIFY(row->isModified());
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QStringList written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            QCOMPARE(emission.arguments.at(1).value<PropertiesHash_T>(),
                     PropertiesHash_T({{QStringLiteral("Dimming Curve"), curve}}));
            for (const QStringList &serials : emission.arguments.at(0).value<DevicesHash_T>())
                written += serials;
        }
        written.sort();
        QCOMPARE(written, QStringList({QStringLiteral("000D0024"), QStringLiteral("000D0026")}));
    }

    // As the window settles a selection change: the question for a change
    // to 26, 24 deleted while it is open, "Apply changes". The edit goes to
    // 21 in the map only, and the page of 26 still says so beside naming
    // the fixture that left.
    void aMapOnlyApplyIsToldWhenAFixtureLeftUnderTheQuestion()
    {
        addFixturesThatMayLeave();
        if (QTest::currentTestFailed())
            return;
        m_page->handleSelectedDevicesChanged({21, 24}, {}, {});
        QVERIFY(activate(m_page));
        const QString curve = chooseNextCurve();
        QVERIFY(!curve.isEmpty());
        ScriptedPrompter prompter;
        prompter.answerCustom(1, [this] { m_model->deleteLight(24); });
        QVERIFY(m_page->checkForUnsavedChanges());
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(m_model->getLight(21)->getProperty(QStringLiteral("Dimming Curve")), curve);
        m_page->handleSelectedDevicesChanged({26}, {}, {});
        const QString shown = m_page->banner()->isVisible() ? m_page->banner()->text() : QString();
        QVERIFY2(shown.contains(SettingsPage::kMapOnlyDeviceText.arg(QStringLiteral("Spot 21 (no serial)"))),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Spot 24 (000D0024)")), qPrintable(shown));
    }

    // The cells follow the head at one channel count apart: an address whose
    // last cell would start past the universe is refused, nothing written.
    void cellsNeverSpreadPastTheUniverse()
    {
        const QList<Light *> cells = addStrip();
        m_page->handleSelectedDevicesChanged({11, 12, 13, 14}, {}, {});
        typeDmxAddress(QStringLiteral("510"));
        m_emissions.clear();
        QVERIFY(!m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
        QCOMPARE(m_page->banner()->text(),
                 QStringLiteral("ERROR: Invalid property value entered.  DMX Address cannot be set to 510."));
        QCOMPARE(m_model->getLight(11)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("1"));
        QCOMPARE(cells.at(2)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("10"));
        typeDmxAddress(QStringLiteral("503"));
        QVERIFY(m_page->applyProperties());
        QCOMPARE(cells.at(2)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("512"));
    }

    // Each light's write carries its own startup colours: the colours of
    // one light never reach another.
    void startupChannelKeepsEachLightsColours()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        for (quint64 uid : {11, 12}) {
            addLight(*m_model, uid, 1, {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                        {QStringLiteral("Startup Colors"), QString::number(uid * 1000)},
                                        {QStringLiteral("Startup Channel 1"), QStringLiteral("0")},
                                        {QStringLiteral("Startup Channel 2"), QStringLiteral("0")}});
        }
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        QTest::keyClick(spinOf(m_page->startupChannelRow(1)), Qt::Key_Up);
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QSet<QString> written;
        for (const Emission &emission : std::as_const(m_emissions)) {
            if (emission.signal != QStringLiteral("properties"))
                continue;
            const auto properties = emission.arguments.at(1).value<PropertiesHash_T>();
            QCOMPARE(properties.value(QStringLiteral("Startup Channel 2")), QStringLiteral("1"));
            for (const QStringList &serials : emission.arguments.at(0).value<DevicesHash_T>()) {
                for (const QString &serial : serials) {
                    const Light *light = serial == m_model->getLight(11)->getSerialNumberText() ? m_model->getLight(11)
                                                                                               : m_model->getLight(12);
                    QCOMPARE(serial, light->getSerialNumberText());
                    QCOMPARE(properties.value(QStringLiteral("Startup Colors")),
                             light->getProperty(QStringLiteral("Startup Colors")));
                    written.insert(serial);
                }
            }
        }
        QCOMPARE(written.size(), 2);
    }

    // A supply whose ports are all of the alternate type shows its startup
    // channels: an edit there is pending like any other. A map change (a
    // device's reply) keeps it on the screen, a selection change asks about
    // it, and it never reaches the supply selected next.
    void startupChannelEditOfASupplyStaysShownAndIsAskedAbout_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a number it takes") << QStringLiteral("9");
        QTest::newRow("a refused number") << QStringLiteral("-5");
    }

    void startupChannelEditOfASupplyStaysShownAndIsAskedAbout()
    {
        QFETCH(QString, typed);
        const QString channelName = QStringLiteral("Startup Channel 1");
        for (const quint64 uid : {quint64(1), quint64(2)}) {
            DataSupply *supply = addSupply(*m_model, uid, QStringLiteral("Supply %1").arg(uid),
                                           QStringLiteral("10.0.0.2%1").arg(uid), {{channelName, QStringLiteral("7")}});
            supply->setPortCount(1);
            supply->setPortType(0, ModelConstants::kPortTypeAlternate);
        }
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        QVERIFY(activate(m_page));
        PropertySpinBox *row = m_page->startupChannelRow(0);
        QSpinBox *channel = spinOf(row);
        QVERIFY(channel->isVisible());
        QCOMPARE(channel->text(), QStringLiteral("7"));
        clickAndType(channel, typed);
        QTest::keyClick(channel, Qt::Key_Tab);
        QCOMPARE(m_page->modifiedProperties().value(channelName), typed);
        QVERIFY(m_page->hasModifiedProperties());

        // The supply's reply to a read restates its value.
        m_model->getDataSupply(1)->setProperty(channelName, QStringLiteral("7"));
        m_page->refreshCurrentPage();
        QCOMPARE(channel->text(), typed);
        QVERIFY(row->isModified());
        QCOMPARE(m_page->modifiedProperties().value(channelName), typed);
        QVERIFY(!saveShot(m_page, QStringLiteral("startup-edit-after-reply-%1").arg(typed)).isEmpty());

        ScriptedPrompter prompter;
        prompter.answerCustom(0); // Clear changes
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(channel->text(), QStringLiteral("7"));
        QVERIFY(!m_page->modifiedProperties().contains(channelName));
        QTest::keyClick(spinOf(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))), Qt::Key_Up);
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
        QCOMPARE(m_model->getDataSupply(2)->getProperty(channelName), QStringLiteral("7"));
    }

    // A map change rebuilds the supply's rows but keeps an edit that is still
    // pending on the screen: an edit the user can no longer see would be
    // written with the next apply, to whatever is selected then.
    void refreshKeepsAPendingEditShown()
    {
        const Properties blinkscanOff = {{QStringLiteral("Powerup Blinkscan"), QStringLiteral("0")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), blinkscanOff);
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"), blinkscanOff);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        auto *blinkscan = m_page->controllerRow(QStringLiteral("Powerup Blinkscan"))->findChild<QCheckBox *>();
        QTest::mouseClick(blinkscan, Qt::LeftButton, {}, QPoint(10, blinkscan->height() / 2));
        m_page->refreshCurrentPage();
        QVERIFY(blinkscan->isChecked());
        QVERIFY(m_page->hasModifiedProperties());
        ScriptedPrompter prompter;
        prompter.answerCustom(0);
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        QCOMPARE(prompter.asked().size(), 1);
        QVERIFY(!blinkscan->isChecked());
        QTest::keyClick(spinOf(m_page->controllerRow(QStringLiteral("VYREX_UNIVERSE"))), Qt::Key_Up);
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QVERIFY(!signalsInOrder().contains(QStringLiteral("properties")));
        QCOMPARE(m_model->getDataSupply(2)->getProperty(QStringLiteral("Powerup Blinkscan")), QStringLiteral("0"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // A wait that ends early because the program is quitting stops the
    // apply: the later writes are not sent back to back without their
    // spacing, and the apply does not report success.
    void quitDuringAWaitStopsTheApply()
    {
        QuitAskedClock quitting(1000);
        m_page->setClock(&quitting);
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("Name")), QStringLiteral("Foyer"));
        typeInto(headerEdit(QStringLiteral("IP Address")), QStringLiteral("10.0.0.40"));
        m_emissions.clear();
        const bool applied = m_page->applyProperties();
        m_page->setClock(m_clock);
        QVERIFY(!applied);
        QCOMPARE(signalsInOrder(), QStringList());
        QCOMPARE(m_model->getDataSupply(1)->getName(), QStringLiteral("Lobby"));
        QVERIFY(m_page->isEnabled());
    }

    // The selection may change while the writes are spaced out (the tree
    // follows the model): the devices reported clean are those written.
    void selectionChangeDuringTheWaitsReportsTheWrittenDevices()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"));
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        typeInto(headerEdit(QStringLiteral("Name")), QStringLiteral("Foyer"));
        m_clock->singleShot(SettingsPage::kNamesWaitMs / 2, m_page, [this] {
            m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        });
        m_emissions.clear();
        QVERIFY(m_page->applyProperties());
        QCOMPARE(signalsInOrder(), QStringList({QStringLiteral("names"), QStringLiteral("apply"),
                                                QStringLiteral("allReset")}));
        QCOMPARE(m_emissions.at(0).arguments.at(0).value<Table>(),
                 entry(QStringLiteral("10.0.0.20"), QStringLiteral("Foyer")));
        const auto supplies = m_emissions.at(2).arguments.at(0).value<QSet<DataSupply *>>();
        QCOMPARE(supplies, QSet<DataSupply *>({m_model->getDataSupply(1)}));
        QCOMPARE(headerEdit(QStringLiteral("Name"))->text(), QStringLiteral("Stairs"));
    }

private:
    // A four-cell fixture with three channels per cell at 1, 4, 7 and 10
    // (head uid 11, cells 12 to 14); returns the three cells.
    QList<Light *> addStrip()
    {
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"));
        const Properties head = {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                 {QStringLiteral("Pixel Cell Count"), QStringLiteral("4")}};
        addLight(*m_model, 11, 1, head, 1, QStringLiteral("Strip"), 0x00300100);
        QList<Light *> cells;
        for (int cell = 1; cell <= 3; ++cell) {
            Light *node = addLight(*m_model, 11 + cell, 1, {{QStringLiteral("DMX Address"), QString::number(1 + 3 * cell)}},
                                   1, QStringLiteral("Strip"), 0x00300100);
            node->assignNewNodeId();
            cells.append(node);
        }
        return cells;
    }

    void typeDmxAddress(const QString &text)
    {
        QSpinBox *dmx = spinOf(m_page->dmxAddressRow());
        dmx->setFocus();
        QTest::keyClick(dmx, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dmx, text);
    }

    void record()
    {
        const auto add = [this](const QString &name) {
            return [this, name](auto... arguments) {
                m_emissions.append({name, m_clock->now(), {QVariant::fromValue(arguments)...}});
            };
        };
        connect(m_page, &SettingsPage::signalPropertiesChanged, this, add(QStringLiteral("properties")));
        connect(m_page, &SettingsPage::signalDataSupplyNamesChanged, this, add(QStringLiteral("names")));
        connect(m_page, &SettingsPage::signalDataSupplyUniversesChanged, this, add(QStringLiteral("universes")));
        connect(m_page, &SettingsPage::signalDataSupplyIPAddressesChanged, this, add(QStringLiteral("addresses")));
        connect(m_page, &SettingsPage::applyProperty, this, add(QStringLiteral("apply")));
        connect(m_page, &SettingsPage::signalAllPropertiesReset, this, add(QStringLiteral("allReset")));
    }

    QStringList signalsInOrder() const
    {
        QStringList names;
        for (const Emission &emission : m_emissions)
            names.append(emission.signal);
        return names;
    }

    QLineEdit *headerEdit(const QString &name)
    {
        for (PropertyLineEdit *row : m_page->findChildren<PropertyLineEdit *>()) {
            if (row->propertyName() == name)
                return lineEditOf(row);
        }
        return nullptr;
    }

    ManualClock *m_clock = nullptr;
    MapModel *m_model = nullptr;
    SettingsPage *m_page = nullptr;
    QList<Emission> m_emissions;
};

QTEST_MAIN(TestSettingsPageApply)
#include "tst_settingspageapply.moc"
