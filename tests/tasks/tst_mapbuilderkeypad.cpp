// The map builder's keypad loop with the real keypad client (its ports
// injected, its HTTP requests failing at once) and the real keypad settings:
// a keypad's first discovery, the read-back queued after a keypad's read
// end, a written configuration taken into the settings and sent to the
// keypad (buttons, the network-mode wait), and settings changes written back
// into the keypad's supply. Runs in a network namespace of its own.
#include "mapbuilder.h"
#include "mapbuildertestsupport.h"

#include "comm.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "mapmodel.h"
#include "networkactivity.h"
#include "propertymapper.h"
#include "systemconfiguration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace MapBuilderTest;

namespace {

// Each test builds a fresh Comm, NetworkActivity, MapModel and MapBuilder, and resets the shared
// SystemConfiguration singleton, so no state carries over from one test to the next. Spies on
// Comm's sendGet and sendPost signals, together with Comm's still-queued requests, form one log of
// what the keypad client was asked to do. The helpers filter that log by path and decode the JSON
// bodies. The tests then drive the builder's discovery, read-end, write-end and settings-change
// handlers and check the log, the signals, the settings and the supply.
constexpr quint16 kQueryPort = 26141;
// The query and heartbeat ports are handed to the client in initTestCase before any Comm exists,
// so every Comm built in init binds these ports.
constexpr quint16 kHeartbeatPort = 26145;
constexpr quint64 kKeypadSerial = 0xFDB60012;
const QString kKeypadText = QStringLiteral("FDB60012");
const QString kKeypadAddress = QStringLiteral("198.18.0.7");
const QString kOldSettingsAddress = QStringLiteral("198.18.0.70");

// One request from the log. The type is -1 for a request that has already been sent and was seen
// by a spy, or the request type for one still queued. The body is empty for GETs.
struct Entry
{
    int type;
    QString path;
    QString body;
};

// Turns a numeric setting into the display text the property mapper stores, so the fixture
// properties look like the result of a real read.
QString display(const QString &name, int value)
{
    return PropertyMapper::instance()->toDisplayValue(name, QString::number(value));
}

} // namespace

class TestMapBuilderKeypad : public QObject
{
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup. init checks that this object is what
    // Comm::instance() returns, which the builder and settings code rely on.
    std::unique_ptr<Comm> m_comm;
    std::unique_ptr<NetworkActivity> m_bus;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    // Spies record each emitted sendPost and sendGet as its argument list. Argument 0 is the
    // QNetworkRequest, and for posts argument 1 is the body bytes.
    std::unique_ptr<QSignalSpy> m_posts;
    std::unique_ptr<QSignalSpy> m_gets;

    // What the client sent so far, then what still waits, in order (the send
    // timer may release entries while the client waits between posts).
    QList<Entry> entries() const
    {
        // All sent GETs are listed before all sent POSTs, so their relative order is not kept.
        // Only the queued part keeps Comm's own order.
        QList<Entry> list;
        for (const QList<QVariant> &call : *m_gets)
            list.append({-1, call.at(0).value<QNetworkRequest>().url().path(), QString()});
        for (const QList<QVariant> &call : *m_posts)
            list.append({-1, call.at(0).value<QNetworkRequest>().url().path(), QString::fromUtf8(call.at(1).toByteArray())});
        for (const KeypadRequest &request : m_comm->queuedRequests())
            list.append({request.requestType, request.path, request.body});
        return list;
    }

    // Only entries with a non-empty body count, so spied GETs and body-less queued reads to the
    // same path are left out.
    QList<Entry> postsTo(const QString &path) const
    {
        QList<Entry> list;
        for (const Entry &entry : entries()) {
            if (entry.path == path && !entry.body.isEmpty())
                list.append(entry);
        }
        return list;
    }

    // Returns false unless the button got exactly one post. A zero or duplicate count therefore
    // fails the callers' positive checks, and a body without button_enabled also reads as false.
    bool buttonEnabled(int number) const
    {
        const QList<Entry> posts = postsTo(QStringLiteral("/api/v1/button%1.js").arg(number));
        if (posts.size() != 1)
            return false;
        return QJsonDocument::fromJson(posts.first().body.toUtf8()).object().value("button_enabled").toBool();
    }

