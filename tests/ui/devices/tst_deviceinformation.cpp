/*
 * Tests the header shown above the devices panel's pages. The header has two looks: a device look
 * with an icon, a name and an identifier, and a title look that hides the icon and the identifier.
 * Its Discover fixtures and Add fixtures buttons each emit a signal carrying true. The helpers
 * look up the header's child widgets by object name, and ShownHeader places the header in a
 * laid-out, shown window so that visibility and geometry can be checked. The program's look is
 * applied once, in initTestCase, before any header is built.
 */
#include "deviceinformation.h"

#include "programlook.h"
#include "screenshot.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The header above the pages: its two looks, its buttons and its signals,
// driven by real clicks and keys.

namespace {

// Sample device data that the tests pass to setDevice; the icon is a resource path, and one test
// checks that it really loads.
const QString kSupplyIcon = QStringLiteral(":/Resources/device-nvu.svg");
const QString kSupplyName = QStringLiteral("Orvane Max 3");
const QString kSupplyAddress = QStringLiteral("198.18.1.10");

// Looks up a child widget by object name and type, and returns null if either one does not match,
// so tests check the result before using it.
template<typename T>
T *part(DeviceInformation &header, const char *name)
{
    return header.findChild<T *>(QString::fromLatin1(name));
}

// Accessors for the header parts the tests inspect, named after the form's object names.
QLabel *iconLabel(DeviceInformation &header) { return part<QLabel>(header, "labelDeviceIcon"); }
QLabel *nameLabel(DeviceInformation &header) { return part<QLabel>(header, "labelDeviceName"); }
QLabel *idLabel(DeviceInformation &header) { return part<QLabel>(header, "labelDeviceId"); }
QPushButton *discoverButton(DeviceInformation &header) { return part<QPushButton>(header, "pushButtonDiscover"); }
QPushButton *addButton(DeviceInformation &header) { return part<QPushButton>(header, "pushButtonAddFixtures"); }

// A header as the main window holds it: inside a window, shown.
struct ShownHeader
{
    // The window is declared before the header so that it already exists when the header's
    // initializer uses &window; the header is the window's child and is deleted with it.
    QWidget window;
    DeviceInformation *header = new DeviceInformation(&window);

    ShownHeader()
    {
        // A zero-margin layout lets the header fill the 1000x60 window, as it does in the main
        // window.
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        window.resize(1000, 60);
        // Showing the window matters because isVisible is false for any widget whose parent is
        // hidden, so checks on label visibility need a shown window.
        window.show();
    }
};

} // namespace

