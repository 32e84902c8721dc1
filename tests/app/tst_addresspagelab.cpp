// The address page inside the real main window against the simulated
// devices: a serial fixture at DMX address 10 is placed on the map, dragged
// to address 20 and programmed; the simulator's recorded EEPROM writes and a
// new read show 20. Then a serial fixture and the RDM light of one port are
// moved together: the write interface refuses the mix of device kinds, the
// page says so and the tree keeps the old addresses. Every wait is on the window's or the
// simulator's state.
#include "addresspage.h"
#include "datasupply.h"
#include "deviceitem.h"
#include "devicedictionary.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "dmxmapchannel.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmapview.h"
#include "light.h"
#include "logfile.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "solvane.h"
#include "solvaneversion.h"

#include "dmxmaptestsupport.h"
#include "labpeer.h"
#include "mainwindowlab.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"
#include "vyrexsimpeer.h"
#include "windowdriver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace DmxMapTest;

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
const QString kSerialFixture = QStringLiteral("000D0001");
const QString kMixSerialFixture = QStringLiteral("000E0001");
const QString kRdmFixture = QStringLiteral("7A5140000001");
// DMX addresses (1-based) of the fixtures as the devices hold them.
constexpr int kStartAddress = 10;
constexpr int kNewAddress = 20;
constexpr int kLeaveAddress = 30;
constexpr int kReturnAddress = 60;
constexpr int kMixSerialAddress = 40;
constexpr int kMixRdmAddress = 50;
constexpr int kFixtureCount = 3;
constexpr int kAddressPage = 1;
// An EEPROM write frame: start code at body offset 8, the EEPROM address at
// 12 and the value at 19; the DMX address lives at 64 (low) and 65 (high).
constexpr int kHeaderSize = 12;
constexpr quint8 kEepromWrite = 0x8B;
constexpr int kDmxAddressLow = 64;
constexpr int kCommandFrame = 0x0101;

// A serial fixture keeps its DMX address less one in EEPROM 64 and 65.
QJsonObject light(const QString &serial, int location, int address)
{
    const int stored = address - 1;
    return {{QStringLiteral("serial"), serial},
            {QStringLiteral("location"), location},
            {QStringLiteral("eeprom"), QJsonObject{{QStringLiteral("64"), stored % 256},
                                                   {QStringLiteral("65"), stored / 256}}}};
}

QJsonObject port(int number, const QJsonArray &lights)
{
    return {{QStringLiteral("number"), number},
            {QStringLiteral("type"), QStringLiteral("DMX Out")},
            {QStringLiteral("lights"), lights}};
}

