// The effects page on a map of supplies and lights of its own: what it
// forwards to the task bus and when, the pause and resume requests of a
// selection change, the custom rainbow's timing, the preview engine on the
// manual clock, deletions while the preview runs, the lights of a map file
// without group elements, and a keypad selected alone. The keypad's client opens sockets, so the test runs in the lab.
#include "customrainboweffect.h"
#include "datasupply.h"
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "effectengine.h"
#include "effectspage.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"
#include "lightsim.h"
#include "manualclock.h"
#include "mapmodel.h"
#include "metaeffect.h"
#include "networkactivity.h"
#include "notificationbanner.h"
#include "propertymapper.h"
#include "screenshot.h"
#include "simlight.h"
#include "standardeffectspage.h"
#include "sweepeffect.h"

#include "comm.h"
#include "editortestsupport.h"

#include <QComboBox>
#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QHostAddress>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QFile>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

constexpr quint64 kPlainFixture = 0x000D2000;
constexpr quint64 kKeypadSerial = 0xFDB60001;
constexpr quint64 kUsbSerial = 0x77;
constexpr quint64 kA = 0xA0;
constexpr quint64 kB = 0xB0;
constexpr quint64 kUnread = 0xC0;
constexpr quint64 kUsb = 0xD0;
constexpr quint64 kKeypad = 0xE0;
constexpr quint64 kMissingSupply = 0xDEAD;
constexpr int kFrameMs = 25;
// A port no test light uses, for requests that only show the light-control
// task passes requests on.
constexpr quint8 kProbePort = 9;
// Frames checked on the wire: the light simulation recolours on every fifth.
constexpr int kCheckedFrames = 5;
// Distance between the lights set out in the light simulation.
constexpr int kMarkSpacing = 20;
const QString kAddressA = QStringLiteral("198.18.0.10");
const QString kAddressB = QStringLiteral("198.18.0.11");
const QString kAddressUnread = QStringLiteral("198.18.0.12");
const QString kAddressKeypad = QStringLiteral("198.18.0.13");
const QString kUsbAddress = QStringLiteral("USB_Device");

using Controllers = QList<std::pair<quint64, int>>;

// Every property of the light's family in the categories the page needs.
void markRead(Light *light)
{
    DeviceDictionary *dictionary = DeviceDictionary::instance();
    PropertyMapper *mapper = PropertyMapper::instance();
    const quint64 serial = light->getSerialNumber();
    const QStringList tokens = dictionary->getTokenNames(serial) + dictionary->getStaticValueNames(serial);
    for (const QString &token : tokens) {
        const QString name = mapper->getStringName(token);
        QStringList categories = dictionary->getCategory(serial, token);
        if (categories.isEmpty())
            categories = mapper->getCategory(name);
        if ((categories.contains(QStringLiteral("address")) || categories.contains(QStringLiteral("output")))
            && light->getProperty(name).isEmpty())
            light->setProperty(name, QStringLiteral("1"));
    }
}

} // namespace

class TestEffectsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void notReadyForwardsNothingAndPausesLight();
    void readySelectionForwardsFramesAndPortOuts();
    void lightsOutsideTheUniverseAreTold_data();
    void lightsOutsideTheUniverseAreTold();
    void lightsOnASupplyThatSendsNothingAreTold_data();
    void lightsOnASupplyThatSendsNothingAreTold();
    void darkFixturesAgreeWithTheWire();
    void discoveredSupplySendsWholeFrames();
    void lightsOfAFileWithoutGroupsAreLit();
    void addressesReadWhileDrivenAreSentAndCounted();
    void supplyPortsFoundWhileDrivenAreSent();
    void discoveryStopsForwarding();
    void usbBuffersOnlyWhileActive();
    void twoSuppliesOnPortOneGiveOnePortOutEach();
    void activationListsTheAddressPerPort();
    void supplyChangeResumesThenDrives();
    void emptySelectionRequestsNothing();
    void leavingResumesWhatThePagePaused();
    void propertiesReadLaterStartTheOutput();
    void lightWithoutSupplyIsNotReady();
    void selectionChangedElsewhereAppliesOnEntering();
    void customRainbowTiming_data();
    void customRainbowTiming();
    void engineRunsOnlyOnThePage();
    void frameRateIsTakenWhenTheEngineIsBuilt_data();
    void frameRateIsTakenWhenTheEngineIsBuilt();
    void deletionWhilePreviewRuns();
    void keypadAloneShowsTheKeypadPage();
    void sweepShot();
    void tabStopsOnlyOnTheEditors_data();
    void tabStopsOnlyOnTheEditors();

private:
    DataSupply *addSupply(quint64 uid, const QString &address, int ports, int mode = 2);
    Light *addLight(quint64 supply, int port, bool read);
    void select(const Controllers &controllers, const QList<quint64> &lights = {});
    void enter();
    // The model's output of one frame as every supply sends it.
    void emitFrames();
    QStringList lastArgs(QSignalSpy &spy) const { return spy.last().at(0).toStringList(); }
    QStringList forwardedPortOuts() const;

    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<NetworkActivity> m_activity;
    std::unique_ptr<EffectsPage> m_page;
    std::unique_ptr<QSignalSpy> m_dmx;
    std::unique_ptr<QSignalSpy> m_portOut;
    std::unique_ptr<QSignalSpy> m_usb;
    QStringList m_requests;
    quint64 m_nextLight = 0x1000;
};

