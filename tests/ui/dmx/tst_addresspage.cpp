// The address page over a real map model: placing a port's lights by menu
// and keys, laying them out (next free channel, distribution, move all),
// drops built from the device tree's own drag data, programming through the
// prompt seam with its pause, request, completion and resume, and the
// unsaved-changes question. Boxes are answered by the scripted prompter;
// the menu and the move dialog are answered as the user would.
#include "addresspage.h"
#include "datasupply.h"
#include "devicemodel.h"
#include "devicetreetestdata.h"
#include "dialogdriver.h"
#include "dictionaryresources.h"
#include "dmxmapchannel.h"
#include "dmxmapfixture.h"
#include "dmxmapscene.h"
#include "dmxmaptestsupport.h"
#include "dmxmapview.h"
#include "light.h"
#include "mapmodel.h"
#include "movefixturedialog.h"
#include "notificationbanner.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "windowdriver.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

#include <memory>

using namespace DeviceTreeTestData;
using namespace DmxMapTest;

namespace {

// Supply uids. kSupply has two ports, kOtherSupply one port, and kType3Supply one port of type
// kPortType3, as set up in Installation.
constexpr quint64 kSupply = 10;
constexpr quint64 kOtherSupply = 11;
constexpr quint64 kType3Supply = 12;
// Light uids count up from here. Installation::add names each light "Fixture n" from its offset,
// so 5001 is "Fixture 1" and 5002 is "Fixture 2".
constexpr quint64 kFirstLight = 5001;
const QString kIp = QStringLiteral("10.0.0.20");
const QString kOtherIp = QStringLiteral("10.0.0.21");
constexpr int kPortType3 = 3;
constexpr QSize kPageSize{1040, 700};
// Property names that add sets only for lights with more than one pixel, and that
// pixelCellsCountTheirChannels sets directly.
const QString kPixelCells = QStringLiteral("Pixel Cell Count");
const QString kPixels = QStringLiteral("Physical Pixel Count");

// Lights of a fixture family the dictionary does not know: no property of
// theirs is missing, so the page is enabled for them.
constexpr quint64 kUnknownFamily = 0xEE000000;

// A light of the test installation: its programmed channel, the channels of
// one pixel ("Device Info" gives them) and how many pixels it drives.
struct LightRow
{
    // 0-based channel. A fixture placed at 19 is programmed as DMX Address "20" in
    // programmingSucceeds.
    int channel = 0;
    int baseChannels = 3;
    // When pixels is not 1, add gives the light one pixel cell of this many pixels. In the
    // placement rows a light then spans baseChannels × pixels channels: {0, 4, 50} is one of the
    // "200-channel fixtures", and three of them make the 600 of its overflow box.
    int pixels = 1;
    // Passed to addLight unchanged; the distribute rows give each light its own value.
    int location = 0;
};

// "Device Info" gives a light its channels per pixel; it is set last, as
// other properties lay the light out again.
void setPixelChannels(Light *light, int channels)
{
    // The channel count is written as four zero-padded decimal digits, so 3 gives
    // "D.0020-P.0101-F.0003".
    light->setProperty(QStringLiteral("Device Info"),
                       QStringLiteral("D.0020-P.0101-F.%1").arg(channels, 4, 10, QLatin1Char('0')));
}

// A map model holding three supplies and a device tree built over it. Page and
// pixelCellsCountTheirChannels add lights to it.
struct Installation
{
    MapModel map;
    DeviceModel tree;

    Installation()
    {
        // The tree is built over this map, so Page::drop can find rows and drag data for the
        // lights added here.
        tree.setMapModel(&map);
        addSupply(map, {kSupply, QStringLiteral("Stage"), kIp})->setPortCount(2);
        addSupply(map, {kOtherSupply, QStringLiteral("Balcony"), kOtherIp})->setPortCount(1);
        DataSupply *type3 = addSupply(map, {kType3Supply, QStringLiteral("Nodes"), QStringLiteral("10.0.0.22")});
        type3->setPortCount(1);
        // The only port of the third supply gets type kPortType3;
        // dropOfATypeThreeSupplysLightIsIgnored relies on it.
        type3->setPortType(0, kPortType3);
    }

    Light *add(quint64 uid, const LightRow &row, quint64 supply = kSupply, quint8 port = 0)
    {
        // For uid 5003 the name is "Fixture 3".
        const QString name = QStringLiteral("Fixture %1").arg(uid - kFirstLight + 1);
        // Each light's family is kUnknownFamily plus its uid, so no two lights share a family and
        // none is one the dictionary knows.
        Light *light = addLight(map, {uid, supply, port, row.channel, name, kUnknownFamily + uid, row.location});
        if (row.pixels != 1) {
            light->setProperty(kPixelCells, QStringLiteral("1"));
            light->setProperty(kPixels, QString::number(row.pixels));
        }
        setPixelChannels(light, row.baseChannels);
        return light;
    }
};

// An AddressPage over its own Installation. Members are built in declaration order and destroyed
// in reverse, so the models exist before the page takes them and outlive it.
struct Page
{
    Installation installation;
    AddressPage page;

    Page()
    {
        page.setMapModel(&installation.map);
        page.resize(kPageSize);
    }
    // Resets the static menu runner. altMOpensTheMenu installs a runner that captures a local and
    // never removes it; without this reset the runner would outlive that local and run in the next
    // test.
    ~Page() { DmxMapChannel::setMenuRunner({}); }

    template<typename T>
    T *child(const QString &name) const { return page.findChild<T *>(name); }
    // Children are found by object name, and each helper returns null if the name changes.
    DmxMapView *view() const { return child<DmxMapView>(QStringLiteral("mapView")); }
    QPushButton *actionButton() const { return child<QPushButton>(QStringLiteral("actionButton")); }
    QPushButton *programButton() const { return child<QPushButton>(QStringLiteral("programAddressesButton")); }
    QLabel *label(const char *name) const { return child<QLabel>(QString::fromLatin1(name)); }

    // Waits for the page to be active, not just exposed, because the key tests send their keys to
    // the page.
    bool show()
    {
        page.show();
        page.activateWindow();
        return QTest::qWaitForWindowActive(&page);
    }
    // The page current and port 1 of the supply chosen in the tree.
    void choosePort(quint64 supply = kSupply, int port = 0)
    {
        // The page is made current before the port is chosen; the pause tests expect their single
        // pause signal from this call.
        page.setActive(true);
        page.handleTreeViewSelectedDataSupplysChanged(supply, port);
    }
    // Passes the tree's selection to the page as the tree would; an empty list clears it.
    void selectLights(const QList<quint64> &uids) { page.handleTreeViewSelectedLightsChanged(uids); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&page, key, modifiers); }

