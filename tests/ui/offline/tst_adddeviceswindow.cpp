// The add-devices window driven as the user drives it: names picked from
// the open type list, serials and addresses typed into the real fields, the
// host's Add button clicked; the devices land in a real map model.
#include "adddeviceswindow.h"
#include "group.h"
#include "offlinetestsupport.h"
#include "programlook.h"
#include "propertynames.h"
#include "screenshot.h"
#include "textfit.h"
#include "windowdriver.h"
#include "vyrexidentifier.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace OfflineTest;
using WindowDriver::activate;
using WindowDriver::clickAndType;

namespace {

const QString kLab = QStringLiteral("eth-lab");
const QString kOwnAddress = QStringLiteral("172.31.250.1");
constexpr quint64 kLabSupply = 0x120050;   // at 172.31.250.20
constexpr quint64 kOtherSupply = 0x120051; // at 192.168.2.0
constexpr quint64 kFixtureSupply = 0x120060;
// About the settings page's width at the window's default size.
constexpr int kNarrowPageWidth = 640;

// The window inside a host as the settings page holds it: the host's Add
// button follows signalEnableAddButton and forwards its clicks.
struct Host
{
    // Declared first and so destroyed last: page, which owns the window and the button, goes
    // before reader and model.
    MapModel model;
    // A read interface given no transport; it reads only property names.
    std::unique_ptr<VyrexReadInterface> reader = namesOnlyReadInterface();
    QWidget page;
    // page owns the window through its parent, so deleting page deletes the window before reader
    // and model go.
    AddDevicesWindow *window = new AddDevicesWindow(&model, &page);
    QPushButton *add = new QPushButton(QStringLiteral("Add"), &page);
    // Records the arguments of every signalEnableAddButton; lastEnable reads the latest of them.
    QSignalSpy enable{window, &AddDevicesWindow::signalEnableAddButton};

    Host()
    {
        window->setReadInterface(reader.get());
        auto *layout = new QVBoxLayout(&page);
        layout->addWidget(window);
        layout->addWidget(add);
        // As on the settings page, the button follows the window's enable signal, and its clicks
        // call the window's handler. Tests can also call that handler directly, bypassing the
        // button.
        QObject::connect(window, &AddDevicesWindow::signalEnableAddButton, add, &QPushButton::setEnabled);
        QObject::connect(add, &QPushButton::clicked, window, &AddDevicesWindow::handleAddButtonClicked);
        // 640 pixels wide, so notes and reasons wrap as they do in the settings page.
        page.resize(kNarrowPageWidth, 520);
        page.show();
    }

    template<typename T>
    T *part(const char *name) const
    {
        // Searches all of the window's descendants by object name and returns null if none
        // matches.
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QComboBox *types() const { return part<QComboBox>("typeComboBox"); }
    QLineEdit *serial() const { return part<QLineEdit>("inputSerial"); }
    QLineEdit *name() const { return part<QLineEdit>("inputName"); }
    QLineEdit *ip() const { return part<QLineEdit>("inputIPAddress"); }
    QSpinBox *ports() const { return part<QSpinBox>("spinBoxPorts"); }
    QSpinBox *fixturePort() const { return part<QSpinBox>("fixtureSpinBoxPorts"); }
    QSpinBox *dmx() const { return part<QSpinBox>("inputDmx"); }
    QSpinBox *channels() const { return part<QSpinBox>("numberOfChannelsSpinBox"); }
    QSpinBox *count() const { return part<QSpinBox>("spinBoxNumberOfDevices"); }
    QWidget *channelRow() const { return part<QWidget>("channelNumberWidget"); }
    // False until the window has sent the signal at least once; after that, the first argument of
    // its latest emission.
    bool lastEnable() const { return !enable.isEmpty() && enable.constLast().constFirst().toBool(); }

    void useLabNetwork()
    {
        addSupply(model, kLabSupply, kLab, QStringLiteral("172.31.250.20"));
        addSupply(model, kOtherSupply, kLab, QStringLiteral("192.168.2.0"));
        // Two supplies on the lab network, at .20 and at 192.168.2.0. Passing no supply prepares
        // supply mode.
        window->prepare({kLab, QStringLiteral("255.255.255.0"), kOwnAddress}, nullptr);
    }
    void typeSerial(const QString &text)
    {
        // The serial field stays disabled until its radio button is chosen.
        QTest::mouseClick(part<QRadioButton>("serialRadioButton"), Qt::LeftButton);
        retype(serial(), text);
    }
    DataSupply *prepareFixtures()
    {
        DataSupply *supply = addSupply(model, kFixtureSupply, kLab, QStringLiteral("172.31.250.30"));
        // An empty network together with a supply prepares fixture mode for that supply.
        window->prepare({}, supply);
        return supply;
    }
    void enterFixtures(const QString &serialText, int dmxAddress, int channelCount, int devices)
    {
        // The serial is typed first, so its type is selected before DMX, channels and count are
        // entered.
        typeSerial(serialText);
        retype(dmx(), dmxAddress);
        retype(channels(), channelCount);
        retype(count(), devices);
    }
};

} // namespace

class TestAddDevicesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the built-in device descriptions and property maps once for all tests.
    // applyProgramLook must succeed, or the run stops before any window is built.
    void initTestCase()
    {
        registerBuiltInData();
        QVERIFY(applyProgramLook());
    }

    void namesComeFromTheDictionary()
    {
        Host host;
        // Supplies: every supply kind's names without "Node", sorted.
        const QStringList supplies = {
            QStringLiteral("Corran Ethernet Bridge"), QStringLiteral("Halden NVU 2"),
            QStringLiteral("Halden NVU W8"),          QStringLiteral("Halden RDM NVU"),
            QStringLiteral("Kalvera Keypad 6"),       QStringLiteral("Lumar Linear"),
            QStringLiteral("Lumar Linear W"),         QStringLiteral("Orvane Max 3"),
            QStringLiteral("Tessel Driver 4"),        QStringLiteral("Tessel Wvk Device")};
        // The exact sorted list, so any change to a supply type's name or to the sort order in the
        // dictionary shows up here.
        QCOMPARE(host.window->supplyNames(), supplies);
        // Fixtures: no duplicates, the service module left out, sorted. A
        // name is taken from the first serial of its type's ranges, so
        // "Vantor Linear RGB", whose range starts where the narrower "HO"
        // range does, is offered as "Vantor Linear RGB HO" only.
        const QStringList fixtures = {
            QStringLiteral("Aster Flood RGBW"),       QStringLiteral("Aster Pelto Strip"),
            QStringLiteral("Aster RDM Fixture"),      QStringLiteral("Aster Secure Spot"),
            QStringLiteral("Tessel Driver 4"),        QStringLiteral("Tessel Node 1"),
            QStringLiteral("Tessel Wvk Device"),      QStringLiteral("Vantor Cove RGBW"),
            QStringLiteral("Vantor Linear RGB HO"),
            QStringLiteral("Vantor Linear RGBW Pro"), QStringLiteral("Vantor Secure Graze")};
        // Eleven fixture names, each listed once and in sorted order.
        QCOMPARE(host.window->fixtureNames(), fixtures);
    }

    void prepareFillsTheListOnceEachTime()
    {
        Host host;
        // Until prepare is called, the type list is empty.
        QCOMPARE(host.types()->count(), 0);
        host.window->prepare({kLab, {}, {}}, nullptr);
        const int names = int(host.window->supplyNames().size());
        QCOMPARE(host.types()->count(), names);
        // prepare selects the first supply name and fills the serial field from it.
        QCOMPARE(host.types()->currentText(), QStringLiteral("Corran Ethernet Bridge"));
        QCOMPARE(host.serial()->text(), QStringLiteral("200000"));
        // The label under the form shows kSupplyNote in supply mode and kFixtureNote in fixture
        // mode.
        QCOMPARE(host.part<QLabel>("secondaryText")->text(), AddDevicesWindow::kSupplyNote);
        // Twice without clearing: every name twice, as the form has always done.
        host.window->prepare({kLab, {}, {}}, nullptr);
        // A second prepare appends every name again instead of replacing them; only clearInputs
        // empties the list, the serial field and currentSerialNumber.
        QCOMPARE(host.types()->count(), 2 * names);
        host.window->clearInputs();
        QCOMPARE(host.types()->count(), 0);
        QCOMPARE(host.serial()->text(), QString());
        QCOMPARE(host.window->currentSerialNumber(), quint64(0));
    }