class TestDeviceInformation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applied once for every test, so sizes and visibility are checked under the program's style
    // sheet.
    void initTestCase() { QVERIFY(applyProgramLook()); }

    void formHasItsControls()
    {
        // An unshown header is enough here, because only static form properties are read.
        DeviceInformation header;
        QCOMPARE(header.minimumHeight(), 60);
        const QFrame *frame = part<QFrame>(header, "frameDeviceInformation");
        QVERIFY(frame);
        QCOMPARE(frame->frameShape(), QFrame::NoFrame);
        QCOMPARE(frame->minimumHeight(), 60);
        QCOMPARE(frame->layout()->contentsMargins().left(), 24);
        QCOMPARE(frame->layout()->contentsMargins().right(), 24);
        // Both buttons share the same size, focus policy and autoDefault; a null lookup fails at
        // the QVERIFY before it is dereferenced.
        for (QPushButton *button : {discoverButton(header), addButton(header)}) {
            QVERIFY(button);
            QCOMPARE(button->minimumSize(), QSize(150, 30));
            QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
            QVERIFY(button->autoDefault());
        }
        QCOMPARE(discoverButton(header)->text(), QStringLiteral("Discover fixtures"));
        QCOMPARE(addButton(header)->text(), QStringLiteral("Add fixtures"));
    }

    void setDeviceShowsIconNameAndIdentifier()
    {
        ShownHeader shown;
        // Waiting for exposure lets the layout give the labels real geometry before they are
        // compared.
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        const QPixmap icon(kSupplyIcon);
        QVERIFY(!icon.isNull());
        // The title is set first, so the test also shows that setDevice switches back to the
        // device look.
        shown.header->setTitle(QStringLiteral("2  ethernet devices selected"));
        shown.header->setDevice(icon, kSupplyName, kSupplyAddress);
        DeviceInformation &header = *shown.header;
        QVERIFY(iconLabel(header)->isVisible());
        QVERIFY(nameLabel(header)->isVisible());
        QVERIFY(idLabel(header)->isVisible());
        // The icon is compared as images, so pixel data is compared rather than pixmap identity.
        QCOMPARE(iconLabel(header)->pixmap().toImage(), icon.toImage());
        QCOMPARE(nameLabel(header)->text(), kSupplyName);
        QCOMPARE(idLabel(header)->text(), kSupplyAddress);
        QCOMPARE(header.getDeviceName(), kSupplyName);
        // Icon, then name, then identifier, left to right.
        QVERIFY(iconLabel(header)->geometry().right() < nameLabel(header)->geometry().left());
        QVERIFY(nameLabel(header)->geometry().right() < idLabel(header)->geometry().left());
        // The identifier also sits left of the Discover button, so the three labels never run
        // under the buttons.
        QVERIFY(idLabel(header)->geometry().right() < discoverButton(header)->geometry().left());
        QVERIFY(!saveShot(&shown.window, QStringLiteral("header-device")).isEmpty());
    }

    // One row has an empty title, showing that even an empty string switches to the title look.
    void setTitleHidesIconAndIdentifier_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("supplies") << QStringLiteral("2  ethernet devices selected");
        QTest::newRow("fixtures") << QStringLiteral("3  fixtures selected");
        QTest::newRow("add window") << QStringLiteral("Add Ethernet devices");
        QTest::newRow("empty") << QString();
    }
    void setTitleHidesIconAndIdentifier()
    {
        QFETCH(QString, title);
        ShownHeader shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        DeviceInformation &header = *shown.header;
        header.setDevice(QPixmap(kSupplyIcon), kSupplyName, kSupplyAddress);
        header.setTitle(title);
        QVERIFY(!iconLabel(header)->isVisible());
        QVERIFY(!idLabel(header)->isVisible());
        QVERIFY(nameLabel(header)->isVisible());
        // In the title look, getDeviceName returns the title, not the name of the last device set.
        QCOMPARE(header.getDeviceName(), title);
        // Only one data row saves a screenshot, so the header-title file is written once.
        if (QTest::currentDataTag() == QByteArray("fixtures"))
            QVERIFY(!saveShot(&shown.window, QStringLiteral("header-title")).isEmpty());
        // The device look comes back whole.
        header.setDevice(QPixmap(kSupplyIcon), kSupplyName, kSupplyAddress);
        QVERIFY(iconLabel(header)->isVisible());
        QVERIFY(idLabel(header)->isVisible());
        QCOMPARE(header.getDeviceName(), kSupplyName);
    }

    void namesAreNeverMarkup()
    {
        DeviceInformation header;
        // The text passed in looks like rich text; PlainText makes the labels show it literally,
        // and getDeviceName returns it unchanged.
        header.setDevice(QPixmap(), QStringLiteral("<b>Lobby</b>"), QStringLiteral("<i>1</i>"));
        QCOMPARE(nameLabel(header)->textFormat(), Qt::PlainText);
        QCOMPARE(idLabel(header)->textFormat(), Qt::PlainText);
        QCOMPARE(header.getDeviceName(), QStringLiteral("<b>Lobby</b>"));
    }

    void buttonsKeepTheirVisibility_data()
    {
        QTest::addColumn<bool>("discover");
        QTest::addColumn<bool>("add");
        QTest::newRow("both") << true << true;
        QTest::newRow("discover only") << true << false;
        QTest::newRow("add only") << false << true;
        QTest::newRow("none") << false << false;
    }
    void buttonsKeepTheirVisibility()
    {
        QFETCH(bool, discover);
        QFETCH(bool, add);
        ShownHeader shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        DeviceInformation &header = *shown.header;
        // Visibility is set before the look changes, to show that neither setDevice nor setTitle
        // overrides it.
        header.setDiscoverButtonVisible(discover);
        header.setAddFixturesButtonVisible(add);
        header.setDevice(QPixmap(kSupplyIcon), kSupplyName, kSupplyAddress);
        QCOMPARE(discoverButton(header)->isVisible(), discover);
        QCOMPARE(addButton(header)->isVisible(), add);
        header.setTitle(QStringLiteral("3  fixtures selected"));
        QCOMPARE(discoverButton(header)->isVisible(), discover);
        QCOMPARE(addButton(header)->isVisible(), add);
    }

    void clickEmitsTrueOncePerClick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("discover");
        QTest::newRow("Discover fixtures") << QStringLiteral("pushButtonDiscover") << true;
        QTest::newRow("Add fixtures") << QStringLiteral("pushButtonAddFixtures") << false;
    }
    void clickEmitsTrueOncePerClick()
    {
        QFETCH(QString, button);
        QFETCH(bool, discover);
        ShownHeader shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        DeviceInformation &header = *shown.header;
        header.setDevice(QPixmap(kSupplyIcon), kSupplyName, kSupplyAddress);
        // All four signals are spied on, so a click is shown to reach only its own signal.
        QSignalSpy discoverSpy(&header, &DeviceInformation::signalDiscoverFixturesAction);
        QSignalSpy addSpy(&header, &DeviceInformation::signalAddFixturesClicked);
        QSignalSpy discoverAndRead(&header, &DeviceInformation::signalDiscoverAndReadAction);
        QSignalSpy remove(&header, &DeviceInformation::signalRemoveDeviceAction);
        QPushButton *clicked = header.findChild<QPushButton *>(button);
        QVERIFY(clicked);
        // Two clicks at the button's centre should give two emissions, each carrying true.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
        QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
        // The data column picks which spy must fire; the other button's spy must stay empty.
        QSignalSpy &hit = discover ? discoverSpy : addSpy;
        QSignalSpy &other = discover ? addSpy : discoverSpy;
        QCOMPARE(hit.count(), 2);
        QCOMPARE(hit.at(0).at(0).toBool(), true);
        QCOMPARE(hit.at(1).at(0).toBool(), true);
        QCOMPARE(other.count(), 0);
        QCOMPARE(discoverAndRead.count(), 0);
        QCOMPARE(remove.count(), 0);
    }

    // The buttons are reached by the Tab key and pressed with the space bar.
    void buttonsWorkFromTheKeyboard()
    {
        ShownHeader shown;
        // Keyboard focus and key events need an active window, not just a shown one.
        shown.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        DeviceInformation &header = *shown.header;
        QSignalSpy addSpy(&header, &DeviceInformation::signalAddFixturesClicked);
        discoverButton(header)->setFocus();
        QVERIFY(discoverButton(header)->hasFocus());
        // A single Tab from Discover lands on Add, which fixes their tab order.
        QTest::keyClick(&shown.window, Qt::Key_Tab);
        QVERIFY(addButton(header)->hasFocus());
        QTest::keyClick(addButton(header), Qt::Key_Space);
        QCOMPARE(addSpy.count(), 1);
        QCOMPARE(addSpy.at(0).at(0).toBool(), true);
    }

    void removeDeviceActionEmitsTrue()
    {
        DeviceInformation header;
        QSignalSpy remove(&header, &DeviceInformation::signalRemoveDeviceAction);
        // Called directly: the header has no button for it, and it still emits true.
        header.removeDeviceAction();
        QCOMPARE(remove.count(), 1);
        QCOMPARE(remove.at(0).at(0).toBool(), true);
    }
};

QTEST_MAIN(TestDeviceInformation)
#include "tst_deviceinformation.moc"
