// The demo supply of the user guide in the real main window, at the real
// schedule: the start-up question answered with "Discover and read
// automatically" shows every fixture at the address it holds (tree,
// settings page, File > Export fixtures); a hand-added supply whose serial
// the map already holds is refused with the reason; paused light output is
// told on the test page and nothing with the typed value reaches the supply
// until it is resumed; and a read of the supply after it stopped answering
// ends with the device marked unread, the activity row in error and a box
// that says so.
#include "adddeviceswindow.h"
#include "datasupply.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "dmxmapchannel.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"
#include "light.h"
#include "mapbuilder.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "networkinterfacewidget.h"
#include "notificationbanner.h"
#include "propertylineedit.h"
#include "propertyspinbox.h"
#include "settingspage.h"
#include "solvane.h"
#include "testpage.h"

#include "activitymonitoritem.h"
#include "activitymonitormodel.h"
#include "activityrows.h"
#include "dialogdriver.h"
#include "dmxmaptestsupport.h"
#include "labpeer.h"
#include "mainwindowlab.h"
#include "offlinetestsupport.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace DmxMapTest;

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
// The fixture on Port 2 (a Vantor Cove RGBW): its description gives its LED
// chemistry, so a read has a value for it without asking it.
constexpr quint64 kDescribedFixture = 0x000E0001;
// The DMX address each fixture of the demo file holds (VyrexCli
// discover-lights shows the same): the Vantor Linear fixtures keep it less
// one in EEPROM 64 and 65 (1, 4, 7), the Cove RGBW the address itself (1).
const QHash<quint64, int> kHeldAddresses = {{0x000D0001, 2}, {0x000D0002, 5}, {0x000D0003, 8}, {0x000E0001, 1}};
// A run of hand-added supplies whose second serial is the demo supply's.
const QString kCollidingSerial = QStringLiteral("120000");
const QString kFreeAddress = QStringLiteral("10.0.0.1");
// The test page: the channel typed into (the first fixture's first) and
// its value; how long the record is watched for frames while paused.
constexpr int kChannel = 1;
constexpr int kValue = 200;
constexpr int kPausedWatchMs = 1500;
// Values typed out of range on the settings page, the banner that refuses
// them, the datagrams that would carry a write (a supply's own settings, or
// a fixture's address programmed through DMX frames; no page sends light
// data while the settings page is current), how long the record is watched
// for them, and the fixture then moved to an address in range.
const QString kRefusedAddress = QStringLiteral("198.18.0.300");
const QString kRefusedDmx = QStringLiteral("600");
const QString kRefusedText = QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.");
const QStringList kWriteKinds = {QStringLiteral("Set"), QStringLiteral("SetIp"), QStringLiteral("SetUniverse"),
                                 QStringLiteral("SetIdString"), QStringLiteral("RdmSet"), QStringLiteral("DMXOut"),
                                 QStringLiteral("PortOut"),     QStringLiteral("PortOutSync")};
constexpr int kRefusedWatchMs = 3000;
constexpr int kQuietMs = 1000;
constexpr quint64 kMovedFixture = 0x000D0002;
constexpr int kNewDmx = 20;
constexpr int kDmxLowByte = 64;
constexpr int kDmxHighByte = 65;
// The device protocol's message header, before every body.
constexpr int kHeaderBytes = 12;
// A read of a device that answers nothing: every property fails after the
// read interface's resends (about a second each); the wait allows for the
// supply's and its fixtures' properties.
constexpr int kSilentReadWaitMs = 240000;

// An exported fixture line: "ip, name, serial, address, port, nodes".
QHash<quint64, int> exportedAddresses(const QString &fileName)
{
    QHash<quint64, int> addresses;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return addresses;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char(','));
        for (QString &field : fields)
            field = field.trimmed().remove(QLatin1Char('"'));
        if (fields.size() > 3)
            addresses.insert(fields.at(2).toULongLong(nullptr, 16), fields.at(3).toInt());
    }
    return addresses;
}