    void modeShowsItsRows()
    {
        Host host;
        host.window->prepare({kLab, {}, {}}, nullptr);
        // Supply mode shows the IP address and port rows and hides the DMX row. Fixture mode
        // reverses this and also shows the fixture port row.
        QVERIFY(host.part<QWidget>("ipAddressWidget")->isVisible());
        QVERIFY(host.part<QWidget>("portWidget")->isVisible());
        QVERIFY(!host.part<QWidget>("DMXWidget")->isVisible());
        saveShot(&host.page, QStringLiteral("supply-mode"));
        // clearInputs runs before switching modes, so the list is not filled twice.
        host.window->clearInputs();
        host.prepareFixtures();
        QVERIFY(!host.part<QWidget>("ipAddressWidget")->isVisible());
        QVERIFY(host.part<QWidget>("DMXWidget")->isVisible());
        QVERIFY(host.part<QWidget>("portFixtureWidget")->isVisible());
        QCOMPARE(host.part<QLabel>("secondaryText")->text(), AddDevicesWindow::kFixtureNote);
    }

    // In a page as narrow as the settings page at the window's default size,
    // the note beside the device count wraps and is read whole.
    void noteIsWholeInANarrowPage_data()
    {
        // One row for each mode, because each mode shows a different note.
        QTest::addColumn<bool>("fixtures");
        QTest::newRow("supplies") << false;
        QTest::newRow("fixtures") << true;
    }
    void noteIsWholeInANarrowPage()
    {
        QFETCH(bool, fixtures);
        Host host;
        if (fixtures)
            host.prepareFixtures();
        else
            host.window->prepare({kLab, {}, {}}, nullptr);
        // The page must be exposed, and posted layout requests processed, before widths and wraps
        // are measured; otherwise the label sizes are not final.
        QVERIFY(QTest::qWaitForWindowExposed(&host.page));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The page keeps the width it was given (a wider minimum would show a
        // horizontal scroll bar in the settings page's scroll area).
        QCOMPARE(host.page.width(), kNarrowPageWidth);
        saveShot(&host.page, fixtures ? QStringLiteral("narrow-fixture-mode") : QStringLiteral("narrow-supply-mode"));
        // The note must show all of its text at 640 pixels, and findings lists any other text on
        // the page that does not fit; the list is printed if the check fails.
        QVERIFY(TextFit::labelShowsWholeText(host.part<QLabel>("secondaryText")));
        const QStringList findings = TextFit::findings(&host.page);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    }

    void radioButtonsChooseTheInput()
    {
        Host host;
        host.window->prepare({kLab, {}, {}}, nullptr);
        // After prepare the type list is enabled and the serial field is not; the two radio
        // buttons decide which of the two is enabled.
        QVERIFY(host.types()->isEnabled());
        QVERIFY(!host.serial()->isEnabled());
        QTest::mouseClick(host.part<QRadioButton>("serialRadioButton"), Qt::LeftButton);
        QVERIFY(host.serial()->isEnabled());
        QVERIFY(!host.types()->isEnabled());
        // Choosing Serial also unchecks Type: the two radio buttons exclude each other.
        QVERIFY(!host.part<QRadioButton>("typeRadioButton")->isChecked());
        QTest::mouseClick(host.part<QRadioButton>("typeRadioButton"), Qt::LeftButton);
        QVERIFY(host.types()->isEnabled());
        QVERIFY(!host.part<QRadioButton>("serialRadioButton")->isChecked());
    }

    void pickingANameFillsSerialAndName()
    {
        Host host;
        host.window->prepare({kLab, {}, {}}, nullptr);
        // pick opens the list and walks to the name with the keyboard. It returns false if the
        // name is missing or the list stays open.
        QVERIFY(pick(host.types(), QStringLiteral("Orvane Max 3")));
        // Picking a type writes its first serial into the serial field and its name into the name
        // field; currentSerialNumber reads the text 120000 as hexadecimal 0x120000.
        QCOMPARE(host.serial()->text(), QStringLiteral("120000"));
        QCOMPARE(host.name()->text(), QStringLiteral("Orvane Max 3"));
        QCOMPARE(host.window->currentSerialNumber(), quint64(0x120000));
    }

    void typedSerials_data()
    {
        QTest::addColumn<bool>("fixtureMode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("type");
        // Blanks and colons are skipped when the serial is read, so 00:0A:0B gives 0xA0B. The
        // field keeps the text exactly as typed, and the list stays on its first supply name.
        QTest::newRow("colons and blanks") << false << QStringLiteral(" 00:0A:0B ") << quint64(0xA0B)
                                           << QStringLiteral(" 00:0A:0B ") << QStringLiteral("Corran Ethernet Bridge");
        QTest::newRow("supply serial names its type")
            << false << QStringLiteral("12:00:07") << quint64(0x120007) << QStringLiteral("12:00:07")
            << QStringLiteral("Orvane Max 3");
        // A serial of the wrong kind for the mode reads as 0 and empties the field. The list keeps
        // the first name of the mode.
        QTest::newRow("fixture serial in supply mode") << false << QStringLiteral("d0001") << quint64(0)
                                                      << QString() << QStringLiteral("Corran Ethernet Bridge");
        QTest::newRow("supply serial in fixture mode") << true << QStringLiteral("120001") << quint64(0)
                                                      << QString() << QStringLiteral("Aster Flood RGBW");
        // A long serial is refused in both modes and emptied in the same way.
        QTest::newRow("wvk serial in supply mode") << false << QStringLiteral("7A5140000001") << quint64(0)
                                                  << QString() << QStringLiteral("Corran Ethernet Bridge");
        QTest::newRow("wvk serial in fixture mode") << true << QStringLiteral("7A5140000001") << quint64(0)
                                                   << QString() << QStringLiteral("Aster Flood RGBW");
        // In fixture mode, a serial that falls in a type's range selects that type in the list.
        QTest::newRow("fixture serial names its type")
            << true << QStringLiteral("e0005") << quint64(0xE0005) << QStringLiteral("e0005")
            << QStringLiteral("Vantor Cove RGBW");
        // Text that is not hexadecimal also reads as 0, but unlike a serial of the wrong kind it
        // stays in the field.
        QTest::newRow("not hexadecimal") << false << QStringLiteral("xyz") << quint64(0) << QStringLiteral("xyz")
                                         << QStringLiteral("Corran Ethernet Bridge");
    }

    void typedSerials()
    {
        QFETCH(bool, fixtureMode);
        QFETCH(QString, typed);
        QFETCH(quint64, serial);
        QFETCH(QString, shown);
        QFETCH(QString, type);
        Host host;
        if (fixtureMode)
            host.prepareFixtures();
        else
            host.window->prepare({kLab, {}, {}}, nullptr);
        // Selects the Serial radio button, then retypes the field. currentSerialNumber, the
        // field's text and the selected type are all checked after the typing.
        host.typeSerial(typed);
        QCOMPARE(host.window->currentSerialNumber(), serial);
        QCOMPARE(host.serial()->text(), shown);
        QCOMPARE(host.types()->currentText(), type);
    }

    void addressesDecideAdd_data()
    {
        // In each row, the count decides how many consecutive addresses are taken, starting from
        // the one typed.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("free lab range") << QStringLiteral("172.31.250.10") << 3 << true;
        QTest::newRow("private network") << QStringLiteral("10.0.0.1") << 1 << true;
        QTest::newRow("range runs into a supply's address") << QStringLiteral("192.168.1.254") << 3 << false;
        QTest::newRow("range ends before it") << QStringLiteral("192.168.1.254") << 2 << true;
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << 1 << false;
        QTest::newRow("multicast") << QStringLiteral("224.0.0.1") << 1 << false;
        QTest::newRow("link-local") << QStringLiteral("169.254.1.1") << 1 << false;
        QTest::newRow("lab network") << QStringLiteral("198.18.0.7") << 1 << false;
        QTest::newRow("shared address space") << QStringLiteral("100.64.0.1") << 1 << false;
        QTest::newRow("documentation") << QStringLiteral("203.0.113.5") << 1 << false;
        QTest::newRow("this network") << QStringLiteral("0.1.2.3") << 1 << false;
        QTest::newRow("the computer's own address") << kOwnAddress << 1 << false;
        QTest::newRow("a supply's address") << QStringLiteral("172.31.250.20") << 1 << false;
        // From .18, three addresses are .18, .19 and .20, and .20 is the first lab supply's.
        QTest::newRow("range reaching a supply") << QStringLiteral("172.31.250.18") << 3 << false;
        QTest::newRow("range running into multicast") << QStringLiteral("223.255.255.254") << 3 << false;
        QTest::newRow("range past the last address") << QStringLiteral("255.255.255.254") << 3 << false;
        // Only three octets: the address cannot be read, so Add stays off.
        QTest::newRow("incomplete") << QStringLiteral("172.31.250") << 1 << false;
        // The leading zero is read as decimal, so this is still loopback.
        QTest::newRow("loopback with a leading zero") << QStringLiteral("127.0.0.01") << 1 << false;
    }

    void addressesDecideAdd()
    {
        QFETCH(QString, address);
        QFETCH(int, devices);
        QFETCH(bool, enabled);
        Host host;
        host.useLabNetwork();
        // A supply type is picked first so that the serial is not zero. The count and address are
        // typed after it, and Add's state is checked both through the last signal and through the
        // host's button.
        QVERIFY(pick(host.types(), QStringLiteral("Orvane Max 3")));
        retype(host.count(), devices);
        retype(host.ip(), address);
        QCOMPARE(host.lastEnable(), enabled);
        QCOMPARE(host.add->isEnabled(), enabled);
        // Only this one row saves a screenshot of a refused address.
        if (QByteArray(QTest::currentDataTag()) == "range runs into a supply's address")
            saveShot(&host.page, QStringLiteral("supply-mode-refused-address"));
    }

    // An address no typing can complete stays as typed, Add stays off and
    // the window says why; the field never drops the keystroke to make a
    // different address of it.
    void addressPastAnOctetIsRefusedNotCut()
    {
        Host host;
        host.useLabNetwork();
        QVERIFY(pick(host.types(), QStringLiteral("Orvane Max 3")));
        retype(host.ip(), QStringLiteral("172.31.250.30"));
        QVERIFY(host.add->isEnabled());
        // One more digit makes the last octet 300. The field must keep it as typed, not drop the
        // keystroke and so leave a different, valid address.
        QTest::keyClicks(host.ip(), QStringLiteral("0"));
        QCOMPARE(host.ip()->text(), QStringLiteral("172.31.250.300"));
        QVERIFY(!host.add->isEnabled());
        QCOMPARE(host.lastEnable(), false);
        auto *refused = host.page.findChild<QLabel *>(QStringLiteral("addRefusedText"));
        QVERIFY(refused && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("IP address 172.31.250.300 is not an address: type four numbers of "
                                                 "0 to 255, separated by dots."));
        saveShot(&host.page, QStringLiteral("supply-mode-address-past-255"));
        // The number of supplies is taken before the click on the disabled Add and compared after
        // it: nothing may be added.
        const qsizetype supplies = host.model.getDataSupplies().size();
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getDataSupplies().size(), supplies);
        // A partly typed address is not refused yet, nor added.
        retype(host.ip(), QStringLiteral("172.31.250."));
        QVERIFY(!refused->isVisible());
        QVERIFY(!host.add->isEnabled());
    }

    // A DMX address typed past 512 stays as typed and is refused with the
    // reason; the arrows still stop at 512.
    void dmxPast512IsRefusedNotCut()
    {
        Host host;
        host.prepareFixtures();
        // Serial e0300, DMX 1, 3 channels, 1 device. This is a valid entry, so Add starts enabled
        // and any later disabling comes from the DMX field.
        host.enterFixtures(QStringLiteral("e0300"), 1, 3, 1);
        QVERIFY(host.add->isEnabled());
        // 600 is past the arrows' maximum but kept as typed. The reason given is the run not
        // fitting the universe.
        retype(host.dmx(), 600);
        QCOMPARE(host.dmx()->text(), QStringLiteral("600"));
        QVERIFY(!host.add->isEnabled());
        auto *refused = host.page.findChild<QLabel *>(QStringLiteral("addRefusedText"));
        QVERIFY(refused && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("The fixtures do not fit into the 512 channels of the universe from "
                                                 "DMX address 600. Lower the DMX address or the Number of Devices."));
        saveShot(&host.page, QStringLiteral("fixture-mode-dmx-past-512"));
        // From 511, two Up steps and one PageUp must all stop at 512. Typing can go past the
        // maximum; stepping cannot.
        retype(host.dmx(), 511);
        QTest::keyClick(host.dmx(), Qt::Key_Up);
        QTest::keyClick(host.dmx(), Qt::Key_Up);
        QTest::keyClick(host.dmx(), Qt::Key_PageUp);
        QCOMPARE(host.dmx()->value(), 512);
    }

    // A negative DMX address stays as typed (a plain spin box drops the
    // minus sign and leaves 20): Add stays off and the window says why.
    void negativeDmxIsRefusedNotCut()
    {
        Host host;
        host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0300"), 1, 3, 1);
        QVERIFY(host.add->isEnabled());
        // The reason given is that this is not an address at all, unlike 600, which was refused
        // for the run.
        retype(host.dmx(), -20);
        QCOMPARE(host.dmx()->text(), QStringLiteral("-20"));
        QVERIFY(!host.add->isEnabled());
        QCOMPARE(host.lastEnable(), false);
        auto *refused = host.page.findChild<QLabel *>(QStringLiteral("addRefusedText"));
        QVERIFY(refused && refused->isVisible());
        QCOMPARE(refused->text(), QStringLiteral("DMX address -20 is not an address: type a number of 1 to 512."));
        // A click on the disabled button leaves the number of lights unchanged.
        const qsizetype lights = host.model.getLights().size();
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getLights().size(), lights);
        // Typing a valid address enables Add again and hides the reason at once, with no need to
        // leave the field.
        retype(host.dmx(), 20);
        QVERIFY(host.add->isEnabled());
        QVERIFY(!refused->isVisible());
    }

