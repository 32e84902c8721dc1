// The network panel with a real map model: its texts per network entry,
// its buttons and menu clicked, and map files saved and loaded through the
// scripted prompter; saved files are read back with QDomDocument.
#include "networkinterfacewidget.h"
#include "offlinetestsupport.h"
#include "programlook.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace OfflineTest;

namespace {

// Tests the network panel widget against a live map model. Each test builds a Panel that owns
// preferences, a temporary folder, the model, a scripted prompter and the widget, then finds the
// widget's parts by object name and checks their texts, enabled states and emitted signals. Save
// and load go through the prompter: its file and message answers are queued before the click, and
// afterwards the test inspects every question it recorded (kind, title, text, filter, buttons).
// Saved maps are parsed back with QDomDocument so the test can compare supply and fixture uids.
// Two prompter subclasses destroy the model in the middle of a dialog to check that the widget
// stops using it.
const QString kOffline = QStringLiteral("Offline mapping");
const QString kLab = QStringLiteral("eth-lab");
// The brace order is name, subnet mask, address, the same order textsFollowTheNetwork uses, so
// this entry's address is 172.31.250.1.
const NetworkInfo kLabEntry{kLab, QStringLiteral("255.255.255.0"), QStringLiteral("172.31.250.1")};
const NetworkInfo kOfflineEntry{kOffline, QString(), QString()};
// kFileSupply is only created by writeMapFile. Finding it in a panel's model therefore proves that
// a load reached the model.
constexpr quint64 kLabSupply = 0x120001;
constexpr quint64 kOtherSupply = 0x120002;
constexpr quint64 kOfflineSupply = 0x120003;
constexpr quint64 kFileSupply = 0x120009;

// Members are built in declaration order and destroyed in reverse. Preferences, folder, model and
// prompter therefore all exist before the widget is built, and they outlive it.
struct Panel
{
    TestPreferences preferences;
    QTemporaryDir folder;
    MapModel model;
    ScriptedPrompter prompter;
    NetworkInterfaceWidget widget;

    // The model is attached before show(), so the first layout already has a model. The fixed size
    // keeps the screenshots taken in textsFollowTheNetwork at one size.
    Panel()
    {
        widget.setMapModel(&model);
        widget.resize(420, 520);
        widget.show();
    }

