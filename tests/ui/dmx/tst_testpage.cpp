// The channel test page: grouping, levels and brightness, the ports it
// drives and the pause, resume and addressable reports, the no-output
// notice, zoom keys, and its frames through the real light-control task.
#include "datasupply.h"
#include "devicetreetestdata.h"
#include "dictionaryresources.h"
#include "dmxmapchannel.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "lightcontroltask.h"
#include "lightoutputrecorder.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "notificationbanner.h"
#include "screenshot.h"
#include "testpage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

using namespace DeviceTreeTestData;
using namespace DmxMapTest;

namespace {

// Device ids, kept distinct so a port pair such as {kSupplyA, 0} names exactly one supply and
// port; kLight is the id of the light, not of a supply.
constexpr quint64 kSupplyA = 10;
constexpr quint64 kSupplyB = 11;
constexpr quint64 kKeypad = 12;
constexpr quint64 kLight = 5001;
// Addresses carried by the pause and resume reports; the tests compare those string lists with
// these values.
const QString kIpA = QStringLiteral("10.0.0.20");
const QString kIpB = QStringLiteral("10.0.0.21");
const QString kIpKeypad = QStringLiteral("10.0.0.30");
using Ports = QList<std::pair<quint64, int>>;

// Installation is a map model with supply A on four ports, supply B on two, a keypad supply on one
// and one light on supply B; the network test depends on A and B giving 4 + 2 = 6 ports and the
// keypad giving none.
struct Installation
{
    MapModel map;

    Installation()
    {
        addSupply(map, {kSupplyA, QStringLiteral("A"), kIpA, kNetwork, kInterface, 0x00120001})->setPortCount(4);
        addSupply(map, {kSupplyB, QStringLiteral("B"), kIpB, kNetwork, kInterface, 0x00120002})->setPortCount(2);
        addSupply(map, {kKeypad, QStringLiteral("Keypad"), kIpKeypad, kNetwork, kInterface, 0xFDB60001})
            ->setPortCount(1);
        // The light sits on supply B, and the whole-supply test expects it to resolve to port 1 of
        // that supply.
        addLight(map, {kLight, kSupplyB, 1, 0, QStringLiteral("Cove"), 0x00300001});
    }
};

// Page wraps a test page bound to its own installation; installation is declared first, so it is
// built before the page and destroyed after it, and the page's pointer to the map stays valid for
// the page's whole life.
struct Page
{
    Installation installation;
    TestPage page;

    Page()
    {
        page.setMapModel(&installation.map);
        // A fixed size keeps the layout of the saved screenshots the same from run to run.
        page.resize(1035, 654);
    }
    // Looks up a child by type and object name; per findChild it returns null when nothing
    // matches.
    template<typename T>
    T *child(const QString &name) const { return page.findChild<T *>(name); }
    DmxMapView *view() const { return child<DmxMapView>(QStringLiteral("m_mapView")); }
    QComboBox *channels() const { return child<QComboBox>(QStringLiteral("m_channelsComboBox")); }
    QComboBox *zoom() const { return child<QComboBox>(QStringLiteral("m_zoomComboBox")); }
    // Passes the ports as the second argument, with empty light and network lists; a port of -1
    // stands for the whole supply, which expands to all four ports of supply A in
    // wholeSupplyDrivesEveryPort.
    void select(const Ports &ports) { page.handleSelectedDevicesChanged({}, ports, {}); }
};

// Collects the texts of the visible per-channel labels: object names starting with m_channel,
// minus the header label m_channelsLabel, so hidden labels left from a wider grouping are not
// counted.
QStringList visibleChannelLabels(const TestPage &page)
{
    QStringList texts;
    for (QLabel *label : page.findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QStringLiteral("m_channel")) && label->objectName() != "m_channelsLabel"
            && label->isVisible())
            texts.append(label->text());
    }
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return texts;
}

} // namespace

class TestTestPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Description and property-map resources are registered once, before any test builds a page.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // NetworkActivity is a process-wide singleton that outlives every Page, so its light output is
    // shut down once after all tests.
    void cleanupTestCase() { NetworkActivity::instance()->shutdownLightOutput(); }

    void fiveChannelFixtures()
    {
        Page p;
        p.page.show();
        p.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        // A whole supply at the default grouping gives 512 single-channel groups, one per channel.
        p.select({{kSupplyA, -1}});
        QCOMPARE(p.page.scene()->gridGroups().size(), 512);
        // A value typed before the regrouping stays.
        typeValue(*p.view(), p.page.scene()->gridCell(12), QStringLiteral("42"));
        QCOMPARE(p.page.scene()->gridCell(12)->userValue(), 42u);
        QStringList order;
        connect(&p.page, &TestPage::signalChannelWidthChanged, &p.page,
                [&order](int w) { order.append(QStringLiteral("width %1").arg(w)); });
        connect(&p.page, &TestPage::signalBrightnessChanged, &p.page,
                [&order](double b) { order.append(QStringLiteral("brightness %1").arg(b)); });
        // Four Down presses move the combo from index 0 to index 4, which must read "5 Channel
        // Fixtures".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(p.channels(), Qt::Key_Down);
        QCOMPARE(p.channels()->currentText(), QStringLiteral("5 Channel Fixtures"));
        QCOMPARE(p.page.scene()->gridCell(12)->userValue(), 42u);
        // Only the last two reports are checked: the width must be reported before the brightness.
        QCOMPARE(order.mid(order.size() - 2), QStringList({"width 5", "brightness 1"}));
        QCOMPARE(visibleChannelLabels(p.page), QStringList({"1: ", "2: ", "3: ", "4: ", "5: "}));
        const QList<DmxMapFixture *> groups = p.page.scene()->gridGroups();
        // 512 channels in fives: 102 full groups cover 510 channels and a group of 2 holds the
        // rest, 103 in all, so index 101 is the last full group.
        QCOMPARE(groups.size(), 103);
        QCOMPARE(groups.at(101)->channelCount(), 5);
        QCOMPARE(groups.last()->channelCount(), 2);

        // Selected cells and typed values, shown at 50 % and 200 %.
        QTest::mouseClick(p.view()->viewport(), Qt::LeftButton, {},
                          pointOnCell(*p.view(), p.page.scene()->gridCell(7)));
        QTest::mouseClick(p.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          pointOnCell(*p.view(), p.page.scene()->gridCell(3)));
        QVERIFY(p.page.scene()->gridCell(9)->isSelected());
        QVERIFY(p.page.scene()->gridCell(0)->isSelected());
        // The typed 42 passes into the frame, the selected cell 9 goes out at 255 with brightness
        // 1, and the unselected cell 10 goes out at 0.
        QCOMPARE(p.page.scene()->gridCell(12)->outputValue(), 42);
        QCOMPARE(quint8(p.page.frame().at(12)), quint8(42));
        QCOMPARE(quint8(p.page.frame().at(9)), quint8(255));
        QCOMPARE(quint8(p.page.frame().at(10)), quint8(0));
        // Index 0 is the 50 % entry and index 4 the 200 % entry, and choosing it sets the scene
        // scale to 2.0.
        p.zoom()->setCurrentIndex(0);
        saveShot(&p.page, QStringLiteral("five-channel-fixtures-50"));
        p.zoom()->setCurrentIndex(4);
        saveShot(&p.page, QStringLiteral("five-channel-fixtures-200"));
        QCOMPARE(p.page.scene()->scale(), 2.0);
    }

    void sliderAndSpinBoxMirror()
    {
        Page p;
        p.page.show();
        // A single port gives a single-channel grid, and the brightness controls are driven from
        // there.
        p.select({{kSupplyA, 0}});
        auto *slider = p.child<QSlider>(QStringLiteral("m_dmxValueSlider"));
        auto *spin = p.child<QSpinBox>(QStringLiteral("m_dmxValueSpinBox"));
        QSignalSpy brightness(&p.page, &TestPage::signalBrightnessChanged);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(slider, Qt::Key_PageDown);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(slider->value(), 55);
        QCOMPARE(spin->value(), 55);
        // One report per step: the spin box's own slot did not run as well.
        QCOMPARE(brightness.count(), 9);
        QCOMPARE(brightness.last().first().toDouble(), 0.55);
        QCOMPARE(p.page.scene()->outputScale(), 0.55);
        // The spin box's Up step reaches the slider as 56 and adds exactly one report, so the
        // mirroring in either direction reports once.
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(slider->value(), 56);
        QCOMPARE(brightness.count(), 10);
        // Home sends the slider to 0, which gives brightness 0.0, and the spin box follows.
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(brightness.last().first().toDouble(), 0.0);
        QCOMPARE(spin->value(), 0);
    }

    void wholeSupplyDrivesEveryPort()
    {
        Page p;
        // The page is made current before the selection, so choosing ports pauses device control
        // on their supply at once.
        p.page.setActive(true);
        QSignalSpy pause(&p.page, &TestPage::signalPauseDeviceControl);
        QSignalSpy resume(&p.page, &TestPage::signalResumeDeviceControl);
        QSignalSpy clear(&p.page, &TestPage::signalClearAddressableState);
        QSignalSpy addressable(&p.page, &TestPage::signalAddressablePortChanged);
        p.select({{kSupplyA, -1}});
        // Port -1 of supply A expands to ports 0 to 3.
        QCOMPARE(p.page.outputPorts(), TestPage::PortSet({{kSupplyA, 0}, {kSupplyA, 1}, {kSupplyA, 2}, {kSupplyA, 3}}));
        QCOMPARE(pause.count(), 1);
        QCOMPARE(pause.first().first().toStringList(), QStringList{kIpA});
        QCOMPARE(resume.count(), 0);
        QCOMPARE(clear.count(), 1);
        QCOMPARE(addressable.count(), 1);
        QCOMPARE(addressable.first().at(0).toULongLong(), kSupplyA);
        // The addressable report numbers ports from 1: ports 0 to 3 go out as 1 to 4.
        QCOMPARE(addressable.first().at(1).value<QList<quint8>>(), QList<quint8>({1, 2, 3, 4}));
        // A light stands for its own port (0-based on the light).
        p.page.handleSelectedDevicesChanged({kLight}, {}, {});
        QCOMPARE(p.page.outputPorts(), TestPage::PortSet({{kSupplyB, 1}}));
        // A network stands for every supply on it that is not a keypad.
        p.page.handleSelectedDevicesChanged({}, {}, {kInterface});
        // The interface selection covers supply A's 4 ports and supply B's 2, and leaves out the
        // keypad.
        QCOMPARE(p.page.outputPorts().size(), 6);
        QVERIFY(!p.page.outputPorts().contains({kKeypad, 0}));
    }

    // Paused light output is told above the map, which stays usable; a
    // selection without output channels still shows its own notice.
    void pausedOutputIsTold()
    {
        Page p;
        p.page.show();
        p.select({{kSupplyA, 0}});
        QVERIFY(!p.page.banner()->isVisible());
        // Switching light output off on the singleton shows the banner at once, with no new
        // selection.
        NetworkActivity::instance()->toggleLightOutput(false);
        QVERIFY(p.page.banner()->isVisible());
        QCOMPARE(p.page.banner()->text(),
                 QStringLiteral("Light output to the devices on the network has been paused: the channels set here "
                                "are not sent. It can be re-enabled from the Network menu (Resume Light Output)."));
        QVERIFY(p.view()->isVisible());
        saveShot(&p.page, QStringLiteral("output-paused"));
        // A keypad selection swaps in the no-output notice and hides the map; choosing the supply
        // again brings back the paused text, because output is still off.
        p.select({{kKeypad, -1}});
        QCOMPARE(p.page.banner()->text(), QStringLiteral("Selected item(s) have no output channels."));
        QVERIFY(!p.view()->isVisible());
        p.select({{kSupplyA, 0}});
        QCOMPARE(p.page.banner()->text(), TestPage::kOutputPausedText);
        QVERIFY(p.view()->isVisible());
        // Output is switched back on, because the singleton is shared by every test in the
        // process.
        NetworkActivity::instance()->toggleLightOutput(true);
        QVERIFY(!p.page.banner()->isVisible());
    }

    void keypadOnlyShowsTheNotice()
    {
        Page p;
        p.page.show();
        p.select({{kSupplyA, 0}});
        QVERIFY(p.view()->isVisible());
        // All On selects all 512 cells of the single-port grid.
        QTest::mouseClick(p.child<QPushButton>(QStringLiteral("m_allOnButton")), Qt::LeftButton);
        QCOMPARE(p.page.scene()->selectedItems().size(), 512);
        // The spy starts after All On, so only frames sent because of the switch to the keypad are
        // counted; two are expected.
        QSignalSpy frames(NetworkActivity::instance(), &NetworkActivity::forwardFrameDataForLightOutput);
        p.select({{kKeypad, -1}});
        // With no ports left, the selection is cleared and the map, buttons, zoom box and channel
        // labels are all hidden behind the notice.
        QVERIFY(p.page.outputPorts().isEmpty());
        QCOMPARE(frames.count(), 2);
        QVERIFY(p.page.scene()->selectedItems().isEmpty());
        QVERIFY(p.page.banner()->isVisible());
        QCOMPARE(p.page.banner()->text(), QStringLiteral("Selected item(s) have no output channels."));
        QVERIFY(!p.view()->isVisible());
        QVERIFY(!p.child<QPushButton>(QStringLiteral("m_allOnButton"))->isVisible());
        QVERIFY(!p.zoom()->isVisible());
        QVERIFY(visibleChannelLabels(p.page).isEmpty());
        saveShot(&p.page, QStringLiteral("no-output-notice"));
        // Going back to port 0 restores the map with the single-channel grouping, so one label,
        // "1: ", is shown.
        p.select({{kSupplyA, 0}});
        QVERIFY(!p.page.banner()->isVisible());
        QVERIFY(p.view()->isVisible());
        QCOMPARE(visibleChannelLabels(p.page), QStringList{"1: "});
    }

    void switchingSuppliesResumesThenPauses()
    {
        Page p;
        QStringList log;
        connect(&p.page, &TestPage::signalPauseDeviceControl, &p.page,
                [&log](const QStringList &a) { log.append(QStringLiteral("pause ") + a.join(',')); });
        connect(&p.page, &TestPage::signalResumeDeviceControl, &p.page,
                [&log](const QStringList &a) { log.append(QStringLiteral("resume ") + a.join(',')); });
        // Becoming current with no ports pauses nothing (an empty list would pause all).
        p.page.setActive(true);
        QVERIFY(log.isEmpty());
        // The first selection pauses A; the switch to B resumes A before it pauses B, and the log
        // checks that order.
        p.select({{kSupplyA, 0}});
        p.select({{kSupplyB, 0}});
        QCOMPARE(log, QStringList({"pause " + kIpA, "resume " + kIpA, "pause " + kIpB}));
        log.clear();
        // Adding port 1 of the same supply B reports another pause of B and no resume.
        p.select({{kSupplyB, 0}, {kSupplyB, 1}});
        QCOMPARE(log, QStringList({"pause " + kIpB}));
        log.clear();
        // Leaving the page resumes what it drove, once.
        p.page.setActive(false);
        QCOMPARE(log, QStringList({"resume " + kIpB}));
        log.clear();
        // A second deactivation and an empty selection while inactive report nothing, and becoming
        // current again with no ports pauses nothing.
        p.page.setActive(false);
        p.select({});
        QVERIFY(log.isEmpty());
        p.page.setActive(true);
        QVERIFY(log.isEmpty());
    }

    void frameCarriesTypedValues()
    {
        Page p;
        p.page.show();
        p.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        p.select({{kSupplyA, 0}});
        // The spy starts after the selection, so the frames it counts come from typing the value.
        QSignalSpy frames(NetworkActivity::instance(), &NetworkActivity::forwardFrameDataForLightOutput);
        typeValue(*p.view(), p.page.scene()->gridCell(1), QStringLiteral("200"));
        QVERIFY(frames.count() >= 1);
        // Each frame holds 512 bytes, one per channel: byte 1 carries the typed 200 and byte 0
        // stays at 0.
        const QByteArray frame = frames.last().first().toByteArray();
        QCOMPARE(frame.size(), 512);
        QCOMPARE(quint8(frame.at(1)), quint8(200));
        QCOMPARE(quint8(frame.at(0)), quint8(0));
        // The reset button follows the user values.
        auto *reset = p.child<QPushButton>(QStringLiteral("m_resetChannels"));
        QVERIFY(reset->isEnabled());
        // Reset clears the user values and turns itself off, since none are left.
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(!reset->isEnabled());
        // Still selected: back to its full value.
        QVERIFY(!p.page.scene()->gridCell(1)->hasUserValue());
        QCOMPARE(quint8(frames.last().first().toByteArray().at(1)), quint8(255));
    }

    void zoomKeysAndWheel()
    {
        Page p;
        p.page.show();
        p.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        p.select({{kSupplyA, 0}});
        // Zoom keys act only while the scene has focus, so focus is given to the view first.
        p.view()->setFocus();
        QVERIFY(p.page.scene()->hasFocus());
        // Ctrl with = or + zooms in, Ctrl+0 goes back to 100 % and Ctrl with - zooms out; the
        // extra presses leave the box at 200 % and at 50 %.
        QTest::keyClick(p.view()->viewport(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("150%"));
        QTest::keyClick(p.view()->viewport(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(p.view()->viewport(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("200%"));
        QCOMPARE(p.page.scene()->scale(), 2.0);
        QTest::keyClick(p.view()->viewport(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("100%"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(p.view()->viewport(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("50%"));
        // Without the map's focus a key is swallowed.
        auto *allOn = p.child<QPushButton>(QStringLiteral("m_allOnButton"));
        allOn->setFocus();
        QVERIFY(!p.page.scene()->hasFocus());
        QTest::keyClick(allOn, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("50%"));
        // The wheel over the combo boxes changes nothing.
        const QPointF centre = QRectF(p.zoom()->rect()).center();
        QWheelEvent wheel(centre, p.zoom()->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.zoom(), &wheel);
        QCOMPARE(p.zoom()->currentText(), QStringLiteral("50%"));
        QApplication::sendEvent(p.channels(), &wheel);
        QCOMPARE(p.channels()->currentIndex(), 0);
    }

    // The real light-control task on its thread, its output recorded: page 2
    // sends the page's frame to the current interface every 25 ms.
    void lightTaskSendsThePagesFrame()
    {
        // The recorder is installed as the sender before the task is added, so every output call
        // the task makes is recorded.
        auto recorder = std::make_shared<LightOutputRecorder>();
        NetworkActivity *bus = NetworkActivity::instance();
        bus->setLightOutputSender(recorder);
        bus->addLightControlTask();
        // One output interface is set up: supply A's address, the given protocol and port 1.
        LightControlTask::OutputInterface port;
        port.address = kIpA;
        port.protocol = LightControlTask::Vyrex_v2;
        port.port = 1;
        Q_EMIT bus->forwardOutputInterfaceForLightOutput({port});
        Q_EMIT bus->forwardActivePageIndex(2);

        Page p;
        p.page.show();
        p.page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.page));
        p.select({{kSupplyA, 0}});
        // Values go in at both ends of the 512-channel frame: 200 at channel 1 and 7 at channel
        // 511.
        typeValue(*p.view(), p.page.scene()->gridCell(1), QStringLiteral("200"));
        typeValue(*p.view(), p.page.scene()->gridCell(511), QStringLiteral("7"));
        // Only frames carrying both typed values match, so frames sent before the typing are not
        // counted.
        auto carriesValues = [](const LightOutputRecorder::Call &call) {
            return call.kind == LightOutputRecorder::PortOutFrame && call.data.size() == 512
                   && quint8(call.data.at(1)) == 200 && quint8(call.data.at(511)) == 7;
        };
        // The test waits up to 5000 ms for at least three matching frames, which shows the frame
        // is sent again and again, not only once.
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(recorder->calls().cbegin(), recorder->calls().cend(), carriesValues)
                                     >= 3,
                                 5000);
        const QList<LightOutputRecorder::Call> calls = recorder->calls();
        // The preceding wait ensures a match exists; the first one must go to A's address on port
        // 1, with the untouched channel 0 at 0.
        const auto sent = std::find_if(calls.cbegin(), calls.cend(), carriesValues);
        QCOMPARE(sent->address, kIpA);
        QCOMPARE(sent->port, 1);
        QCOMPARE(quint8(sent->data.at(0)), quint8(0));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test function, between
// initTestCase and cleanupTestCase.
QTEST_MAIN(TestTestPage)
#include "tst_testpage.moc"