    // Every number field keeps what was typed, a minus sign or a number past
    // its maximum (a plain spin box leaves 2 of "-2" and 20 of "200"): Add
    // stays off, nothing is added and the window says why until the number
    // is mended.
    void typedNumbersOutsideTheirRangeAreRefused_data()
    {
        QTest::addColumn<bool>("fixtures");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("mended");
        QTest::addColumn<QString>("reason");
        // The devices reason is shared by both modes; %1 is the typed number. The supply rows use
        // only the count and ports, because the DMX and channel rows are hidden in supply mode.
        const QString devices = QStringLiteral("Number of Devices %1 is not a number of devices: type a number of 1 "
                                               "to 200.");
        QTest::newRow("supplies, negative count") << false << QStringLiteral("spinBoxNumberOfDevices") << -2 << 2
                                                  << devices.arg(-2);
        QTest::newRow("supplies, count past 200") << false << QStringLiteral("spinBoxNumberOfDevices") << 300 << 2
                                                  << devices.arg(300);
        // 0 is below the minimum of 1 and is mended with 1.
        QTest::newRow("supplies, zero count") << false << QStringLiteral("spinBoxNumberOfDevices") << 0 << 1
                                              << devices.arg(0);
        QTest::newRow("supplies, negative ports")
            << false << QStringLiteral("spinBoxPorts") << -2 << 2
            << QStringLiteral("Number of Ports -2 is not a number of ports: type a number of 1 to 16.");
        QTest::newRow("supplies, ports past 16")
            << false << QStringLiteral("spinBoxPorts") << 20 << 16
            << QStringLiteral("Number of Ports 20 is not a number of ports: type a number of 1 to 16.");
        QTest::newRow("fixtures, negative count") << true << QStringLiteral("spinBoxNumberOfDevices") << -2 << 2
                                                  << devices.arg(-2);
        // 201 is one past 200, so even the first number over the maximum is refused.
        QTest::newRow("fixtures, count past 200") << true << QStringLiteral("spinBoxNumberOfDevices") << 201 << 3
                                                  << devices.arg(201);
        QTest::newRow("fixtures, negative port") << true << QStringLiteral("fixtureSpinBoxPorts") << -1 << 1
                                                 << QStringLiteral("Port -1 is not a port: type a number of 1 to 16.");
        QTest::newRow("fixtures, port past 16") << true << QStringLiteral("fixtureSpinBoxPorts") << 17 << 16
                                                << QStringLiteral("Port 17 is not a port: type a number of 1 to 16.");
        QTest::newRow("fixtures, negative channels")
            << true << QStringLiteral("numberOfChannelsSpinBox") << -4 << 4
            << QStringLiteral("Number of Channels -4 is not a number of channels: type a number of 3 to 5.");
        QTest::newRow("fixtures, channels past 5")
            << true << QStringLiteral("numberOfChannelsSpinBox") << 9 << 5
            << QStringLiteral("Number of Channels 9 is not a number of channels: type a number of 3 to 5.");
        // DMX 0 is below the lowest address, 1.
        QTest::newRow("fixtures, DMX address 0")
            << true << QStringLiteral("inputDmx") << 0 << 1
            << QStringLiteral("DMX address 0 is not an address: type a number of 1 to 512.");
    }