void TestEffectsPage::initTestCase()
{
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
}

void TestEffectsPage::init()
{
    m_clock = std::make_unique<ManualClock>(1000);
    m_model = std::make_unique<MapModel>();
    m_activity = std::make_unique<NetworkActivity>();
    m_page = std::make_unique<EffectsPage>();
    m_page->setClock(m_clock.get());
    m_page->setActivity(m_activity.get());
    m_page->setMapModel(m_model.get());
    m_page->setFrameRate(40);
    m_page->resize(1100, 900);
    m_dmx = std::make_unique<QSignalSpy>(m_activity.get(), &NetworkActivity::forwardSendDmxFrame);
    m_portOut = std::make_unique<QSignalSpy>(m_activity.get(), &NetworkActivity::forwardSendPortOut);
    m_usb = std::make_unique<QSignalSpy>(m_activity.get(), &NetworkActivity::forwardSendBufferByUSBPortIndex);
    // The order of the requests, as the task bus receives them.
    m_requests.clear();
    const auto log = [this](const char *kind) {
        return [this, kind](const QStringList &list) {
            m_requests << QString::fromLatin1(kind) + QLatin1Char(':') + list.join(QLatin1Char(','));
        };
    };
    connect(m_page.get(), &EffectsPage::signalPauseDeviceControl, this, log("pauseDevice"));
    connect(m_page.get(), &EffectsPage::signalResumeDeviceControl, this, log("resumeDevice"));
    connect(m_page.get(), &EffectsPage::signalPauseLightControl, this, log("pauseLight"));
    connect(m_page.get(), &EffectsPage::signalResumeLightControl, this, log("resumeLight"));

    addSupply(kA, kAddressA, 3);
    for (int port = 0; port < 3; ++port)
        addLight(kA, port, true);
    addSupply(kB, kAddressB, 2);
    addLight(kB, 0, true);
    addSupply(kUnread, kAddressUnread, 1);
    addLight(kUnread, 0, false);
    addSupply(kUsb, kUsbAddress, 2, 8)->setSerialNumber(kUsbSerial);
    addLight(kUsb, 0, false);
}

void TestEffectsPage::cleanup()
{
    if (QTest::currentTestFailed() && m_page)
        saveShot(m_page.get(), QStringLiteral("failed"));
    m_dmx.reset();
    m_portOut.reset();
    m_usb.reset();
    m_page.reset();
    m_activity.reset();
    m_model.reset();
    m_clock.reset();
}

DataSupply *TestEffectsPage::addSupply(quint64 uid, const QString &address, int ports, int mode)
{
    auto *supply = new DataSupply(mode);
    supply->setUid(uid);
    supply->setSerialNumber(uid);
    if (mode != 8)
        supply->setIpAddress(QHostAddress(address));
    supply->setPortCount(ports);
    // Port-outs for every port, as the frames the tests emit.
    supply->setVersion(2);
    m_model->addDataSupply(supply);
    return supply;
}

Light *TestEffectsPage::addLight(quint64 supplyUid, int port, bool read)
{
    auto *light = new Light();
    light->setUid(m_nextLight++);
    light->setSerialNumber(kPlainFixture);
    light->setDataSupplyUid(supplyUid);
    light->setPortNumber(quint8(port));
    if (read)
        markRead(light);
    m_model->addLight(light);
    if (DataSupply *supply = m_model->getDataSupply(supplyUid))
        supply->addLight(light->getUid());
    return light;
}

void TestEffectsPage::select(const Controllers &controllers, const QList<quint64> &lights)
{
    m_page->handleSelectedDevicesChanged(lights, controllers, {});
}

void TestEffectsPage::enter()
{
    m_page->setActive(true);
    m_page->stopEffectEngine(false);
}

void TestEffectsPage::emitFrames()
{
    const QByteArray data(512, char(7));
    for (DataSupply *supply : m_model->getDataSupplies()) {
        if (supply->isUsb()) {
            for (int port = 0; port < supply->getPortCount(); ++port)
                Q_EMIT m_model->signalSendBufferByUSBPortIndex(supply->getSerialNumber(), port, data);
            continue;
        }
        Q_EMIT m_model->signalSendDmxFrame(supply->getIpAddress(), 0, 0, data);
        for (int port = 1; port <= supply->getPortCount(); ++port)
            Q_EMIT m_model->signalSendPortOut(supply->getIpAddress(), 0, quint8(port), 0, 0, data);
    }
}

QStringList TestEffectsPage::forwardedPortOuts() const
{
    QStringList list;
    for (const QList<QVariant> &arguments : std::as_const(*m_portOut))
        list << arguments.at(0).toString() + QLatin1Char('/') + QString::number(arguments.at(2).toUInt());
    list.sort();
    return list;
}

void TestEffectsPage::notReadyForwardsNothingAndPausesLight()
{
    enter();
    select({{kUnread, 0}});
    QVERIFY(!m_page->isReady());
    QCOMPARE(m_requests, QStringList{QStringLiteral("pauseLight:") + kAddressUnread});
    emitFrames();
    QCOMPARE(m_dmx->count(), 0);
    QCOMPARE(m_portOut->count(), 0);
    QCOMPARE(m_usb->count(), 0);
    QVERIFY(m_page->banner()->isVisibleTo(m_page.get()));
    QCOMPARE(m_page->banner()->text(), EffectsPage::kIncompleteText);
}