    int buttonPosts(int number) const { return int(postsTo(QStringLiteral("/api/v1/button%1.js").arg(number)).size()); }

    // Returns the model's supply for the keypad serial after discovery, or null if the builder did
    // not add one, which is why callers QVERIFY the result.
    DataSupply *addKeypad(const QHash<QString, QString> &properties = {}, int mode = ModelConstants::kModeVyrexUnicast)
    {
        DataSupply *s = supply(kKeypadSerial, kKeypadAddress);
        s->setName(QStringLiteral("Hall keypad"));
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
            s->setProperty(it.key(), it.value());
        // For any other mode the prepared supply is deleted and replaced by a bare one, so the
        // name and the given properties are not carried over.
        if (mode != ModelConstants::kModeVyrexUnicast) {
            // Only supplies in unicast mode are found by address.
            auto *other = new DataSupply(mode);
            other->setUid(kKeypadSerial);
            other->setSerialNumber(kKeypadSerial);
            other->setIpAddress(QHostAddress(kKeypadAddress));
            delete s;
            s = other;
        }
        m_builder->handleDiscoveredNVU(s);
        return m_model->getDataSupply(kKeypadSerial);
    }

    // The keypad's settings as a supply holds them after a read.
    static QHash<QString, QString> keypadProperties(const QString &networkMode, const QString &unicastAddress,
                                                    int panelMode = 1)
    {
        return {{"VYREX_UNIVERSE", "5"},
                {"Protocol Version", display("Protocol Version", 2)},
                {"Vyrex Output Lights per Port", "170"},
                {"Panel Mode", display("Panel Mode", panelMode)},
                {"Start Up Show", display("Start Up Show", 3)},
                {"Kalvera Tonalock Profile", "2"},
                {"Sound on Keypress", "1"},
                {"Night Mode", "1"},
                {"Panel Lockout", "0"},
                {"Proximity Sensor", "1"},
                {"Network Mode", networkMode},
                {"Unicast IP Address", unicastAddress}};
    }

    // The settings address kOldSettingsAddress differs from the keypad's, so after a reset the
    // settings hold another keypad's configuration until a test stores kKeypadAddress. All six
    // buttons start enabled, in button mode 1.
    void resetSettings(bool unicast, const QString &unicastAddress)
    {
        SystemConfiguration *settings = SystemConfiguration::instance();
        // The trailing false is used for every setup write. By contrast, the universe change in
        // settingsChangesGoIntoTheKeypadSupply is made without it and is expected to reach the
        // builder.
        settings->setIpAddress(kOldSettingsAddress, false);
        settings->setDMXUnicast(unicast, false);
        settings->setDMXUnicastIpAddress(unicastAddress, false);
        settings->setButtonMode(1, false);
        for (int i = 0; i < 6; ++i)
            settings->setButtonEnabledState(i + 1, true, false);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString reason = Lab::missingLabReason();
        // Without the lab environment the whole test case fails here with the given reason, before
        // any client is built.
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        // Creates the settings singleton once, before any test, so later instance() calls reuse
        // it.
        SystemConfiguration::instance();
        KeypadSeams::setUdpPorts(kQueryPort, kHeartbeatPort);
        KeypadSeams::setWaitScale(0);
        // HTTP timeouts of 2000 ms only bound a request. Because port 1 refuses connections, posts
        // fail at once rather than waiting out the timeout.
        KeypadSeams::setHttpTimeouts(2000, 2000);
        KeypadSeams::setHttpPort(1);   // nobody listens: requests fail at once
        // A port that cannot be bound becomes a test failure rather than a silently dead client.
        KeypadSeams::setBindFailureHandler([](const QString &text) { QFAIL(qPrintable(text)); });
    }