    template<typename T>
    T *part(const char *name) const
    {
        // findChild returns null when no child has that name, so a renamed object shows up as a
        // null part in the tests.
        return widget.findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *discover() const { return part<QPushButton>("discoverPushButton"); }
    QToolButton *menuButton() const { return part<QToolButton>("discoverMenuButton"); }
    QPushButton *addDevices() const { return part<QPushButton>("addDevicesButton"); }
    QString path(const QString &name) const { return folder.filePath(name); }

    // Two lab supplies (the first with two fixtures), one on the offline entry.
    void fill()
    {
        // After fill the model holds three supplies on three networks (eth-lab, eth-other, the
        // offline entry) and three fixtures. Only fixture 0xE0001 gets channel 9, which
        // saveWritesOnlyTheShownNetwork reads back from the file.
        DataSupply *lab = addSupply(model, kLabSupply, kLab, QStringLiteral("172.31.250.10"), QStringLiteral("Hall"));
        addLight(model, lab, 0xE0001, 0.0, 0.0)->setChannel(9);
        addLight(model, lab, 0xE0002, 12.0, 0.0);
        addSupply(model, kOtherSupply, QStringLiteral("eth-other"), QStringLiteral("10.1.1.1"));
        DataSupply *offline = addSupply(model, kOfflineSupply, kOffline, QStringLiteral("10.2.2.2"));
        addLight(model, offline, 0xE0003, 0.0, 0.0);
    }

    void saveAs(const QString &name)
    {
        // The answer must be queued before the click, because the dialog is asked and answered
        // inside the click. An empty name plays the role of a cancelled dialog in
        // aCancelledDialogDoesNothing.
        prompter.answerFile(QStringLiteral("save"), name);
        QTest::mouseClick(part<QPushButton>("saveMap"), Qt::LeftButton);
    }
    void load(const QString &name)
    {
        prompter.answerFile(QStringLiteral("open"), name);
        QTest::mouseClick(part<QPushButton>("loadMap"), Qt::LeftButton);
    }
};

// A map file with one supply and two fixtures, written by the model.
QString writeMapFile(const QString &fileName)
{
    // A separate model is used so the panel's own model is untouched. The path is returned only
    // when saveMap succeeds; otherwise the result is an empty string, which callers check with
    // isEmpty.
    MapModel source;
    DataSupply *supply = addSupply(source, kFileSupply, QStringLiteral("any"), QStringLiteral("10.9.9.9"),
                                   QStringLiteral("From file"));
    addLight(source, supply, 0xE0091, 0.0, 0.0);
    addLight(source, supply, 0xE0092, 12.0, 0.0);
    return source.saveMap(fileName, {kFileSupply}, {0xE0091, 0xE0092}) ? fileName : QString();
}

// Reads every direct child of root with the given tag and parses the text of its first "s" child
// as hexadecimal. For example, <c><s>120001</s></c> gives 0x120001. An element without "s" has
// empty text and yields 0.
QList<quint64> uidsOf(const QDomElement &root, const QString &tag)
{
    QList<quint64> uids;
    for (QDomElement e = root.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        uids.append(e.firstChildElement(QStringLiteral("s")).text().toULongLong(nullptr, 16));
    return uids;
}

// Clicks an entry of the menu that the tool button opens (its own loop).
void clickMenuEntry(QToolButton *button, const QString &text)
{
    // An InstantPopup menu runs its own event loop inside mouseClick, so the entry click is
    // scheduled on a zero timer that fires inside that loop. If no popup is active the lambda does
    // nothing. When no entry text matches, the menu is closed so that mouseClick can return.
    QTimer::singleShot(0, button, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
        if (menu->isVisible())
            menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the file dialog after the map model went away while it was open
// (the host replaced or deleted its model meanwhile).
class ModelGoneWhileAsking : public ScriptedPrompter
{
public:
    // Keeps a reference to the test's unique_ptr and resets it inside the file dialog call. This
    // destroys the model the widget points at while the dialog is open, and the scripted answer is
    // still returned.
    explicit ModelGoneWhileAsking(std::unique_ptr<MapModel> &model) : m_model(model) {}
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override
    {
        m_model.reset();
        return ScriptedPrompter::openFileName(parent, caption, directory, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                         const QString &filter) override
    {
        m_model.reset();
        return ScriptedPrompter::saveFileName(parent, caption, proposed, filter);
    }

private:
    std::unique_ptr<MapModel> &m_model;
};

// Answers the "Replace File" question after the map model went away while
// it was open.
class ModelGoneWhileReplacing : public ScriptedPrompter
{
public:
    explicit ModelGoneWhileReplacing(std::unique_ptr<MapModel> &model) : m_model(model) {}
    // Resets the model inside the message call instead, so the model disappears while the "Replace
    // File" question is open.
    PromptAnswer message(QWidget *parent, const PromptMessage &message) override
    {
        m_model.reset();
        return ScriptedPrompter::message(parent, message);
    }

private:
    std::unique_ptr<MapModel> &m_model;
};

} // namespace

class TestNetworkInterfaceWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test. If the program look cannot be applied, this fails and QtTest
    // skips the test functions.
    void initTestCase()
    {
        registerBuiltInData();
        QVERIFY(applyProgramLook());
    }

    // setNetworkInformation is never called here, so these are the texts, icon sizes and button
    // states the widget shows right after construction.
    void formBeforeANetworkIsShown()
    {
        Panel panel;
        QCOMPARE(panel.part<QLabel>("nameLabel")->text(), QStringLiteral("Lighting Network"));
        QCOMPARE(panel.part<QLabel>("secondaryInformationLabel")->text(), QString());
        QCOMPARE(panel.part<QLabel>("desciptionLabel")->text(),
                 QStringLiteral("Discover and add devices on this network \n to configure and test lighting system\n"));
        QVERIFY(!panel.part<QLabel>("pixmapLabel")->pixmap().isNull());
        QCOMPARE(panel.part<QLabel>("pixmapLabel")->pixmap().size(), QSize(96, 96));
        QCOMPARE(panel.discover()->text(), QStringLiteral("Discover Ethernet devices"));
        QCOMPARE(panel.addDevices()->text(), QString());
        QCOMPARE(panel.menuButton()->size(), QSize(30, 30));
        QCOMPARE(panel.menuButton()->iconSize(), QSize(12, 6));
        QVERIFY(!panel.menuButton()->icon().isNull());
        QCOMPARE(panel.menuButton()->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(panel.menuButton()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(panel.menuButton()->layoutDirection(), Qt::RightToLeft);
        QVERIFY(panel.part<QPushButton>("saveMap")->isEnabled());
    }

    void textsFollowTheNetwork_data()
    {
        // Rules these rows pin down. A name containing "offline" in any case disables discovery
        // and keeps the USB texts from the previous call. USB texts are used only for the
        // exact-case name "USB Devices" with an empty address. Every other case gets the Ethernet
        // texts.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("discoverable");
        QTest::addColumn<QString>("discoverText");
        QTest::addColumn<QString>("addText");
        const QString ethernet = QStringLiteral("Discover Ethernet devices");
        const QString usb = QStringLiteral("Discover USB devices");
        const QString addEthernet = QStringLiteral("Add Ethernet devices");
        QTest::newRow("offline entry") << kOffline << QString() << QString() << false << usb << addEthernet;
        QTest::newRow("offline in any case") << QStringLiteral("my OFFLINE plan") << QString() << QString() << false
                                             << usb << addEthernet;
        QTest::newRow("usb entry") << QStringLiteral("USB Devices") << QString() << QString() << true << usb
                                   << QStringLiteral("Add USB devices");
        QTest::newRow("usb in other case") << QStringLiteral("usb devices") << QString() << QString() << true
                                           << ethernet << addEthernet;
        QTest::newRow("usb with an address") << QStringLiteral("USB Devices") << QStringLiteral("10.0.0.1")
                                             << QStringLiteral("255.0.0.0") << true << ethernet << addEthernet;
        QTest::newRow("ethernet") << kLab << QStringLiteral("172.31.250.1") << QStringLiteral("255.255.255.0")
                                  << true << ethernet << addEthernet;
    }

    void textsFollowTheNetwork()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(bool, discoverable);
        QFETCH(QString, discoverText);
        QFETCH(QString, addText);
        Panel panel;
        // The USB entry first: an offline entry keeps the texts it finds.
        panel.widget.setNetworkInformation({QStringLiteral("USB Devices"), {}, {}});
        panel.widget.setNetworkInformation({name, mask, address});
        QCOMPARE(panel.part<QLabel>("nameLabel")->text(), name);
        QCOMPARE(panel.part<QLabel>("secondaryInformationLabel")->text(), address + QLatin1Char(' ') + mask);
        QCOMPARE(panel.discover()->isEnabled(), discoverable);
        QCOMPARE(panel.menuButton()->isEnabled(), discoverable);
        QCOMPARE(panel.discover()->text(), discoverText);
        // The menu's first action carries the same text as the discover button, so both must
        // follow the network.
        QCOMPARE(panel.menuButton()->menu()->actions().constFirst()->text(), discoverText);
        QCOMPARE(panel.addDevices()->text(), addText);
        QVERIFY(panel.addDevices()->isEnabled());
        // Screenshots are saved for only two rows, so each name is written once per run.
        if (QByteArray(QTest::currentDataTag()) == "ethernet")
            saveShot(&panel.widget, QStringLiteral("network-panel"));
        if (QByteArray(QTest::currentDataTag()) == "offline entry")
            saveShot(&panel.widget, QStringLiteral("network-panel-offline"));
    }

    // The plain button emits signalDiscoverNVU(true). The menu entry with the same text emits it
    // with false. "Discover all devices" emits signalDiscoverAndReadAll(false), and Add sends the
    // shown network's name, address and mask.
    void buttonsAndMenuSignal()
    {
        Panel panel;
        panel.widget.setNetworkInformation(kLabEntry);
        QSignalSpy discover(&panel.widget, &NetworkInterfaceWidget::signalDiscoverNVU);
        QSignalSpy all(&panel.widget, &NetworkInterfaceWidget::signalDiscoverAndReadAll);
        QSignalSpy add(&panel.widget, &NetworkInterfaceWidget::signalAddDevice);
        QTest::mouseClick(panel.discover(), Qt::LeftButton);
        QCOMPARE(discover.size(), 1);
        QCOMPARE(discover.at(0).at(0).toBool(), true);
        clickMenuEntry(panel.menuButton(), QStringLiteral("Discover Ethernet devices"));
        QCOMPARE(discover.size(), 2);
        QCOMPARE(discover.at(1).at(0).toBool(), false);
        clickMenuEntry(panel.menuButton(), QStringLiteral("Discover all devices"));
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).at(0).toBool(), false);
        QTest::mouseClick(panel.addDevices(), Qt::LeftButton);
        QCOMPARE(add.size(), 1);
        const auto network = add.at(0).at(0).value<NetworkInfo>();
        QCOMPARE(network.name, kLab);
        QCOMPARE(network.ipAddress, kLabEntry.ipAddress);
        QCOMPARE(network.subnetMask, kLabEntry.subnetMask);
    }

    // Errors from the attached read interface are re-emitted by the widget. After
    // setReadInterface(other) the first reader stays alive and still emits, yet the count stays at
    // 1, so the old connection must have been dropped.
    void networkErrorsAreRelayed()
    {
        Panel panel;
        std::unique_ptr<VyrexReadInterface> reader = namesOnlyReadInterface();
        panel.widget.setReadInterface(reader.get());
        QSignalSpy errors(&panel.widget, &NetworkInterfaceWidget::signalErrorNetwork);
        Q_EMIT reader->signalErrorNetwork(QStringLiteral("172.31.250.9"));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("172.31.250.9"));
        // A second interface replaces the first.
        std::unique_ptr<VyrexReadInterface> other = namesOnlyReadInterface();
        panel.widget.setReadInterface(other.get());
        Q_EMIT reader->signalErrorNetwork(QStringLiteral("172.31.250.8"));
        QCOMPARE(errors.size(), 1);
    }

    void saveNames_data()
    {
        // The suffix check is case-sensitive. "plan.MAP" becomes "plan.MAP.map", "plan" becomes
        // "plan.map", and "x.map" is kept as it is.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("upper-case suffix") << QStringLiteral("plan.MAP") << QStringLiteral("plan.MAP.map");
        QTest::newRow("no suffix") << QStringLiteral("plan") << QStringLiteral("plan.map");
        QTest::newRow("map suffix kept") << QStringLiteral("x.map") << QStringLiteral("x.map");
    }

    void saveNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kLabEntry);
        panel.saveAs(panel.path(chosen));
        QVERIFY(QFile::exists(panel.path(written)));
        // A successful save changes the current directory to the file's folder. Both sides are
        // compared in canonical form so that links in the temporary path do not make the paths
        // differ.
        QCOMPARE(QDir::currentPath(), QDir(panel.folder.path()).canonicalPath());
        QCOMPARE(panel.prompter.asked().size(), 1);
        const ScriptedPrompter::Asked asked = panel.prompter.asked().constFirst();
        QCOMPARE(asked.kind, QStringLiteral("save"));
        QCOMPARE(asked.title, QStringLiteral("Select a Map File"));
        // The proposed name is SLV2_map.map inside the preferences' home path, not the temporary
        // folder.
        QCOMPARE(asked.text, QDir(panel.preferences.homePath()).filePath(QStringLiteral("SLV2_map.map")));
        QCOMPARE(asked.filter, QStringLiteral("Map Files (*.map)"));
    }