QPushButton *dialogButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

} // namespace

class TestDemoSupplyLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestDemoSupplyLab() : Fixture(kSupplyUid) {}

private:
    QTemporaryDir m_files;

    // The demo file's first supply (the keypad beside it is left out), at
    // the lab peer's address.
    static QJsonObject demoSupply()
    {
        QFile file(QStringLiteral(DEMO_DEVICES));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QStringLiteral("supplies"))
            .toArray()
            .at(0)
            .toObject();
    }

    QJsonObject configuration() const
    {
        QJsonObject supply = demoSupply();
        if (supply.isEmpty())
            return {};
        supply.insert(QStringLiteral("address"), supplyAddress());
        return {{QStringLiteral("supplies"), QJsonArray{supply}}};
    }

    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }
    TestPage *testPage() const { return m_window->findChild<TestPage *>(QStringLiteral("testPage")); }
    QPushButton *windowButton(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    QString settingsDmxText() const
    {
        PropertySpinBox *row = settingsPage()->dmxAddressRow();
        return row && row->isVisible() ? row->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"))->text()
                                       : QString();
    }

    // The EEPROM bytes the supply was told to write into a fixture, by
    // address.
    QHash<int, int> eepromWrites(quint64 serial) const
    {
        QHash<int, int> writes;
        for (const EepromWrite &write : eepromWriteRecords()) {
            if (write.serial == serial)
                writes.insert(write.address, write.value);
        }
        return writes;
    }

    // The EEPROM addresses of a fixture the supply was asked to read
    // (EERead: serial, address, little-endian).
    QSet<int> eepromReads(quint64 serial) const
    {
        QSet<int> addresses;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("type_name")).toString() != QLatin1String("EERead"))
                continue;
            const QByteArray datagram = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
            if (datagram.size() < kHeaderBytes + 6)
                continue;
            const auto byte = [&](int offset) { return quint8(datagram.at(kHeaderBytes + offset)); };
            const quint64 target = quint64(byte(3)) << 24 | quint64(byte(2)) << 16 | quint64(byte(1)) << 8 | byte(0);
            if (target == serial)
                addresses.insert(byte(5) << 8 | byte(4));
        }
        return addresses;
    }

    // Light-data frames to the supply with the value at the channel.
    QList<double> valueFrameTimes() const { return frameTimesWithValue(kChannel, kValue); }

    int failedActivityRows() const
    {
        const ActivityMonitorModel *model = m_window->devicePanel()->getActivityModel();
        int failed = 0;
        for (int group = 0; group < model->rowCount(); ++group) {
            const QModelIndex groupIndex = model->index(group, 0);
            for (int row = 0; row < model->rowCount(groupIndex); ++row) {
                if (model->index(row, 0, groupIndex).data(ActivityMonitorItem::kStateRole).toInt()
                    == ActivityMonitorItem::Failed)
                    ++failed;
            }
        }
        return failed;
    }

    void clickNetworkMenuEntry(const char *actionName)
    {
        auto *menu = m_window->findChild<QMenu *>(QStringLiteral("menuNetwork"));
        clickMenuEntry(menu, m_window->findChild<QAction *>(QString::fromLatin1(actionName)));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_files.isValid()); }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    // The start-up question answered with "Discover and read
    // automatically": the discovery of the whole network reads the supply
    // and its fixtures, and every fixture shows the address it holds.
    void startupDiscoveryShowsTheStoredAddresses()
    {
        step(QStringLiteral("startup-question"));
        DialogDriver driver("StartupBehaviorDialog", [](QDialog *dialog) {
            auto *automatic = dialog->findChild<QRadioButton *>(QStringLiteral("radioButtonAutomatic"));
            QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(6, automatic->height() / 2));
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Save), Qt::LeftButton);
        });
        openWindow(configuration(), {{QStringLiteral("startup_behavior/query_startup_behavor"), true}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(driver.seen(), 1);

        step(QStringLiteral("startup-discovery"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         m_window->devicePanel()->expandAll();
                         return supplyIndex().isValid()
                                && WindowDriver::grandchildCount(proxy(), supplyIndex()) == kFixtureCount;
                     },
                     Lab::kWaitMs * 4),
                 qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        const QHash<quint64, int> &expected = kHeldAddresses;
        QCOMPARE(expected.size(), kFixtureCount);
        saveShot(m_window.get(), QStringLiteral("startup-discovery-read"));

        step(QStringLiteral("tree-and-settings"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QModelIndex row = MainWindowLab::rowOf(m_window.get(), it.key());
            QVERIFY(row.isValid());
            const Light *light = m_window->mapModel()->getLight(it.key());
            QVERIFY(light);
            QVERIFY2(row.data(DmxAddressRole).toInt() == it.value(),
                     qPrintable(QStringLiteral("fixture %1: tree %2, property \"%3\", expected %4")
                                    .arg(light->getSerialNumberText())
                                    .arg(row.data(DmxAddressRole).toInt())
                                    .arg(light->getProperty(QStringLiteral("DMX Address")))
                                    .arg(it.value())));
            click(row);
            QVERIFY2(QTest::qWaitFor([&] { return settingsDmxText() == QString::number(it.value()); }, Lab::kWaitMs),
                     qPrintable(settingsDmxText()));
        }
        saveShot(m_window.get(), QStringLiteral("fixture-address-on-the-settings-page"));

        step(QStringLiteral("export-fixtures"));
        const QString exported = m_files.filePath(QStringLiteral("fixtures.csv"));
        m_prompter->answerFile(QStringLiteral("save"), exported);
        auto *fileMenu = m_window->findChild<QMenu *>(QStringLiteral("menuFile"));
        clickMenuEntry(fileMenu, m_window->findChild<QAction *>(QStringLiteral("actionExportFixtures")));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(exported) && m_prompter->pending() == 0; },
                                Lab::kWaitMs));
        QCOMPARE(exportedAddresses(exported), expected);
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    // Supplies added by hand whose second serial is the discovered supply's:
    // Add is disabled, looks it, and the window says why.
    void aTakenSerialIsRefusedWithTheReason()
    {
        step(QStringLiteral("add-devices"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        auto *open = settingsPage()->networkPanel()->findChild<QPushButton *>(QStringLiteral("addDevicesButton"));
        QVERIFY(QTest::qWaitFor([open] { return open && open->isVisible(); }, Lab::kWaitMs));
        QTest::mouseClick(open, Qt::LeftButton);
        AddDevicesWindow *form = settingsPage()->addDevicesWindow();
        QVERIFY(QTest::qWaitFor([form] { return form->isVisible(); }, Lab::kWaitMs));
        QTest::mouseClick(form->findChild<QRadioButton *>(QStringLiteral("serialRadioButton")), Qt::LeftButton);
        OfflineTest::retype(form->findChild<QLineEdit *>(QStringLiteral("inputSerial")), kCollidingSerial);
        OfflineTest::retype(form->findChild<QLineEdit *>(QStringLiteral("inputIPAddress")), kFreeAddress);
        QPushButton *add = windowButton("addButton");
        QVERIFY(add->isVisible() && add->isEnabled());
        const QImage enabledLook = add->grab().toImage();
        auto *count = form->findChild<QSpinBox *>(QStringLiteral("spinBoxNumberOfDevices"));
        OfflineTest::retype(count, 2);

        QVERIFY(!add->isEnabled());
        auto *refused = form->findChild<QLabel *>(QStringLiteral("addRefusedText"));
        QVERIFY(refused && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("Serial number 00120001 is already in the map: a device cannot be "
                                                 "added twice. Change the Serial or the Number of Devices."));
        const QImage disabledLook = add->grab().toImage();
        const QPoint middle(add->width() / 2, add->height() / 2);
        QVERIFY2(enabledLook.pixel(middle) != disabledLook.pixel(middle), "a disabled Add looks enabled");
        saveShot(m_window.get(), QStringLiteral("add-refused-taken-serial"));
        const qsizetype supplies = m_window->mapModel()->getDataSupplies().size();
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(m_window->mapModel()->getDataSupplies().size(), supplies);
        QTest::mouseClick(windowButton("cancelButton"), Qt::LeftButton);
        QVERIFY(!add->isVisible());
    }

    // Light output paused as a keypad discovery pauses it: the test page
    // says so above the map, sends nothing with the value typed, and sends
    // it once output is resumed from the Network menu.
    void pausedOutputIsToldOnTheTestPage()
    {
        step(QStringLiteral("select-port"));
        m_window->devicePanel()->expandAll();
        click(proxy()->index(0, 0, supplyIndex()));
        showPage("actionTest");
        QCOMPARE(currentPage(), 2);
        NotificationBanner *banner = testPage()->banner();
        QVERIFY(!banner->isVisible());

        step(QStringLiteral("keypad-pauses-output"));
        m_prompter->answerMessage(QMessageBox::Ok);
        Q_EMIT m_window->mapBuilder()->signalToggleLightOutput(false);
        QCOMPARE(m_prompter->asked().constLast().title, QStringLiteral("Light Output Paused"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), TestPage::kOutputPausedText);
        auto *mapView = testPage()->findChild<DmxMapView *>(QStringLiteral("m_mapView"));
        QVERIFY(mapView->isVisible());
        m_simulator->clearRecords();
        typeValue(*mapView, testPage()->scene()->gridCell(kChannel), QString::number(kValue));
        QCOMPARE(testPage()->scene()->gridCell(kChannel)->userValue(), quint32(kValue));
        saveShot(m_window.get(), QStringLiteral("test-page-output-paused"));
        QTest::qWait(kPausedWatchMs);
        QVERIFY2(valueFrameTimes().isEmpty(), qPrintable(describeRecords()));

        step(QStringLiteral("resume-from-the-menu"));
        clickNetworkMenuEntry("actionToggleLightOutput");
        QVERIFY(QTest::qWaitFor([banner] { return !banner->isVisible(); }, Lab::kWaitMs));
        QVERIFY2(QTest::qWaitFor([this] { return !valueFrameTimes().isEmpty(); }, Lab::kWaitMs),
                 qPrintable(describeRecords()));
        saveShot(m_window.get(), QStringLiteral("test-page-output-resumed"));
        showPage("actionSettings");
        QCOMPARE(currentPage(), 0);
    }

    // Values typed out of range on the settings page: the text stays as
    // typed, the banner names it, and Apply sends nothing to the supply. A
    // value in range then reaches the fixture's EEPROM as the bytes it keeps.
    void outOfRangeValuesNeverReachTheSupply()
    {
        const auto writes = [this] {
            return m_simulator->countRecords([this](const QJsonObject &record) {
                return record.value(QStringLiteral("dst")).toString() == supplyAddress()
                       && kWriteKinds.contains(record.value(QStringLiteral("type_name")).toString());
            });
        };
        // Datagrams still on their way from earlier steps (the test page's
        // last frames, the selection's) settle before the record is cleared.
        const auto settleAndClear = [this] {
            QVERIFY(QTest::qWaitFor(
                [this] {
                    const qsizetype before = m_simulator->records().size();
                    QTest::qWait(kQuietMs);
                    return m_simulator->records().size() == before;
                },
                Lab::kWaitMs));
            m_simulator->clearRecords();
        };
        QPushButton *apply = windowButton("pushButtonApply");
        NotificationBanner *banner = settingsPage()->banner();

        step(QStringLiteral("supply-address-refused"));
        click(supplyIndex());
        QLineEdit *address = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (PropertyLineEdit *row : settingsPage()->findChildren<PropertyLineEdit *>()) {
                    if (row->propertyName() == QLatin1String("IP Address") && row->isVisible())
                        address = row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
                }
                return address && address->text() == supplyAddress();
            },
            Lab::kWaitMs));
        settleAndClear();
        QTest::mouseClick(address, Qt::LeftButton);
        QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(address, kRefusedAddress);
        QCOMPARE(address->text(), kRefusedAddress);
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), kRefusedText.arg(QStringLiteral("IP Address"), kRefusedAddress));
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(banner->text(), kRefusedText.arg(QStringLiteral("IP Address"), kRefusedAddress));
        QCOMPARE(address->text(), supplyAddress());
        saveShot(m_window.get(), QStringLiteral("refused-supply-address"));
        QTest::qWait(kRefusedWatchMs);
        QVERIFY2(writes() == 0, qPrintable(describeRecords()));

        step(QStringLiteral("fixture-address-refused"));
        click(MainWindowLab::rowOf(m_window.get(), kMovedFixture));
        QVERIFY(QTest::qWaitFor([&] { return settingsDmxText() == QString::number(kHeldAddresses.value(kMovedFixture)); },
                                Lab::kWaitMs));
        auto *dmx = settingsPage()->dmxAddressRow()->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty"));
        settleAndClear();
        QTest::mouseClick(dmx, Qt::LeftButton);
        QTest::keyClick(dmx, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dmx, kRefusedDmx);
        QCOMPARE(dmx->text(), kRefusedDmx);
        QCOMPARE(banner->text(), kRefusedText.arg(QStringLiteral("DMX Address"), kRefusedDmx));
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(banner->text(), kRefusedText.arg(QStringLiteral("DMX Address"), kRefusedDmx));
        QCOMPARE(settingsDmxText(), QString::number(kHeldAddresses.value(kMovedFixture)));
        saveShot(m_window.get(), QStringLiteral("refused-fixture-address"));
        // Watched for as long as an apply waits between its writes.
        QTest::qWait(kRefusedWatchMs);
        QVERIFY2(writes() == 0, qPrintable(describeRecords()));

        step(QStringLiteral("fixture-address-in-range"));
        QTest::mouseClick(dmx, Qt::LeftButton);
        QTest::keyClick(dmx, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dmx, QString::number(kNewDmx));
        QTest::mouseClick(apply, Qt::LeftButton);
        // The fixture keeps its address less one in EEPROM 64 (low byte) and
        // 65 (high byte).
        const QHash<int, int> expected = {{kDmxLowByte, kNewDmx - 1}, {kDmxHighByte, 0}};
        QVERIFY2(QTest::qWaitFor([&] { return eepromWrites(kMovedFixture) == expected; }, Lab::kWaitMs * 2),
                 qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        saveShot(m_window.get(), QStringLiteral("fixture-address-in-range"));

        // A read (Alt+D) of the fixture asks its EEPROM again and shows
        // what it now holds, in the tree and on the settings page; a read of
        // its supply (which asks the supply alone) leaves that shown.
        const QList<std::pair<QString, quint64>> reads = {{QStringLiteral("fixture"), kMovedFixture},
                                                           {QStringLiteral("supply"), kSupplyUid}};
        for (const auto &[what, uid] : reads) {
            step(QStringLiteral("fixture-address-read-back-%1").arg(what));
            settleAndClear();
            const qsizetype before = m_started.count();
            click(uid == kSupplyUid ? supplyIndex() : MainWindowLab::rowOf(m_window.get(), uid));
            press(Qt::Key_D);
            QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
            QVERIFY(waitForTasks());
            QVERIFY2(eepromReads(kMovedFixture).contains(kDmxLowByte) == (uid == kMovedFixture),
                     qPrintable(describeRecords()));
            const QModelIndex row = MainWindowLab::rowOf(m_window.get(), kMovedFixture);
            QVERIFY2(row.data(DmxAddressRole).toInt() == kNewDmx,
                     qPrintable(QStringLiteral("after the %1 read: tree %2").arg(what).arg(row.data(DmxAddressRole).toInt())));
            click(row);
            QVERIFY2(QTest::qWaitFor([&] { return settingsDmxText() == QString::number(kNewDmx); }, Lab::kWaitMs),
                     qPrintable(QStringLiteral("after the %1 read: settings page %2").arg(what, settingsDmxText())));
        }
        saveShot(m_window.get(), QStringLiteral("fixture-address-read-back"));
    }

    // The supply stops answering; a read of it (Alt+D) ends with the
    // supply marked unread, its activity row in error, and a box naming it.
    void aSupplyThatStoppedAnsweringIsTold()
    {
        step(QStringLiteral("stop-the-supply"));
        const DataSupply *supply = m_window->mapModel()->getDataSupply(kSupplyUid);
        QVERIFY(supply);
        const QString name = QStringLiteral("%1 (%2)").arg(supply->getName(), supply->getIpAddress());
        m_simulator->stop();
        const QModelIndex row = supplyIndex();
        QCOMPARE(row.data(DeviceStateRole).toInt(), 2);

        step(QStringLiteral("read-the-silent-supply"));
        m_prompter->answerMessage(QMessageBox::Ok);
        const qsizetype asked = m_prompter->asked().size();
        click(row);
        const qsizetype before = m_started.count();
        QElapsedTimer clock;
        clock.start();
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return m_ended.count() == m_started.count(); }, kSilentReadWaitMs));
        qInfo("the read of the silent supply took %lld ms", clock.elapsed());
        QVERIFY(QTest::qWaitFor([&] { return m_prompter->asked().size() > asked; }, Lab::kWaitMs));
        QCOMPARE(m_prompter->asked().constLast().title, QStringLiteral("Property Read Failed"));
        QCOMPARE(m_prompter->asked().constLast().text,
                 QStringLiteral("No reply from %1. Its properties were not read: the values shown are those read "
                                "before. Check that the device is powered and connected to this network, then read "
                                "it again.")
                     .arg(name));
        QCOMPARE(supplyIndex().data(DeviceStateRole).toInt(), 0);
        QCOMPARE(failedActivityRows(), 1);
        // The read has ended: nothing in the activity list still spins.
        const QStringList spinning = ActivityRows::spinningRows(m_window->devicePanel()->getActivityModel()->getRootItem());
        QVERIFY2(spinning.isEmpty(), qPrintable(spinning.join(QStringLiteral(", "))));
        saveShot(m_window.get(), QStringLiteral("silent-supply-read"));
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    // A fixture behind the stopped supply: values its description gives
    // without asking it do not hide that it answered nothing.
    void aFixtureOfTheStoppedSupplyIsTold()
    {
        step(QStringLiteral("read-a-silent-fixture"));
        const quint64 serial = kDescribedFixture;
        const Light *light = m_window->mapModel()->getLight(serial);
        QVERIFY(light);
        const QString name = QStringLiteral("%1 (%2)").arg(light->getName(), light->getSerialNumberText());
        m_prompter->answerMessage(QMessageBox::Ok);
        const qsizetype asked = m_prompter->asked().size();
        click(MainWindowLab::rowOf(m_window.get(), serial));
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return m_ended.count() == m_started.count(); }, kSilentReadWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return m_prompter->asked().size() > asked; }, Lab::kWaitMs));
        QCOMPARE(m_prompter->asked().constLast().title, QStringLiteral("Property Read Failed"));
        QVERIFY2(m_prompter->asked().constLast().text.startsWith(QStringLiteral("No reply from %1.").arg(name)),
                 qPrintable(m_prompter->asked().constLast().text));
        QCOMPARE(MainWindowLab::rowOf(m_window.get(), serial).data(DeviceStateRole).toInt(), 0);
        QVERIFY(m_prompter->unexpected().isEmpty());
    }
};

QTEST_MAIN(TestDemoSupplyLab)
#include "tst_demosupplylab.moc"
