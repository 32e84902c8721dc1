// The settings page's Network Mode row in the main window against simulated
// devices: an Ethernet bridge and two wall keypads (each with the fake
// keypad web server at its address). A device read stores a unicast target
// address as the device's number; the row shows it dotted, and Unicast +
// Apply sends the device the number it held. A keypad shows the keypad
// settings' address only while the settings are its own: with the other
// keypad read last, each keypad still shows and is sent its own target,
// over Vyrex and in its ifconfig document.
#include "mainwindowlab.h"

#include "datasupply.h"
#include "devicedictionary.h"
#include "dictionaryresources.h"
#include "manualclock.h"
#include "mapmodel.h"
#include "notificationbanner.h"
#include "propertynetworkmode.h"
#include "settingspage.h"
#include "systemconfiguration.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

constexpr quint64 kBridgeUid = 0x00200001;
constexpr quint64 kKeypadAUid = 0xFDB60001;
constexpr quint64 kKeypadBUid = 0xFDB60002;
const QString kNetworkModeRow = QStringLiteral("Network Mode");
// Memory-map tokens of the network mode (0 Broadcast, 1 Unicast) and of the
// unicast target address.
constexpr quint16 kNetworkModeToken = 532;
constexpr quint16 kUnicastAddressToken = 533;
// The targets the devices hold, as they keep them: the first octet in the
// least significant byte.
constexpr quint32 kBridgeTarget = 83886090;   // 10.0.0.5
constexpr quint32 kKeypadATarget = 117440522; // 10.0.0.7
constexpr quint32 kKeypadBTarget = 150994954; // 10.0.0.9
// A Set: the 12-byte header, then token, an unused 16-bit field and the
// 32-bit value, little-endian.
constexpr int kHeaderBytes = 12;
constexpr int kSetBodyBytes = 8;
constexpr int kQuietMs = 1000;

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// The number a keypad's documents carry for an address (as the keypad keeps it).
qint64 keypadNumber(const QString &dotted)
{
    return qint32(qbswap(QHostAddress(dotted).toIPv4Address()));
}

// Every token a read may ask (those of the device description's memory map
// and every other token number below kTokenCount) answers 0, so that the
// read fails nowhere (a failed read pauses the read); `values` override.
constexpr int kTokenCount = 1024;

QJsonObject answerEveryToken(const QString &description, const QHash<int, qint64> &values)
{
    QFile file(DeviceDictionary::kDescriptionDirectory + QLatin1Char('/') + description);
    QJsonObject properties;
    for (int token = 0; token < kTokenCount; ++token)
        properties.insert(QString::number(token), 0);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &entry :
             QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("MemoryMap")).toArray())
            properties.insert(QString::number(entry.toObject().value(QStringLiteral("address")).toInt()), 0);
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        properties.insert(QString::number(it.key()), it.value());
    return properties;
}

QJsonObject device(const QString &serial, const QString &address, const QString &name, const QString &description,
                   quint32 target)
{
    return QJsonObject{{"serial", serial},
                       {"address", address},
                       {"name", name},
                       {"discovery_reply", 1},
                       {"protocol_version", 2},
                       {"properties", answerEveryToken(description, {{kNetworkModeToken, 0},
                                                                     {kUnicastAddressToken, qint64(target)}})},
                       {"ports", QJsonArray{}}};
}

struct Set
{
    quint16 token;
    quint32 value;
    QByteArray body;
};

} // namespace

class TestNetworkModeLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestNetworkModeLab() : MainWindowLab::Fixture(kBridgeUid) {}