void TestEffectsPage::readySelectionForwardsFramesAndPortOuts()
{
    enter();
    select({{kA, 1}});
    QVERIFY(m_page->isReady());
    QCOMPARE(m_requests,
             QStringList({QStringLiteral("pauseDevice:") + kAddressA, QStringLiteral("resumeLight:") + kAddressA}));
    QVERIFY(!m_page->banner()->isVisibleTo(m_page.get()));
    emitFrames();
    // Every supply's DMX frame as received; port-outs only for port 2 of A.
    QCOMPARE(m_dmx->count(), 3);
    QCOMPARE(forwardedPortOuts(), QStringList{kAddressA + QStringLiteral("/2")});
    QCOMPARE(m_portOut->first().at(5).toByteArray(), QByteArray(512, char(7)));
    QCOMPARE(m_usb->count(), 0);
}

// A read light whose channels lie outside the 512 of its port (an address
// of 0, or one past 512 as an unset address in the fixture reads) is driven
// with the others but gets no data: the banner says that it stays dark.
// With the page open, reads move the selected lights (each reply refreshes
// the page as the map builder's change signal does): the port's frame holds
// the light's new channels, and the banner counts the dark lights that are
// left after one is deleted.
void TestEffectsPage::addressesReadWhileDrivenAreSentAndCounted()
{
    DataSupply *supply = m_model->getDataSupply(kA);
    Light *first = supply->getLightsOnPort(2).constFirst();
    Light *second = addLight(kA, 1, true);
    enter();
    select({{kA, 1}});
    QVERIFY(m_page->isReady());
    const auto largestSendSize = [supply] {
        int size = 0;
        for (int i = 0; i < supply->getPortCount(); ++i)
            size = qMax(size, supply->getPortSendSize(i));
        return size;
    };
    first->setProperty(QStringLiteral("DMX Address"), QStringLiteral("400"));
    m_page->refreshCurrentPage();
    QVERIFY(largestSendSize() >= first->getLastChannel() + 1);
    for (Light *light : {first, second})
        light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("0"));
    m_page->refreshCurrentPage();
    QCOMPARE(m_page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(2));
    m_model->deleteLight(second->getUid());
    QCoreApplication::processEvents();
    QCOMPARE(m_page->lightsOutsideUniverse(), 1);
    QCOMPARE(m_page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(1));
    QVERIFY(m_page->banner()->isVisibleTo(m_page.get()));
}

// A whole supply selected before its ports were all known (its ports reply
// and fixtures arrive with the page open): once a reply refreshes the page,
// the port found since is driven and its frames are forwarded.
void TestEffectsPage::supplyPortsFoundWhileDrivenAreSent()
{
    enter();
    select({{kA, -1}});
    QVERIFY(m_page->isReady());
    DataSupply *supply = m_model->getDataSupply(kA);
    supply->setPortCount(4);
    supply->setPortNumber(3, 4);
    supply->buildPortIndexTable();
    addLight(kA, 3, true);
    m_page->refreshCurrentPage();
    QVERIFY(m_page->isReady());
    QVERIFY(m_page->selectedPorts().contains({kA, 3}));
    m_portOut->clear();
    emitFrames();
    QVERIFY(forwardedPortOuts().contains(kAddressA + QStringLiteral("/4")));
}

void TestEffectsPage::lightsOutsideTheUniverseAreTold_data()
{
    // An address, or (below 0) the last address that holds all the light's
    // channels plus 1 + this number.
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("dark");
    QTest::newRow("1") << 1 << false;
    QTest::newRow("the last that holds every channel") << -1 << false;
    QTest::newRow("one past it") << -2 << true;
    QTest::newRow("0") << 0 << true;
    QTest::newRow("65536, an unset address") << 65536 << true;
}

void TestEffectsPage::lightsOutsideTheUniverseAreTold()
{
    QFETCH(int, address);
    QFETCH(bool, dark);
    Light *light = m_model->getDataSupply(kA)->getLightsOnPort(2).constFirst();
    const int lastThatHolds = 512 - light->getChannelCount() + 1;
    const int given = address < 0 ? lastThatHolds - address - 1 : address;
    light->setProperty(QStringLiteral("DMX Address"), QString::number(given));
    QCOMPARE(light->isWithinUniverse(), !dark);
    enter();
    select({{kA, 1}});
    QVERIFY(m_page->isReady());
    QCOMPARE(m_page->lightsOutsideUniverse(), dark ? 1 : 0);
    QCOMPARE(m_page->banner()->isVisibleTo(m_page.get()), dark);
    if (dark) {
        QCOMPARE(m_page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(1));
        // A click on the banner leaves the reason.
        Q_EMIT m_page->banner()->clicked();
        QCOMPARE(m_page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(1));
    }
    emitFrames();
    QCOMPARE(forwardedPortOuts(), QStringList{kAddressA + QStringLiteral("/2")});
}

void TestEffectsPage::lightsOnASupplyThatSendsNothingAreTold_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("portType");
    QTest::addColumn<bool>("dark");
    const int plain = ModelConstants::kPortTypeDefault;
    QTest::newRow("version 0") << 0 << plain << true;
    // sACN and Art-Net data have no receiver: nothing reaches those ports.
    QTest::newRow("version 0, sACN port") << 0 << int(ModelConstants::kPortTypeSacn) << true;
    QTest::newRow("version 0, Art-Net port") << 0 << int(ModelConstants::kPortTypeArtNet) << true;
    // Version 1 sends its first port only; the light is on the second.
    QTest::newRow("version 1, second port") << 1 << plain << true;
    QTest::newRow("version 2") << 2 << plain << false;
}