    // The dialog asked about replacing the name it returned, not the one
    // with ".map" appended: an existing file of that name is replaced only
    // when the user says so here.
    void appendedSuffixAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("exists");
        // An answer of 0 means no message is queued and none may be asked. In "dialog asked
        // itself" the chosen name already ends in .map, so the widget writes without asking again.
        // Escape counts as not replacing.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("existing, kept") << QStringLiteral("plan") << true << int(QMessageBox::No) << false;
        QTest::newRow("existing, replaced") << QStringLiteral("plan") << true << int(QMessageBox::Yes) << true;
        QTest::newRow("existing, box closed") << QStringLiteral("plan") << true << int(QMessageBox::Escape) << false;
        QTest::newRow("new name") << QStringLiteral("plan") << false << 0 << true;
        QTest::newRow("dialog asked itself") << QStringLiteral("plan.map") << true << 0 << true;
    }

    void appendedSuffixAsksBeforeReplacing()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kLabEntry);
        // Every row targets plan.map, because "plan" gains the suffix before the existence check.
        const QString target = panel.path(QStringLiteral("plan.map"));
        const QByteArray old("the user's earlier map");
        if (exists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        const bool asks = answer != 0;
        panel.prompter.answerFile(QStringLiteral("save"), panel.path(chosen));
        if (asks)
            panel.prompter.answerMessage(QMessageBox::StandardButton(answer));
        QTest::mouseClick(panel.part<QPushButton>("saveMap"), Qt::LeftButton);
        // With a queued answer, the replace question must be the second of exactly two questions.
        // Without one, only the file dialog may be asked.
        QCOMPARE(panel.prompter.asked().size(), asks ? 2 : 1);
        if (asks) {
            const ScriptedPrompter::Asked asked = panel.prompter.asked().at(1);
            QCOMPARE(asked.kind, QStringLiteral("message"));
            QCOMPARE(asked.title, QStringLiteral("Replace File"));
            QCOMPARE(asked.text, QStringLiteral("plan.map already exists.\nDo you want to replace it?"));
            QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(asked.defaultButton, QMessageBox::No);
        }
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QCOMPARE(contents == old, !replaced);
        // The suffix-less name the dialog returned must never be created as a file.
        QVERIFY(!QFile::exists(panel.path(QStringLiteral("plan"))));
        // unexpected() collects questions that had no scripted answer, so an empty list means no
        // extra dialog appeared.
        QVERIFY(panel.prompter.unexpected().isEmpty());
    }

    // A folder holds the name with ".map" appended: saying Replace leaves
    // the folder as it was and tells that nothing was saved.
    void aFolderOfTheAppendedNameIsKept()
    {
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kLabEntry);
        // plan.map is made a folder holding a file. After "Yes" to replace, the save must fail
        // without removing the folder or its contents.
        QVERIFY(QDir(panel.path(QString())).mkdir(QStringLiteral("plan.map")));
        QFile inside(panel.path(QStringLiteral("plan.map/kept.txt")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
        inside.close();
        panel.prompter.answerFile(QStringLiteral("save"), panel.path(QStringLiteral("plan")));
        panel.prompter.answerMessage(QMessageBox::Yes);
        // This second answer is for the "Save Failed" box. pending() of 0 proves both queued
        // answers were consumed.
        panel.prompter.answerMessage(QMessageBox::Ok);
        QTest::mouseClick(panel.part<QPushButton>("saveMap"), Qt::LeftButton);
        QVERIFY(QFileInfo(panel.path(QStringLiteral("plan.map"))).isDir());
        QVERIFY(QFile::exists(panel.path(QStringLiteral("plan.map/kept.txt"))));
        QCOMPARE(panel.prompter.asked().constLast().title, QStringLiteral("Save Failed"));
        QCOMPARE(panel.prompter.pending(), 0);
        QVERIFY(panel.prompter.unexpected().isEmpty());
    }

    // Only devices on the shown network are written. Of the three supplies from fill, only
    // kLabSupply and its two fixtures appear.
    void saveWritesOnlyTheShownNetwork()
    {
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kLabEntry);
        panel.saveAs(panel.path(QStringLiteral("lab.map")));
        QFile file(panel.path(QStringLiteral("lab.map")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QDomDocument document;
        QVERIFY(document.setContent(text));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("map"));
        QCOMPARE(root.firstChildElement(QStringLiteral("version")).text(), QStringLiteral("2.3.1"));
        QCOMPARE(uidsOf(root, QStringLiteral("c")), QList<quint64>({kLabSupply}));
        QCOMPARE(uidsOf(root, QStringLiteral("l")), QList<quint64>({0xE0001, 0xE0002}));
        const QDomElement light = root.firstChildElement(QStringLiteral("l"));
        // Within the first fixture, "ch" holds the channel set in fill (9) and "c" holds its
        // supply's uid in unprefixed hex, "120001".
        QCOMPARE(light.firstChildElement(QStringLiteral("ch")).text(), QStringLiteral("9"));
        QCOMPARE(light.firstChildElement(QStringLiteral("c")).text(), QStringLiteral("120001"));
        // The raw file text must not carry a DMX_OFFSET entry anywhere.
        QVERIFY(!text.contains("DMX_OFFSET"));
        QVERIFY(panel.prompter.unexpected().isEmpty());
    }

    // A network with no supplies still produces a valid file with a map root, just with no c or l
    // elements.
    void anEmptyNetworkSavesEmptyLists()
    {
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation({QStringLiteral("eth-empty"), {}, {}});
        panel.saveAs(panel.path(QStringLiteral("empty.map")));
        QFile file(panel.path(QStringLiteral("empty.map")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("map"));
        QCOMPARE(uidsOf(root, QStringLiteral("c")), QList<quint64>());
        QCOMPARE(uidsOf(root, QStringLiteral("l")), QList<quint64>());
    }

    void aFailedSaveIsToldAndKeepsTheOldFile()
    {
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kLabEntry);
        // Writing into a folder that does not exist must fail.
        const QString missing = panel.path(QStringLiteral("no-such-folder/plan.map"));
        panel.saveAs(missing);
        // The failure is reported in one Ok-only box whose text includes the full path and a final
        // period, and no file appears.
        QCOMPARE(panel.prompter.asked().size(), 2);
        const ScriptedPrompter::Asked box = panel.prompter.asked().at(1);
        QCOMPARE(box.kind, QStringLiteral("message"));
        QCOMPARE(box.title, QStringLiteral("Save Failed"));
        QCOMPARE(box.text, QStringLiteral("Unable to save file ") + missing + QStringLiteral("."));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QFile::exists(missing));
    }

    // Loading into the offline entry clears it first and then adds the file's supply. The three
    // connected lambdas record the order of those steps.
    void loadingIntoTheOfflineEntryReplacesItsDevices()
    {
        Panel panel;
        panel.fill();
        const QString file = writeMapFile(panel.path(QStringLiteral("plan.map")));
        QVERIFY(!file.isEmpty());
        panel.widget.setNetworkInformation(kOfflineEntry);
        QStringList order;
        QObject::connect(&panel.widget, &NetworkInterfaceWidget::signalClearModel, &panel.widget,
                         [&](const QString &name) { order << QStringLiteral("clear ") + name; });
        QObject::connect(&panel.widget, &NetworkInterfaceWidget::signalUpdateMapName, &panel.widget,
                         [&](const QString &name, const QString &map) {
                             order << name + QStringLiteral(" -> ") + map;
                         });
        QObject::connect(&panel.model, &MapModel::newDataSupply, &panel.widget,
                         [&](quint64 uid) { order << QStringLiteral("new %1").arg(uid, 0, 16); });
        panel.load(file);

        // The expected order is clear, then the new supply, then the rename to the file's name.
        // The old offline supply and its fixture must be gone after the clear.
        QCOMPARE(order, QStringList({QStringLiteral("clear Offline mapping"), QStringLiteral("new 120009"),
                                     QStringLiteral("Offline mapping -> plan.map")}));
        QVERIFY(!panel.model.getDataSupply(kOfflineSupply));
        QVERIFY(!panel.model.getLight(0xE0003));
        DataSupply *loaded = panel.model.getDataSupply(kFileSupply);
        QVERIFY(loaded);
        // The loaded supply takes the name of the shown network rather than "any", the name it was
        // saved with.
        QCOMPARE(loaded->getNetworkName(), kOffline);
        QVERIFY(panel.model.getLight(0xE0091) && panel.model.getLight(0xE0092));
        // The real networks keep their devices.
        QVERIFY(panel.model.getDataSupply(kLabSupply) && panel.model.getDataSupply(kOtherSupply));
        QCOMPARE(QDir::currentPath(), QDir(panel.folder.path()).canonicalPath());
        const ScriptedPrompter::Asked asked = panel.prompter.asked().constFirst();
        QCOMPARE(asked.title, QStringLiteral("Select a Map File"));
        // For the open dialog the text is the home directory itself, not a proposed file name, and
        // the filter adds All Files.
        QCOMPARE(asked.text, panel.preferences.homePath());
        QCOMPARE(asked.filter, QStringLiteral("Map Files (*.map);;All Files (*.*)"));
    }

    // Loading into a real network adds to it without a clear or a rename. The lab network then has
    // its own supply plus kFileSupply. The loaded supply takes the lab name and the entry's
    // address as its interface address, and the offline supply is left alone.
    void loadingIntoARealNetworkAddsToIt()
    {
        Panel panel;
        panel.fill();
        const QString file = writeMapFile(panel.path(QStringLiteral("plan.map")));
        panel.widget.setNetworkInformation(kLabEntry);
        QSignalSpy cleared(&panel.widget, &NetworkInterfaceWidget::signalClearModel);
        QSignalSpy renamed(&panel.widget, &NetworkInterfaceWidget::signalUpdateMapName);
        panel.load(file);
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(renamed.size(), 0);
        QCOMPARE(panel.model.getDataSuppliesOnNetwork(kLab).size(), 2);
        QCOMPARE(panel.model.getDataSupply(kFileSupply)->getNetworkName(), kLab);
        QCOMPARE(panel.model.getDataSupply(kFileSupply)->getInterfaceAddress(), kLabEntry.ipAddress);
        QVERIFY(panel.model.getDataSupply(kOfflineSupply));
    }

    void aBadFileLeavesTheOfflineDevices_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        // Each row is a file the loader must reject: one that does not exist, non-XML bytes, a
        // cut-off document, a wrong root element, and an empty file.
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("not xml") << QByteArray("this is no map\x01\x02") << true;
        QTest::newRow("cut off") << QByteArray("<map><version>2.3.1</version><c><t>2</t>") << true;
        QTest::newRow("other root") << QByteArray("<plan><c><t>2</t></c></plan>") << true;
        QTest::newRow("empty") << QByteArray() << true;
    }

    void aBadFileLeavesTheOfflineDevices()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        Panel panel;
        panel.fill();
        const QString name = panel.path(QStringLiteral("bad.map"));
        if (exists) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        panel.widget.setNetworkInformation(kOfflineEntry);
        QSignalSpy cleared(&panel.widget, &NetworkInterfaceWidget::signalClearModel);
        QSignalSpy renamed(&panel.widget, &NetworkInterfaceWidget::signalUpdateMapName);
        panel.load(name);
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(renamed.size(), 0);
        // After a rejected load the model is exactly as fill left it: three supplies, and the
        // offline supply and its fixture still present.
        QVERIFY(panel.model.getDataSupply(kOfflineSupply));
        QVERIFY(panel.model.getLight(0xE0003));
        QCOMPARE(panel.model.getDataSupplies().size(), 3);
        // The load dialog is followed by one "Load Failed" box naming the full path.
        QCOMPARE(panel.prompter.asked().size(), 2);
        const ScriptedPrompter::Asked box = panel.prompter.asked().at(1);
        QCOMPARE(box.title, QStringLiteral("Load Failed"));
        QCOMPARE(box.text, QStringLiteral("Unable to load map file ") + name + QStringLiteral("."));
    }

    void aCancelledDialogDoesNothing()
    {
        Panel panel;
        panel.fill();
        panel.widget.setNetworkInformation(kOfflineEntry);
        QSignalSpy cleared(&panel.widget, &NetworkInterfaceWidget::signalClearModel);
        // Empty answers to both dialogs count as cancelling. The two file dialogs are the only
        // questions asked, no box follows, and no file is written.
        panel.load(QString());
        panel.saveAs(QString());
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(panel.model.getDataSupplies().size(), 3);
        QCOMPARE(panel.prompter.asked().size(), 2);
        QVERIFY(QDir(panel.folder.path()).entryList(QDir::Files).isEmpty());
    }

    void aModelGoneDuringTheDialogIsNotUsed_data()
    {
        // The row value is the object name of the button to click.
        QTest::addColumn<QString>("button");
        QTest::newRow("load") << QStringLiteral("loadMap");
        QTest::newRow("save") << QStringLiteral("saveMap");
    }

    // Uses its own objects instead of Panel, because Panel holds the model by value and the test
    // must be able to destroy it. After the click the model is gone, and the widget must not have
    // emitted clear or rename or written new.map.
    void aModelGoneDuringTheDialogIsNotUsed()
    {
        QFETCH(QString, button);
        TestPreferences preferences;
        QTemporaryDir folder;
        const QString file = writeMapFile(folder.filePath(QStringLiteral("plan.map")));
        auto model = std::make_unique<MapModel>();
        ModelGoneWhileAsking prompter(model);
        prompter.answerFile(button == QStringLiteral("loadMap") ? QStringLiteral("open") : QStringLiteral("save"),
                            button == QStringLiteral("loadMap") ? file : folder.filePath(QStringLiteral("new.map")));
        NetworkInterfaceWidget widget;
        widget.setMapModel(model.get());
        widget.setNetworkInformation(kOfflineEntry);
        widget.show();
        QSignalSpy cleared(&widget, &NetworkInterfaceWidget::signalClearModel);
        QSignalSpy renamed(&widget, &NetworkInterfaceWidget::signalUpdateMapName);
        QTest::mouseClick(widget.findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!model);
        QCOMPARE(cleared.size(), 0);
        QCOMPARE(renamed.size(), 0);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("new.map"))));
        QCOMPARE(prompter.pending(), 0);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // The model goes away while the "Replace File" question is open: the
    // earlier file stays as it was and nothing is saved.
    void modelGoneWhileAskingToReplaceSavesNothing()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("plan.map"));
        const QByteArray old("the user's earlier map");
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        auto model = std::make_unique<MapModel>();
        ModelGoneWhileReplacing prompter(model);
        // "plan" gets the suffix and matches the existing plan.map, so the replace question is
        // asked. That is where the model is destroyed.
        prompter.answerFile(QStringLiteral("save"), folder.filePath(QStringLiteral("plan")));
        prompter.answerMessage(QMessageBox::Yes);
        NetworkInterfaceWidget widget;
        widget.setMapModel(model.get());
        widget.setNetworkInformation(kOfflineEntry);
        widget.show();
        QTest::mouseClick(widget.findChild<QPushButton *>(QStringLiteral("saveMap")), Qt::LeftButton);
        QVERIFY(!model);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Although the answer was Yes, the earlier contents must remain because the model no
        // longer exists.
        QCOMPARE(file.readAll(), old);
        QCOMPARE(prompter.pending(), 0);
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // setMapModel is never called. Neither button may ask anything, and the widget must not create
    // a MapModel child of its own.
    void withoutAModelNothingIsAskedOrMade()
    {
        ScriptedPrompter prompter;
        NetworkInterfaceWidget widget;
        widget.setNetworkInformation(kOfflineEntry);
        widget.show();
        QTest::mouseClick(widget.findChild<QPushButton *>(QStringLiteral("loadMap")), Qt::LeftButton);
        QTest::mouseClick(widget.findChild<QPushButton *>(QStringLiteral("saveMap")), Qt::LeftButton);
        QVERIFY(prompter.asked().isEmpty());
        QVERIFY(widget.findChildren<MapModel *>().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. Each _data slot
// supplies the rows for the test of the same name.
QTEST_MAIN(TestNetworkInterfaceWidget)
#include "tst_networkinterfacewidget.moc"