private:
    QTemporaryDir m_dir;
    QStringList m_addresses; // bridge, keypad A, keypad B
    QList<std::shared_ptr<QProcess>> m_keypads;
    ManualClock m_clock{1000};

    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }

    QString keypadLog(int keypad) const { return m_dir.filePath(QStringLiteral("keypad%1.jsonl").arg(keypad)); }

    // The requests the keypad's web server received, as "METHOD path", and
    // the bodies of its POSTs to `path`.
    QList<QJsonObject> keypadRequests(int keypad) const
    {
        QList<QJsonObject> lines;
        QFile file(keypadLog(keypad));
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty())
                lines << o;
        }
        return lines;
    }

    QList<QJsonObject> keypadPosts(int keypad, const QString &path) const
    {
        QList<QJsonObject> bodies;
        for (const QJsonObject &o : keypadRequests(keypad)) {
            if (o.value("method").toString() == QLatin1String("POST") && o.value("path").toString() == path)
                bodies << QJsonDocument::fromJson(o.value("body").toString().toUtf8()).object();
        }
        return bodies;
    }

    // Both keypads' web servers have gone quiet.
    bool keypadsSettled()
    {
        return QTest::qWaitFor(
            [this] {
                const qsizetype before = keypadRequests(1).size() + keypadRequests(2).size();
                QTest::qWait(kQuietMs);
                return keypadRequests(1).size() + keypadRequests(2).size() == before;
            },
            Lab::kWaitMs);
    }

    // The Sets the device at `address` received, as their bytes say.
    QList<Set> setsTo(const QString &address) const
    {
        QList<Set> found;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value("dst").toString() != address || record.value("type_name").toString() != QLatin1String("Set"))
                continue;
            const QByteArray datagram = QByteArray::fromHex(record.value("hex").toString().toLatin1());
            if (datagram.size() < kHeaderBytes + kSetBodyBytes)
                continue;
            const QByteArray body = datagram.mid(kHeaderBytes, kSetBodyBytes);
            found.append({qFromLittleEndian<quint16>(body.constData()), qFromLittleEndian<quint32>(body.constData() + 4),
                          body});
        }
        return found;
    }

    QString describeSets(const QString &address) const
    {
        QStringList texts;
        for (const Set &set : setsTo(address))
            texts << QStringLiteral("%1=%2").arg(set.token).arg(set.value);
        return texts.join(QStringLiteral(", "));
    }

    QLineEdit *addressField() const
    {
        PropertyWidget *row = settingsPage()->controllerRow(kNetworkModeRow);
        return row && row->isVisible() ? row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty")) : nullptr;
    }

    // The device's row clicked in the tree; what its Network Mode row's
    // address field shows.
    QString shownAddress(quint64 uid)
    {
        click(MainWindowLab::rowOf(m_window.get(), uid));
        if (!QTest::qWaitFor([this] { return addressField() != nullptr; }, Lab::kWaitMs))
            return QStringLiteral("no Network Mode row");
        return addressField()->text();
    }

    // Unicast chosen on the shown device's row and applied with the window's
    // Apply button.
    void chooseUnicastAndApply()
    {
        PropertyWidget *row = settingsPage()->controllerRow(kNetworkModeRow);
        QVERIFY(row);
        QRadioButton *unicast = row->findChildren<QRadioButton *>().at(1);
        QCOMPARE(unicast->text(), PropertyNetworkMode::kUnicast);
        QTest::mouseClick(unicast, Qt::LeftButton, {}, QPoint(8, unicast->height() / 2));
        QVERIFY(unicast->isChecked());
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        QVERIFY(apply->isVisible());
        QVERIFY2(!settingsPage()->banner()->isVisible() || !settingsPage()->banner()->text().startsWith("ERROR"),
                 qPrintable(settingsPage()->banner()->text()));
        QTest::mouseClick(apply, Qt::LeftButton);
    }

    // The device at `address` received the mode and the target it held, and
    // nothing else; the other devices received no Set.
    void expectSetsOnlyTo(const QString &address, quint32 target)
    {
        QVERIFY2(QTest::qWaitFor([&] { return setsTo(address).size() >= 2; }, Lab::kWaitMs),
                 qPrintable(describeSets(address)));
        QVERIFY(waitForTasks());
        QVERIFY(keypadsSettled());
        QByteArray targetBody(kSetBodyBytes, '\0');
        qToLittleEndian<quint16>(kUnicastAddressToken, targetBody.data());
        qToLittleEndian<quint32>(target, targetBody.data() + 4);
        bool modeSeen = false;
        bool targetSeen = false;
        // A Set sent again after a late answer is the same Set.
        for (const Set &set : setsTo(address)) {
            if (set.token == kNetworkModeToken) {
                QCOMPARE(set.value, 1u);
                modeSeen = true;
            } else {
                QCOMPARE(set.token, kUnicastAddressToken);
                QCOMPARE(set.body.toHex(' '), targetBody.toHex(' '));
                targetSeen = true;
            }
        }
        QVERIFY(modeSeen && targetSeen);
        for (const QString &other : m_addresses) {
            if (other != address)
                QVERIFY2(setsTo(other).isEmpty(), qPrintable(other + QLatin1String(": ") + describeSets(other)));
        }
    }

    // The keypad's ifconfig POSTs since `before`: Unicast to its own target,
    // then the save_settings follow-up; the other keypad got none.
    void expectIfconfig(int keypad, qsizetype before, qsizetype otherBefore, quint32 target)
    {
        const QList<QJsonObject> posts = keypadPosts(keypad, QStringLiteral("/api/v1/ifconfig.js")).mid(before);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.first().value("dmx_unicast").toBool(), true);
        QCOMPARE(posts.first().value("dmx_unicast_ip").toInteger(), qint64(qint32(target)));
        QCOMPARE(posts.at(1), (QJsonObject{{"save_settings", true}}));
        QCOMPARE(keypadPosts(3 - keypad, QStringLiteral("/api/v1/ifconfig.js")).size(), otherBefore);
    }

    bool startKeypad(int keypad, const QString &address, quint32 target)
    {
        const QJsonObject config{{"ifconfig", QJsonObject{{"ip", keypadNumber(address)},
                                                          {"id_string", QStringLiteral("Keypad %1").arg(keypad)},
                                                          {"dmx_unicast", false},
                                                          {"dmx_unicast_ip", qint64(qint32(target))}}}};
        QFile file(m_dir.filePath(QStringLiteral("keypad%1.json").arg(keypad)));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
            return false;
        file.close();
        auto process = std::make_shared<QProcess>();
        process->setProgram(QStringLiteral("ip"));
        process->setArguments({"netns", "exec", Lab::env(QStringLiteral("PEER1_NS")), python(), KEYPAD_PEER_SCRIPT,
                               "--bind", address, "--port", "80", "--config", file.fileName(), "--log",
                               keypadLog(keypad)});
        process->start();
        m_keypads << process;
        return process->waitForStarted(Lab::kWaitMs)
            && QTest::qWaitFor([&] { return process->readAllStandardOutput().startsWith("ready"); }, Lab::kWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_dir.isValid());
        registerDeviceDescriptionResources();
        m_addresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(m_addresses.size(), 3);
        QVERIFY(startKeypad(1, m_addresses.at(1), kKeypadATarget));
        QVERIFY(startKeypad(2, m_addresses.at(2), kKeypadBTarget));
        const QJsonArray devices{
            device(QStringLiteral("00200001"), m_addresses.at(0), QStringLiteral("Bridge"),
                   QStringLiteral("ethernet_corran_bridge.json"), kBridgeTarget),
            device(QStringLiteral("FDB60001"), m_addresses.at(1), QStringLiteral("Keypad A"),
                   QStringLiteral("keypad_kalvera_keypad_6.json"), kKeypadATarget),
            device(QStringLiteral("FDB60002"), m_addresses.at(2), QStringLiteral("Keypad B"),
                   QStringLiteral("keypad_kalvera_keypad_6.json"), kKeypadBTarget)};
        openWindow(QJsonObject{{"supplies", devices}});
        if (QTest::currentTestFailed())
            return;
        // The page's waits (the keypad's network settle time) run on the
        // manual clock.
        settingsPage()->setClock(&m_clock);
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase()
    {
        closeWindow();
        for (const auto &process : std::as_const(m_keypads)) {
            process->kill();
            process->waitForFinished(Lab::kWaitMs);
        }
    }

    void discoverAndRead()
    {
        step(QStringLiteral("discover"));
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        press(Qt::Key_E);
        QVERIFY(QTest::qWaitFor(
            [this] {
                return MainWindowLab::rowOf(m_window.get(), kBridgeUid).isValid()
                    && MainWindowLab::rowOf(m_window.get(), kKeypadAUid).isValid()
                    && MainWindowLab::rowOf(m_window.get(), kKeypadBUid).isValid();
            },
            Lab::kWaitMs * 2));
        QVERIFY(waitForTasks());
        step(QStringLiteral("read-bridge"));
        readRow(MainWindowLab::rowOf(m_window.get(), kBridgeUid));
        // The settings page reads only the properties it has rows for, so
        // the bridge's target is stored here as a read of every property
        // stores it (the map builder's lab test reads it so): the number.
        DataSupply *bridge = m_window->mapModel()->getDataSupply(kBridgeUid);
        QVERIFY(bridge);
        bridge->setProperty(PropertyNetworkMode::kAddressProperty, QString::number(kBridgeTarget));
    }

    // The bridge holds the number a read reported; its row shows the
    // address, and Unicast + Apply sends the bridge the same number.
    void aBridgeShowsAndIsSentTheTargetItHolds()
    {
        step(QStringLiteral("bridge"));
        // Another row first, so the page shows the bridge as it is held now.
        click(networkRow(Lab::env(QStringLiteral("NET0_IFACE"))));
        QCOMPARE(shownAddress(kBridgeUid), QStringLiteral("10.0.0.5"));
        saveShot(m_window.get(), QStringLiteral("bridge-shown"));
        m_simulator->clearRecords();
        chooseUnicastAndApply();
        if (QTest::currentTestFailed())
            return;
        expectSetsOnlyTo(m_addresses.at(0), kBridgeTarget);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(addressField()->text(), QStringLiteral("10.0.0.5"));
        QVERIFY(!settingsPage()->hasModifiedProperties());
    }

    // Keypad A read, then keypad B: the keypad settings are B's. Each keypad
    // shows its own target and, with Unicast + Apply, is sent it over Vyrex
    // and in its ifconfig document; the other keypad receives nothing.
    void eachKeypadShowsAndIsSentItsOwnTarget()
    {
        step(QStringLiteral("read-keypads"));
        readRow(MainWindowLab::rowOf(m_window.get(), kKeypadAUid));
        QVERIFY(keypadsSettled());
        readRow(MainWindowLab::rowOf(m_window.get(), kKeypadBUid));
        QVERIFY(keypadsSettled());
        SystemConfiguration *settings = SystemConfiguration::instance();
        QVERIFY2(settings->holdsKeypad(m_addresses.at(2)), qPrintable(settings->ipAddress()));
        QCOMPARE(settings->dmxUnicastIpAddress(), QStringLiteral("10.0.0.9"));

        step(QStringLiteral("keypad-a"));
        QCOMPARE(shownAddress(kKeypadAUid), QStringLiteral("10.0.0.7"));
        saveShot(m_window.get(), QStringLiteral("keypad-a-shown"));
        m_simulator->clearRecords();
        qsizetype beforeA = keypadPosts(1, QStringLiteral("/api/v1/ifconfig.js")).size();
        qsizetype beforeB = keypadPosts(2, QStringLiteral("/api/v1/ifconfig.js")).size();
        chooseUnicastAndApply();
        if (QTest::currentTestFailed())
            return;
        expectSetsOnlyTo(m_addresses.at(1), kKeypadATarget);
        if (QTest::currentTestFailed())
            return;
        expectIfconfig(1, beforeA, beforeB, kKeypadATarget);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settings->holdsKeypad(m_addresses.at(1)));

        // The settings are A's now: B shows its own target.
        step(QStringLiteral("keypad-b"));
        QCOMPARE(shownAddress(kKeypadBUid), QStringLiteral("10.0.0.9"));
        saveShot(m_window.get(), QStringLiteral("keypad-b-shown"));
        m_simulator->clearRecords();
        beforeA = keypadPosts(1, QStringLiteral("/api/v1/ifconfig.js")).size();
        beforeB = keypadPosts(2, QStringLiteral("/api/v1/ifconfig.js")).size();
        chooseUnicastAndApply();
        if (QTest::currentTestFailed())
            return;
        expectSetsOnlyTo(m_addresses.at(2), kKeypadBTarget);
        if (QTest::currentTestFailed())
            return;
        expectIfconfig(2, beforeB, beforeA, kKeypadBTarget);
        if (QTest::currentTestFailed())
            return;
        // A, whose settings are no longer held, still shows its own target.
        QCOMPARE(shownAddress(kKeypadAUid), QStringLiteral("10.0.0.7"));
    }
};

QTEST_MAIN(TestNetworkModeLab)
#include "tst_networkmodelab.moc"