// A network supply of protocol version 0 (one of a map file, never found on
// the network) sends nothing for a light on a plain port: the banner says so
// and how to mend it, as for lights outside the universe.
void TestEffectsPage::lightsOnASupplyThatSendsNothingAreTold()
{
    QFETCH(int, version);
    QFETCH(int, portType);
    QFETCH(bool, dark);
    DataSupply *supply = m_model->getDataSupply(kA);
    supply->setVersion(quint16(version));
    supply->setPortType(1, quint8(portType));
    Light *light = supply->getLightsOnPort(2).constFirst();
    QVERIFY(light->darkReason() == (dark ? Light::DarkReason::SupplySendsNothing : Light::DarkReason::None));
    enter();
    select({{kA, 1}});
    QVERIFY(m_page->isReady());
    QCOMPARE(m_page->lightsOnSilentSupplies(), dark ? 1 : 0);
    QCOMPARE(m_page->lightsOutsideUniverse(), 0);
    QCOMPARE(m_page->banner()->isVisibleTo(m_page.get()), dark);
    if (dark) {
        QCOMPARE(m_page->banner()->text(), EffectsPage::kSupplySendsNothingText.arg(1));
        // A click on the banner leaves the reason.
        Q_EMIT m_page->banner()->clicked();
        QCOMPARE(m_page->banner()->text(), EffectsPage::kSupplySendsNothingText.arg(1));
    }
    // A light also outside the universe is told for that, once.
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("0"));
    select({});
    select({{kA, 1}});
    QCOMPARE(m_page->lightsOutsideUniverse(), 1);
    QCOMPARE(m_page->lightsOnSilentSupplies(), 0);
    QCOMPARE(m_page->banner()->text(), EffectsPage::kOutsideUniverseText.arg(1));
}