QJsonObject rdmLight(const QString &serial, int location, int address)
{
    return {{QStringLiteral("serial"), serial},
            {QStringLiteral("kind"), QStringLiteral("rdm")},
            {QStringLiteral("location"), location},
            {QStringLiteral("rdm"), QJsonObject{{QStringLiteral("0x00F0"),
                                                 QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0'))}}}};
}

} // namespace

class TestAddressPageLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestAddressPageLab() : Fixture(kSupplyUid) {}

private:
    AddressPage *page() const { return m_window->findChild<AddressPage *>(QStringLiteral("addressPage")); }
    DmxMapView *mapView() const { return page()->findChild<DmxMapView *>(QStringLiteral("mapView")); }

    Light *lightOf(const QString &serial) const
    {
        return m_window->mapModel()->findLightBySerialNumber(serial.toULongLong(nullptr, 16));
    }

    QModelIndex fixtureRow(const QString &serial) const
    {
        const Light *fixture = lightOf(serial);
        return fixture ? MainWindowLab::rowOf(m_window.get(), fixture->getUid()) : QModelIndex();
    }

    int treeAddress(const QString &serial) const { return fixtureRow(serial).data(DmxAddressRole).toInt(); }


    // The DMX addresses the simulator was told to write: (low, high) values
    // of the EEPROM writes to 64 and 65, as "64=13" (address 20 less one).
    QStringList dmxAddressWrites() const
    {
        QStringList writes;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("type")).toInt() != kCommandFrame)
                continue;
            const QByteArray body = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1())
                                        .mid(kHeaderSize);
            if (body.size() > 19 && quint8(body.at(8)) == kEepromWrite
                && (quint8(body.at(12)) == kDmxAddressLow || quint8(body.at(12)) == kDmxAddressLow + 1))
                writes << QStringLiteral("%1=%2").arg(quint8(body.at(12))).arg(quint8(body.at(19)), 2, 16,
                                                                                 QLatin1Char('0'));
        }
        return writes;
    }

    // Drags a placed fixture by its first cell onto a channel of the map.
    void dragFixture(DmxMapFixture *fixture, int channel)
    {
        const QPoint from = pointOnCell(*mapView(), fixture->cells().first());
        const QPoint to = pointOnCell(*mapView(), page()->scene()->gridCell(channel));
        QTest::mousePress(mapView()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(mapView()->viewport(), (from + to) / 2);
        QTest::mouseMove(mapView()->viewport(), to);
        QTest::mouseRelease(mapView()->viewport(), Qt::LeftButton, {}, to);
    }

    // The supply of the end-to-end configuration (its properties answer the
    // reads) with the ports of this test.
    QJsonObject configuration() const
    {
        QJsonObject supply = e2eSupply();
        if (supply.isEmpty())
            return {};
        const QJsonArray firstPort{light(kSerialFixture, 0, kStartAddress)};
        const QJsonArray secondPort{light(kMixSerialFixture, 0, kMixSerialAddress),
                                    rdmLight(kRdmFixture, 1, kMixRdmAddress)};
        supply.insert(QStringLiteral("ports"), QJsonArray{port(1, firstPort), port(2, secondPort)});
        return {{QStringLiteral("supplies"), QJsonArray{supply}}};
    }

    void clickProgramButton()
    {
        auto *button = page()->findChild<QPushButton *>(QStringLiteral("programAddressesButton"));
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Program Addresses from a clean record, the question answered Yes and
    // the end box Ok; the end box's title is `title`.
    void programAnswered(const QString &title)
    {
        m_simulator->clearRecords();
        m_prompter->answerMessage(QMessageBox::Yes);
        m_prompter->answerMessage(QMessageBox::Ok);
        clickProgramButton();
        QCOMPARE(m_prompter->asked().last().title, title);
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    // The port row a fixture is listed under, clicked as the user does.
    void choosePortOf(const QString &serial)
    {
        m_window->devicePanel()->expandAll();
        const QModelIndex portRow = fixtureRow(serial).parent();
        QCOMPARE(portRow.data(ItemTypeRole).toInt(), int(DeviceItemType::Port));
        click(portRow);
        const int number = lightOf(serial)->getPortNumber() + 1;
        QVERIFY(QTest::qWaitFor([&] { return page()->currentPort() == number; }, Lab::kWaitMs));
    }

    // Opens the page's action menu with its button and chooses `entry`.
    void chooseFromActionMenu(const QString &entry)
    {
        bool found = false;
        DmxMapChannel::setMenuRunner([&](QMenu &menu, const QPoint &) -> QAction * {
            for (QAction *action : menu.actions()) {
                if (action->text() == entry && action->isEnabled()) {
                    found = true;
                    return action;
                }
            }
            return nullptr;
        });
        QTest::mouseClick(page()->findChild<QPushButton *>(QStringLiteral("actionButton")), Qt::LeftButton);
        DmxMapChannel::setMenuRunner({});
        QVERIFY2(found, qPrintable(entry));
    }

private Q_SLOTS:
    void initTestCase() { openWindow(configuration()); }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    void discoverAndRead()
    {
        discoverSupplyAndFixtures(kFixtureCount);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("read"));
        readRow(supplyIndex());
        QCOMPARE(treeAddress(kSerialFixture), kStartAddress);
        QCOMPARE(lightOf(kSerialFixture)->getChannel(), kStartAddress - 1);
        QVERIFY(m_prompter->unexpected().isEmpty());
    }

    void placeDragAndProgram()
    {
        step(QStringLiteral("address-page"));
        showPage("actionAddress");
        QCOMPARE(currentPage(), kAddressPage);
        QVERIFY(page()->isActive());
        choosePortOf(kSerialFixture);
        QVERIFY2(page()->isEnabled(), "the port's fixtures lack their address properties");

        step(QStringLiteral("place"));
        click(fixtureRow(kSerialFixture));
        QTest::keyClick(page(), Qt::Key_C);
        const quint64 uid = lightOf(kSerialFixture)->getUid();
        DmxMapFixture *fixture = page()->mapFixture(uid);
        QVERIFY(fixture);
        QCOMPARE(fixture->startChannel(), kStartAddress - 1);
        saveShot(m_window.get(), QStringLiteral("fixture-placed"));

        step(QStringLiteral("drag"));
        dragFixture(fixture, kNewAddress - 1);
        QCOMPARE(fixture->startChannel(), kNewAddress - 1);
        QCOMPARE(fixtureRow(kSerialFixture).data(AddressChangedRole).toInt(), 1);
        saveShot(m_window.get(), QStringLiteral("fixture-dragged"));

        step(QStringLiteral("program"));
        programAnswered(QStringLiteral("Addressing Complete"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dmxAddressWrites(), QStringList({"64=13", "65=00"}));
        QCOMPARE(treeAddress(kSerialFixture), kNewAddress);
        QCOMPARE(fixtureRow(kSerialFixture).data(AddressChangedRole).toInt(), 0);
        saveShot(m_window.get(), QStringLiteral("programmed"));

        step(QStringLiteral("read-again"));
        showPage("actionSettings");
        // The tree forgets the address; only the device can tell it again.
        lightOf(kSerialFixture)->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
        QCOMPARE(treeAddress(kSerialFixture), 1);
        m_simulator->clearRecords();
        readRow(fixtureRow(kSerialFixture));
        QVERIFY(!m_simulator->records().isEmpty());
        QCOMPARE(treeAddress(kSerialFixture), kNewAddress);
        QCOMPARE(lightOf(kSerialFixture)->getChannel(), kNewAddress - 1);
    }

    void aSerialAndAnRdmFixtureAreRefusedTogether()
    {
        step(QStringLiteral("mix"));
        showPage("actionAddress");
        QCOMPARE(currentPage(), kAddressPage);
        choosePortOf(kMixSerialFixture);
        QVERIFY2(page()->isEnabled(), "the port's fixtures lack their address properties");
        QTest::keyClick(page(), Qt::Key_C);
        // The serial fixture of the mix and the RDM fixture the supply
        // reports on the same port.
        const quint64 serialUid = lightOf(kMixSerialFixture)->getUid();
        QList<quint64> moved{serialUid};
        QStringList placed;
        for (quint64 uid : page()->placedFixtures()) {
            const Light *fixture = m_window->mapModel()->getLight(uid);
            placed << QStringLiteral("%1@%2").arg(fixture->getSerialNumberText()).arg(fixture->getPortNumber() + 1);
            if (uid != serialUid && fixture != lightOf(kSerialFixture))
                moved.append(uid);
        }
        QVERIFY2(moved.size() == 2, qPrintable(placed.join(QLatin1Char(' '))));
        // Two kinds of device in one set: the write interface refuses the
        // mix before it sends anything. (The RDM light of the port reaches
        // the tree under a node serial of its supply, not as a dictionary
        // RDM fixture; the refusal is the same for any two kinds.)
        const DeviceDictionary *dictionary = DeviceDictionary::instance();
        QCOMPARE(dictionary->getDeviceType(lightOf(kMixSerialFixture)->getSerialNumber()), DeviceDictionary::FIXTURE);
        QVERIFY(dictionary->getDeviceType(m_window->mapModel()->getLight(moved.at(1))->getSerialNumber())
                != DeviceDictionary::FIXTURE);
        QHash<quint64, int> before;
        for (quint64 uid : moved) {
            const QModelIndex row = MainWindowLab::rowOf(m_window.get(), uid);
            before.insert(uid, row.data(DmxAddressRole).toInt());
            DmxMapFixture *fixture = page()->mapFixture(uid);
            QVERIFY(fixture);
            dragFixture(fixture, fixture->startChannel() + 100);
            QVERIFY(fixture->startChannel() != fixture->originalChannel());
        }
        programAnswered(QStringLiteral("Error"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_prompter->asked().last().text, QStringLiteral("Not all fixtures programmed successfully."));
        QVERIFY(dmxAddressWrites().isEmpty());
        for (quint64 uid : moved) {
            const QModelIndex row = MainWindowLab::rowOf(m_window.get(), uid);
            QCOMPARE(row.data(DmxAddressRole).toInt(), before.value(uid));
            QCOMPARE(m_window->mapModel()->getLight(uid)->getChannel(), page()->mapFixture(uid)->originalChannel());
        }
        saveShot(m_window.get(), QStringLiteral("mix-refused"));
    }

    // Leaving the page with a moved fixture and answering "Apply changes":
    // the devices get the address, the model takes it, and light control of
    // the supply is given back once the write is done.
    void leavingWithApplyChangesProgramsTheMove()
    {
        step(QStringLiteral("apply-on-leave"));
        const QString supplyIp = Lab::env(QStringLiteral("PEER1_ADDR"));
        QCOMPARE(currentPage(), kAddressPage);
        // The refused mix goes back to where the devices have it.
        const quint64 uid = lightOf(kSerialFixture)->getUid();
        for (quint64 placed : page()->mapFixtureUids()) {
            DmxMapFixture *other = page()->mapFixture(placed);
            if (placed != uid)
                other->setStartChannel(other->originalChannel());
        }
        DmxMapFixture *fixture = page()->mapFixture(uid);
        QVERIFY(fixture);
        QCOMPARE(fixture->startChannel(), kNewAddress - 1);
        // Moved on the map as a drag would move it.
        fixture->setStartChannel(kLeaveAddress - 1);
        QCOMPARE(fixture->startChannel(), kLeaveAddress - 1);
        m_simulator->clearRecords();
        const qsizetype askedBefore = m_prompter->asked().size();
        m_prompter->answerCustom(1);
        m_prompter->answerMessage(QMessageBox::Yes);
        m_prompter->answerMessage(QMessageBox::Ok);
        QSignalSpy paused(NetworkActivity::instance(), &NetworkActivity::signalPauseLightControl);
        QSignalSpy resumed(NetworkActivity::instance(), &NetworkActivity::signalResumeLightControl);
        showPage("actionTest");
        QCOMPARE(currentPage(), 2);
        QStringList titles;
        for (qsizetype i = askedBefore; i < m_prompter->asked().size(); ++i)
            titles << m_prompter->asked().at(i).title;
        QCOMPARE(titles, QStringList({"Apply changes", "Program Addresses", "Addressing Complete"}));
        QVERIFY(m_prompter->unexpected().isEmpty());
        QCOMPARE(dmxAddressWrites(), QStringList({"64=1d", "65=00"}));
        QCOMPARE(treeAddress(kSerialFixture), kLeaveAddress);
        QCOMPARE(lightOf(kSerialFixture)->getChannel(), kLeaveAddress - 1);
        QCOMPARE(paused.count(), 1);
        QCOMPARE(paused.at(0).at(0).toStringList(), QStringList({supplyIp}));
        QVERIFY(resumed.count() >= 1);
        for (const QList<QVariant> &call : resumed)
            QVERIFY(!call.at(0).toStringList().isEmpty());
        QCOMPARE(resumed.at(0).at(0).toStringList(), QStringList({supplyIp}));
    }

    // Shown again, the page takes the tree's selection as it is, an empty
    // one too: a fixture selected on an earlier visit, and no longer
    // selected in the tree, is neither placed at the next free channel nor
    // written; "C" places every fixture of the port where its device has
    // it, and the next write reaches only the fixture the user then moves.
    void shownAgainThePageFollowsTheTree()
    {
        step(QStringLiteral("select-on-page"));
        showPage("actionAddress");
        QCOMPARE(currentPage(), kAddressPage);
        choosePortOf(kSerialFixture);
        click(fixtureRow(kSerialFixture));
        const quint64 uid = lightOf(kSerialFixture)->getUid();
        QCOMPARE(page()->selectedLights(), QSet<quint64>{uid});

        step(QStringLiteral("port-on-settings"));
        showPage("actionSettings");
        const QModelIndex portRow = fixtureRow(kSerialFixture).parent();
        click(portRow);
        QVERIFY(tree()->selectionModel()->isSelected(portRow));
        QVERIFY(!tree()->selectionModel()->isSelected(fixtureRow(kSerialFixture)));

        step(QStringLiteral("next-free-channel"));
        showPage("actionAddress");
        QCOMPARE(currentPage(), kAddressPage);
        QCOMPARE(int(page()->currentPort()), lightOf(kSerialFixture)->getPortNumber() + 1);
        QCOMPARE(page()->selectedLights(), QSet<quint64>{});
        QTest::keyClick(page(), Qt::Key_N);
        chooseFromActionMenu(QStringLiteral("Add at &next available channel"));
        QCOMPARE(page()->mapFixtureUids(), QList<quint64>{});
        QCOMPARE(fixtureRow(kSerialFixture).data(AddressChangedRole).toInt(), 0);

        step(QStringLiteral("whole-port"));
        QTest::keyClick(page(), Qt::Key_C);
        const DataSupply *supply = m_window->mapModel()->getDataSupply(lightOf(kSerialFixture)->getDataSupplyUid());
        QSet<quint64> portLights;
        for (const Light *portLight : supply->getLightsOnPort(page()->currentPort()))
            portLights.insert(portLight->getUid());
        QCOMPARE(portLights.size(), kFixtureCount);
        const QList<quint64> onMap = page()->mapFixtureUids();
        QCOMPARE(QSet<quint64>(onMap.cbegin(), onMap.cend()), portLights);
        for (quint64 placed : onMap)
            QCOMPARE(page()->mapFixture(placed)->startChannel(), page()->mapFixture(placed)->originalChannel());
        DmxMapFixture *fixture = page()->mapFixture(uid);
        QCOMPARE(fixture->startChannel(), kLeaveAddress - 1);
        QVERIFY(!page()->findChild<QPushButton *>(QStringLiteral("programAddressesButton"))->isVisible());

        step(QStringLiteral("program-moved"));
        dragFixture(fixture, kReturnAddress - 1);
        QCOMPARE(fixture->startChannel(), kReturnAddress - 1);
        programAnswered(QStringLiteral("Addressing Complete"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dmxAddressWrites(), QStringList({"64=3b", "65=00"}));
        QCOMPARE(treeAddress(kSerialFixture), kReturnAddress);
        saveShot(m_window.get(), QStringLiteral("shown-again"));
    }
};

QTEST_MAIN(TestAddressPageLab)
#include "tst_addresspagelab.moc"