    void init()
    {
        m_comm = std::make_unique<Comm>();
        // The builder and the settings reach the client through Comm::instance(), so the newly
        // built object must be that instance.
        QCOMPARE(Comm::instance(), m_comm.get());
        m_bus = std::make_unique<NetworkActivity>();
        m_model = std::make_unique<MapModel>();
        m_builder = std::make_unique<MapBuilder>(m_bus.get());
        m_builder->setMapModel(m_model.get());
        // A starter that does nothing keeps the builder from launching tasks, so only the keypad
        // work is observed.
        m_builder->setTaskStarter([](auto &&...) {});
        m_posts = std::make_unique<QSignalSpy>(m_comm.get(), &Comm::sendPost);
        m_gets = std::make_unique<QSignalSpy>(m_comm.get(), &Comm::sendGet);
        // Runs after the spies exist, so any request caused by the reset is recorded too.
        resetSettings(false, QString());
    }

    void cleanup()
    {
        // The spies go first because they watch m_comm. The builder goes before the model and bus
        // it was given, and the client goes last.
        m_posts.reset();
        m_gets.reset();
        m_builder.reset();
        m_model.reset();
        m_bus.reset();
        m_comm.reset();
    }

    void keypadFirstDiscovery()
    {
        // Discovery with an empty client address adopts the keypad's address and switches the
        // light output off once.
        QSignalSpy toggles(m_builder.get(), &MapBuilder::signalToggleLightOutput);
        m_comm->setKeypadAddress(QString());
        QVERIFY(addKeypad());
        QCOMPARE(m_comm->keypadAddress(), kKeypadAddress);
        QCOMPARE(toggles.count(), 1);
        QCOMPARE(toggles.first().first().toBool(), false);
        // Discovered again: neither the address nor the light output changes.
        m_comm->setKeypadAddress(QStringLiteral("198.18.0.8"));
        m_builder->handleDiscoveredNVU(supply(kKeypadSerial, kKeypadAddress));
        QCOMPARE(m_comm->keypadAddress(), QStringLiteral("198.18.0.8"));
        QCOMPARE(toggles.count(), 1);
        // Another supply is no keypad.
        m_builder->handleDiscoveredNVU(supply(0x00100001, QStringLiteral("198.18.0.9")));
        QCOMPARE(toggles.count(), 1);
    }