// A light on a supply of each kind, all driven at once beside a light on a
// version 2 supply that is always sent: each light's reason, its colour in
// the light simulation and the page's dark-fixture count say exactly which
// lights the light-control task puts on the wire.
void TestEffectsPage::darkFixturesAgreeWithTheWire()
{
    struct Kind
    {
        const char *name;
        int mode;
        int version;
        int portType; // of the light's port
        bool missing; // the supply was saved as missing in its map file
        int port;     // the light's 0-based port
        bool reached;
    };
    const int unicast = ModelConstants::kModeVyrexUnicast;
    const int broadcast = ModelConstants::kModeVyrexBroadcast;
    const int plain = ModelConstants::kPortTypeDefault;
    const int sacn = ModelConstants::kPortTypeSacn;
    const int artNet = ModelConstants::kPortTypeArtNet;
    const QList<Kind> kinds{
        {"unicast v1", unicast, 1, plain, false, 0, true},
        {"unicast v1, second port", unicast, 1, plain, false, 1, false},
        {"unicast v1, saved as missing", unicast, 1, plain, true, 0, false},
        {"unicast v2", unicast, 2, plain, false, 1, true},
        {"unicast v2, saved as missing", unicast, 2, plain, true, 0, true},
        {"unicast v3", unicast, 3, plain, false, 0, true},
        {"broadcast v1", broadcast, 1, plain, false, 0, false},
        {"broadcast v2", broadcast, 2, plain, false, 1, false},
        {"sACN port", unicast, 0, sacn, false, 0, false},
        {"Art-Net port", unicast, 0, artNet, false, 0, false},
        {"version 0 network", unicast, 0, plain, false, 0, false},
        {"version above 3", unicast, 4, plain, false, 0, false},
        {"USB", ModelConstants::kModeUsb, 0, plain, false, 0, true},
    };
    constexpr quint64 kFirstKind = 0x100;
    const auto addressOf = [](qsizetype i) { return QStringLiteral("198.18.0.%1").arg(20 + i); };

    // One supply of each kind with one read light at DMX address 2, and an
    // output interface of the light-control task for each.
    QList<Light *> lights;
    Controllers selected{{kA, 0}};
    LightControlTask::OutputInterface toA;
    toA.address = kAddressA;
    toA.serialNumber = kA;
    QList<LightControlTask::OutputInterface> interfaces{toA};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const Kind &kind = kinds.at(i);
        const quint64 uid = kFirstKind + quint64(i);
        DataSupply *supply = addSupply(uid, addressOf(i), 2, kind.mode);
        supply->setVersion(quint16(kind.version));
        supply->setPortType(kind.port, quint8(kind.portType));
        supply->setMissing(kind.missing);
        Light *light = addLight(uid, kind.port, true);
        light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("2"));
        LightPosition position;
        position.x = double(kMarkSpacing * (i + 1));
        light->setPosition(position);
        lights << light;
        selected.append({uid, kind.port});
        LightControlTask::OutputInterface to;
        to.address = supply->isUsb() ? QString::number(uid) : addressOf(i);
        to.serialNumber = uid;
        to.interfaceType = supply->isUsb() ? LightControlTask::USB : LightControlTask::ETHERNET;
        to.port = quint8(kind.port + 1);
        interfaces << to;
    }
    Light *control = m_model->getDataSupply(kA)->getLightsOnPort(1).constFirst();

    auto recorder = std::make_shared<LightOutputRecorder>();
    m_activity->setLightOutputSender(recorder);
    m_activity->addLightControlTask();
    Q_EMIT m_activity->forwardOutputInterfaceForLightOutput(interfaces);
    Q_EMIT m_activity->forwardActivePageIndex(3);

    LightSim simulation(m_model.get(), nullptr, QStringLiteral("Light Simulation"), false);
    connect(m_page.get(), &EffectsPage::signalPropertiesCompiled, &simulation, &LightSim::updateLights);
    simulation.showLights(lights + QList<Light *>{control});

    enter();
    select(selected);
    QVERIFY(m_page->isReady());

    // The frames sent with a lit byte of the light.
    const auto carrying = [&recorder](const Light *light, const QString &address, quint64 serial) {
        const QList<LightOutputRecorder::Call> calls = recorder->calls();
        return std::count_if(calls.cbegin(), calls.cend(), [&](const LightOutputRecorder::Call &call) {
            const bool toIt = call.kind == LightOutputRecorder::UsbPortData
                                  ? call.serialNumber == serial && call.port == light->getPortNumber()
                                  : call.address == address
                                        && (call.kind == LightOutputRecorder::DmxFrame
                                            || (call.kind == LightOutputRecorder::PortOut
                                                && call.port == light->getPortNumber() + 1));
            const QByteArray bytes = call.data.mid(light->getChannel(), light->byteImageSize());
            return toIt && bytes.count(char(0)) != bytes.size();
        });
    };
    // The task passes requests on once its black-out on entering the page
    // is over: a probe on a port no light uses gets through.
    const auto probed = [&recorder] {
        const QList<LightOutputRecorder::Call> calls = recorder->calls();
        return std::any_of(calls.cbegin(), calls.cend(), [](const LightOutputRecorder::Call &call) {
            return call.kind == LightOutputRecorder::PortOut && call.port == kProbePort;
        });
    };
    QVERIFY(QTest::qWaitFor([&] {
        Q_EMIT m_activity->forwardSendPortOut(kAddressA, 0, kProbePort, 0, 0, QByteArray(1, char(1)));
        QTest::qWait(kFrameMs);
        return probed();
    }, 5000));
    // The engine's frames from here on (enough for the simulation to
    // recolour): the task handles them in order, so every request of them
    // was put on the wire or dropped once the last frame's one for the
    // control light was.
    recorder->clear();
    for (int frame = 0; frame < kCheckedFrames; ++frame)
        m_clock->advance(kFrameMs);
    QVERIFY(QTest::qWaitFor([&] { return carrying(control, kAddressA, kA) >= kCheckedFrames; }, 5000));

    // The simulation draws a light as the control (the same fixture in the
    // same colour) when it is sent, black when not.
    const auto drawn = [&simulation](const Light *light) {
        return simulation.simLight(light->getUid())->mark()->brush().color();
    };
    QVERIFY(drawn(control) != QColor(Qt::black));
    int dark = 0;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const Kind &kind = kinds.at(i);
        const Light *light = lights.at(i);
        const bool sent = carrying(light, addressOf(i), kFirstKind + quint64(i)) > 0;
        dark += sent ? 0 : 1;
        QVERIFY2(sent == kind.reached, kind.name);
        QVERIFY2(light->darkReason() == (sent ? Light::DarkReason::None : Light::DarkReason::SupplySendsNothing),
                 kind.name);
        QVERIFY2(drawn(light) == (sent ? drawn(control) : QColor(Qt::black)), kind.name);
    }
    QCOMPARE(m_page->lightsOnSilentSupplies(), dark);
    QVERIFY(m_page->banner()->isVisibleTo(m_page.get()));
    QCOMPARE(m_page->banner()->text(), EffectsPage::kSupplySendsNothingText.arg(dark));
    saveShot(&simulation, QStringLiteral("dark-fixtures"));
}

// A supply found on the network (its send sizes never computed from a map
// file) sends every port's whole 512 bytes while the page drives it.
void TestEffectsPage::discoveredSupplySendsWholeFrames()
{
    enter();
    select({{kA, -1}});
    QVERIFY(m_page->isReady());
    m_clock->advance(kFrameMs);
    QCOMPARE(forwardedPortOuts(), QStringList({kAddressA + QStringLiteral("/1"), kAddressA + QStringLiteral("/2"),
                                               kAddressA + QStringLiteral("/3")}));
    for (const QList<QVariant> &arguments : std::as_const(*m_portOut))
        QCOMPARE(arguments.at(5).toByteArray().size(), 512);
}