    // Opens the action menu with its button and chooses the entry whose
    // text starts with `entry`; returns the entries and their enabled state.
    QStringList chooseFromMenu(const QString &entry, const QString &shot = {})
    {
        QStringList seen;
        // The runner replaces running the menu. It records every entry that is not a separator,
        // marks disabled ones " (off)", and chooses the last entry whose text starts with `entry`.
        // Mnemonic ampersands are part of the text, so callers pass "&Use current". When nothing
        // matches it returns nullptr, so nothing is chosen. It captures locals by reference, so it
        // is reset before this function returns.
        DmxMapChannel::setMenuRunner([&](QMenu &menu, const QPoint &at) -> QAction * {
            QAction *chosen = nullptr;
            for (QAction *action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                seen.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
                if (action->text().startsWith(entry))
                    chosen = action;
            }
            // The menu is popped up only to be pictured and is hidden again, so it is not left
            // open.
            if (!shot.isEmpty()) {
                menu.popup(at);
                saveShot(&menu, shot);
                menu.hide();
            }
            return chosen;
        });
        // The runner has already run when the click returns, so `seen` is filled by the time it is
        // returned.
        QTest::mouseClick(actionButton(), Qt::LeftButton);
        DmxMapChannel::setMenuRunner({});
        return seen;
    }

    int start(quint64 uid) const
    {
        // Returns -1 for a light with no fixture on the map, so unplaced lights show as -1 in a
        // starts list.
        const DmxMapFixture *fixture = page.mapFixture(uid);
        return fixture ? fixture->startChannel() : -1;
    }
    QList<int> starts(const QList<quint64> &uids) const
    {
        QList<int> list;
        for (quint64 uid : uids)
            list.append(start(uid));
        return list;
    }

    // A drag of tree rows dropped on the map at a channel.
    void drop(const QList<quint64> &uids, int channel)
    {
        // Builds the drag data the tree itself gives for these rows and sends enter, move and drop
        // to the viewport, as a real drag does. The point is 5 pixels into the channel's cell,
        // measured in cell coordinates.
        QModelIndexList rows;
        for (quint64 uid : uids)
            rows.append(installation.tree.findIndexById(uid));
        // The events are built on the stack and do not own the drag data, so the unique_ptr
        // deletes it after the drop.
        std::unique_ptr<QMimeData> mime(installation.tree.mimeData(rows));
        const QPoint at = pointOnCell(*view(), page.scene()->gridCell(channel), {5, 30});
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view()->viewport(), &move);
        QDropEvent dropEvent(at, Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view()->viewport(), &dropEvent);
    }
};

// One "title: text" string per box the prompter was asked, in order, to compare with a table's
// expected boxes.
QStringList titles(const ScriptedPrompter &prompter)
{
    QStringList list;
    for (const ScriptedPrompter::Asked &asked : prompter.asked())
        list.append(asked.title + QStringLiteral(": ") + asked.text);
    return list;
}

// The box the user sees for what the prompter was asked (drawn only).
void shotOfBox(const ScriptedPrompter::Asked &asked, QMessageBox::Icon icon, const QString &step)
{
    // A real QMessageBox built only to be pictured. The prompter has already given the answer.
    QMessageBox box(icon, asked.title, asked.text, asked.buttons);
    box.show();
    // The picture is skipped if the box never becomes exposed.
    if (QTest::qWaitForWindowExposed(&box))
        saveShot(&box, step);
}

const QString kOverflow = QStringLiteral("Overflow");
const QString kNextWrapped = QStringLiteral(
    "Overflow: Next available channel was past the end of the universe.  Remaining fixtures wrapped around to the "
    "beginning of the universe.");

// The channels (0-based) of the cells that carry a fixture's label.
QList<int> labelCells(const DmxMapFixture *fixture)
{
    const QList<DmxMapChannel *> cells = fixture->cells();
    // labelRun gives a start index and a count into the fixture's cells. Mapping those cells to
    // channels gives, for a 4-channel fixture at channel 4 overlapped on 6 and 7, the list {4, 5}.
    const auto [first, count] = cells.first()->labelRun();
    QList<int> channels;
    for (int i = first; i < first + count; ++i)
        channels << cells.at(i)->channel();
    return channels;
}

} // namespace

class TestAddressPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the dictionary resources once before any test; the page uses them to tell whether
    // a light's properties are complete.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void placeThePortsLights()
    {
        Page p;
        // The first two lights are on port index 0 with 3 and 4 channels. The third is on port
        // index 1, so it is not counted in "0/2 fixtures".
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {10, 4});
        p.installation.add(kFirstLight + 2, {12, 5}, kSupply, 1);
        QVERIFY(p.show());
        QCOMPARE(p.label("portLabel")->text(), QStringLiteral("Port"));
        p.choosePort();
        // Port index 0 is shown as "Port 1".
        QCOMPARE(p.label("portLabel")->text(), QStringLiteral("Port 1"));
        QVERIFY(p.page.isEnabled());
        QVERIFY(p.page.banner()->isHidden());
        QCOMPARE(p.label("fixturesCountLabel")->text(), QStringLiteral("0/2 fixtures"));
        // "C" with nothing selected places every light of the port at its channel.
        p.key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(p.page.placedFixtures().isEmpty());
        p.key(Qt::Key_C);
        // Only the two lights of the chosen port are placed, each at its own channel.
        QCOMPARE(p.page.placedFixtures(), QSet<quint64>({kFirstLight, kFirstLight + 1}));
        QCOMPARE(p.starts({kFirstLight, kFirstLight + 1}), QList<int>({0, 10}));
        QCOMPARE(p.page.mapFixture(kFirstLight + 1)->channelCount(), 4);
        QCOMPARE(p.label("fixturesCountLabel")->text(), QStringLiteral("2/2 fixtures"));
        // Every placed fixture is at its original channel, so there is nothing to program and the
        // button stays hidden.
        QVERIFY(p.programButton()->isHidden());
        saveShot(&p.page, QStringLiteral("port-fixtures-placed"));

        // Delete removes the selected fixture; it goes back to its channel.
        p.page.mapFixture(kFirstLight + 1)->setSelected(true);
        p.key(Qt::Key_Delete);
        QCOMPARE(p.page.placedFixtures(), QSet<quint64>({kFirstLight}));
        QCOMPARE(p.label("fixturesCountLabel")->text(), QStringLiteral("1/2 fixtures"));
    }

    void theActionMenu()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        QVERIFY(p.show());
        p.choosePort();
        // While no fixture is on the map, the distribute, move and remove entries are disabled.
        // Choosing "Use current address" places the one light.
        const QStringList empty = p.chooseFromMenu(QStringLiteral("&Use current"));
        QCOMPARE(empty, QStringList({"&Use current address", "Add at &next available channel",
                                     "&Distribute all fixtures on map to unique addresses (off)",
                                     "&Move all fixtures on map to one address... (off)",
                                     "&Remove all fixtures from the map (off)"}));
        QCOMPARE(p.page.placedFixtures().size(), 1);
        // With a fixture on the map every entry is enabled. Choosing Remove empties the map, and
        // the menu is pictured on the way.
        const QStringList full = p.chooseFromMenu(QStringLiteral("&Remove"), QStringLiteral("add-to-map-menu"));
        QVERIFY(!full.join(QLatin1Char(',')).contains(QStringLiteral("(off)")));
        QVERIFY(p.page.placedFixtures().isEmpty());
        // The button's text includes a leading and trailing pair of spaces.
        QCOMPARE(p.actionButton()->text(), QStringLiteral("  Add to map  "));
    }

    void altMOpensTheMenu()
    {
        Page p;
        QVERIFY(p.show());
        int opened = 0;
        // Counts each time the menu would be run and chooses nothing. This runner is left
        // installed; Page's destructor removes it.
        DmxMapChannel::setMenuRunner([&opened](QMenu &, const QPoint &) -> QAction * {
            ++opened;
            return nullptr;
        });
        WindowDriver::pressAlt(&p.page, Qt::Key_M);
        // A button's shortcut clicks it with its pressed look first.
        QTRY_COMPARE(opened, 1);
    }

    // Each row: the lights of port 1 (all placed at their channels first),
    // an operation, and where the fixtures stand afterwards with the boxes
    // it showed.
    void placementTable_data()
    {
        QTest::addColumn<QList<LightRow>>("lights");
        QTest::addColumn<QList<int>>("placedFirst");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QStringList>("boxes");

        // The first two lights sit on 0-2 and 10-13. The third light goes to 3, the first free
        // channel after 0-2. The fourth goes to 7, the first free channel after the third's 3-6.
        QTest::newRow("next available fills the first gap")
            << QList<LightRow>{{0, 3}, {10, 4}, {100, 4, 1, 1}, {200, 4, 1, 2}} << QList<int>{0, 1} << "next" << 0
            << QList<int>{0, 10, 3, 7} << QStringList{};
        // 4 × 128 = 512 channels fill the universe, so the second light has no free channel. It
        // starts at 0 after a box says so.
        QTest::newRow("full map starts at channel 1")
            << QList<LightRow>{{0, 4, 128}, {300, 3}} << QList<int>{0} << "next" << 0 << QList<int>{0, 0}
            << QStringList{"No Available Channel: No available channel in the universe.  Addressing will start at 1."};
        // 4 × 127 = 508 channels take 0-507. The next free channel is 508, where 5 channels would
        // end past 512, so the light wraps to 0.
        QTest::newRow("next available past the end wraps")
            << QList<LightRow>{{0, 4, 127}, {300, 5}} << QList<int>{0} << "next" << 0 << QList<int>{0, 0}
            << QStringList{kNextWrapped};
        // Each fixture spans 200 channels. The first takes 0-199 and the second 200-399; the third
        // would take 400-599, so it wraps to 0 and the box counts 600 channels.
        QTest::newRow("three 200-channel fixtures distributed")
            << QList<LightRow>{{0, 4, 50, 1}, {0, 4, 50, 2}, {0, 4, 50, 3}} << QList<int>{0, 1, 2} << "distribute" << 0
            << QList<int>{0, 200, 0}
            << QStringList{"Overflow: A DMX buffer holds 512 channels and these fixtures occupy 600 channels, so some "
                           "fixtures wrapped around to the beginning of the buffer."};
        // 5 × 100 = 500 channels, then 3 × 4 = 12 channels from 500 end exactly at 512, so nothing
        // wraps and no box is shown.
        QTest::newRow("12 channels at 500 stay")
            << QList<LightRow>{{0, 5, 100, 1}, {0, 3, 4, 2}} << QList<int>{0, 1} << "distribute" << 0
            << QList<int>{0, 500} << QStringList{};
        // 3 × 167 = 501 channels leave 11, one fewer than the second fixture's 12, so it wraps to
        // 0 and the box counts 513 channels.
        QTest::newRow("12 channels at 501 go to 0")
            << QList<LightRow>{{0, 3, 167, 1}, {0, 3, 4, 2}} << QList<int>{0, 1} << "distribute" << 0
            << QList<int>{0, 0}
            << QStringList{"Overflow: A DMX buffer holds 512 channels and these fixtures occupy 513 channels, so some "
                           "fixtures wrapped around to the beginning of the buffer."};
        // The first fixture fills all 512 channels. The second has zero pixels, and its start
        // would be 512, past the end, so it goes to 0 and the box is shown.
        QTest::newRow("an empty fixture after a full universe starts at 0")
            << QList<LightRow>{{0, 4, 128, 1}, {0, 3, 0, 2}} << QList<int>{0, 1} << "distribute" << 0
            << QList<int>{0, 0}
            << QStringList{"Overflow: A DMX buffer holds 512 channels and these fixtures occupy 512 channels, so some "
                           "fixtures wrapped around to the beginning of the buffer."};
        // Address 510 is channel 509. The 3-channel fixture fits on 509-511. The 4-channel fixture
        // would end past 512, so it stays at 20 and the box counts one fixture not moved.
        QTest::newRow("move all to 510")
            << QList<LightRow>{{0, 3}, {20, 4}} << QList<int>{0, 1} << "move" << 510 << QList<int>{509, 20}
            << QStringList{"Error: 1 fixtures were not moved because they would have gone past the end of the map."};
        // Address 1 is channel 0. Both fixtures move there.
        QTest::newRow("move all to 1")
            << QList<LightRow>{{40, 3}, {20, 4}} << QList<int>{0, 1} << "move" << 1 << QList<int>{0, 0}
            << QStringList{};
    }

    void placementTable()
    {
        QFETCH(QList<LightRow>, lights);
        QFETCH(QList<int>, placedFirst);
        QFETCH(QString, operation);
        QFETCH(int, argument);
        QFETCH(QList<int>, starts);
        QFETCH(QStringList, boxes);
        Page p;
        QList<quint64> uids;
        for (const LightRow &row : lights)
            uids.append(p.installation.add(kFirstLight + quint64(uids.size()), row)->getUid());
        QVERIFY(p.show());
        p.choosePort();
        QList<quint64> first;
        // placedFirst holds row indexes. Those lights are selected and placed at their own
        // channels with C before the operation runs.
        for (int index : placedFirst)
            first.append(uids.at(index));
        p.selectLights(first);
        p.key(Qt::Key_C);
        ScriptedPrompter prompter;
        for (int i = 0; i < boxes.size(); ++i)
            prompter.answerMessage(QMessageBox::Ok);
        if (operation == QLatin1String("next")) {
            // "next" selects every light, placed ones included. Placed ones keep their place, as
            // aSelectedPlacedFixtureKeepsItsPlace shows.
            p.selectLights(uids);
            p.key(Qt::Key_N);
        } else if (operation == QLatin1String("distribute")) {
            p.chooseFromMenu(QStringLiteral("&Distribute"));
        } else {
            // Answers the move dialog when it opens. It checks the 1-512 address range, sets the
            // row's address and presses Ok. seen() == 1 confirms it opened exactly once.
            DialogDriver driver("MoveFixtureDialog", [argument](QDialog *dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Move to DMX Address"));
                auto *box = dialog->findChild<QSpinBox *>(QStringLiteral("m_dmxAddressSpinBox"));
                QCOMPARE(box->minimum(), 1);
                QCOMPARE(box->maximum(), 512);
                box->setValue(argument);
                saveShot(dialog, QStringLiteral("move-dialog"));
                auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("m_buttonBox"));
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            p.chooseFromMenu(QStringLiteral("&Move"));
            QCOMPARE(driver.seen(), 1);
        }
        QCOMPARE(p.starts(uids), starts);
        QCOMPARE(titles(prompter), boxes);
        QVERIFY(prompter.unexpected().isEmpty());
        // No fixture stands past the universe.
        for (quint64 uid : uids) {
            const DmxMapFixture *fixture = p.page.mapFixture(uid);
            QVERIFY(fixture->startChannel() <= 511);
            QVERIFY(fixture->startChannel() + fixture->channelCount() <= 512);
        }
    }

    // A programmed address from the device that lies past the universe, or
    // lets the fixture run past it: "Use current address" places the fixture
    // inside the map, never on channels the map does not have.
    void aDeviceAddressPastTheUniverseIsHeldInside_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("start");
        // Channel 600 is address 601. A 3-channel fixture is held at 509 so that it ends on the
        // last channel, 511.
        QTest::newRow("address 601") << 600 << 3 << 509;
        QTest::newRow("address 65535") << 65534 << 3 << 509;
        // Already the last place that fits, so the fixture stays at 509.
        QTest::newRow("3 channels at address 510 fit") << 509 << 3 << 509;
    }

    void aDeviceAddressPastTheUniverseIsHeldInside()
    {
        QFETCH(int, channel);
        QFETCH(int, channels);
        QFETCH(int, start);
        Page p;
        p.installation.add(kFirstLight, {0, channels});
        // The programmed channel is set after the light is built and replaces the row's 0.
        p.installation.map.getLight(kFirstLight)->setChannel(channel);
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        const DmxMapFixture *fixture = p.page.mapFixture(kFirstLight);
        QVERIFY(fixture);
        QCOMPARE(fixture->channelCount(), channels);
        QCOMPARE(fixture->startChannel(), start);
        // QVERIFY2 prints the offending channel if any cell falls outside 0-511.
        for (const DmxMapChannel *cell : fixture->cells())
            QVERIFY2(cell->channel() >= 0 && cell->channel() < 512, qPrintable(QString::number(cell->channel())));
    }

    void pixelCellsCountTheirChannels_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<int>("channels");
        // With 10 pixels of 3 channels each, four cells count 6 channels. No cells, or a count
        // that cannot be read, leaves the light's own 3.
        QTest::newRow("4 cells of 10 pixels") << "4" << 6;
        QTest::newRow("no cells") << "0" << 3;
        QTest::newRow("unreadable") << "many" << 3;
    }

    void pixelCellsCountTheirChannels()
    {
        QFETCH(QString, cells);
        // No page is needed, because mapChannelCount is static and reads only the light.
        Installation installation;
        Light *light = installation.add(kFirstLight, {0, 3});
        light->setProperty(kPixelCells, cells);
        light->setProperty(kPixels, QStringLiteral("10"));
        // The channels are set again after the cell properties, as setPixelChannels requires.
        setPixelChannels(light, 3);
        QTEST(AddressPage::mapChannelCount(light), "channels");
    }

    void aSelectedPlacedFixtureKeepsItsPlace()
    {
        Page p;
        p.installation.add(kFirstLight, {30, 3});
        p.installation.add(kFirstLight + 1, {60, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.selectLights({kFirstLight});
        p.key(Qt::Key_C);
        // The second N selects both lights. The one already placed keeps 30, and the other goes to
        // the first free channel, 0, not its own 60. It now stands off its original channel, so
        // the program button shows.
        p.selectLights({kFirstLight, kFirstLight + 1});
        p.key(Qt::Key_N);
        QCOMPARE(p.starts({kFirstLight, kFirstLight + 1}), QList<int>({30, 0}));
        QVERIFY(p.programButton()->isVisible());
    }

    // A light selected on another port is never placed on this port's map:
    // its address would be programmed through the wrong supply.
    void aLightOfAnotherPortIsNotPlaced()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {5, 3}, kOtherSupply);
        p.installation.add(kFirstLight + 2, {9, 3}, kSupply, 1);
        QVERIFY(p.show());
        p.choosePort();
        // One selected light is on another supply and the other on port index 1. N places neither,
        // and C then places only the light of the chosen port.
        p.selectLights({kFirstLight + 1, kFirstLight + 2});
        p.key(Qt::Key_N);
        QVERIFY(p.page.placedFixtures().isEmpty());
        p.key(Qt::Key_C);
        QCOMPARE(p.page.placedFixtures(), QSet<quint64>({kFirstLight}));
    }

    void overlappingFixturesShowTheirConflict()
    {
        Page p;
        // 4 channels at 4 and 4 channels at 6 overlap on channels 6 and 7.
        p.installation.add(kFirstLight, {4, 4});
        p.installation.add(kFirstLight + 1, {6, 4});
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        QCoreApplication::processEvents();
        QVERIFY(p.page.scene()->gridCell(6)->collidingCells().size() >= 2);
        saveShot(&p.page, QStringLiteral("overlapping-fixtures"));
        // Each label stands over the cells only its own fixture covers.
        const QList<DmxMapChannel *> shared = p.page.scene()->gridCell(6)->collidingCells();
        QCOMPARE(shared.size(), 2);
        QList<QList<int>> labels{labelCells(shared.at(0)->fixture()), labelCells(shared.at(1)->fixture())};
        std::sort(labels.begin(), labels.end());
        // Sorted, because the order of the colliding cells is not fixed. Each label keeps to the
        // two cells its fixture does not share.
        QCOMPARE(labels, (QList<QList<int>>{{4, 5}, {8, 9}}));
    }

    // A fixture that wraps to the next row of the map keeps its label on one row.
    void wrappingFixtureKeepsItsLabelOnOneRow()
    {
        Page p;
        // The fixture spans 8-11 and wraps, yet its label stays on 8 and 9 of the first row.
        p.installation.add(kFirstLight, {8, 4});
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        QCoreApplication::processEvents();
        saveShot(&p.page, QStringLiteral("wrapping-fixture"));
        const QList<DmxMapChannel *> cells = p.page.scene()->gridCell(8)->collidingCells();
        QCOMPARE(cells.size(), 1);
        QCOMPARE(labelCells(cells.first()->fixture()), QList<int>({8, 9}));
    }

    // Every cell asks for its fixture's label run on every repaint: the run
    // is worked out once per layout of the map, and again after a fixture
    // moved.
    void theLabelRunIsWorkedOutOncePerLayout()
    {
        Page p;
        p.installation.add(kFirstLight, {4, 4});
        p.installation.add(kFirstLight + 1, {6, 4});
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        QCoreApplication::processEvents();
        const DmxMapFixture *under = p.page.mapFixture(kFirstLight);
        const DmxMapFixture *over = p.page.mapFixture(kFirstLight + 1);
        // The fixture reported for channel 0, where no light is placed, is counted too.
        const DmxMapFixture *group = p.page.scene()->gridCell(0)->fixture();
        QVERIFY(under && over && group);
        const QList<const DmxMapFixture *> fixtures{under, over, group};
        // The first repaint may work out the runs; the counts read after it are the baseline.
        // Three more repaints must leave them unchanged.
        p.view()->viewport()->repaint();
        QList<int> computed;
        for (const DmxMapFixture *fixture : fixtures)
            computed << fixture->labelRunComputations();
        for (int i = 0; i < 3; ++i)
            p.view()->viewport()->repaint();
        QList<int> again;
        for (const DmxMapFixture *fixture : fixtures)
            again << fixture->labelRunComputations();
        QCOMPARE(again, computed);
        QCOMPARE(labelCells(under), QList<int>({4, 5}));
        QCOMPARE(labelCells(over), QList<int>({8, 9}));

        // The fixture on top moves away: the one below shows its label across
        // all its cells again.
        ScriptedPrompter prompter;
        // Moving the upper fixture to 20 frees 6 and 7, so the lower fixture's run must be worked
        // out again to cover all four of its cells.
        p.drop({kFirstLight + 1}, 20);
        QCOMPARE(p.start(kFirstLight + 1), 20);
        QCoreApplication::processEvents();
        p.view()->viewport()->repaint();
        saveShot(&p.page, QStringLiteral("label-after-move"));
        QCOMPARE(labelCells(under), QList<int>({4, 5, 6, 7}));
        QCOMPARE(labelCells(over), QList<int>({20, 21, 22, 23}));
    }

    // ---- drops ----

    void dropOfAnotherPortAsksToSwitch()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {5, 3}, kOtherSupply);
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        ScriptedPrompter prompter;
        // The map already holds a fixture of this supply, so dropping a light of another supply
        // asks. Answering No keeps the map and the current supply.
        prompter.answerMessage(QMessageBox::No);
        p.drop({kFirstLight + 1}, 20);
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(prompter.asked().at(0).title, QStringLiteral("Warning"));
        QCOMPARE(prompter.asked().at(0).text, QStringLiteral("Are you sure you want to switch controller/port?"));
        QCOMPARE(prompter.asked().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(prompter.asked().at(0).defaultButton, QMessageBox::No);
        QCOMPARE(p.page.placedFixtures(), QSet<quint64>({kFirstLight}));
        QCOMPARE(p.page.currentDataSupply()->getUid(), kSupply);

        // Yes switches to the other supply. The map then holds only the dropped light at 20, and
        // the port-change signal carries the new supply's uid as its second argument.
        prompter.answerMessage(QMessageBox::Yes);
        QSignalSpy port(&p.page, &AddressPage::signalAddressablePortChanged);
        p.drop({kFirstLight + 1}, 20);
        QCOMPARE(p.page.placedFixtures(), QSet<quint64>({kFirstLight + 1}));
        QCOMPARE(p.page.currentDataSupply()->getUid(), kOtherSupply);
        QCOMPARE(p.start(kFirstLight + 1), 20);
        QCOMPARE(port.last().at(1).toULongLong(), kOtherSupply);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void dropOnAnEmptyMapSwitchesSilently()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {5, 3}, kSupply, 1);
        QVERIFY(p.show());
        p.choosePort();
        ScriptedPrompter prompter;
        QSignalSpy dropped(&p.page, &AddressPage::signalDeviceItemDropped);
        // The map is empty, so the drop switches to port index 1, shown as "Port 2", without
        // asking.
        p.drop({kFirstLight + 1}, 40);
        QVERIFY(prompter.asked().isEmpty());
        QCOMPARE(p.page.currentPort(), quint8(2));
        QCOMPARE(p.label("portLabel")->text(), QStringLiteral("Port 2"));
        QCOMPARE(p.start(kFirstLight + 1), 40);
        // signalDeviceItemDropped carries the dropped uids and true.
        QCOMPARE(dropped.last().at(0).value<QSet<quint64>>(), QSet<quint64>({kFirstLight + 1}));
        QCOMPARE(dropped.last().at(1).toBool(), true);
        QVERIFY(p.programButton()->isVisible());
    }

    void dropOfATypeThreeSupplysLightIsIgnored()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3}, kType3Supply);
        QVERIFY(p.show());
        p.choosePort();
        ScriptedPrompter prompter;
        // A light on the type-3 supply's port is refused: no box, nothing placed, and the current
        // supply is unchanged.
        p.drop({kFirstLight}, 40);
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(p.page.placedFixtures().isEmpty());
        QCOMPARE(p.page.currentDataSupply()->getUid(), kSupply);
    }

    // ---- programming ----

    void programmingSucceeds()
    {
        Page p;
        Light *light = p.installation.add(kFirstLight, {9, 3});
        // Three pixel cells of three pixels. getChannelCount still reports 3, as checked below.
        light->setProperty(kPixelCells, QStringLiteral("3"));
        light->setProperty(kPixels, QStringLiteral("3"));
        setPixelChannels(light, 3);
        // Its two further nodes: the same serial number, each with a node id.
        QList<Light *> nodes;
        for (quint64 uid : {kFirstLight + 1, kFirstLight + 2}) {
            Light *node = p.installation.add(uid, {12, 3});
            node->setSerialNumber(light->getSerialNumber());
            node->assignNewNodeId();
            nodes.append(node);
        }
        QCOMPARE(light->getChannelCount(), 3);
        QVERIFY(p.show());
        p.choosePort();
        // A drop at 19 differs from the original 9, so the program button shows.
        p.drop({kFirstLight}, 19);
        QCOMPARE(p.start(kFirstLight), 19);
        QVERIFY(p.programButton()->isVisible());

        ScriptedPrompter prompter;
        // Answers are used in order: Yes to the confirmation, then Ok to the completion box.
        prompter.answerMessage(QMessageBox::Yes);
        QStringList order;
        // `order` records the pause, program and resume signals. The program handler reports
        // completion from inside the signal, so the whole run ends within the click.
        connect(&p.page, &AddressPage::signalPauseLightControl, &p.page,
                [&](QStringList ips) { order.append(QStringLiteral("pause ") + ips.join(',')); });
        connect(&p.page, &AddressPage::signalResumeLightControl, &p.page,
                [&](QStringList ips) { order.append(QStringLiteral("resume ") + ips.join(',')); });
        QHash<quint64, QString> sent;
        connect(&p.page, &AddressPage::signalProgramFixtureAddresses, &p.page,
                [&](QString ip, QHash<quint64, QString> addresses) {
                    order.append(QStringLiteral("program ") + ip);
                    sent = addresses;
                    // The model still holds the programmed address while the
                    // devices are written.
                    QCOMPARE(light->getChannel(), 9);
                    p.page.handleProgramFixtureAddressesCompleted(true);
                });
        prompter.answerMessage(QMessageBox::Ok);
        QTest::mouseClick(p.programButton(), Qt::LeftButton);
        QCOMPARE(order, QStringList({"pause " + kIp, "program " + kIp, "resume " + kIp}));
        // Only the dropped light is sent, with address "20", the 1-based form of channel 19.
        QCOMPARE(sent, (QHash<quint64, QString>{{kFirstLight, QStringLiteral("20")}}));
        QCOMPARE(titles(prompter),
                 QStringList({"Program Addresses: Are you sure you want to program these fixtures?",
                              "Addressing Complete: Addressing Completed Successfully."}));
        QCOMPARE(prompter.asked().at(0).buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(light->getChannel(), 19);
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("20"));
        // The nodes sharing the serial number get consecutive addresses: 20 + 3 = 23, then 23 + 3
        // = 26.
        QCOMPARE(nodes.at(0)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("23"));
        QCOMPARE(nodes.at(1)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("26"));
        // The original channel becomes 19, so the fixture counts as unmoved and the program button
        // hides.
        QCOMPARE(p.page.mapFixture(kFirstLight)->originalChannel(), 19);
        QVERIFY(p.programButton()->isHidden());
        QVERIFY(prompter.unexpected().isEmpty());
        shotOfBox(prompter.asked().at(1), QMessageBox::Information, QStringLiteral("addressing-complete"));
    }

    // The map is cleared (a scan ended, a map was loaded) while the
    // confirmation box is open: nothing is written for fixtures that are no
    // longer on the map, and no light control is paused.
    void aMapClearedDuringTheConfirmationWritesNothing()
    {
        Page p;
        Light *light = p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.drop({kFirstLight}, 19);
        // Answers Yes after the map was cleared behind the box.
        struct ClearingPrompter : ScriptedPrompter
        {
            AddressPage *page = nullptr;
            PromptAnswer message(QWidget *parent, const PromptMessage &message) override
            {
                page->clearDmxMap();
                return ScriptedPrompter::message(parent, message);
            }
        } prompter;
        prompter.page = &p.page;
        prompter.answerMessage(QMessageBox::Yes);
        QSignalSpy program(&p.page, &AddressPage::signalProgramFixtureAddresses);
        QSignalSpy paused(&p.page, &AddressPage::signalPauseLightControl);
        QTest::mouseClick(p.programButton(), Qt::LeftButton);
        // Only the confirmation was asked. No pause and no program signal followed, and the light
        // keeps channel 9.
        QCOMPARE(prompter.asked().size(), 1);
        QCOMPARE(program.count(), 0);
        QCOMPARE(paused.count(), 0);
        QCOMPARE(light->getChannel(), 9);
    }

    void programmingFails()
    {
        Page p;
        Light *light = p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.drop({kFirstLight}, 19);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Yes);
        prompter.answerMessage(QMessageBox::Ok);
        QSignalSpy resumed(&p.page, &AddressPage::signalResumeLightControl);
        connect(&p.page, &AddressPage::signalProgramFixtureAddresses, &p.page,
                [&] { p.page.handleProgramFixtureAddressesCompleted(false); });
        QTest::mouseClick(p.programButton(), Qt::LeftButton);
        QCOMPARE(titles(prompter).last(), QStringLiteral("Error: Not all fixtures programmed successfully."));
        QCOMPARE(light->getChannel(), 9);
        // On failure the light keeps channel 9, and its DMX Address is either absent or "10", the
        // 1-based form of 9.
        QVERIFY(!light->hasProperty(QStringLiteral("DMX Address"))
                || light->getProperty(QStringLiteral("DMX Address")) == QStringLiteral("10"));
        QCOMPARE(p.page.mapFixture(kFirstLight)->originalChannel(), 9);
        QVERIFY(p.programButton()->isVisible());
        // Light control is still resumed once after the failure.
        QCOMPARE(resumed.count(), 1);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void nothingToProgram_data()
    {
        QTest::addColumn<bool>("place");
        QTest::addColumn<QString>("text");
        // With place, C puts the light at its own channel, so nothing has moved; without it the
        // map is empty.
        QTest::newRow("nothing moved") << true
                                       << "The fixtures on the map are all at their original DMX addresses, so there "
                                          "is no reprogramming needed.";
        QTest::newRow("empty map") << false << "There are no fixtures on the map.";
    }

    void nothingToProgram()
    {
        QFETCH(bool, place);
        QFETCH(QString, text);
        Page p;
        p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        if (place)
            p.key(Qt::Key_C);
        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        QSignalSpy program(&p.page, &AddressPage::signalProgramFixtureAddresses);
        QSignalSpy paused(&p.page, &AddressPage::signalPauseLightControl);
        // The slot is called by name because the program button is hidden when nothing has moved.
        QMetaObject::invokeMethod(&p.page, "attemptProgramFixtureAddresses");
        QCOMPARE(titles(prompter), QStringList({"No Reprogramming Needed: " + text}));
        QCOMPARE(program.count(), 0);
        QCOMPARE(paused.count(), 0);
    }

    void cancellingTheConfirmationSendsNothing()
    {
        Page p;
        Light *light = p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.drop({kFirstLight}, 19);
        ScriptedPrompter prompter;
        // Cancel on the confirmation sends nothing, and the light keeps channel 9.
        prompter.answerMessage(QMessageBox::Cancel);
        QSignalSpy program(&p.page, &AddressPage::signalProgramFixtureAddresses);
        QTest::mouseClick(p.programButton(), Qt::LeftButton);
        QCOMPARE(program.count(), 0);
        QCOMPARE(light->getChannel(), 9);
    }

    // ---- unsaved changes ----

    void unsavedChangesAskBeforeAnotherPort_data()
    {
        QTest::addColumn<int>("answer"); // custom button index; -1 closes the box
        QTest::addColumn<bool>("leavePage");
        QTest::newRow("clear changes, other port") << 0 << false;
        QTest::newRow("box closed, other port") << -1 << false;
        QTest::newRow("clear changes, other page") << 0 << true;
    }

    void unsavedChangesAskBeforeAnotherPort()
    {
        QFETCH(int, answer);
        QFETCH(bool, leavePage);
        Page p;
        Light *light = p.installation.add(kFirstLight, {9, 3});
        p.installation.add(kFirstLight + 1, {0, 3}, kSupply, 1);
        QVERIFY(p.show());
        p.choosePort();
        p.drop({kFirstLight}, 19);
        ScriptedPrompter prompter;
        // Answer 0 chooses "Clear changes", the first custom button.
        prompter.answerCustom(answer);
        QSignalSpy program(&p.page, &AddressPage::signalProgramFixtureAddresses);
        // Two ways to leave a moved fixture behind: leaving the page, or choosing port index 1 of
        // the same supply.
        if (leavePage)
            p.page.setActive(false);
        else
            p.page.handleTreeViewSelectedDataSupplysChanged(kSupply, 1);
        QCOMPARE(prompter.asked().size(), 1);
        const ScriptedPrompter::Asked &asked = prompter.asked().at(0);
        QCOMPARE(asked.title, QStringLiteral("Apply changes"));
        QCOMPARE(asked.text, QStringLiteral("Changes made on this NVU/port have not been applied and will be lost. "
                                            "Do you want to apply your changes?"));
        QCOMPARE(asked.customButtons, QStringList({"Clear changes", "Apply changes"}));
        QCOMPARE(program.count(), 0);
        // Whether the user clears the changes or closes the box, the map ends empty and nothing is
        // programmed.
        QVERIFY(p.page.placedFixtures().isEmpty());
        QVERIFY(p.page.mapFixtureUids().isEmpty());
        QCOMPARE(p.page.scene()->fixtureCellCount(), 0);
        QCOMPARE(light->getChannel(), 9);
        if (!leavePage)
            QCOMPARE(p.page.currentPort(), quint8(2));
        // The same port again asks nothing.
        p.page.setActive(true);
        p.page.handleTreeViewSelectedDataSupplysChanged(kSupply, 1);
        QCOMPARE(prompter.asked().size(), 1);
    }

    void noQuestionWithoutMovedFixtures()
    {
        Page p;
        p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        // C places the light at its own channel, so nothing has moved and switching supply clears
        // the map without a question.
        p.key(Qt::Key_C);
        ScriptedPrompter prompter;
        p.page.handleTreeViewSelectedDataSupplysChanged(kOtherSupply, 0);
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(p.page.placedFixtures().isEmpty());
        QCOMPARE(p.page.currentDataSupply()->getUid(), kOtherSupply);
    }

    // ---- supply, selection, banner, zoom ----

    void aRemovedSupplyIsNotUsed()
    {
        Page p;
        p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        // Once the supply leaves the model the page has no current supply. Refreshing, pressing N
        // and choosing from the menu must then raise no box.
        p.installation.map.deleteDataSupply(kSupply, true);
        QVERIFY(!p.page.currentDataSupply());
        ScriptedPrompter prompter;
        p.page.refreshCurrentPage(kIp);
        p.selectLights({kFirstLight});
        p.key(Qt::Key_N);
        p.chooseFromMenu(QStringLiteral("&Use current"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // The tree's selection reaches the page while no supply is current too:
    // the page then acts on what the tree shows selected, never on an older
    // selection. Here the supply leaves the model (a map loaded, say) while
    // the tree drops its fixture's row, then the same supply comes back: "N"
    // places nothing, for nothing is selected.
    void aSelectionDroppedWhileTheSupplyIsAwayIsNotPlaced()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {10, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.selectLights({kFirstLight + 1});
        QCOMPARE(p.page.selectedLights(), QSet<quint64>{kFirstLight + 1});
        p.installation.map.deleteDataSupply(kSupply, true);
        QVERIFY(!p.page.currentDataSupply());
        p.selectLights({});
        QCOMPARE(p.page.selectedLights(), QSet<quint64>{});
        // The supply is added back with the same uid and its lights rebuilt, and the page takes it
        // as current again.
        addSupply(p.installation.map, {kSupply, QStringLiteral("Stage"), kIp})->setPortCount(2);
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {10, 3});
        QVERIFY(p.page.currentDataSupply());
        p.key(Qt::Key_N);
        QCOMPARE(p.page.mapFixtureUids(), QList<quint64>{});
    }

    // Fixtures selected in the tree before any port was chosen: a fixture
    // dropped on the map chooses its port, and "N" then places the other
    // selected fixture at the next free channel.
    void aSelectionMadeBeforeAPortIsChosenIsPlaced()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {10, 3});
        QVERIFY(p.show());
        p.page.setActive(true);
        QVERIFY(!p.page.currentDataSupply());
        // The page is current but has no port yet, and it still keeps the tree's selection.
        p.selectLights({kFirstLight, kFirstLight + 1});
        QCOMPARE(p.page.selectedLights(), QSet<quint64>({kFirstLight, kFirstLight + 1}));
        ScriptedPrompter prompter;
        // The drop chooses the dropped light's supply and places it at 20.
        p.drop({kFirstLight}, 20);
        QCOMPARE(p.page.currentDataSupply()->getUid(), kSupply);
        QCOMPARE(p.start(kFirstLight), 20);
        p.key(Qt::Key_N);
        // N places the other selected light at the first free channel, 0, not its own 10.
        QCOMPARE(p.starts({kFirstLight, kFirstLight + 1}), QList<int>({20, 0}));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void selectionGoesBothWays()
    {
        Page p;
        p.installation.add(kFirstLight, {0, 3});
        p.installation.add(kFirstLight + 1, {10, 3});
        QVERIFY(p.show());
        p.choosePort();
        p.key(Qt::Key_C);
        QSignalSpy toTree(&p.page, &AddressPage::signalDmxMapSceneSelectionChanged);
        // A selection that comes from the tree is shown on the map but not sent back to the tree.
        p.selectLights({kFirstLight});
        QVERIFY(p.page.mapFixture(kFirstLight)->isSelected());
        QCOMPARE(toTree.count(), 0);
        // Clicking the other fixture's first cell reports the map's selection. The supply uid is
        // the first argument and the selected uids the third.
        QTest::mouseClick(p.view()->viewport(), Qt::LeftButton, {},
                          pointOnCell(*p.view(), p.page.mapFixture(kFirstLight + 1)->cells().at(0)));
        QVERIFY(toTree.count() >= 1);
        QCOMPARE(toTree.last().at(2).value<QSet<quint64>>(), QSet<quint64>({kFirstLight + 1}));
        QCOMPARE(toTree.last().at(0).toULongLong(), kSupply);
    }

    void incompletePropertiesDisableThePage()
    {
        Page p;
        // A fixture type the dictionary knows: its address properties are unread.
        Light *light = addLight(p.installation.map, {kFirstLight, kSupply, 0, 9, QStringLiteral("Cove"), 0x000D0001});
        // The light lacks its address properties.
        QVERIFY(!light->hasAllProperties({QStringLiteral("address")}));
        QVERIFY(p.show());
        QSignalSpy paused(&p.page, &AddressPage::signalPauseLightControl);
        p.choosePort();
        // Because of that, choosing the port disables the page, shows the banner and pauses light
        // control of the supply's IP once.
        QVERIFY(!p.page.isEnabled());
        QVERIFY(!p.page.banner()->isHidden());
        QCOMPARE(p.page.banner()->text(), AddressPage::kIncompleteScanText);
        QCOMPARE(paused.count(), 1);
        QCOMPARE(paused.last().at(0).toStringList(), QStringList({kIp}));
        saveShot(&p.page, QStringLiteral("incomplete-scan-banner"));
        // Leaving the page gives light control of the supply back.
        QSignalSpy resumed(&p.page, &AddressPage::signalResumeLightControl);
        // Leaving the page resumes light control for the same IP.
        p.page.setActive(false);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.last().at(0).toStringList(), QStringList({kIp}));
    }

    // The page pauses device control of its supply while current; leaving
    // it for any page resumes it, and a page never current resumes nothing.
    void leavingThePageResumesDeviceControl()
    {
        Page p;
        p.installation.add(kFirstLight, {9, 3});
        QVERIFY(p.show());
        QSignalSpy paused(&p.page, &AddressPage::signalPauseDeviceControl);
        QSignalSpy resumed(&p.page, &AddressPage::signalResumeDeviceControl);
        p.choosePort();
        // Choosing the port pauses device control of its supply once.
        QCOMPARE(paused.count(), 1);
        QCOMPARE(paused.last().at(0).toStringList(), QStringList({kIp}));
        p.page.setActive(false);
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.last().at(0).toStringList(), QStringList({kIp}));
        // A second deactivation resumes nothing more.
        p.page.setActive(false);
        QCOMPARE(resumed.count(), 1);
    }

    // Another supply chosen on the page: device control of the one left is
    // given back before the new one is paused, so leaving the page leaves
    // no supply paused.
    void anotherSupplyResumesTheOneLeft()
    {
        Page p;
        p.installation.add(kFirstLight, {9, 3});
        p.installation.add(kFirstLight + 1, {0, 3}, kOtherSupply);
        QVERIFY(p.show());
        QSignalSpy paused(&p.page, &AddressPage::signalPauseDeviceControl);
        QSignalSpy resumed(&p.page, &AddressPage::signalResumeDeviceControl);
        p.choosePort();
        // The switch resumes kIp and pauses kOtherIp, giving two pauses and one resume. Leaving
        // the page then resumes kOtherIp.
        p.page.handleTreeViewSelectedDataSupplysChanged(kOtherSupply, 0);
        QCOMPARE(p.page.currentDataSupply()->getUid(), kOtherSupply);
        QCOMPARE(paused.count(), 2);
        QCOMPARE(paused.at(1).at(0).toStringList(), QStringList({kOtherIp}));
        QCOMPARE(resumed.count(), 1);
        QCOMPARE(resumed.at(0).at(0).toStringList(), QStringList({kIp}));
        p.page.setActive(false);
        QCOMPARE(resumed.count(), 2);
        QCOMPARE(resumed.at(1).at(0).toStringList(), QStringList({kOtherIp}));
    }

    // Light control paused for a supply with unread properties is given back
    // when the page moves to another supply.
    void anotherSupplyResumesLightControlOfTheOneLeft()
    {
        Page p;
        addLight(p.installation.map, {kFirstLight, kSupply, 0, 9, QStringLiteral("Cove"), 0x000D0001});
        p.installation.add(kFirstLight + 1, {0, 3}, kOtherSupply);
        QVERIFY(p.show());
        QSignalSpy resumed(&p.page, &AddressPage::signalResumeLightControl);
        p.choosePort();
        QVERIFY(!p.page.isEnabled());
        p.page.handleTreeViewSelectedDataSupplysChanged(kOtherSupply, 0);
        QStringList resumedFor;
        // Resumes from every emission are collected, since the switch may send more than one. The
        // test requires only that kIp is among them.
        for (const QList<QVariant> &call : resumed)
            resumedFor += call.at(0).toStringList();
        QVERIFY2(resumedFor.contains(kIp), qPrintable(resumedFor.join(QLatin1Char(' '))));
    }

    void zoomKeys()
    {
        Page p;
        QVERIFY(p.show());
        auto *zoom = p.child<QComboBox>(QStringLiteral("zoomComboBox"));
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        // Two Ctrl+Plus and one Ctrl+= take the zoom from 100% to 200%, and the scene's scale
        // follows at 2.0. Ctrl+0 returns to 100%, and three Ctrl+Minus reach 50%.
        p.key(Qt::Key_Plus, Qt::ControlModifier);
        p.key(Qt::Key_Plus, Qt::ControlModifier);
        p.key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom->currentText(), QStringLiteral("200%"));
        QCOMPARE(p.page.scene()->scale(), 2.0);
        p.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        for (int i = 0; i < 3; ++i)
            p.key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoom->currentText(), QStringLiteral("50%"));
    }
};

QTEST_MAIN(TestAddressPage)
#include "tst_addresspage.moc"
