// The effects page's colour on the fixtures, in the real main window against
// the simulated devices at the real schedule: three supplies sending light
// data with protocol versions 1, 2 and 3 (the user guide's demo supply is the
// second; the third reports a "Protocol Version" of 0), their fixtures
// discovered and read, the whole network selected and the Effects page's
// "Fixed Color" red running. Each supply receives frames whose bytes at its
// fixtures' DMX addresses are the red (255, 0, 0), and the tree names every
// fixture by its description. A fixture whose address was never stored
// (its EEPROM unset) lies outside the universe: the page says it stays dark
// and the light simulation shows it dark. Then "Custom Rainbow" lights the
// others too. Every frame a supply receives holds the whole 512 bytes.
#include "datasupply.h"
#include "deviceitem.h"
#include "effectengine.h"
#include "effectspage.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "lightsim.h"
#include "notificationbanner.h"
#include "simlight.h"
#include "mapmodel.h"
#include "standardeffectspage.h"

#include "labpeer.h"
#include "mainwindowlab.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsEllipseItem>
#include <QMenu>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

// The demo file's fixtures on Port 1 are Vantor Linear RGB HO, three
// channels each at the DMX addresses 2, 5 and 8.
const QString kFixtureName = QStringLiteral("Vantor Linear RGB HO");
const QList<int> kPortOneAddresses = {2, 5, 8};
const QString kProtocolVersionToken = QStringLiteral("431");
constexpr int kFull = 255;
constexpr int kColourChannels = 3;
constexpr int kEffectsPage = 3;
constexpr int kRainbowIndex = 1;
constexpr quint64 kUnaddressedFixture = 0x000D0029;

struct SupplyPlan
{
    quint64 serial;
    int protocolVersion;   // sent in the discovery reply
    int reportedVersion;   // its "Protocol Version" property; -1: as in the demo file
    int fixtures;          // all on Port 1 but the demo supply's Cove on Port 2
    bool unaddressed;      // one more fixture on Port 1 with no address stored
};

// The demo supply as it stands, and two more built from it.
const QList<SupplyPlan> kSupplies = {
    {0x00120001, 2, -1, 4, false},
    {0x00120002, 1, 1, 4, true},
    {0x00120003, 3, 0, 3, false},
};

QJsonObject demoSupply()
{
    QFile file(QStringLiteral(DEMO_DEVICES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("supplies")).toArray().at(0).toObject();
}

// A copy of the demo supply under another serial, its Port 1 fixtures renamed
// into the serial's own run, and no other port.
QJsonObject supplyFrom(const QJsonObject &demo, const SupplyPlan &plan)
{
    if (plan.reportedVersion < 0)
        return demo;
    QJsonObject supply = demo;
    supply.insert(QStringLiteral("serial"), QString::number(plan.serial, 16).rightJustified(8, QLatin1Char('0')));
    supply.insert(QStringLiteral("name"), QStringLiteral("Protocol %1").arg(plan.protocolVersion));
    supply.insert(QStringLiteral("mac"), QStringLiteral("00:1A:2B:3C:4D:%1").arg(0x10 + plan.protocolVersion, 2, 16, QLatin1Char('0')));
    supply.insert(QStringLiteral("protocol_version"), plan.protocolVersion);
    QJsonObject properties = supply.value(QStringLiteral("properties")).toObject();
    properties.insert(kProtocolVersionToken, plan.reportedVersion);
    supply.insert(QStringLiteral("properties"), properties);
    QJsonObject port = supply.value(QStringLiteral("ports")).toArray().at(0).toObject();
    QJsonArray lights;
    for (const QJsonValue &value : port.value(QStringLiteral("lights")).toArray()) {
        QJsonObject light = value.toObject();
        const quint64 serial = light.value(QStringLiteral("serial")).toString().toULongLong(nullptr, 16)
                               + 0x10 * quint64(plan.serial & 0xF);
        light.insert(QStringLiteral("serial"), QString::number(serial, 16).rightJustified(8, QLatin1Char('0')));
        lights.append(light);
    }
    if (plan.unaddressed) {
        // The Port 1 fixture's settings without its address bytes: they read
        // as unset EEPROM.
        QJsonObject light = lights.at(0).toObject();
        QJsonObject eeprom = light.value(QStringLiteral("eeprom")).toObject();
        eeprom.remove(QStringLiteral("64"));
        eeprom.remove(QStringLiteral("65"));
        light.insert(QStringLiteral("eeprom"), eeprom);
        light.insert(QStringLiteral("serial"), QString::number(kUnaddressedFixture, 16).rightJustified(8, QLatin1Char('0')));
        light.insert(QStringLiteral("location"), int(lights.size()));
        lights.append(light);
    }
    port.insert(QStringLiteral("lights"), lights);
    supply.insert(QStringLiteral("ports"), QJsonArray{port});
    return supply;
}

} // namespace

class TestEffectColourLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestEffectColourLab() : Fixture(kSupplies.first().serial) {}

private:
    QStringList m_addresses;

    EffectsPage *effectsPage() const { return m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage")); }
    QModelIndex rowOf(quint64 uid) const { return MainWindowLab::rowOf(m_window.get(), uid); }

    QJsonObject configuration()
    {
        m_addresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QJsonObject demo = demoSupply();
        if (demo.isEmpty() || m_addresses.size() < kSupplies.size())
            return {};
        QJsonArray supplies;
        for (qsizetype i = 0; i < kSupplies.size(); ++i) {
            QJsonObject supply = supplyFrom(demo, kSupplies.at(i));
            supply.insert(QStringLiteral("address"), m_addresses.at(i));
            supplies.append(supply);
        }
        return {{QStringLiteral("supplies"), supplies}};
    }

    // The Port 1 frames a supply received since the records were cleared
    // whose bytes at every fixture address are the colour.
    int framesWithColour(const QString &address, const QList<int> &colour) const
    {
        int frames = 0;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() != address || MainWindowLab::framePort(record) != 1)
                continue;
            bool all = true;
            for (int fixtureAddress : kPortOneAddresses) {
                for (int c = 0; c < kColourChannels; ++c)
                    all = all && MainWindowLab::frameValue(record, fixtureAddress - 1 + c) == colour.at(c);
            }
            frames += all ? 1 : 0;
        }
        return frames;
    }

    // The channel-data lengths of the light-data frames a supply received
    // since the records were cleared.
    QSet<int> frameLengths(const QString &address) const
    {
        QSet<int> lengths;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() == address && MainWindowLab::isLightData(record))
                lengths.insert(int(MainWindowLab::frameData(record).size()));
        }
        return lengths;
    }

    // Port 1 frames to a supply with light at some fixture address.
    int litFrames(const QString &address) const
    {
        int frames = 0;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() != address || MainWindowLab::framePort(record) != 1)
                continue;
            bool lit = false;
            for (int fixtureAddress : kPortOneAddresses) {
                for (int c = 0; c < kColourChannels; ++c)
                    lit = lit || MainWindowLab::frameValue(record, fixtureAddress - 1 + c) > 0;
            }
            frames += lit ? 1 : 0;
        }
        return frames;
    }