// A map file without group elements (edited by hand or written by another
// tool): its light is driven and lit like the same fixture found on the
// network, in the same frame.
void TestEffectsPage::lightsOfAFileWithoutGroupsAreLit()
{
    constexpr quint64 kLoadedSupply = 0x300;
    constexpr quint64 kLoadedLight = 0x3001;
    const QString address = QStringLiteral("198.18.0.30");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("without-groups.map"));
    {
        MapModel source;
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(kLoadedSupply);
        supply->setSerialNumber(kLoadedSupply);
        supply->setIpAddress(QHostAddress(address));
        supply->setPortCount(1);
        supply->setVersion(2);
        source.addDataSupply(supply);
        auto *light = new Light();
        light->setUid(kLoadedLight);
        light->setSerialNumber(kPlainFixture);
        light->setDataSupplyUid(kLoadedSupply);
        markRead(light);
        source.addLight(light);
        supply->addLight(kLoadedLight);
        QVERIFY(source.saveMap(path, {kLoadedSupply}, {kLoadedLight}));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.remove(QRegularExpression(QStringLiteral("<g>.*</g>\\s*"),
                                   QRegularExpression::DotMatchesEverythingOption
                                       | QRegularExpression::InvertedGreedinessOption));
    QVERIFY(!text.contains(QStringLiteral("<g>")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    QVERIFY(m_model->openMap(path, {}));
    const Light *loaded = m_model->getLight(kLoadedLight);
    QVERIFY(loaded);
    const Light *control = m_model->getDataSupply(kA)->getLightsOnPort(1).constFirst();

    enter();
    select({{kLoadedSupply, 0}, {kA, 0}});
    QVERIFY(m_page->isReady());
    QVERIFY(!m_page->banner()->isVisibleTo(m_page.get()));
    m_portOut->clear();
    m_clock->advance(kFrameMs);
    // The light's bytes in the port output of its port.
    const auto bytesOf = [this](const Light *light, const QString &to) {
        for (const QList<QVariant> &arguments : std::as_const(*m_portOut)) {
            if (arguments.at(0).toString() == to && arguments.at(2).toUInt() == light->getPortNumber() + 1u)
                return arguments.at(5).toByteArray().mid(light->getChannel(), light->byteImageSize());
        }
        return QByteArray();
    };
    const QByteArray lit = bytesOf(control, kAddressA);
    QVERIFY(!lit.isEmpty());
    QVERIFY(lit.count(char(0)) != lit.size());
    QCOMPARE(bytesOf(loaded, address), lit);
    QCOMPARE(m_page->selectionGroup()->getLightGrid()->totalCount, 2);
}

void TestEffectsPage::discoveryStopsForwarding()
{
    enter();
    select({{kA, 0}});
    m_page->handleDiscoveryOnSelectedEnd(true);
    m_requests.clear();
    emitFrames();
    QCOMPARE(m_dmx->count(), 0);
    QCOMPARE(m_portOut->count(), 0);
    // The discovery's end drives the selection again.
    m_page->handleDiscoveryOnSelectedEnd(false);
    QCOMPARE(m_requests,
             QStringList({QStringLiteral("pauseDevice:") + kAddressA, QStringLiteral("resumeLight:") + kAddressA}));
    emitFrames();
    QCOMPARE(forwardedPortOuts(), QStringList{kAddressA + QStringLiteral("/1")});
}

void TestEffectsPage::usbBuffersOnlyWhileActive()
{
    enter();
    select({{kUsb, -1}});
    // The USB supply's light has no properties read, and needs none.
    QVERIFY(m_page->isReady());
    emitFrames();
    QCOMPARE(m_usb->count(), 2);
    QCOMPARE(m_usb->first().at(0).toULongLong(), kUsbSerial);
    QCOMPARE(m_usb->first().at(1).toInt(), 0);
    QCOMPARE(m_usb->last().at(1).toInt(), 1);
    m_page->setActive(false);
    emitFrames();
    QCOMPARE(m_usb->count(), 2);
    // DMX frames do not look at the page being current.
    QCOMPARE(m_dmx->count(), 6);
}

void TestEffectsPage::twoSuppliesOnPortOneGiveOnePortOutEach()
{
    enter();
    select({{kA, 0}, {kB, 0}});
    emitFrames();
    QCOMPARE(forwardedPortOuts(), QStringList({kAddressA + QStringLiteral("/1"), kAddressB + QStringLiteral("/1")}));
}

void TestEffectsPage::activationListsTheAddressPerPort()
{
    select({{kA, -1}});
    QVERIFY(m_requests.isEmpty());
    m_page->setActive(true);
    QCOMPARE(m_requests, QStringList{QStringLiteral("pauseDevice:%1,%1,%1").arg(kAddressA)});
    QCOMPARE(m_page->selectedPorts(), EffectsPage::PortSet({{kA, 0}, {kA, 1}, {kA, 2}}));
}

void TestEffectsPage::supplyChangeResumesThenDrives()
{
    enter();
    select({{kA, 0}});
    QSignalSpy announced(m_page.get(), &EffectsPage::signalAddressablePortChanged);
    m_requests.clear();
    select({{kB, 0}});
    QCOMPARE(m_requests, QStringList({QStringLiteral("resumeDevice:") + kAddressA,
                                      QStringLiteral("pauseDevice:") + kAddressB,
                                      QStringLiteral("resumeLight:") + kAddressB}));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.first().at(0).toULongLong(), kB);
    QCOMPARE(announced.first().at(1).value<QList<quint8>>(), QList<quint8>{1});
}

void TestEffectsPage::emptySelectionRequestsNothing()
{
    m_page->setActive(true);
    select({});
    select({{0x999, 0}}); // a supply the model does not hold
    QVERIFY(m_requests.isEmpty());
    QCOMPARE(m_page->banner()->text(), EffectsPage::kNoOutputText);
    m_page->setActive(false);
    QVERIFY(m_requests.isEmpty());
}

void TestEffectsPage::leavingResumesWhatThePagePaused()
{
    enter();
    select({{kA, 0}, {kUnread, 0}});
    // One unread light holds the whole selection.
    QVERIFY(!m_page->isReady());
    QCOMPARE(m_requests, QStringList{QStringLiteral("pauseLight:%1,%2").arg(kAddressA, kAddressUnread)});
    m_requests.clear();
    m_page->setActive(false);
    QCOMPARE(m_requests, QStringList({QStringLiteral("resumeDevice:%1,%2").arg(kAddressA, kAddressUnread),
                                      QStringLiteral("resumeLight:%1,%2").arg(kAddressA, kAddressUnread)}));
}

void TestEffectsPage::propertiesReadLaterStartTheOutput()
{
    enter();
    select({{kUnread, 0}});
    m_requests.clear();
    markRead(m_model->getDataSupply(kUnread)->getLights().first());
    m_page->refreshCurrentPage();
    QVERIFY(m_page->isReady());
    QCOMPARE(m_requests, QStringList({QStringLiteral("pauseDevice:") + kAddressUnread,
                                      QStringLiteral("resumeLight:") + kAddressUnread}));
    emitFrames();
    QCOMPARE(forwardedPortOuts(), QStringList{kAddressUnread + QStringLiteral("/1")});
}

void TestEffectsPage::lightWithoutSupplyIsNotReady()
{
    Light *orphan = addLight(kMissingSupply, 0, true);
    enter();
    select({}, {orphan->getUid(), m_model->getDataSupply(kA)->getLights().first()->getUid()});
    QVERIFY(!m_page->isReady());
    emitFrames();
    QCOMPARE(m_dmx->count(), 0);
    QCOMPARE(m_portOut->count(), 0);
}

void TestEffectsPage::selectionChangedElsewhereAppliesOnEntering()
{
    enter();
    select({{kA, 0}});
    m_page->setActive(false);
    // Another page is current while the tree selects the unread supply.
    select({{kUnread, 0}});
    m_requests.clear();
    m_page->setActive(true);
    QVERIFY(!m_page->isReady());
    QCOMPARE(m_page->selectedPorts(), EffectsPage::PortSet({{kUnread, 0}}));
    QCOMPARE(m_requests, QStringList{QStringLiteral("pauseLight:") + kAddressUnread});
    emitFrames();
    QCOMPARE(m_portOut->count(), 0);
}

void TestEffectsPage::customRainbowTiming_data()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("fade");
    QTest::addColumn<quint32>("cycle");
    QTest::addColumn<double>("offset");
    QTest::newRow("two colours, speed 10") << "#ff0000|#00ff00" << 10 << 0 << 5.0 << 10000u << 0.0;
    QTest::newRow("width 100: half the cycle") << "#ff0000|#00ff00" << 10 << 100 << 5.0 << 10000u << 5.0;
    QTest::newRow("three colours, width 50") << "#ff0000|#00ff00|#0000ff" << 9 << 50 << 3.0 << 9000u << 6.75;
    QTest::newRow("one empty part") << "" << 4 << 0 << 4.0 << 4000u << 0.0;
}

