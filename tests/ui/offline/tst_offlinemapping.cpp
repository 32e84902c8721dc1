// Offline mapping end to end through the windows: the network panel opens
// the add-devices form for "Offline mapping", the user adds two supplies and
// three fixtures by typing and clicking, saves the map, and loads it into a
// fresh model and device tree, which then show the same devices and the
// file's name on the network row.
#include "adddeviceswindow.h"
#include "deviceitem.h"
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "networkinterfacewidget.h"
#include "offlinetestsupport.h"
#include "programlook.h"
#include "propertynames.h"
#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace OfflineTest;

namespace {

// Runs offline mapping end to end through real windows. A Workspace wires a network panel, an
// add-devices form, a host Add button and a device tree around one map model, and tests type into
// the form by object name and press Add. The map is saved through the scripted prompter and loaded
// into a second Workspace with a fresh model. Devices are compared as uid-sorted DeviceRecord
// lists or channel layouts, so the round trip must keep uids, names, serials, addresses, supply
// links and channels.
const QString kOffline = QStringLiteral("Offline mapping");

// What the settings page and the main window wire between the panel, the
// add-devices form, the host's Add button and the device tree.
struct Workspace
{
    MapModel model;
    std::unique_ptr<VyrexReadInterface> reader = namesOnlyReadInterface();
    // window is declared after model and reader. On destruction its child widgets therefore go
    // before the model and read interface they point at, and since model is the first member it
    // already exists when the form is constructed with its address.
    QWidget window;
    DeviceManagementWidget *devices = new DeviceManagementWidget(&window);
    NetworkInterfaceWidget *panel = new NetworkInterfaceWidget(&window);
    AddDevicesWindow *form = new AddDevicesWindow(&model, &window);
    QPushButton *add = new QPushButton(QStringLiteral("Add"), &window);

    // The tree gets the offline network row before the panel shows that entry. Add on the panel
    // opens the form through prepare with no supply. The form enables the host Add button by
    // signal, and clear and rename go to the device model and tree.
    Workspace()
    {
        devices->getDeviceModel()->setMapModel(&model);
        devices->getDeviceModel()->addNetworkInterface(kOffline, QString(), QString());
        panel->setMapModel(&model);
        panel->setNetworkInformation({kOffline, QString(), QString()});
        form->setReadInterface(reader.get());
        QObject::connect(panel, &NetworkInterfaceWidget::signalAddDevice, form,
                         [this](NetworkInfo network) { form->prepare(network, nullptr); });
        QObject::connect(panel, &NetworkInterfaceWidget::signalUpdateMapName, devices,
                         &DeviceManagementWidget::setNetworkMapName);
        QObject::connect(panel, &NetworkInterfaceWidget::signalClearModel, devices->getDeviceModel(),
                         &DeviceModel::handleClearModel);
        QObject::connect(form, &AddDevicesWindow::signalEnableAddButton, add, &QPushButton::setEnabled);
        QObject::connect(add, &QPushButton::clicked, form, &AddDevicesWindow::handleAddButtonClicked);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(devices);
        auto *right = new QVBoxLayout;
        right->addWidget(panel);
        right->addWidget(form);
        right->addWidget(add);
        layout->addLayout(right);
        window.resize(1100, 900);
        window.show();
    }

    template<typename T>
    T *part(QWidget *owner, const char *name) const
    {
        return owner->findChild<T *>(QString::fromLatin1(name));
    }
    // The offline entry is the only network added, so it is the proxy's first top-level row.
    QModelIndex networkRow() const { return devices->getProxyModel()->index(0, 0); }
    int supplyRows() const { return devices->getProxyModel()->rowCount(networkRow()); }
    QString mapNameShown() const
    {
        // The tree shows the loaded file's name through MapNameRole on the network row.
        return networkRow().data(MapNameRole).toString();
    }
};

// A defaulted == compares every field, which lets QCOMPARE compare whole lists. supply is 0 for
// supply records and holds the parent supply's uid for fixtures.
struct DeviceRecord
{
    quint64 uid;
    QString name;
    quint64 serial;
    QString address; // IP of a supply, DMX address of a fixture
    quint64 supply;
    bool operator==(const DeviceRecord &) const = default;
};

// Only devices on the offline network are collected. Sorting by uid makes the result independent
// of the model's own order; the fixture uids 0xE0100 to 0xE0102 sort before the supplies 0x120000
// and 0x120001.
QList<DeviceRecord> recordsOf(const MapModel &model)
{
    QList<DeviceRecord> records;
    for (const DataSupply *supply : model.getDataSuppliesOnNetwork(kOffline)) {
        records.append({supply->getUid(), supply->getName(), supply->getSerialNumber(), supply->getIpAddress(), 0});
        for (const Light *light : supply->getLights())
            records.append({light->getUid(), light->getName(), light->getSerialNumber(),
                            light->getProperty(PropertyNames::kDmxAddress), light->getDataSupplyUid()});
    }
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.uid < b.uid; });
    return records;
}