    void typedNumbersOutsideTheirRangeAreRefused()
    {
        QFETCH(bool, fixtures);
        QFETCH(QString, field);
        QFETCH(int, typed);
        QFETCH(int, mended);
        QFETCH(QString, reason);
        Host host;
        // Each mode is first brought to a state where Add is enabled, so any disabling afterwards
        // comes only from the typed field.
        if (fixtures) {
            host.prepareFixtures();
            host.enterFixtures(QStringLiteral("e0300"), 1, 3, 1);
        } else {
            host.useLabNetwork();
            QVERIFY(pick(host.types(), QStringLiteral("Orvane Max 3")));
            retype(host.ip(), QStringLiteral("172.31.250.30"));
        }
        QVERIFY(host.add->isEnabled());
        auto *spinBox = host.window->findChild<QSpinBox *>(field);
        // The field must be visible in this mode; otherwise typing into it would test nothing.
        QVERIFY(spinBox && spinBox->isVisible());
        retype(spinBox, typed);
        // The text keeps the minus sign or the extra digit exactly as typed.
        QCOMPARE(spinBox->text(), QString::number(typed));
        QVERIFY(!host.add->isEnabled());
        QCOMPARE(host.lastEnable(), false);
        auto *refused = host.part<QLabel>("addRefusedText");
        QVERIFY(refused && refused->isVisible());
        // The reason names the field and the typed value, taken from the row.
        QCOMPARE(refused->text(), reason);
        const qsizetype supplies = host.model.getDataSupplies().size();
        const qsizetype lights = host.model.getLights().size();
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getDataSupplies().size(), supplies);
        QCOMPARE(host.model.getLights().size(), lights);
        retype(spinBox, mended);
        QVERIFY(host.add->isEnabled());
        QVERIFY(!refused->isVisible());
        // After mending, one click must add at least one supply or light. This proves that the
        // refused value was the only obstacle.
        QTest::mouseClick(host.add, Qt::LeftButton);
        QVERIFY(host.model.getDataSupplies().size() + host.model.getLights().size() > supplies + lights);
    }

    // Enter in a refused field, or leaving it for another field (Tab, a
    // click on the Serial field) in the active window, keeps what was typed:
    // the field, the reason under the form and Add keep agreeing, and
    // nothing is added. Typing there again the number the field held before
    // enables Add and clears the reason.
    void enterOrLeavingARefusedFieldKeepsItsText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("leave"); // "tab", "click" on Serial, "enter"
        QTest::addColumn<QString>("reason");
        const QString devices = QStringLiteral("Number of Devices %1 is not a number of devices: type a number of 1 "
                                               "to 200.");
        const QString port = QStringLiteral("Port %1 is not a port: type a number of 1 to 16.");
        const QString dmx = QStringLiteral("DMX address %1 is not an address: type a number of 1 to 512.");
        // Each field and value is tried with each of the three ways of leaving; addRow puts the
        // way into the data tag.
        for (const char *leave : {"tab", "click", "enter"}) {
            const QString how = QString::fromLatin1(leave);
            QTest::addRow("count -2, %s", leave) << QStringLiteral("spinBoxNumberOfDevices") << QStringLiteral("-2")
                                                  << how << devices.arg(QStringLiteral("-2"));
            // A lone minus sign is refused, and the reason names it.
            QTest::addRow("count -, %s", leave) << QStringLiteral("spinBoxNumberOfDevices") << QStringLiteral("-")
                                                 << how << devices.arg(QStringLiteral("-"));
            QTest::addRow("count 300, %s", leave) << QStringLiteral("spinBoxNumberOfDevices")
                                                   << QStringLiteral("300") << how << devices.arg(300);
            // An emptied field is still to be filled in: no reason, no Add.
            QTest::addRow("count emptied, %s", leave) << QStringLiteral("spinBoxNumberOfDevices") << QString() << how
                                                       << QString();
            QTest::addRow("port -1, %s", leave) << QStringLiteral("fixtureSpinBoxPorts") << QStringLiteral("-1")
                                                 << how << port.arg(-1);
            QTest::addRow("port 17, %s", leave) << QStringLiteral("fixtureSpinBoxPorts") << QStringLiteral("17")
                                                 << how << port.arg(17);
            QTest::addRow("DMX -5, %s", leave) << QStringLiteral("inputDmx") << QStringLiteral("-5") << how
                                                << dmx.arg(-5);
            QTest::addRow("DMX 0, %s", leave) << QStringLiteral("inputDmx") << QStringLiteral("0") << how
                                               << dmx.arg(0);
        }
    }

    void enterOrLeavingARefusedFieldKeepsItsText()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, leave);
        QFETCH(QString, reason);
        Host host;
        // The page is made the active window, so that Tab, clicks and focus behave as they do for
        // the user.
        QVERIFY(activate(&host.page));
        host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0300"), 1, 3, 1);
        QVERIFY(host.add->isEnabled());
        auto *spinBox = host.window->findChild<QSpinBox *>(field);
        QVERIFY(spinBox && spinBox->isVisible());
        // The text the field had before, which the test types back at the end. It is what
        // enterFixtures set, or the port's own value.
        const QString held = spinBox->text();
        clickAndType(spinBox, typed);
        QCOMPARE(spinBox->text(), typed);
        QVERIFY(!host.add->isEnabled());
        // Tab must move focus off the field, the click must put focus into Serial, and Return is
        // pressed inside the field.
        if (leave == QLatin1String("tab")) {
            QTest::keyClick(spinBox, Qt::Key_Tab);
            QVERIFY(!spinBox->hasFocus());
        } else if (leave == QLatin1String("click")) {
            QTest::mouseClick(host.serial(), Qt::LeftButton);
            QVERIFY(host.serial()->hasFocus());
        } else {
            QTest::keyClick(spinBox, Qt::Key_Return);
        }
        auto *refused = host.part<QLabel>("addRefusedText");
        // After leaving, the field still shows exactly what was typed.
        QCOMPARE(spinBox->text(), typed);
        // An emptied field gives no reason, so the label is visible exactly when a reason is
        // expected.
        QCOMPARE(refused->isVisible(), !reason.isEmpty());
        QCOMPARE(refused->text(), reason);
        QVERIFY(!host.add->isEnabled());
        QCOMPARE(host.lastEnable(), false);
        // The data tag names the screenshot, with ", " and spaces turned into "-". For example,
        // "count -2, tab" gives left-refused-count--2-tab.
        saveShot(&host.page, QStringLiteral("left-refused-%1").arg(QString::fromLatin1(QTest::currentDataTag())
                                                                      .replace(QLatin1String(", "), QLatin1String("-"))
                                                                      .replace(QLatin1Char(' '), QLatin1Char('-'))));
        const qsizetype lights = host.model.getLights().size();
        // Both the disabled button and a direct call to the handler must leave the number of
        // lights unchanged.
        QTest::mouseClick(host.add, Qt::LeftButton);
        host.window->handleAddButtonClicked();
        QCOMPARE(host.model.getLights().size(), lights);

        // The number the field held before, typed back: Add again.
        clickAndType(spinBox, held);
        QCOMPARE(spinBox->text(), held);
        QVERIFY(host.add->isEnabled());
        QVERIFY2(!refused->isVisible(), qPrintable(refused->text()));
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getLights().size(), lights + 1);
    }

    // A number the field takes, typed in another form ("+300", "0017"), is
    // written as its value once the user leaves the field: the reason under
    // the form names it as the field shows it then.
    void aRefusedNumberInAnotherFormIsNamedAsShown_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        const QString devices = QStringLiteral("Number of Devices %1 is not a number of devices: type a number of 1 "
                                               "to 200.");
        const QString port = QStringLiteral("Port %1 is not a port: type a number of 1 to 16.");
        // A leading plus sign or leading zeros are accepted as input. After Tab the field shows
        // the plain number, and the reason names that form.
        QTest::newRow("count +300") << QStringLiteral("spinBoxNumberOfDevices") << QStringLiteral("+300")
                                    << QStringLiteral("300") << devices.arg(300);
        QTest::newRow("count 0300") << QStringLiteral("spinBoxNumberOfDevices") << QStringLiteral("0300")
                                    << QStringLiteral("300") << devices.arg(300);
        QTest::newRow("port 0017") << QStringLiteral("fixtureSpinBoxPorts") << QStringLiteral("0017")
                                   << QStringLiteral("17") << port.arg(17);
    }

    void aRefusedNumberInAnotherFormIsNamedAsShown()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, reason);
        Host host;
        QVERIFY(activate(&host.page));
        host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0300"), 1, 3, 1);
        QVERIFY(host.add->isEnabled());
        auto *spinBox = host.window->findChild<QSpinBox *>(field);
        QVERIFY(spinBox && spinBox->isVisible());
        clickAndType(spinBox, typed);
        // Leaving with Tab is what rewrites the text to the field's value.
        QTest::keyClick(spinBox, Qt::Key_Tab);
        QVERIFY(!spinBox->hasFocus());
        auto *refused = host.part<QLabel>("addRefusedText");
        QCOMPARE(spinBox->text(), shown);
        QVERIFY(refused->isVisible());
        QCOMPARE(refused->text(), reason);
        QVERIFY(!host.add->isEnabled());
        // The data tag, with spaces turned into "-", names the screenshot.
        saveShot(&host.page, QStringLiteral("refused-as-shown-%1")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '),
                                                                                            QLatin1Char('-'))));
    }

    void leadingZerosReadAsDecimal()
    {
        Host host;
        host.useLabNetwork();
        // "020" is 20 as shown, not octal 16: the supply at .20 is in the way.
        retype(host.ip(), QStringLiteral("172.31.250.020"));
        QVERIFY(!host.add->isEnabled());
        retype(host.ip(), QStringLiteral("172.031.250.010"));
        QVERIFY(host.add->isEnabled());
        QTest::mouseClick(host.add, Qt::LeftButton);
        // No type was picked, so the uid is the serial prepare filled in for the first supply
        // name, 200000 read as hexadecimal.
        DataSupply *supply = host.model.getDataSupply(0x200000);
        QVERIFY(supply);
        QCOMPARE(supply->getIpAddress(), QStringLiteral("172.31.250.10"));
    }

    void changingTheCountChecksTheRangeAgain()
    {
        Host host;
        host.useLabNetwork();
        // The default count is 1, so a single address at .254 is free.
        retype(host.ip(), QStringLiteral("192.168.1.254"));
        QVERIFY(host.add->isEnabled());
        // Raising the count alone must check the range again, without touching the address field.
        retype(host.count(), 3); // 192.168.1.254, .255, 192.168.2.0 (taken)
        QVERIFY(!host.add->isEnabled());
        retype(host.count(), 2);
        QVERIFY(host.add->isEnabled());
    }

    void serialZeroKeepsAddDisabled()
    {
        Host host;
        host.useLabNetwork();
        retype(host.ip(), QStringLiteral("172.31.250.10"));
        QVERIFY(host.add->isEnabled());
        // An all-zero serial reads as 0, and that alone disables Add.
        host.typeSerial(QStringLiteral("00000000"));
        QCOMPARE(host.window->currentSerialNumber(), quint64(0));
        QVERIFY(!host.add->isEnabled());
        QTest::mouseClick(host.add, Qt::LeftButton);
        // Only the two lab supplies remain; the click added nothing.
        QCOMPARE(host.model.getDataSupplies().size(), 2);
    }

    void takenUidsKeepAddDisabled()
    {
        Host host;
        host.useLabNetwork();
        host.typeSerial(QStringLiteral("12004f")); // 0x12004F, 0x120050 (taken)
        retype(host.ip(), QStringLiteral("172.31.250.10"));
        QVERIFY(host.add->isEnabled());
        // Two devices take 0x12004F and 0x120050, and the second of these is the first lab
        // supply's uid.
        retype(host.count(), 2);
        QVERIFY(!host.add->isEnabled());
    }

    // Add disabled for what the user entered says why under the form; the
    // reason goes once the entry is mended.
    void refusalSaysWhy_data()
    {
        // Each row breaks one rule. The reason names the first value that conflicts and tells
        // which fields to change.
        QTest::addColumn<bool>("fixtures");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("dmx");
        QTest::addColumn<int>("devices");
        QTest::addColumn<QString>("reason");
        // The conflicting uid is written with eight hexadecimal digits in the reason: 00120050.
        QTest::newRow("second serial is a supply's")
            << false << QStringLiteral("12004f") << QStringLiteral("172.31.250.10") << 1 << 2
            << QStringLiteral("Serial number 00120050 is already in the map: a device cannot be added twice. Change "
                              "the Serial or the Number of Devices.");
        QTest::newRow("address range reaches a supply")
            << false << QStringLiteral("120070") << QStringLiteral("172.31.250.18") << 1 << 3
            << QStringLiteral("IP address 172.31.250.20 is reserved or already used on this network. Change the IP "
                              "Address or the Number of Devices.");
        QTest::newRow("reserved address")
            << false << QStringLiteral("120070") << QStringLiteral("127.0.0.1") << 1 << 1
            << QStringLiteral("IP address 127.0.0.1 is reserved or already used on this network. Change the IP "
                              "Address or the Number of Devices.");
        // Four channels from 502 give the runs 502 to 505, 506 to 509 and 510 to 513. The third
        // run ends past 512, and the reason names the starting address.
        QTest::newRow("fixtures past the universe")
            << true << QStringLiteral("e0100") << QString() << 502 << 3
            << QStringLiteral("The fixtures do not fit into the 512 channels of the universe from DMX address 502. "
                              "Lower the DMX address or the Number of Devices.");
    }

    void refusalSaysWhy()
    {
        QFETCH(bool, fixtures);
        QFETCH(QString, serial);
        QFETCH(QString, address);
        QFETCH(int, dmx);
        QFETCH(int, devices);
        QFETCH(QString, reason);
        Host host;
        auto *refused = host.part<QLabel>("addRefusedText");
        QVERIFY(refused);
        if (fixtures) {
            host.prepareFixtures();
            host.enterFixtures(serial, dmx, 4, devices);
        } else {
            host.useLabNetwork();
            host.typeSerial(serial);
            retype(host.ip(), address);
            retype(host.count(), devices);
        }
        QVERIFY(!host.add->isEnabled());
        QVERIFY(refused->isVisible());
        QCOMPARE(refused->text(), reason);
        saveShot(&host.page, QStringLiteral("refused-") + QString::fromLatin1(QTest::currentDataTag()));
        // Count 1 mends every row except the reserved address, which also needs a free address.
        retype(host.count(), 1);
        if (QByteArray(QTest::currentDataTag()) == "reserved address")
            retype(host.ip(), QStringLiteral("172.31.250.10"));
        QVERIFY(host.add->isEnabled());
        QVERIFY(!refused->isVisible());
        // Once mended, the label is emptied as well as hidden.
        QVERIFY(refused->text().isEmpty());
    }

    void addsConsecutiveSupplies()
    {
        Host host;
        host.useLabNetwork();
        // Two devices of the picked type from .10, with four ports each.
        QVERIFY(pick(host.types(), QStringLiteral("Kalvera Keypad 6")));
        retype(host.ip(), QStringLiteral("172.31.250.10"));
        retype(host.ports(), 4);
        retype(host.count(), 2);
        QVERIFY(host.add->isEnabled());
        QTest::mouseClick(host.add, Qt::LeftButton);

        // The picked type's first serial and the next one. Consecutive serials get consecutive
        // addresses, .10 and .11.
        const QList<quint64> serials = {0xFDB60000, 0xFDB60001};
        for (int i = 0; i < serials.size(); ++i) {
            DataSupply *supply = host.model.getDataSupply(serials[i]);
            QVERIFY(supply);
            QCOMPARE(supply->getSerialNumber(), serials[i]);
            QCOMPARE(supply->getName(), QStringLiteral("Kalvera Keypad 6"));
            QCOMPARE(supply->getFamily(), QStringLiteral("Kalvera Keypad 6"));
            QCOMPARE(supply->getMode(), 2);
            QCOMPARE(supply->getIpAddress(), QStringLiteral("172.31.250.1%1").arg(i));
            QCOMPARE(supply->getNetworkName(), kLab);
            QCOMPARE(supply->getPortCount(), 4);
            // Port numbers start at 1: index 0 holds port 1.
            for (int port = 0; port < 4; ++port)
                QCOMPARE(supply->getPortNumber(port), quint8(port + 1));
            // Personality is the model name without the maker's word.
            QCOMPARE(supply->getProperty(QStringLiteral("Personality")), QStringLiteral("Keypad 6"));
            const QStringList names = supply->getPropertyNames();
            QVERIFY(names.size() > 1);
            // Every other property starts as "--" until it is read from the device.
            for (const QString &name : names) {
                if (name != QStringLiteral("Personality"))
                    QCOMPARE(supply->getProperty(name), QStringLiteral("--"));
            }
        }
        // The two lab supplies plus the two just added.
        QCOMPARE(host.model.getDataSuppliesOnNetwork(kLab).size(), 4);
        // The form is empty again until the next prepare.
        QCOMPARE(host.types()->count(), 0);
        QCOMPARE(host.ip()->text(), QString());
        QVERIFY(!host.add->isEnabled());
        // Every spin box back at its minimum, shown as such.
        QCOMPARE(host.count()->value(), 1);
        QCOMPARE(host.count()->text(), QStringLiteral("1"));
        QCOMPARE(host.ports()->value(), 1);
        QCOMPARE(host.ports()->text(), QStringLiteral("1"));
        QCOMPARE(host.channels()->value(), 3);
        QCOMPARE(host.dmx()->value(), 1);
        // The Type radio button is checked again, so the serial field is disabled.
        QVERIFY(host.part<QRadioButton>("typeRadioButton")->isChecked());
        QVERIFY(!host.serial()->isEnabled());
    }

    void addsFixturesInARowBelowTheMap()
    {
        Host host;
        DataSupply *supply = host.prepareFixtures();
        // Two lights are already placed. The expected row starts at the smaller x, 30, steps 12 to
        // the right, and lies at y 52, which is 12 below the larger y of 40.
        addLight(host.model, supply, 0xE0001, 30.0, 40.0);
        addLight(host.model, supply, 0xE0002, 50.0, 10.0);
        host.enterFixtures(QStringLiteral("100"), 10, 4, 3);
        retype(host.fixturePort(), 2);
        QVERIFY(host.add->isEnabled());
        saveShot(&host.page, QStringLiteral("fixture-mode"));
        QTest::mouseClick(host.add, Qt::LeftButton);

        const QList<quint64> uids = {0x100, 0x101, 0x102};
        // The new uids are appended after the lights the supply already listed, in serial order.
        QCOMPARE(supply->getLightUids(), QList<quint64>({0xE0001, 0xE0002, 0x100, 0x101, 0x102}));
        for (int i = 0; i < uids.size(); ++i) {
            Light *light = host.model.getLight(uids[i]);
            QVERIFY(light);
            QCOMPARE(light->getSerialNumber(), uids[i]);
            QCOMPARE(light->getDataSupplyUid(), kFixtureSupply);
            QCOMPARE(light->getPortNumber(), quint8(1));
            // The DMX addresses are 10, 14 and 18, four channels apart. getChannel is one lower:
            // 9, 13 and 17.
            QCOMPARE(light->getProperty(PropertyNames::kDmxAddress), QString::number(10 + 4 * i));
            QCOMPARE(light->getChannel(), 9 + 4 * i);
            QCOMPARE(light->getLedChemistry(), 2); // 4 channels
            QCOMPARE(light->getPosition().x, 30.0 + 12.0 * i);
            QCOMPARE(light->getPosition().y, 52.0);
        }
        // After adding, the form is cleared and the type list is empty again.
        QCOMPARE(host.types()->count(), 0);
    }

    void firstFixturesStartAtTheOrigin()
    {
        Host host;
        DataSupply *supply = host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0010"), 1, 5, 2);
        QTest::mouseClick(host.add, Qt::LeftButton);
        Light *first = host.model.getLight(0xE0010);
        Light *second = host.model.getLight(0xE0011);
        QVERIFY(first && second);
        // With no lights on the supply, the first fixture sits at the default position and the
        // second 12 to its right. Five channels from DMX 1 put the second fixture at address 6.
        QCOMPARE(first->getPosition(), LightPosition());
        QCOMPARE(second->getPosition().x, 12.0);
        QCOMPARE(second->getProperty(PropertyNames::kDmxAddress), QStringLiteral("6"));
        QCOMPARE(first->getLedChemistry(), 3); // 5 channels
        QCOMPARE(first->getName(), QStringLiteral("Vantor Cove RGBW"));
        QCOMPARE(supply->getLightUids(), QList<quint64>({0xE0010, 0xE0011}));
    }

    void ledChemistryComesFromTheDictionary()
    {
        Host host;
        host.prepareFixtures();
        // The channel row hides for a type whose LED chemistry the dictionary gives, and shows for
        // one it does not. Picking a type again fills in its serial once more.
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Linear RGBW Pro")));
        QVERIFY(!host.channelRow()->isVisible());
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Cove RGBW")));
        QVERIFY(host.channelRow()->isVisible());
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Linear RGBW Pro")));
        QCOMPARE(host.serial()->text(), QStringLiteral("d8000"));
        retype(host.dmx(), 100);
        QTest::mouseClick(host.add, Qt::LeftButton);
        Light *light = host.model.getLight(0xD8000);
        QVERIFY(light);
        // The last of the description's chemistries in sorted order (the
        // dictionary lists them in no fixed order), with its profile.
        QCOMPARE(light->getProperty(PropertyNames::kLedChemistry), QStringLiteral("RGBW"));
        QCOMPARE(light->getTonalockProfileId(), 40);
        QCOMPARE(light->getProperty(PropertyNames::kDmxAddress), QStringLiteral("100"));
    }

    void dmxRunMustEndInTheUniverse_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("enabled");
        // 200 fixtures of 5 channels from 500 reach far past 512.
        QTest::newRow("200 x 5 from 500") << 500 << 5 << 200 << false;
        // 501 plus 3 times 4, minus 1, is 512, the last channel of the universe.
        QTest::newRow("ends on 512") << 501 << 4 << 3 << true;
        // 502 plus 12, minus 1, is 513.
        QTest::newRow("ends on 513") << 502 << 4 << 3 << false;
        // One fixture of 3 channels from 510 takes 510 to 512.
        QTest::newRow("one fixture at 510 with 3 channels") << 510 << 3 << 1 << true;
        // One fixture of 3 channels from 511 would take 511 to 513.
        QTest::newRow("one fixture at 511 with 3 channels") << 511 << 3 << 1 << false;
    }

    void dmxRunMustEndInTheUniverse()
    {
        QFETCH(int, start);
        QFETCH(int, channels);
        QFETCH(int, devices);
        QFETCH(bool, enabled);
        Host host;
        host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0100"), start, channels, devices);
        QCOMPARE(host.add->isEnabled(), enabled);
        if (QByteArray(QTest::currentDataTag()) == "200 x 5 from 500")
            saveShot(&host.page, QStringLiteral("fixture-mode-refused-dmx-run"));
        // A click adds every device when Add is enabled and none when it is refused.
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getLights().size(), enabled ? qsizetype(devices) : 0);
    }

    void takenFixtureUidsAddNothing()
    {
        Host host;
        DataSupply *supply = host.prepareFixtures();
        // 0xE0201 is the second of three serials from e0200, so the whole run is refused and
        // nothing of it is added.
        addLight(host.model, supply, 0xE0201, 0.0, 0.0);
        host.enterFixtures(QStringLiteral("e0200"), 1, 3, 3);
        QVERIFY(!host.add->isEnabled());
        // Add reaching the window anyway (the host's button is not the only
        // caller) adds nothing and lists nothing in the supply.
        host.window->handleAddButtonClicked();
        QCOMPARE(host.model.getLights().size(), 1);
        QCOMPARE(supply->getLightUids(), QList<quint64>({0xE0201}));
    }

    // A fixture's uid is also its own group's: the selection group's
    // reserved uid and a group's uid are taken for fixtures.
    void fixtureUidsTakenByGroups_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("enabled");
        // The typed serials are read as hexadecimal. The selection group's reserved uid is 0x5345,
        // and three serials from 0x5343 reach it.
        QTest::newRow("the selection group's uid") << QStringLiteral("5345") << 1 << false;
        QTest::newRow("a run reaching it") << QStringLiteral("5343") << 3 << false;
        // Two serials from 0x5343 end at 0x5344, just before it.
        QTest::newRow("a run ending before it") << QStringLiteral("5343") << 2 << true;
        QTest::newRow("a group's uid") << QStringLiteral("7000") << 1 << false;
    }

    void fixtureUidsTakenByGroups()
    {
        QFETCH(QString, serial);
        QFETCH(int, devices);
        QFETCH(bool, enabled);
        Host host;
        // A group with uid 0x7000, which a fixture typed as serial 7000 would collide with.
        auto *group = new Group(1, 0x7000, QStringLiteral("Stage left"));
        QVERIFY(host.model.addGroup(group));
        host.prepareFixtures();
        host.enterFixtures(serial, 1, 3, devices);
        QCOMPARE(host.add->isEnabled(), enabled);
        const int groups = int(host.model.getGroups().size());
        // A direct call to the handler, so the refused rows are also checked without going through
        // the disabled button.
        host.window->handleAddButtonClicked();
        QCOMPARE(host.model.getLights().size(), enabled ? qsizetype(devices) : 0);
        // Each fixture added brought its own group.
        QCOMPARE(int(host.model.getGroups().size()), groups + (enabled ? devices : 0));
    }

    void aDeletedSupplyTakesNoFixtures()
    {
        Host host;
        host.prepareFixtures();
        host.enterFixtures(QStringLiteral("e0300"), 1, 3, 2);
        QVERIFY(host.add->isEnabled());
        // The supply is removed from the model while the window still has it prepared.
        host.model.deleteDataSupply(kFixtureSupply, true);
        retype(host.count(), 1); // any change shows the supply is gone
        QVERIFY(!host.add->isEnabled());
        // Even a direct call to the handler must add no fixture to the removed supply.
        host.window->handleAddButtonClicked();
        QCOMPARE(host.model.getLights().size(), 0);
    }


    // Every property not read yet shows "--"; that text sets no layout code,
    // so a fixture occupies the channels its count or chemistry gives.
    void addedFixturesOccupyTheirChannels_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("occupied");
        // Each row gives a serial, the channel count typed, and the count each fixture must
        // occupy.
        QTest::newRow("cove, 3 channels") << QStringLiteral("e0000") << 3 << 3;
        QTest::newRow("cove, 4 channels") << QStringLiteral("e0000") << 4 << 4;
        QTest::newRow("cove, 5 channels") << QStringLiteral("e0000") << 5 << 5;
        QTest::newRow("linear, 4 channels") << QStringLiteral("d0000") << 4 << 4;
        QTest::newRow("graze, 5 channels") << QStringLiteral("7a51a0000000") << 5 << 5;
    }

    void addedFixturesOccupyTheirChannels()
    {
        QFETCH(QString, serial);
        QFETCH(int, channels);
        QFETCH(int, occupied);
        Host host;
        host.prepareFixtures();
        // DMX 20 and two devices in every row.
        host.enterFixtures(serial, 20, channels, 2);
        QVERIFY(host.add->isEnabled());
        QTest::mouseClick(host.add, Qt::LeftButton);
        // The typed text read as a serial number gives the first uid, and the second fixture takes
        // the next one.
        const quint64 first = serialNumberFromString(serial);
        for (const quint64 uid : {first, first + 1}) {
            Light *light = host.model.getLight(uid);
            QVERIFY(light);
            QCOMPARE(light->getInputMode(), 1);
            QCOMPARE(light->getChannelCount(), occupied);
            // The property reads "--" because it was never read from the device, and that text
            // does not change the channel count.
            QCOMPARE(light->getProperty(PropertyNames::kIwEwInputMode), QStringLiteral("--"));
        }
        // DMX 20 is channel 19, so the second fixture starts right after the first fixture's
        // channels.
        QCOMPARE(host.model.getLight(first + 1)->getChannel(), 19 + channels);
    }

    // A device whose LED chemistry the dictionary gives hides the channel
    // row: each fixture of the run occupies its real channel count, and the
    // next one starts after it, so the run ends where the last one does.
    void dmxRunEndsWithTheFixturesOwnChannels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("enabled");
        // "Aster Flood RGBW" runs five channels (RGBAW), the hidden row holds three.
        QTest::newRow("five channels from 510") << QStringLiteral("Aster Flood RGBW") << 510 << 1 << false;
        // Five channels from 508 take 508 to 512.
        QTest::newRow("five channels from 508") << QStringLiteral("Aster Flood RGBW") << 508 << 1 << true;
        // Two of them five apart: 503-507 and 508-512.
        QTest::newRow("two from 503") << QStringLiteral("Aster Flood RGBW") << 503 << 2 << true;
        // The second at 509 would end on 513 (three apart it would have fitted at 507).
        QTest::newRow("two from 504") << QStringLiteral("Aster Flood RGBW") << 504 << 2 << false;
        // Starts at 506 and 511; the second fixture would take 511 to 515.
        QTest::newRow("two from 506") << QStringLiteral("Aster Flood RGBW") << 506 << 2 << false;
        // Starts at 498, 503 and 508; the last fixture ends on 512.
        QTest::newRow("three from 498") << QStringLiteral("Aster Flood RGBW") << 498 << 3 << true;
        // Starts at 499, 504 and 509; the last fixture would end on 513.
        QTest::newRow("three from 499") << QStringLiteral("Aster Flood RGBW") << 499 << 3 << false;
    }

    void dmxRunEndsWithTheFixturesOwnChannels()
    {
        QFETCH(QString, name);
        QFETCH(int, start);
        QFETCH(int, devices);
        QFETCH(bool, enabled);
        Host host;
        host.prepareFixtures();
        // Picking selects the type, and its first serial becomes the first uid of the run.
        QVERIFY(pick(host.types(), name));
        const quint64 first = host.window->currentSerialNumber();
        retype(host.dmx(), start);
        retype(host.count(), devices);
        QCOMPARE(host.add->isEnabled(), enabled);
        QTest::mouseClick(host.add, Qt::LeftButton);
        QCOMPARE(host.model.getLights().size(), enabled ? qsizetype(devices) : 0);
        for (int i = 0; i < host.model.getLights().size(); ++i) {
            Light *light = host.model.getLight(first + quint64(i));
            QVERIFY(light);
            QCOMPARE(light->getChannelCount(), 5);
            QCOMPARE(light->getProperty(PropertyNames::kDmxAddress), QString::number(start + 5 * i));
            // Channels count from zero, so a last channel below 512 means the last DMX address is
            // at most 512.
            QVERIFY(light->getLastChannel() < 512);
        }
    }

    // Each fixture starts on the channel after the last one the fixture
    // before it occupies: its LED chemistry's count where its type has one
    // (the hidden channel row's number plays no part), else the number
    // typed in the row.
    void fixturesStartWhereThePreviousOneEnds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("typedChannels"); // typed for a "Vantor Cove RGBW" first; 0: none
        QTest::addColumn<bool>("rowShown");
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<int>("occupied");
        const QString flood = QStringLiteral("Aster Flood RGBW");
        const QString cove = QStringLiteral("Vantor Cove RGBW");
        const QString pro = QStringLiteral("Vantor Linear RGBW Pro");
        // The first type in the list has RGBAW chemistry, so fixtures are five channels apart
        // whatever the row holds.
        QTest::newRow("RGBAW chemistry, the list's first type")
            << flood << 0 << false << QList<int>({1, 6, 11}) << 5;
        // 4 was typed under a type that shows the row, yet after switching to the RGBAW type the
        // spacing is still 5.
        QTest::newRow("RGBAW chemistry, 4 typed before") << flood << 4 << false << QList<int>({1, 6, 11}) << 5;
        // Five channels typed before are ignored; RGBW chemistry puts the fixtures four apart.
        QTest::newRow("RGBW chemistry, 5 typed before") << pro << 5 << false << QList<int>({1, 5, 9}) << 4;
        // For the type without chemistry, the typed count sets the spacing: 1, 4 and 7 for three
        // channels.
        QTest::newRow("no chemistry, 3 channels") << cove << 3 << true << QList<int>({1, 4, 7}) << 3;
        QTest::newRow("no chemistry, 4 channels") << cove << 4 << true << QList<int>({1, 5, 9}) << 4;
        QTest::newRow("no chemistry, 5 channels") << cove << 5 << true << QList<int>({1, 6, 11}) << 5;
    }

    void fixturesStartWhereThePreviousOneEnds()
    {
        QFETCH(QString, name);
        QFETCH(int, typedChannels);
        QFETCH(bool, rowShown);
        QFETCH(QList<int>, addresses);
        QFETCH(int, occupied);
        Host host;
        DataSupply *supply = host.prepareFixtures();
        // The count is typed while a type that shows the row is selected. The row with 0 skips
        // this and uses the list's own first type.
        if (typedChannels > 0) {
            QVERIFY(pick(host.types(), QStringLiteral("Vantor Cove RGBW")));
            retype(host.channels(), typedChannels);
        }
        if (host.types()->currentText() != name)
            QVERIFY(pick(host.types(), name));
        QCOMPARE(host.channelRow()->isVisible(), rowShown);
        const quint64 first = host.window->currentSerialNumber();
        // The chosen type must fill in a serial that is not zero.
        QVERIFY(first != 0);
        retype(host.dmx(), addresses.constFirst());
        retype(host.count(), int(addresses.size()));
        QVERIFY(host.add->isEnabled());
        QTest::mouseClick(host.add, Qt::LeftButton);

        QCOMPARE(host.model.getLights().size(), addresses.size());
        QList<quint64> uids;
        for (int i = 0; i < addresses.size(); ++i) {
            const quint64 uid = first + quint64(i);
            uids.append(uid);
            Light *light = host.model.getLight(uid);
            QVERIFY(light);
            QCOMPARE(light->getProperty(PropertyNames::kDmxAddress), QString::number(addresses[i]));
            // Channels count from zero, so DMX address 1 is channel 0.
            QCOMPARE(light->getChannel(), addresses[i] - 1);
            QCOMPARE(light->getChannelCount(), occupied);
            // No two fixtures share a channel: each starts after the last
            // channel of the one before.
            if (i > 0)
                QCOMPARE(light->getChannel(), host.model.getLight(uid - 1)->getLastChannel() + 1);
        }
        // The supply had no lights before, so its list is exactly the new uids, in order.
        QCOMPARE(supply->getLightUids(), uids);
    }

    // The channel row shows exactly while the chosen type has no LED
    // chemistry: for the type the list selects on its own, and for every
    // type picked or serial typed after it, back and forth.
    void channelRowFollowsTheChosenType()
    {
        Host host;
        host.prepareFixtures();
        // In fixture mode the list selects its first name by itself, and the channel row already
        // follows that type.
        QCOMPARE(host.types()->currentText(), QStringLiteral("Aster Flood RGBW"));
        QVERIFY(!host.channelRow()->isVisible());
        saveShot(&host.page, QStringLiteral("fixture-mode-first-type"));
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Cove RGBW")));
        QVERIFY(host.channelRow()->isVisible());
        QVERIFY(pick(host.types(), QStringLiteral("Aster Flood RGBW")));
        QVERIFY(!host.channelRow()->isVisible());
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Linear RGB HO")));
        QVERIFY(host.channelRow()->isVisible());
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Linear RGBW Pro")));
        QVERIFY(!host.channelRow()->isVisible());
        // Typing a serial selects its type in the list, and the row follows that type too.
        host.typeSerial(QStringLiteral("e0005"));
        QCOMPARE(host.types()->currentText(), QStringLiteral("Vantor Cove RGBW"));
        QVERIFY(host.channelRow()->isVisible());
        host.typeSerial(QStringLiteral("d8000")); // a serial whose chemistry the dictionary gives
        // The name field is filled from the typed serial, not from the list entry picked last.
        QCOMPARE(host.name()->text(), QStringLiteral("Vantor Linear RGB"));
        QVERIFY(!host.channelRow()->isVisible());

        // Cancel, supply mode: no channel row; fixture mode again: the first
        // type selects itself and hides the row again.
        host.window->clearInputs();
        host.window->prepare({kLab, {}, {}}, nullptr);
        QVERIFY(!host.channelRow()->isVisible());
        host.window->clearInputs();
        host.window->prepare({}, host.model.getDataSupply(kFixtureSupply));
        QVERIFY(host.window->isFixtureMode());
        QCOMPARE(host.types()->currentText(), QStringLiteral("Aster Flood RGBW"));
        QVERIFY(!host.channelRow()->isVisible());
        // A second prepare keeps the selected type and its row.
        QVERIFY(pick(host.types(), QStringLiteral("Vantor Cove RGBW")));
        // A second prepare without clearing keeps the user's selection and the row that goes with
        // it.
        host.window->prepare({}, host.model.getDataSupply(kFixtureSupply));
        QCOMPARE(host.types()->currentText(), QStringLiteral("Vantor Cove RGBW"));
        QVERIFY(host.channelRow()->isVisible());
    }

    void withoutAModelNothingIsAdded()
    {
        Host host;
        host.useLabNetwork();
        retype(host.ip(), QStringLiteral("172.31.250.10"));
        QVERIFY(host.add->isEnabled());
        // Removing the model disables Add at once, and a direct call to the handler adds nothing;
        // only the two lab supplies remain.
        host.window->setMapModel(nullptr);
        QVERIFY(!host.add->isEnabled());
        host.window->handleAddButtonClicked();
        QCOMPARE(host.model.getDataSupplies().size(), 2);
    }
};

QTEST_MAIN(TestAddDevicesWindow)
#include "tst_adddeviceswindow.moc"