void TestEffectsPage::customRainbowTiming()
{
    QFETCH(QString, palette);
    QFETCH(int, speed);
    QFETCH(int, width);
    QFETCH(double, fade);
    QFETCH(quint32, cycle);
    QFETCH(double, offset);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QComboBox *combo = m_page->standardEffectsPage()->effectTypeComboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(m_page->currentPreview(), m_page->customRainbowPreview());
    m_page->handleCustomRainbowChanged(palette, speed, width);
    CustomRainbowEffect *effect = m_page->customRainbowPreview();
    const QList<colorEntry *> entries = effect->getPalette();
    QCOMPARE(entries.size(), palette.count(QLatin1Char('|')) + 1);
    for (const colorEntry *entry : entries) {
        QCOMPARE(entry->duration, 0.0);
        QCOMPARE(entry->fade, fade);
    }
    QCOMPARE(effect->getCycleTime(), cycle);
    QCOMPARE(effect->getGroupOffset(), offset);
}

void TestEffectsPage::engineRunsOnlyOnThePage()
{
    QSignalSpy frames(m_page.get(), &EffectsPage::signalPropertiesCompiled);
    EffectEngine *engine = m_page->engine();
    QVERIFY(engine);
    QCOMPARE(engine->getNominalInterval(), kFrameMs);
    // Page 0 is current: the engine stays stopped.
    m_page->setActive(false);
    m_page->stopEffectEngine(true);
    m_clock->advance(200);
    QCOMPARE(frames.count(), 0);
    enter();
    m_clock->advance(200);
    QVERIFY2(frames.count() >= 7 && frames.count() <= 9, qPrintable(QString::number(frames.count())));
    const qint32 counter = engine->getFrameCounter();
    QCOMPARE(counter, qint32(frames.count()));
    m_page->setActive(false);
    m_page->stopEffectEngine(true);
    m_clock->advance(200);
    QCOMPARE(engine->getFrameCounter(), counter);
    // Choosing an effect restarts the engine where its count stood.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QComboBox *combo = m_page->standardEffectsPage()->effectTypeComboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(m_page->currentPreview(), m_page->sweepPreview());
    QCOMPARE(m_page->metaEffect()->getEffects(), QList<Effect *>{m_page->sweepPreview()});
    m_clock->advance(kFrameMs);
    QCOMPARE(engine->getFrameCounter(), counter + 1);
}