// QtTest calls this overload to print a DeviceRecord when a comparison fails, and frees the
// qstrdup buffer itself. A record prints as, for example, "e0100 Vantor Cove RGBW e0100 10
// 120001".
char *toString(const DeviceRecord &r)
{
    const QString text = QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(r.uid, 0, 16)
                             .arg(r.name)
                             .arg(r.serial, 0, 16)
                             .arg(r.address)
                             .arg(r.supply, 0, 16);
    return qstrdup(text.toUtf8().constData());
}

} // namespace

class TestOfflineMapping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerBuiltInData();
        QVERIFY(applyProgramLook());
    }

    void roundTripThroughTheWindows()
    {
        TestPreferences preferences;
        QTemporaryDir folder;
        ScriptedPrompter prompter;
        Workspace first;

        // Two supplies from 172.31.250.10 on the offline entry.
        QTest::mouseClick(first.part<QPushButton>(first.panel, "addDevicesButton"), Qt::LeftButton);
        // The form becomes visible only through the signalAddDevice connection that Workspace
        // made.
        QVERIFY(first.form->isVisible());
        QVERIFY(pick(first.part<QComboBox>(first.form, "typeComboBox"), QStringLiteral("Orvane Max 3")));
        retype(first.part<QLineEdit>(first.form, "inputIPAddress"), QStringLiteral("172.31.250.10"));
        retype(first.part<QSpinBox>(first.form, "spinBoxPorts"), 4);
        retype(first.part<QSpinBox>(first.form, "spinBoxNumberOfDevices"), 2);
        QVERIFY(first.add->isEnabled());
        QTest::mouseClick(first.add, Qt::LeftButton);
        QCOMPARE(first.model.getDataSuppliesOnNetwork(kOffline).size(), 2);

        // Three fixtures behind the second supply, from DMX 10 with 4 channels.
        first.form->prepare({}, first.model.getDataSupply(0x120001));
        // With the serial option, the serial e0100 and a count of 3 give uids e0100, e0101 and
        // e0102. Addresses step by the 4 channels from DMX 10, giving 10, 14 and 18.
        QTest::mouseClick(first.part<QRadioButton>(first.form, "serialRadioButton"), Qt::LeftButton);
        retype(first.part<QLineEdit>(first.form, "inputSerial"), QStringLiteral("e0100"));
        retype(first.part<QSpinBox>(first.form, "inputDmx"), 10);
        retype(first.part<QSpinBox>(first.form, "numberOfChannelsSpinBox"), 4);
        retype(first.part<QSpinBox>(first.form, "spinBoxNumberOfDevices"), 3);
        QVERIFY(first.add->isEnabled());
        QTest::mouseClick(first.add, Qt::LeftButton);

        const QList<DeviceRecord> expected = {
            {0xE0100, QStringLiteral("Vantor Cove RGBW"), 0xE0100, QStringLiteral("10"), 0x120001},
            {0xE0101, QStringLiteral("Vantor Cove RGBW"), 0xE0101, QStringLiteral("14"), 0x120001},
            {0xE0102, QStringLiteral("Vantor Cove RGBW"), 0xE0102, QStringLiteral("18"), 0x120001},
            {0x120000, QStringLiteral("Orvane Max 3"), 0x120000, QStringLiteral("172.31.250.10"), 0},
            {0x120001, QStringLiteral("Orvane Max 3"), 0x120001, QStringLiteral("172.31.250.11"), 0},
        };
        // The model must hold exactly these five records before saving, so a later mismatch can
        // only come from the file.
        QCOMPARE(recordsOf(first.model), expected);
        first.devices->expandAll();
        // The tree shows the network, two supplies, their ports and fixtures.
        QCOMPARE(first.supplyRows(), 2);
        saveShot(first.devices, QStringLiteral("tree-before-saving"));

        // The answer "trip" has no suffix, so the file is written as trip.map in the folder.
        prompter.answerFile(QStringLiteral("save"), folder.filePath(QStringLiteral("trip")));
        QTest::mouseClick(first.part<QPushButton>(first.panel, "saveMap"), Qt::LeftButton);
        const QString file = folder.filePath(QStringLiteral("trip.map"));
        QVERIFY(QFile::exists(file));

        // A second Workspace has an empty model and tree. The same prompter serves both
        // workspaces, so its answers are queued in the order the clicks happen.
        Workspace second;
        QSignalSpy renamed(second.panel, &NetworkInterfaceWidget::signalUpdateMapName);
        prompter.answerFile(QStringLiteral("open"), file);
        QTest::mouseClick(second.part<QPushButton>(second.panel, "loadMap"), Qt::LeftButton);
        // One rename must arrive, carrying the offline network name and the file name without its
        // folder.
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(0).toString(), kOffline);
        QCOMPARE(renamed.at(0).at(1).toString(), QStringLiteral("trip.map"));
        QCOMPARE(recordsOf(second.model), expected);
        // The file name reaches the tree's network row through the rename connection in Workspace.
        QCOMPARE(second.mapNameShown(), QStringLiteral("trip.map"));
        QCOMPARE(second.supplyRows(), 2);
        second.devices->expandAll();
        saveShot(second.devices, QStringLiteral("tree-after-loading"));
        QVERIFY(prompter.unexpected().isEmpty());
    }

    // Fixtures whose LED chemistry gives their channels keep, through the
    // map file, the addresses Add gave them and the channels they occupy:
    // the reopened map shows them side by side, not overlapping.
    void fixturesWithAChemistryKeepTheirChannelsThroughTheFile()
    {
        TestPreferences preferences;
        QTemporaryDir folder;
        ScriptedPrompter prompter;
        Workspace first;
        QTest::mouseClick(first.part<QPushButton>(first.panel, "addDevicesButton"), Qt::LeftButton);
        QVERIFY(pick(first.part<QComboBox>(first.form, "typeComboBox"), QStringLiteral("Orvane Max 3")));
        retype(first.part<QLineEdit>(first.form, "inputIPAddress"), QStringLiteral("172.31.250.10"));
        QVERIFY(first.add->isEnabled());
        QTest::mouseClick(first.add, Qt::LeftButton);
        // The fixture list selects its first type, an RGBAW flood, by itself.
        first.form->prepare({}, first.model.getDataSupply(0x120000));
        // Preparing the form with a supply switches the type list to fixtures and selects its
        // first entry without any user choice.
        QCOMPARE(first.part<QComboBox>(first.form, "typeComboBox")->currentText(),
                 QStringLiteral("Aster Flood RGBW"));
        // Three fixtures starting at DMX 1 are added without setting a channel count, so the count
        // comes from the fixture type.
        retype(first.part<QSpinBox>(first.form, "inputDmx"), 1);
        retype(first.part<QSpinBox>(first.form, "spinBoxNumberOfDevices"), 3);
        QVERIFY(first.add->isEnabled());
        QTest::mouseClick(first.add, Qt::LeftButton);

        // uid, first channel (1-based), channels occupied.
        const auto layout = [](const MapModel &model) {
            QList<QList<qint64>> rows;
            for (const Light *light : model.getLights())
                rows.append({qint64(light->getUid()), light->getChannel() + 1, light->getChannelCount()});
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        const QList<QList<qint64>> expected = {{0x7A5130000000, 1, 5}, {0x7A5130000001, 6, 5},
                                               {0x7A5130000002, 11, 5}};
        QCOMPARE(layout(first.model), expected);

        // "floods" is saved as floods.map, which is the name the second workspace opens.
        prompter.answerFile(QStringLiteral("save"), folder.filePath(QStringLiteral("floods")));
        QTest::mouseClick(first.part<QPushButton>(first.panel, "saveMap"), Qt::LeftButton);
        Workspace second;
        prompter.answerFile(QStringLiteral("open"), folder.filePath(QStringLiteral("floods.map")));
        QTest::mouseClick(second.part<QPushButton>(second.panel, "loadMap"), Qt::LeftButton);
        // Equal layouts after loading show that the file kept both start channels and channel
        // counts.
        QCOMPARE(layout(second.model), expected);
        QVERIFY(prompter.unexpected().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs both private slots in order.
QTEST_MAIN(TestOfflineMapping)
#include "tst_offlinemapping.moc"