    void keypadReadEndQueuesTheReadBack()
    {
        QVERIFY(addKeypad());
        m_comm->setKeypadAddress(QString());
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        // The state 7 from the bus is replaced, and the emitted state is always 2 here.
        m_builder->handleDeviceReadEnd(kKeypadText, 7);
        QCOMPARE(m_comm->keypadAddress(), kKeypadAddress);
        const QList<KeypadRequest> queue = m_comm->queuedRequests();
        QList<int> types;
        QStringList paths;
        for (const KeypadRequest &request : queue) {
            types << request.requestType;
            if (request.requestType == GET_BUTTON)
                paths << request.path;
        }
        // Eighteen requests in all: four status reads, three delays, a save, six button reads,
        // three more delays and a restore.
        const QList<int> expected = QList<int>{GET_IFCONFIG, GET_STATUS, GET_AMBIENT, GET_SUPPORT}
                                    + QList<int>(3, DELAY) + QList<int>{SAVE} + QList<int>(6, GET_BUTTON)
                                    + QList<int>(3, DELAY) + QList<int>{RESTORE};
        QCOMPARE(types, expected);
        // Only the six GET_BUTTON requests contribute a path, numbered 1 to 6 in queue order.
        QCOMPARE(paths, (QStringList{"/api/v1/button1.js", "/api/v1/button2.js", "/api/v1/button3.js",
                                     "/api/v1/button4.js", "/api/v1/button5.js", "/api/v1/button6.js"}));
        // Whatever state the bus gave: 2.
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first(), (QList<QVariant>{kKeypadSerial, 2}));
    }

    // A keypad whose read got no reply at all is shown as not read, and is
    // not asked again over HTTP: its read end already queued the read-back.
    void silentKeypadIsNotReadBackAgain()
    {
        QVERIFY(addKeypad());
        m_comm->setKeypadAddress(QString());
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleDeviceReadEnd(kKeypadText, NetworkActivity::kDeviceNotRead);
        // The client address stays empty, and entries() shows no GET, POST or queued request at
        // all.
        QCOMPARE(m_comm->keypadAddress(), QString());
        QVERIFY(entries().isEmpty());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first(), (QList<QVariant>{kKeypadSerial, NetworkActivity::kDeviceNotRead}));
    }

    void keypadWriteTakesTheSettings()
    {
        // A Broadcast keypad with no unicast address, so the write takes no network-mode wait
        // path.
        DataSupply *keypad = addKeypad(keypadProperties("Broadcast", QString()));
        QVERIFY(keypad);
        QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
        m_builder->handleDeviceWriteEnd(kKeypadText, 2);
        QCOMPARE(states.first(), (QList<QVariant>{kKeypadSerial, 2}));
        SystemConfiguration *settings = SystemConfiguration::instance();
        QCOMPARE(m_comm->keypadAddress(), kKeypadAddress);
        QCOMPARE(settings->ipAddress(), kKeypadAddress);
        QCOMPARE(settings->name(), QStringLiteral("Hall keypad"));
        // Universe 5, lights 170, profile 2 and the flags come straight from the raw properties.
        // Protocol version 2 and startup show 3 are mapped back from their display text.
        QCOMPARE(settings->universe(), 5);
        QCOMPARE(settings->vyrexMode(), 2);
        QCOMPARE(settings->lightsPerPort(), 170);
        QCOMPARE(settings->startupButton(), 3);
        QCOMPARE(settings->fixtureClass(), 2);
        QCOMPARE(settings->buzzerState(), true);
        QCOMPARE(settings->nightlightEnabled(), true);
        QCOMPARE(settings->lockOutCheckBoxState(), false);
        QCOMPARE(settings->proximitySensorState(), true);
        QCOMPARE(settings->dmxUnicast(), false);
        // ifconfig, support and night-light posts.
        QVERIFY(!postsTo("/api/v1/ifconfig.js").isEmpty());
        const QList<Entry> support = postsTo("/api/v1/support.js");
        QCOMPARE(support.size(), 1);
        const QJsonObject supportBody = QJsonDocument::fromJson(support.first().body.toUtf8()).object();
        QCOMPARE(supportBody.value("buzzer_enabled").toBool(), true);
        QCOMPARE(supportBody.value("prox_enabled").toBool(), true);
        QCOMPARE(supportBody.value("startup_button").toInt(), 3);
        const QList<Entry> ambient = postsTo("/api/v1/ambient.js");
        QCOMPARE(ambient.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(ambient.first().body.toUtf8()).object().value("nightlight_enabled").toBool(),
                 true);
        // Support, then night light, both after the buttons.
        const QList<Entry> all = entries();
        // Each index ends at the last matching entry and stays -1 when nothing matches. Any
        // missing entry therefore fails the chained comparison, because button1At must be at least
        // 0 and below supportAt.
        qsizetype supportAt = -1, ambientAt = -1, button1At = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all.at(i).path == "/api/v1/support.js" && !all.at(i).body.isEmpty())
                supportAt = i;
            if (all.at(i).path == "/api/v1/ambient.js" && !all.at(i).body.isEmpty())
                ambientAt = i;
            if (all.at(i).path == "/api/v1/button1.js")
                button1At = i;
        }
        QVERIFY(button1At >= 0 && button1At < supportAt && supportAt < ambientAt);
    }

    void networkModeWait_data()
    {
        QTest::addColumn<bool>("wasUnicast");
        QTest::addColumn<QString>("oldAddress");
        // The settings held this keypad's configuration before the write (its
        // address), not another keypad's.
        QTest::addColumn<bool>("ownSettings");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("wait");
        // What the settings keep, and what the keypad is sent as its number
        // (first octet in the least significant byte; -1: no address sent).
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<QStringList>("warnings");
        // Takes the row's text and the address the settings keep.
        const QString keep = QStringLiteral("Keypad unicast address \"%1\" is no IPv4 address; the keypad settings "
                                            "keep \"%2\"");
        // The two-argument arg fills %2 with the keypad address and puts a literal %1 back in
        // place of %1, so each row can still add its own text.
        const QString none = QStringLiteral("Keypad unicast address \"%1\" is no IPv4 address; the keypad settings "
                                            "hold no unicast address for keypad %2")
                                 .arg("%1", kKeypadAddress);
        const QString unsent = QStringLiteral("Keypad %1 is in Unicast with no known unicast address; its ifconfig "
                                              "is sent without one")
                                   .arg(kKeypadAddress);
        QTest::newRow("broadcast to unicast") << false << "" << false << "Unicast" << "198.18.0.50" << true
                                              << "198.18.0.50" << qint64(838865606) << QStringList();
        QTest::newRow("unicast, same address") << true << "198.18.0.50" << false << "Unicast" << "198.18.0.50"
                                               << false << "198.18.0.50" << qint64(838865606) << QStringList();
        // Only the last octet changes, from 50 to 51, so the number grows by 16777216 to
        // 855642822. The stored address changes, so the client waits.
        QTest::newRow("unicast, other address") << true << "198.18.0.50" << false << "Unicast" << "198.18.0.51"
                                                << true << "198.18.0.51" << qint64(855642822) << QStringList();
        // In every row the wait is taken exactly when the stored address changes, or when the mode
        // goes from not Unicast to Unicast. A move from Unicast to Broadcast alone does not wait.
        QTest::newRow("broadcast stays") << false << "198.18.0.50" << false << "Broadcast" << "198.18.0.50" << false
                                         << "198.18.0.50" << qint64(-1) << QStringList();
        QTest::newRow("unicast to broadcast") << true << "198.18.0.50" << false << "Broadcast" << "198.18.0.50"
                                              << false << "198.18.0.50" << qint64(-1) << QStringList();
        // Only the exact text "Unicast" counts, so lowercase "unicast" is treated as not Unicast:
        // no flag, no address sent and no wait.
        QTest::newRow("mode case matters") << false << "198.18.0.50" << false << "unicast" << "198.18.0.50" << false
                                           << "198.18.0.50" << qint64(-1) << QStringList();
        // A read reports the address as the keypad's number of it:
        // 83886090 is 10.0.0.5, and the keypad gets the same number back.
        QTest::newRow("broadcast to unicast, address read as a number")
            << false << "" << false << "Unicast" << "83886090" << true << "10.0.0.5" << qint64(83886090)
            << QStringList();
        QTest::newRow("unicast, same address read as a number")
            << true << "10.0.0.5" << false << "Unicast" << "83886090" << false << "10.0.0.5" << qint64(83886090)
            << QStringList();
        // The read number is still stored as an address in Broadcast, and that change alone causes
        // the wait. Nothing is sent, because an address is sent only in Unicast with a non-empty
        // stored address.
        QTest::newRow("broadcast, address read as a number")
            << false << "" << false << "Broadcast" << "83886090" << true << "10.0.0.5" << qint64(-1) << QStringList();
        // The number 0 is a keypad without a unicast target (the demo
        // keypad's): no address, so the settings page refuses Unicast until
        // one is typed, and the keypad is never sent 0.
        QTest::newRow("broadcast, number 0")
            << false << "" << false << "Broadcast" << "0" << false << "" << qint64(-1) << QStringList();
        QTest::newRow("broadcast to unicast, number 0")
            << false << "" << false << "Unicast" << "0" << true << "" << qint64(-1) << QStringList{unsent};
        QTest::newRow("unicast, number 0 where an address was known")
            << true << "10.0.0.5" << true << "Unicast" << "0" << true << "" << qint64(-1) << QStringList{unsent};
        // A text that is no address leaves the settings' address only when
        // it was this keypad's; another keypad's is never kept nor sent.
        QTest::newRow("unicast, no address, own settings")
            << true << "10.0.0.5" << true << "Unicast" << "10.0.0.300" << false << "10.0.0.5" << qint64(83886090)
            << QStringList{keep.arg("10.0.0.300", "10.0.0.5")};
        // 4294967296 is 2^32, one past the largest 32-bit number, so it is refused like a
        // malformed address.
        QTest::newRow("unicast, number too wide, own settings")
            << true << "10.0.0.5" << true << "Unicast" << "4294967296" << false << "10.0.0.5" << qint64(83886090)
            << QStringList{keep.arg("4294967296", "10.0.0.5")};
        QTest::newRow("unicast, no address, another keypad's settings")
            << true << "10.0.0.5" << false << "Unicast" << "10.0.0.300" << true << "" << qint64(-1)
            << QStringList{none.arg("10.0.0.300"), unsent};
        QTest::newRow("unicast, number too wide, another keypad's settings")
            << true << "10.0.0.5" << false << "Unicast" << "4294967296" << true << "" << qint64(-1)
            << QStringList{none.arg("4294967296"), unsent};
        // Leading zeros make the text no accepted address, even though the numbers themselves are
        // in range.
        QTest::newRow("unicast, leading zeros, another keypad's settings")
            << true << "10.0.0.9" << false << "Unicast" << "010.000.000.005" << true << "" << qint64(-1)
            << QStringList{none.arg("010.000.000.005"), unsent};
        QTest::newRow("broadcast, no address, another keypad's settings")
            << false << "10.0.0.9" << false << "Broadcast" << "none" << true << "" << qint64(-1)
            << QStringList{none.arg("none")};
        // The keep warning names an empty address. Because nothing is stored, the unsent warning
        // follows as well.
        QTest::newRow("unicast, own settings without an address, no address")
            << true << "" << true << "Unicast" << "10.0.0.300" << false << "" << qint64(-1)
            << QStringList{keep.arg("10.0.0.300", ""), unsent};
        // None reported: none kept, and the keypad keeps its own target.
        QTest::newRow("unicast, none reported")
            << true << "10.0.0.5" << false << "Unicast" << "" << true << "" << qint64(-1) << QStringList{unsent};
    }
    void networkModeWait()
    {
        QFETCH(bool, wasUnicast);
        QFETCH(QString, oldAddress);
        QFETCH(bool, ownSettings);
        QFETCH(QString, mode);
        QFETCH(QString, address);
        QFETCH(bool, wait);
        QFETCH(QString, stored);
        QFETCH(qint64, sent);
        QFETCH(QStringList, warnings);
        resetSettings(wasUnicast, oldAddress);
        if (ownSettings)
            SystemConfiguration::instance()->setIpAddress(kKeypadAddress, false);
        QVERIFY(addKeypad(keypadProperties(mode, address)));
        QSignalSpy waits(m_builder.get(), &MapBuilder::signalWaitTimer);
        // The row's warnings, and no other.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Keypad ")));
        for (const QString &warning : std::as_const(warnings))
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        m_builder->handleDeviceWriteEnd(kKeypadText, 2);
        QCOMPARE(waits.count(), wait ? 1 : 0);
        if (wait)
            QCOMPARE(waits.first(), (QList<QVariant>{30000, QString()}));
        QCOMPARE(SystemConfiguration::instance()->dmxUnicast(), mode == "Unicast");
        QCOMPARE(SystemConfiguration::instance()->dmxUnicastIpAddress(), stored);
        // The ifconfig document, then its save_settings follow-up.
        const QList<Entry> ifconfig = postsTo("/api/v1/ifconfig.js");
        // Exactly two posts to ifconfig: the configuration and then the save request. A missing or
        // repeated post breaks the count.
        QCOMPARE(ifconfig.size(), 2);
        QCOMPARE(ifconfig.at(1).body, QStringLiteral(R"({"save_settings":true})"));
        const QJsonObject body = QJsonDocument::fromJson(ifconfig.first().body.toUtf8()).object();
        QCOMPARE(body.value("dmx_unicast").toBool(), mode == "Unicast");
        QCOMPARE(body.value("universe").toInt(), 5);
        // The address field appears only in rows with a number to send. It is compared as a 64-bit
        // integer so the full 32-bit value fits.
        QCOMPARE(body.contains("dmx_unicast_ip"), sent >= 0);
        if (sent >= 0)
            QCOMPARE(body.value("dmx_unicast_ip").toInteger(), sent);
    }

    // Another kind of device lists the unicast address too (an Ethernet
    // bridge): its read number stays on its supply as reported, and its
    // write end leaves the keypad settings and the keypad alone.
    void anotherDevicesUnicastNumberStaysAsRead()
    {
        constexpr quint64 kBridgeSerial = 0x00200001;
        const QString bridgeAddress = QStringLiteral("198.18.0.9");
        resetSettings(true, QStringLiteral("10.0.0.9"));
        m_builder->handleDiscoveredNVU(supply(kBridgeSerial, bridgeAddress));
        // The raw number is given as the bridge's query result. The supply keeps that text rather
        // than turning it into dotted form.
        m_builder->handleQueryResult(bridgeAddress, QStringLiteral("00200001"), QStringLiteral("Unicast IP Address"),
                                     QStringLiteral("83886090"));
        QCOMPARE(m_model->getDataSupply(kBridgeSerial)->getProperty(QStringLiteral("Unicast IP Address")),
                 QStringLiteral("83886090"));
        m_builder->handleDeviceWriteEnd(QStringLiteral("00200001"), 2);
        QCOMPARE(SystemConfiguration::instance()->dmxUnicastIpAddress(), QStringLiteral("10.0.0.9"));
        // Nothing was sent or queued for the bridge, so its write end started no keypad requests.
        QVERIFY(entries().isEmpty());
    }

    void panelMode2ForcesButtons5And6()
    {
        SystemConfiguration *settings = SystemConfiguration::instance();
        // Every button is disabled in the settings first, to show that panel mode 2 overrides
        // these flags.
        for (int i = 1; i <= 6; ++i)
            settings->setButtonEnabledState(i, false, false);
        QVERIFY(addKeypad(keypadProperties("Broadcast", QString(), 2)));
        // Applied directly to the supply, without a write end, so only the button and support
        // configuration is exercised.
        m_builder->applyKeypadConfiguration(m_model->getDataSupply(kKeypadSerial));
        QCOMPARE(settings->buttonMode(), 2);
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(buttonPosts(i), 1);
            // Scenes are counted from 0 while buttons are counted from 1, so button i is scene i −
            // 1.
            QVERIFY(settings->isSceneEnabled(i - 1));
        }
        // Buttons 1 to 4 are posted as enabled even though their flags were cleared, and 5 and 6
        // as disabled.
        for (int i = 1; i <= 4; ++i)
            QVERIFY2(buttonEnabled(i), qPrintable(QString::number(i)));
        QVERIFY(!buttonEnabled(5));
        QVERIFY(!buttonEnabled(6));
    }

    void buttonsFollowTheirFlagsOtherwise()
    {
        SystemConfiguration *settings = SystemConfiguration::instance();
        // Only buttons 2 and 5 are cleared, and in mode 1 each posted button_enabled follows its
        // own flag.
        settings->setButtonEnabledState(2, false, false);
        settings->setButtonEnabledState(5, false, false);
        QVERIFY(addKeypad(keypadProperties("Broadcast", QString(), 1)));
        m_builder->applyKeypadConfiguration(m_model->getDataSupply(kKeypadSerial));
        QCOMPARE(settings->buttonMode(), 1);
        QVERIFY(buttonEnabled(1));
        QVERIFY(!buttonEnabled(2));
        QVERIFY(buttonEnabled(3));
        QVERIFY(buttonEnabled(4));
        QVERIFY(!buttonEnabled(5));
        QVERIFY(buttonEnabled(6));
        // Scene index 4 is button 5, and its flag stays cleared after the apply.
        QVERIFY(!settings->isSceneEnabled(4));
    }

    // The settings announce the new keypad address while the written
    // configuration is taken over; that must not write the settings' old
    // values into the supply before they are read.
    void writtenConfigurationIsNotOverwritten()
    {
        resetSettings(false, QString());
        // Universe 1 in the settings differs from the keypad's reported 5. A 1 in the supply
        // afterwards would mean the settings' old values had been copied back.
        SystemConfiguration::instance()->setUniverse(1, false);
        DataSupply *keypad = addKeypad(keypadProperties("Unicast", "198.18.0.60"));
        QVERIFY(keypad);
        QSignalSpy waits(m_builder.get(), &MapBuilder::signalWaitTimer);
        m_builder->handleDeviceWriteEnd(kKeypadText, 2);
        QCOMPARE(keypad->getProperty("Network Mode"), QStringLiteral("Unicast"));
        QCOMPARE(keypad->getProperty("VYREX_UNIVERSE"), QStringLiteral("5"));
        QCOMPARE(SystemConfiguration::instance()->dmxUnicast(), true);
        QCOMPARE(SystemConfiguration::instance()->universe(), 5);
        // Switching from Broadcast to Unicast with a new address takes the single network-mode
        // wait.
        QCOMPARE(waits.count(), 1);
    }

    void settingsChangesGoIntoTheKeypadSupply()
    {
        DataSupply *keypad = addKeypad(keypadProperties("Broadcast", QString()));
        QVERIFY(keypad);
        SystemConfiguration *settings = SystemConfiguration::instance();
        // The settings address matches the keypad, so the builder finds its supply, which is in
        // unicast mode.
        settings->setIpAddress(kKeypadAddress, false);
        settings->setVyrexMode(1, false);
        settings->setLightsPerPort(100, false);
        settings->setButtonMode(3, false);
        settings->setDMXUnicast(true, false);
        settings->setDMXUnicastIpAddress(QStringLiteral("198.18.0.61"), false);
        settings->setStartupButton(4, false);
        settings->setFixtureClass(1, false);
        settings->setBuzzerState(false, false);
        settings->setNightLightEnabled(false, false);
        settings->setLockOutCheckBoxState(true, false);
        settings->setProximitySensorState(false, false);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        // Alternates between 9 and 8 so the value always really changes, whatever the singleton
        // held before.
        settings->setUniverse(settings->universe() == 9 ? 8 : 9);   // with its change signal
        QCOMPARE(changes.count(), 1);
        // The model change is reported once, under the keypad's address.
        QCOMPARE(changes.first().first().toString(), kKeypadAddress);
        QCOMPARE(keypad->getUniverse(), settings->universe());
        // When the universe change reaches the builder, the other settings are copied into the
        // supply as well. Enumerated ones are copied in display form, and flags as "0" or "1".
        const QHash<QString, QString> expected = {{"Protocol Version", display("Protocol Version", 1)},
                                                  {"Vyrex Output Lights per Port", "100"},
                                                  {"Panel Mode", display("Panel Mode", 3)},
                                                  {"Network Mode", "Unicast"},
                                                  {"Unicast IP Address", "198.18.0.61"},
                                                  {"Start Up Show", display("Start Up Show", 4)},
                                                  {"Kalvera Tonalock Profile", "1"},
                                                  {"Sound on Keypress", "0"},
                                                  {"Night Mode", "0"},
                                                  {"Panel Lockout", "1"},
                                                  {"Proximity Sensor", "0"}};
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QCOMPARE(keypad->getProperty(it.key()), it.value());
    }

    void settingsChangesIgnoreOtherSupplies_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<int>("mode");
        // One row is another device at the keypad's address, and the other is the keypad's own
        // serial in broadcast mode. Neither is a unicast keypad supply.
        QTest::newRow("no keypad") << quint64(0x00100001) << ModelConstants::kModeVyrexUnicast;
        QTest::newRow("keypad in broadcast mode") << kKeypadSerial << ModelConstants::kModeVyrexBroadcast;
    }
    void settingsChangesIgnoreOtherSupplies()
    {
        QFETCH(quint64, serial);
        QFETCH(int, mode);
        auto *s = new DataSupply(mode);
        s->setUid(serial);
        s->setSerialNumber(serial);
        s->setIpAddress(QHostAddress(kKeypadAddress));
        // A marker value that any write from the settings would replace.
        s->setProperty("Panel Mode", "untouched");
        m_builder->handleDiscoveredNVU(s);
        QVERIFY(m_model->getDataSupply(serial));
        SystemConfiguration::instance()->setIpAddress(kKeypadAddress, false);
        QSignalSpy changes(m_builder.get(), &MapBuilder::signalMapModelChange);
        // Alternates between 3 and 4 so the value always changes. Even so, no model change and no
        // property write may follow.
        SystemConfiguration::instance()->setUniverse(SystemConfiguration::instance()->universe() == 3 ? 4 : 3);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(s->getProperty("Panel Mode"), QStringLiteral("untouched"));
    }
};

// Runs the tests under a QCoreApplication event loop, with no GUI application.
QTEST_GUILESS_MAIN(TestMapBuilderKeypad)
#include "tst_mapbuilderkeypad.moc"