void TestEffectsPage::frameRateIsTakenWhenTheEngineIsBuilt_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("beforeTheModel"); // given before setMapModel builds the engine
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("interval");
    QTest::newRow("20 to an engine that exists") << 20 << false << 20 << kFrameMs;
    QTest::newRow("20 before the engine is built") << 20 << true << 20 << 50;
    QTest::newRow("0 to an engine that exists: refused") << 0 << false << 40 << kFrameMs;
    QTest::newRow("0 before the engine is built: refused") << 0 << true << 40 << kFrameMs;
}

// The engine takes the frame rate when it is built; one that exists keeps
// its interval and its frames come at that interval.
void TestEffectsPage::frameRateIsTakenWhenTheEngineIsBuilt()
{
    QFETCH(int, rate);
    QFETCH(bool, beforeTheModel);
    QFETCH(int, stored);
    QFETCH(int, interval);
    MapModel model;
    EffectsPage page;
    page.setClock(m_clock.get());
    page.setActivity(m_activity.get());
    if (rate == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("frame rate 0 refused")));
    if (beforeTheModel)
        page.setFrameRate(quint8(rate));
    page.setMapModel(&model);
    if (!beforeTheModel)
        page.setFrameRate(quint8(rate));
    QCOMPARE(int(page.frameRate()), stored);
    QCOMPARE(page.engine()->getNominalInterval(), interval);
    QSignalSpy frames(&page, &EffectsPage::signalPropertiesCompiled);
    page.stopEffectEngine(false);
    m_clock->advance(interval - 1);
    QCOMPARE(frames.count(), 0);
    m_clock->advance(1);
    QCOMPARE(frames.count(), 1);
}

void TestEffectsPage::deletionWhilePreviewRuns()
{
    enter();
    select({{kA, -1}, {kB, 0}});
    Group *group = m_page->selectionGroup();
    QVERIFY(group);
    QCOMPARE(group->getChildren().size(), 4);
    m_clock->advance(100);
    const Light *kept = m_model->getDataSupply(kB)->getLights().first();
    m_model->deleteDataSupply(kA, true);
    // The frames after the deletion render into the lights that are left.
    m_clock->advance(100);
    QCOMPARE(m_page->selectionGroup(), group);
    QCOMPARE(group->getChildren(), QList<quint64>{kept->getUid()});
    QCOMPARE(m_model->getGroup(EffectsPage::kSelectionGroupUid), group);
    const int before = m_portOut->count();
    emitFrames();
    QCOMPARE(m_portOut->count(), before + 1);
}

void TestEffectsPage::keypadAloneShowsTheKeypadPage()
{
    addSupply(kKeypad, kAddressKeypad, 0)->setSerialNumber(kKeypadSerial);
    QVERIFY(DeviceDictionary::isKeypadSerialNumber(kKeypadSerial));
    enter();
    select({{kKeypad, -1}});
    QVERIFY(m_page->isKeypadSelected());
    QCOMPARE(m_page->stack()->currentIndex(), EffectsPage::kKeypadPage);
    QVERIFY(!m_page->banner()->isVisibleTo(m_page.get()));
    QCOMPARE(Comm::instance()->keypadAddress(), kAddressKeypad);
    // With another controller, the standard page again.
    select({{kKeypad, -1}, {kA, 0}});
    QVERIFY(!m_page->isKeypadSelected());
    QCOMPARE(m_page->stack()->currentIndex(), EffectsPage::kStandardPage);
}

void TestEffectsPage::sweepShot()
{
    enter();
    select({{kA, -1}});
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QComboBox *combo = m_page->standardEffectsPage()->effectTypeComboBox();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    m_clock->advance(500);
    QCOMPARE(m_page->currentPreview()->getType(), EffectConstants::kTypeSweep);
    // The sweep paints every selected light.
    for (const Light *light : m_model->getDataSupply(kA)->getLights())
        QVERIFY(light->isDisplayColorValid());
    saveShot(m_page.get(), QStringLiteral("effects-page-sweep"));
}

void TestEffectsPage::tabStopsOnlyOnTheEditors_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
}

// The scroll area that holds the effect editors is a frame the user cannot
// see: Tab and Shift+Tab pass from editor to editor and never stop on it.
void TestEffectsPage::tabStopsOnlyOnTheEditors()
{
    QFETCH(int, key);
    constexpr int kPresses = 40;
    enter();
    select({{kA, -1}});
    m_page->show();
    m_page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    auto *area = m_page->findChild<QScrollArea *>(QStringLiteral("scrollAreaEffects"));
    QVERIFY(area && area->isVisible());
    QComboBox *combo = m_page->standardEffectsPage()->effectTypeComboBox();
    combo->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), combo);
    QStringList stops;
    int insideEditors = 0;
    for (int i = 0; i < kPresses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focus == area || focus == area->viewport())
            stops << QStringLiteral("press %1: %2").arg(i + 1).arg(focus->objectName());
        insideEditors += area->widget()->isAncestorOf(focus) ? 1 : 0;
    }
    if (!stops.isEmpty())
        saveShot(m_page.get(), QStringLiteral("effects-page-focus-on-scroll-area"));
    QVERIFY2(stops.isEmpty(), qPrintable(stops.join(QLatin1Char('\n'))));
    QVERIFY(insideEditors > 0);
}

QTEST_MAIN(TestEffectsPage)
#include "tst_effectspage.moc"