private Q_SLOTS:
    void initTestCase()
    {
        openWindow(configuration());
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    void discoverAndReadEverySupply()
    {
        step(QStringLiteral("discover"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        press(Qt::Key_E);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(kSupplies.cbegin(), kSupplies.cend(),
                                   [&](const SupplyPlan &plan) { return rowOf(plan.serial).isValid(); });
            },
            Lab::kWaitMs * 2));
        QVERIFY(waitForTasks());

        for (const SupplyPlan &plan : kSupplies) {
            step(QStringLiteral("discover-fixtures-%1").arg(plan.protocolVersion));
            click(rowOf(plan.serial));
            press(Qt::Key_L);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    m_window->devicePanel()->expandAll();
                    return WindowDriver::grandchildCount(proxy(), rowOf(plan.serial)) == plan.fixtures;
                },
                Lab::kWaitMs * 2));
            QVERIFY(waitForTasks());
            step(QStringLiteral("read-%1").arg(plan.protocolVersion));
            readRow(rowOf(plan.serial));
            if (QTest::currentTestFailed())
                return;
        }

        step(QStringLiteral("read-result"));
        for (const SupplyPlan &plan : kSupplies) {
            const DataSupply *supply = m_window->mapModel()->getDataSupply(plan.serial);
            QVERIFY(supply);
            // The version the supply sends with: the reported 0 leaves the
            // discovered 3.
            QCOMPARE(int(supply->getVersion()), plan.protocolVersion);
            QList<Light *> portOne = supply->getLightsOnPort(1);
            QCOMPARE(portOne.size(), kPortOneAddresses.size() + (plan.unaddressed ? 1 : 0));
            for (Light *light : portOne) {
                if (light->getSerialNumber() == kUnaddressedFixture) {
                    QVERIFY(!light->isWithinUniverse());
                    continue;
                }
                const QString what = light->getSerialNumberText();
                QVERIFY(light->hasAllProperties({QStringLiteral("address"), QStringLiteral("output")}));
                QVERIFY2(light->getName() == kFixtureName, qPrintable(what + QLatin1Char(' ') + light->getName()));
                QVERIFY2(rowOf(light->getUid()).data(Qt::DisplayRole).toString().contains(kFixtureName),
                         qPrintable(what + QLatin1Char(' ') + rowOf(light->getUid()).data(Qt::DisplayRole).toString()));
                QVERIFY2(kPortOneAddresses.contains(light->getChannel() + 1),
                         qPrintable(QStringLiteral("%1 at %2").arg(what).arg(light->getChannel() + 1)));
                QVERIFY2(light->getChannelCount() == kColourChannels,
                         qPrintable(QStringLiteral("%1 takes %2 channels").arg(what).arg(light->getChannelCount())));
            }
        }
        // No two fixtures overlap: each takes three channels (the demo
        // supply's Cove on Port 2 as well).
        for (const SupplyPlan &plan : kSupplies) {
            for (Light *light : m_window->mapModel()->getDataSupply(plan.serial)->getLights()) {
                if (light->isWithinUniverse())
                    QCOMPARE(light->getChannelCount(), kColourChannels);
            }
        }
        saveShot(m_window.get(), QStringLiteral("read"));
    }

    void fixedColourReachesEveryProtocolVersion()
    {
        step(QStringLiteral("select-network"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        m_simulator->clearRecords();
        showPage("actionEffects");
        QCOMPARE(currentPage(), kEffectsPage);
        EffectsPage *page = effectsPage();
        QVERIFY(QTest::qWaitFor([page] { return page->engine()->isRunning(); }, Lab::kWaitMs));
        QVERIFY2(page->isReady(), "the read fixtures have their address and output properties");
        QCOMPARE(page->standardEffectsPage()->effectTypeComboBox()->currentText(), QStringLiteral("Fixed Color"));
        QCOMPARE(page->fixedColorPreview()->getColor().toQColor().rgb(), QColor(Qt::red).rgb());

        step(QStringLiteral("red-frames"));
        for (qsizetype i = 0; i < kSupplies.size(); ++i) {
            const QString address = m_addresses.at(i);
            QVERIFY2(QTest::qWaitFor([&] { return framesWithColour(address, {kFull, 0, 0}) > 0; }, Lab::kWaitMs),
                     qPrintable(QStringLiteral("protocol %1: %2").arg(kSupplies.at(i).protocolVersion)
                                    .arg(describeRecords())));
        }
        // Supplies found on the network send every frame whole: 512 bytes,
        // whatever their lights' last channel.
        for (qsizetype i = 0; i < kSupplies.size(); ++i)
            QCOMPARE(frameLengths(m_addresses.at(i)), QSet<int>{512});
        // The fixture without an address is driven with the others but
        // stays dark: the page says so, and the simulation shows it dark.
        QVERIFY(page->banner()->isVisible());
        QCOMPARE(page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(1));
        saveShot(m_window.get(), QStringLiteral("fixed-color"));

        step(QStringLiteral("light-simulation"));
        clickMenuEntry(m_window->findChild<QMenu *>(QStringLiteral("menuView")),
                       m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation")));
        auto *simulation = m_window->findChild<LightSim *>();
        QVERIFY(simulation);
        QVERIFY(QTest::qWaitForWindowExposed(simulation));
        const auto markColour = [&](quint64 uid) {
            const SimLight *mark = simulation->simLight(uid);
            return mark ? mark->mark()->brush().color().rgb() : QRgb(0);
        };
        quint64 lit = 0;
        for (const Light *light : m_window->mapModel()->getDataSupply(kSupplies.at(1).serial)->getLightsOnPort(1)) {
            if (light->isWithinUniverse())
                lit = light->getUid();
        }
        QVERIFY(QTest::qWaitFor([&] { return markColour(lit) == QColor(Qt::red).rgb(); }, Lab::kWaitMs));
        QCOMPARE(markColour(kUnaddressedFixture), QColor(Qt::black).rgb());
        simulation->close();
        QTRY_VERIFY(!m_window->findChild<LightSim *>());

        step(QStringLiteral("custom-rainbow"));
        page->standardEffectsPage()->effectTypeComboBox()->setCurrentIndex(kRainbowIndex);
        QCOMPARE(page->standardEffectsPage()->effectTypeComboBox()->currentText(), QStringLiteral("Custom Rainbow"));
        m_simulator->clearRecords();
        for (qsizetype i = 0; i < kSupplies.size(); ++i) {
            const QString address = m_addresses.at(i);
            QVERIFY2(QTest::qWaitFor([&] { return litFrames(address) > 0; }, Lab::kWaitMs),
                     qPrintable(QStringLiteral("protocol %1: %2").arg(kSupplies.at(i).protocolVersion)
                                    .arg(describeRecords())));
        }
        saveShot(m_window.get(), QStringLiteral("custom-rainbow"));
        showPage("actionSettings");
    }
};

QTEST_MAIN(TestEffectColourLab)
#include "tst_effectcolourlab.moc"
