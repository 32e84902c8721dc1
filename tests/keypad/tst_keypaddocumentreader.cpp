// The keypad documents applied to the settings and scenes, and the keypad
// configuration file: what loading applies and sends (through the keypad
// communication's queue, in order), refused files and what saving writes.
// Runs in a network namespace of its own: the keypad communication binds its
// ports.
#include "colorwasheffect.h"
#include "comm.h"
#include "customwasheffect.h"
#include "filesizelimit.h"
#include "kalveraeffectfactory.h"
#include "kalverafixedcoloreffect.h"
#include "kalverarandomcoloreffect.h"
#include "keypaddocumentreader.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"
#include "zvcolor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The tests read and check settings through this accessor. Nothing here resets them between tests,
// so each test that compares values sets its own starting values before it acts.
SystemConfiguration *settings() { return SystemConfiguration::instance(); }
// Parses a literal into an object. QJsonDocument::fromJson gives a null document on malformed
// text, and its object() is then empty, so a broken literal becomes {} instead of failing on its
// own.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

// A request the keypad communication sent: "GET path" or "POST path body".
QString describe(const QList<QVariant> &arguments, bool post)
{
    // The first argument holds the request. Only its URL path is kept, so host and port do not
    // appear in the text; a post's body, the second argument, follows after a blank. Example:
    // "POST /api/v1/status.js {\"active_button\":2,\"light_intensity\":60}".
    const QString path = arguments.at(0).value<QNetworkRequest>().url().path();
    return post ? "POST " + path + " " + QString::fromUtf8(arguments.at(1).toByteArray()) : "GET " + path;
}

// Everything loading a configuration file can change: the keypad settings
// (what the map builder writes into the keypad's supply) and the six scenes.
QJsonObject applied()
{
    const SystemConfiguration *s = settings();
    // The config object from ifconfigJson(true) is the base of the snapshot; the other members are
    // added beside it under their own keys.
    QJsonObject state = s->ifconfigJson(true);
    // Version and unicast address come from their own getters as texts, so a change to either
    // shows in the comparison.
    state.insert("version", s->version());
    state.insert("unicast address", s->dmxUnicastIpAddress());
    state.insert("brightness", s->brightness());
    state.insert("active scene", s->activeSceneIndex());
    // Night-light values in a fixed order: enabled, brightness, on threshold, off threshold.
    state.insert("night light", QJsonArray{s->nightlightEnabled(), s->nightlightBrightness(),
                                           s->nightlightOnThreshold(), s->nightlightOffThreshold()});
    state.insert("support", QJsonArray{s->buzzerState(), s->proximitySensorState(), s->startupButton()});
    QJsonArray scenes;
    // Rows 0 to 5 are buttons 1 to 6. Each entry holds the enabled flag, the scene path and the
    // effect's JSON, so a swapped, edited or disabled scene makes two snapshots differ.
    for (int row = 0; row < 6; ++row) {
        const Scene *scene = SceneModel::instance()->sceneAt(row);
        scenes.append(QJsonArray{s->isSceneEnabled(row), scene->path(), scene->toJson()});
    }
    state.insert("scenes", scenes);
    return state;
}

// Returns a new effect of the given type from the factory. Callers cast it to its concrete class
// to set the values only that kind has.
KalveraEffect *effect(int type) { return KalveraEffectFactory::instance()->createEffect(type); }

// Settings and scenes that differ from what a wrongly read file would give
// (no zeros, no empty texts, every flag on) and hold every effect kind.
void setKnownState()
{
    // Every value differs from the 0, false or empty text a member read as the wrong kind would
    // give. A wrongly applied member therefore changes the snapshot.
    SystemConfiguration *s = settings();
    s->setName("Lobby");
    s->setIpAddress("192.168.1.1");
    s->setVersion("412");
    s->setUniverse(11);
    s->setVyrexMode(2);
    s->setNumberOfPorts(3);
    s->setLightsPerPort(40);
    s->setButtonMode(2);
    s->setLockOutCheckBoxState(true);
    s->setFixtureClass(9);
    s->setDMXUnicast(true);
    s->setDMXUnicastIpAddress("10.0.0.2");
    s->setBrightness(100);
    s->setActiveSceneIndex(4);
    s->setNightLightEnabled(true);
    s->setNightLightBrightness(30);
    s->setNightLightOnThreshold(4);
    s->setNightLightOffThreshold(40);
    s->setBuzzerState(true);
    s->setProximitySensorState(true);
    s->setStartupButton(5);
    SceneModel *model = SceneModel::instance();
    // Set on the model's field directly, apart from the setting's active scene index of 4 set
    // above.
    model->activeSceneIndex = 3;
    auto *fixed = qobject_cast<KalveraFixedColorEffect *>(effect(KalveraEffect::FixedColor));
    fixed->setColor("#00ff00");
    auto *wash = qobject_cast<ColorWashEffect *>(effect(KalveraEffect::ColorWash));
    wash->setSpeed(40);
    wash->setDirection(0);
    auto *rainbow = qobject_cast<ColorWashEffect *>(effect(KalveraEffect::RainbowWash));
    rainbow->setWidth(8);
    auto *custom = qobject_cast<CustomWashEffect *>(effect(KalveraEffect::CustomWash));
    custom->setColorList({"#0000ff", "#00ff00", "#ff0000"});
    auto *random = qobject_cast<KalveraRandomColorEffect *>(effect(KalveraEffect::RandomColor));
    random->setSpeed(20);
    auto *variable = qobject_cast<KalveraFixedColorEffect *>(effect(KalveraEffect::VariableColor));
    variable->setColor("#0000ff");
    // List order fixes which row gets which kind: fixed colour on row 0 through variable colour on
    // row 5.
    const QList<KalveraEffect *> effects{fixed, wash, rainbow, custom, random, variable};
    for (int row = 0; row < 6; ++row) {
        model->sceneAt(row)->setEffect(effects.at(row), false);
        // Paths follow the 1-based button number, so row 0 gets /api/v1/button1.js.
        model->sceneAt(row)->setPath(QStringLiteral("/api/v1/button%1.js").arg(row + 1));
    }
}

} // namespace

// Each private slot is one test function. The members below are shared by all of them across the
// run.
class TestKeypadDocumentReader : public QObject
{
    Q_OBJECT

private:
    // One Comm for the whole run, built after the seams are set and destroyed in cleanupTestCase.
    // Tests watch its sendGet and sendPost signals and its queue to see what loading sends.
    std::unique_ptr<Comm> m_comm;
    // Title and text of each warning the handler received. Cleared before every test, so counts
    // cover only the current test.
    QList<QPair<QString, QString>> m_warnings;
    // Holds the files the tests write. QTemporaryDir removes the folder with its contents when it
    // is destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // An empty reason means the environment the run needs is present. Otherwise the whole run
        // stops here, printing that reason.
        const QString reason = Lab::missingLabReason();
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QVERIFY(m_dir.isValid());
        // Touches the settings instance first, before any seam is set and before the Comm exists.
        settings();
        // These and the seams below are set before the Comm is constructed at the end of this
        // function.
        KeypadSeams::setUdpPorts(27041, 27045);
        KeypadSeams::setHttpPort(1);   // nobody listens: requests fail at once
        KeypadSeams::setHttpTimeouts(2000, 2000);
        KeypadSeams::setWaitScale(0);
        // The handler only records each warning, so refused loads and failed saves can be checked
        // by title and exact text.
        KeypadSeams::setWarningHandler(
            [this](const QString &title, const QString &text) { m_warnings.append({title, text}); });
        m_comm = std::make_unique<Comm>();
        // Requests go to the loopback address. With HTTP port 1 nothing answers, so queued
        // requests drain quickly.
        m_comm->setKeypadAddress("127.0.0.1");
    }

    void init()
    {
        // Cleared here so that a warning left by an earlier test does not break a count of 1 or an
        // isEmpty check.
        m_warnings.clear();
        settings()->handleDiscovering();
    }

    void cleanupTestCase() { m_comm.reset(); }

    void effectNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        // Type numbers run 0 to 5 in this order. Names match exactly and by case, so "Fixed-Color"
        // and the empty name give -1.
        QTest::newRow("fixed-color") << "fixed-color" << 0;
        QTest::newRow("variable-color") << "variable-color" << 1;
        QTest::newRow("color-wash") << "color-wash" << 2;
        QTest::newRow("chasing-rainbow") << "chasing-rainbow" << 3;
        QTest::newRow("custom-wash") << "custom-wash" << 4;
        QTest::newRow("random-color") << "random-color" << 5;
        QTest::newRow("Fixed-Color") << "Fixed-Color" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void effectNames()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QCOMPARE(KeypadDocumentReader::effectType(name), type);
        // Built with false, as every parse and save test here does. The loads whose sent requests
        // are checked use true.
        KeypadDocumentReader reader(false);
        QJsonObject document{{"effect_name", name}};
        // Registered before the call because QTest matches it against messages printed afterwards.
        // The test fails if the expected message never comes.
        if (type < 0)
            QTest::ignoreMessage(QtDebugMsg, qPrintable("Invalid Effect Name: " + name));
        // Button numbers are 1-based: button 1 lands on scene row 0, which the next check reads.
        QCOMPARE(reader.parseButton(document, 1), type >= 0);
        if (type >= 0)
            QCOMPARE(SceneModel::instance()->sceneAt(0)->effect()->effectType(), type);
    }

    void ifconfig()
    {
        KeypadDocumentReader reader(false);
        // ip traced: 192 + 168·256 + 1·65536 + 1·16777216 = 16885952, first octet lowest, giving
        // 192.168.1.1. dmx_unicast_ip -939415360 is 3355551936 − 4294967296, the signed form of
        // 192.168.1.200. The numeric firmware version 412 becomes the text "412".
        QVERIFY(reader.parseIfconfig(object(R"({"ip":16885952,"id_string":"Lobby","firmware_version":412,)"
                                            R"("universe":7,"vyrex_version":2,"num_ports":3,"num_lights":40,)"
                                            R"("ui_mode":2,"lock_out":true,"tonalock_profile":9,)"
                                            R"("dmx_unicast":true,"dmx_unicast_ip":-939415360})")));
        QCOMPARE(settings()->ipAddress(), QStringLiteral("192.168.1.1"));
        QCOMPARE(settings()->name(), QStringLiteral("Lobby"));
        QCOMPARE(settings()->version(), QStringLiteral("412"));
        QCOMPARE(settings()->universe(), 7);
        QCOMPARE(settings()->vyrexMode(), 2);
        QCOMPARE(settings()->numberOfPorts(), 3);
        QCOMPARE(settings()->lightsPerPort(), 40);
        QCOMPARE(settings()->buttonMode(), 2);
        QCOMPARE(settings()->lockOutCheckBoxState(), true);
        QCOMPARE(settings()->fixtureClass(), 9);
        QCOMPARE(settings()->dmxUnicast(), true);
        QCOMPARE(settings()->dmxUnicastIpAddress(), QStringLiteral("192.168.1.200"));
    }

    // The keypad reports its unicast target as its number; 0 is a keypad
    // without one: no address, as a device read of it gives.
    void ifconfigUnicastAddress_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("address");
        QTest::newRow("10.0.0.5") << qint64(83886090) << "10.0.0.5";
        QTest::newRow("192.168.1.200, signed") << qint64(-939415360) << "192.168.1.200";
        QTest::newRow("0: none") << qint64(0) << "";
    }
    void ifconfigUnicastAddress()
    {
        QFETCH(qint64, number);
        QFETCH(QString, address);
        // A different address is stored first. The "0: none" row then shows a real change to the
        // empty text, not a value left over from an earlier test.
        settings()->setDMXUnicastIpAddress(QStringLiteral("10.0.0.9"));
        KeypadDocumentReader reader(false);
        QVERIFY(reader.parseIfconfig(QJsonObject{{"dmx_unicast", true}, {"dmx_unicast_ip", number}}));
        QCOMPARE(settings()->dmxUnicastIpAddress(), address);
    }

    void ifconfigPresenceOnly()
    {
        KeypadDocumentReader reader(false);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        // A document holding only a member read for its presence is accepted, yet no setting
        // changes, so configurationChanged is never emitted.
        QVERIFY(reader.parseIfconfig(object(R"({"gateway":1})")));
        QCOMPARE(changed.count(), 0);
        // With none of its members present, parseIfconfig returns false.
        QVERIFY(!reader.parseIfconfig(object(R"({"other":1})")));
    }

    void status()
    {
        // Brightness starts at 20, so setting 100 is a real change and the signal counts below
        // mean something.
        settings()->setBrightness(20);
        KeypadDocumentReader reader(false);
        QSignalSpy external(settings(), &SystemConfiguration::brightnessChangedExternal);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        // Button 3 becomes scene index 2 (buttons 1-based, indexes 0-based). The brightness change
        // from the document counts as internal, not external.
        QVERIFY(reader.parseStatus(object(R"({"active_button":3,"light_intensity":100})")));
        QCOMPARE(settings()->activeSceneIndex(), 2);
        QCOMPARE(settings()->brightness(), 100);
        QCOMPARE(internal.count(), 1);
        QCOMPARE(external.count(), 0);
        // The reader keeps the raw button number from the document, 3, not the index.
        QCOMPARE(reader.pendingActiveButton(), 3);

        KeypadDocumentReader other(false);
        // A status document without active_button is still accepted. It leaves the pending button
        // at -1 and the brightness at the 100 set above.
        QVERIFY(other.parseStatus(object(R"({"temperature":31})")));
        QCOMPARE(other.pendingActiveButton(), -1);
        QCOMPARE(settings()->brightness(), 100);
    }

    void ambientAndSupport()
    {
        KeypadDocumentReader reader(false);
        QVERIFY(reader.parseAmbient(object(R"({"nightlight_enabled":false,"ambient_nightlight":30,)"
                                           R"("ambient_low":4,"ambient_high":40})")));
        QCOMPARE(settings()->nightlightEnabled(), false);
        QCOMPARE(settings()->nightlightBrightness(), 30);
        QCOMPARE(settings()->nightlightOnThreshold(), 4);
        QCOMPARE(settings()->nightlightOffThreshold(), 40);
        QVERIFY(reader.parseSupport(object(R"({"buzzer_enabled":true,"prox_enabled":true,"startup_button":5})")));
        QCOMPARE(settings()->buzzerState(), true);
        QCOMPARE(settings()->proximitySensorState(), true);
        QCOMPARE(settings()->startupButton(), 5);
        // A support document with none of its members returns false.
        QVERIFY(!reader.parseSupport(QJsonObject{{"x", 1}}));
    }

    void buttonEnabledOnly()
    {
        Scene *scene = SceneModel::instance()->sceneAt(3);
        KalveraEffect *before = scene->effect();
        KeypadDocumentReader reader(false);
        // A document with only button_enabled disables scene row 3 (button 4) and leaves its
        // effect object exactly as it was, the same pointer.
        QVERIFY(reader.parseButton(object(R"({"button_enabled":false})"), 4));
        QCOMPARE(settings()->isSceneEnabled(3), false);
        QCOMPARE(scene->effect(), before);
    }

    void effectObjectKeptOrReplaced()
    {
        Scene *scene = SceneModel::instance()->sceneAt(4);
        KeypadDocumentReader reader(false);
        QSignalSpy changed(scene, &Scene::effectChanged);
        // The first color-wash document replaces the scene's effect; that is the single
        // effectChanged counted below.
        QVERIFY(reader.parseButton(object(R"({"effect_name":"color-wash","duration":30})"), 5));
        QPointer<KalveraEffect> wash = scene->effect();
        // Same effect name again: the existing object is updated in place. Its duration of 40
        // shows up as speed, and no second effectChanged is emitted.
        QVERIFY(reader.parseButton(object(R"({"effect_name":"color-wash","duration":40})"), 5));
        QCOMPARE(scene->effect(), wash.data());
        QCOMPARE(qobject_cast<ColorWashEffect *>(wash.data())->speed(), 40);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scene->path(), QStringLiteral("/api/v1/button5.js"));
        // Another effect name makes a new object and emits the second effectChanged.
        QVERIFY(reader.parseButton(object(R"({"effect_name":"random-color"})"), 5));
        QVERIFY(qobject_cast<KalveraRandomColorEffect *>(scene->effect()));
        QCOMPARE(changed.count(), 2);
        // The replaced wash is only scheduled for deletion. Processing deferred deletes here is
        // what nulls the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(wash.isNull());
    }

    void parseMessagePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("result");
        // The path picks the parser. An empty document or an empty object is refused. Buttons 0
        // and 9 are refused, button 2 is taken, and reset.js matches no parser.
        QTest::newRow("status") << "/api/v1/status.js" << QByteArray(R"({"temperature":1})") << true;
        QTest::newRow("empty document") << "/api/v1/status.js" << QByteArray() << false;
        QTest::newRow("empty object") << "/api/v1/status.js" << QByteArray("{}") << false;
        QTest::newRow("button 2") << "/api/v1/button2.js" << QByteArray(R"({"button_enabled":true})") << true;
        QTest::newRow("button 9") << "/api/v1/button9.js" << QByteArray(R"({"button_enabled":true})") << false;
        QTest::newRow("button 0") << "/api/v1/button0.js" << QByteArray(R"({"button_enabled":true})") << false;
        QTest::newRow("reset") << "/api/v1/reset.js" << QByteArray(R"({"ok":1})") << false;
    }
    void parseMessagePaths()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, document);
        QFETCH(bool, result);
        if (path.endsWith("reset.js"))
            QTest::ignoreMessage(QtDebugMsg, "parseMessage was passed an invalid path");
        if (path.contains("button9") || path.contains("button0"))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^parseButton was passed an invalid button number"));
        KeypadDocumentReader reader(false);
        // QJsonDocument::fromJson on an empty byte array gives a null document, the "empty
        // document" row.
        QCOMPARE(reader.parseMessage(QJsonDocument::fromJson(document), path), result);
    }

    void loadSendsEveryPartInOrder()
    {
        const QString fileName = m_dir.filePath("keypad.json");
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file has no button 3, and its config lists universe before id_string.
        file.write(R"({"config":{"universe":4,"id_string":"Hall"},)"
                   R"("buttons":{"1":{"effect_name":"fixed-color","hue":512,"saturation":255,"intensity":255,"x":0,"y":0},)"
                   R"("2":{"effect_name":"color-wash","duration":12},"4":{"effect_name":"random-color"},)"
                   R"("5":{"effect_name":"chasing-rainbow"},"6":{"effect_name":"custom-wash"}},)"
                   R"("status":{"active_button":2,"light_intensity":60},"ambient":{"ambient_low":3},)"
                   R"("support":{"startup_button":2}})");
        file.close();
        QSignalSpy gets(m_comm.get(), &Comm::sendGet);
        QSignalSpy posts(m_comm.get(), &Comm::sendPost);
        QList<QString> sent;
        // Each emitted request is recorded in emission order, so the comparison below checks the
        // order as well as the count.
        connect(m_comm.get(), &Comm::sendGet, this, [&sent](const QNetworkRequest &r, bool) {
            sent << describe({QVariant::fromValue(r)}, false);
        });
        connect(m_comm.get(), &Comm::sendPost, this, [&sent](const QNetworkRequest &r, const QByteArray &b, bool) {
            sent << describe({QVariant::fromValue(r), b}, true);
        });
        KeypadDocumentReader reader(true);
        QVERIFY(reader.loadFile(fileName));
        // Waits up to 30 s for the queue to drain. Each request fails at once against port 1.
        QVERIFY(QTest::qWaitFor([this] { return m_comm->queuedRequests().isEmpty(); }, 30000));
        // The lambdas hold the local list by reference. Disconnecting here stops later emissions
        // from writing into it after this function returns.
        disconnect(m_comm.get(), nullptr, this, nullptr);
        QCOMPARE(settings()->universe(), 4);
        QCOMPARE(settings()->name(), QStringLiteral("Hall"));
        QCOMPARE(settings()->brightness(), 60);
        QCOMPARE(settings()->nightlightOnThreshold(), 3);
        QCOMPARE(settings()->startupButton(), 2);
        // Every part posted to a path is followed by this save request to the same path.
        const QString save = R"({"save_settings":true})";
        // Compact JSON from Qt has keys in sorted order: id_string comes before universe although
        // the file lists universe first. The button bodies below are sorted the same way.
        QStringList expected{"POST /api/v1/ifconfig.js {\"id_string\":\"Hall\",\"universe\":4}",
                             "POST /api/v1/ifconfig.js " + save};
        const QStringList fileButtons{
            R"({"effect_name":"fixed-color","hue":512,"intensity":255,"saturation":255,"x":0,"y":0})",
            R"({"duration":12,"effect_name":"color-wash"})", "{}", R"({"effect_name":"random-color"})",
            R"({"effect_name":"chasing-rainbow"})", R"({"effect_name":"custom-wash"})"};
        // For each button except 3: a GET, then a POST of the scene's current JSON, then a save.
        // After that, for every button, the file's own object and a save follow. Button 3, absent
        // from the file, is posted as "{}".
        for (int n = 1; n <= 6; ++n) {
            const QString path = QStringLiteral("/api/v1/button%1.js").arg(n);
            if (n != 3) {   // a button without an effect is not re-sent from its scene
                expected << "GET " + path;
                // The scene's text is taken after the load, so the expected body is the scene as
                // the file left it.
                expected << "POST " + path + " " + SceneModel::instance()->sceneAt(n - 1)->toJsonText();
                expected << "POST " + path + " " + save;
            }
            expected << "POST " + path + " " + fileButtons.at(n - 1) << "POST " + path + " " + save;
        }
        // Status, ambient and support follow the buttons, each posted with its file values and
        // then a save.
        expected << R"(POST /api/v1/status.js {"active_button":2,"light_intensity":60})"
                 << "POST /api/v1/status.js " + save << R"(POST /api/v1/ambient.js {"ambient_low":3})"
                 << "POST /api/v1/ambient.js " + save << R"(POST /api/v1/support.js {"startup_button":2})"
                 << "POST /api/v1/support.js " + save;
        QCOMPARE(sent, expected);
        QVERIFY(m_warnings.isEmpty());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("reason");
        // Only the array row gives an exact reason. The other rows check just the prefix and the
        // closing full stop.
        QTest::newRow("not JSON") << QByteArray("not json {") << true << QString();
        QTest::newRow("an array") << QByteArray("[1,2]") << true << "not a JSON object";
        QTest::newRow("empty file") << QByteArray() << true << QString();
        QTest::newRow("missing") << QByteArray() << false << QString();
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, reason);
        // Each row gets its own file name from its data tag. The "missing" row never writes its
        // file.
        const QString fileName = m_dir.filePath(QStringLiteral("refused-%1.json").arg(QTest::currentDataTag()));
        if (exists) {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Universe is set to 11 so the check below can show that a refused file changes nothing.
        settings()->setUniverse(11);
        KeypadDocumentReader reader(true);
        QVERIFY(!reader.loadFile(fileName));
        QCOMPARE(m_warnings.size(), 1);
        QCOMPARE(m_warnings.at(0).first, QStringLiteral("Load Error"));
        QVERIFY2(m_warnings.at(0).second.startsWith("Cannot open file " + fileName + ":\n"),
                 qPrintable(m_warnings.at(0).second));
        QVERIFY(m_warnings.at(0).second.endsWith("."));
        if (!reason.isEmpty())
            QCOMPARE(m_warnings.at(0).second, "Cannot open file " + fileName + ":\n" + reason + ".");
        QVERIFY(m_comm->queuedRequests().isEmpty());
        QCOMPARE(settings()->universe(), 11);
        // An empty file name is refused too. It is checked after the warning count so its own
        // warning is not counted.
        QVERIFY(!reader.loadFile(QString()));
    }

    // A member holding another kind of value than it is read as would be read
    // as 0, false or an empty text: the file is refused as a whole, naming the
    // member, and nothing of it is applied or sent.
    void wrongKindsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // Adds a row with the file text and the exact reason expected after "Cannot open file
        // <name>:\n".
        const auto row = [](const char *name, const char *content, const char *reason) {
            QTest::newRow(name) << QByteArray(content) << QString::fromUtf8(reason);
        };
        row("universe as text", R"({"config":{"universe":"7"}})", R"(the value of "config.universe" is not a number)");
        row("unicast address as text", R"({"config":{"dmx_unicast":true,"dmx_unicast_ip":"1.2.3.4"}})",
            R"(the value of "config.dmx_unicast_ip" is not a number)");
        row("address as text", R"({"config":{"ip":"192.168.1.9"}})", R"(the value of "config.ip" is not a number)");
        // 4294967296 is 2^32, one more than the largest 32-bit address.
        row("address wider than 32 bits", R"({"config":{"ip":4294967296}})",
            R"(the value of "config.ip" is out of range)");
        row("firmware version as text", R"({"config":{"firmware_version":"412"}})",
            R"(the value of "config.firmware_version" is not a number)");
        row("name as number", R"({"config":{"id_string":5}})", R"(the value of "config.id_string" is not a text)");
        row("universe with a fraction", R"({"config":{"universe":7.5}})",
            R"(the value of "config.universe" is not a whole number)");
        // 4294967303 is 2^32 + 7. Kept to its low 32 bits it would read as universe 7, so it must
        // be refused instead.
        row("universe wider than 32 bits", R"({"config":{"universe":4294967303}})",
            R"(the value of "config.universe" is out of range)");
        row("protocol mode as text", R"({"config":{"vyrex_version":"2"}})",
            R"(the value of "config.vyrex_version" is not a number)");
        row("ports as null", R"({"config":{"num_ports":null}})", R"(the value of "config.num_ports" is not a number)");
        row("lights as text", R"({"config":{"num_lights":"40"}})",
            R"(the value of "config.num_lights" is not a number)");
        row("button mode as true", R"({"config":{"ui_mode":true}})", R"(the value of "config.ui_mode" is not a number)");
        row("fixture class as text", R"({"config":{"tonalock_profile":"9"}})",
            R"(the value of "config.tonalock_profile" is not a number)");
        row("lock-out as text", R"({"config":{"lock_out":"true"}})",
            R"(the value of "config.lock_out" is not true or false)");
        row("unicast as number", R"({"config":{"dmx_unicast":1}})",
            R"(the value of "config.dmx_unicast" is not true or false)");
        // Valid members before the wrong one are not applied either.
        row("later member after valid ones", R"({"config":{"id_string":"Hall","universe":4,"num_lights":"40"}})",
            R"(the value of "config.num_lights" is not a number)");
        row("active button as text", R"({"status":{"active_button":"2"}})",
            R"(the value of "status.active_button" is not a number)");
        row("intensity as text", R"({"status":{"light_intensity":"60"}})",
            R"(the value of "status.light_intensity" is not a number)");
        row("night light as text", R"({"ambient":{"nightlight_enabled":"true"}})",
            R"(the value of "ambient.nightlight_enabled" is not true or false)");
        row("night-light level as text", R"({"ambient":{"ambient_nightlight":"30"}})",
            R"(the value of "ambient.ambient_nightlight" is not a number)");
        row("on threshold as text", R"({"ambient":{"ambient_low":"3"}})",
            R"(the value of "ambient.ambient_low" is not a number)");
        row("off threshold with a fraction", R"({"ambient":{"ambient_high":40.5}})",
            R"(the value of "ambient.ambient_high" is not a whole number)");
        row("buzzer as number", R"({"support":{"buzzer_enabled":0}})",
            R"(the value of "support.buzzer_enabled" is not true or false)");
        row("proximity as text", R"({"support":{"prox_enabled":"true"}})",
            R"(the value of "support.prox_enabled" is not true or false)");
        row("start-up button as text", R"({"support":{"startup_button":"2"}})",
            R"(the value of "support.startup_button" is not a number)");
        row("button enabled as text", R"({"buttons":{"6":{"button_enabled":"no"}}})",
            R"(the value of "buttons.6.button_enabled" is not true or false)");
        row("effect name as number", R"({"buttons":{"1":{"effect_name":3}}})",
            R"(the value of "buttons.1.effect_name" is not a text)");
        row("hue as text",
            R"({"buttons":{"1":{"effect_name":"fixed-color","hue":"512","saturation":255,"intensity":255,"x":0,"y":0}}})",
            R"(the value of "buttons.1.hue" is not a number)");
        row("chromaticity as text",
            R"({"buttons":{"6":{"effect_name":"variable-color","hue":0,"saturation":255,"intensity":255,"x":"3127","y":3290}}})",
            R"(the value of "buttons.6.x" is not a number)");
        row("duration as text", R"({"buttons":{"2":{"effect_name":"color-wash","duration":"30"}}})",
            R"(the value of "buttons.2.duration" is not a number)");
        row("direction as number", R"({"buttons":{"2":{"effect_name":"color-wash","direction":0}}})",
            R"(the value of "buttons.2.direction" is not a text)");
        row("width as text", R"({"buttons":{"3":{"effect_name":"chasing-rainbow","width":"8"}}})",
            R"(the value of "buttons.3.width" is not a number)");
        row("colour count as text",
            R"({"buttons":{"4":{"effect_name":"custom-wash","num-custom-colors":"1","custom-color-0":[0,255,255,0,0]}}})",
            R"(the value of "buttons.4.num-custom-colors" is not a number)");
        row("custom colour as text",
            R"({"buttons":{"4":{"effect_name":"custom-wash","num-custom-colors":2,"custom-color-0":[0,255,255,0,0],)"
            R"("custom-color-1":"#00ff00"}}})",
            R"(the value of "buttons.4.custom-color-1" is not a list)");
        row("custom colour value as text",
            R"({"buttons":{"4":{"effect_name":"custom-wash","num-custom-colors":1,"custom-color-0":[512,"255",255]}}})",
            R"(the value of "buttons.4.custom-color-0[1]" is not a number)");
        row("random duration as text", R"({"buttons":{"5":{"effect_name":"random-color","duration":"20"}}})",
            R"(the value of "buttons.5.duration" is not a number)");
        row("saturation as text", R"({"buttons":{"5":{"effect_name":"random-color","saturation":"128"}}})",
            R"(the value of "buttons.5.saturation" is not a number)");
        row("config as text", R"({"config":"universe 7"})", R"(the value of "config" is not an object)");
        row("buttons as list", R"({"buttons":[{"effect_name":"random-color"}]})",
            R"(the value of "buttons" is not an object)");
        row("one button as text", R"({"buttons":{"3":"fixed-color"}})", R"(the value of "buttons.3" is not an object)");
        row("status as number", R"({"status":2})", R"(the value of "status" is not an object)");
        // All parts before support are valid, yet the whole file is still refused and none of it
        // applied or sent.
        row("last part wrong after valid ones",
            R"({"config":{"universe":4},"buttons":{"2":{"effect_name":"color-wash","duration":12}},)"
            R"("status":{"light_intensity":60},"ambient":{"ambient_low":3},"support":{"startup_button":"2"}})",
            R"(the value of "support.startup_button" is not a number)");
    }
    void wrongKindsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString fileName = m_dir.filePath("wrong-kind.json");
        QFile file(fileName);
        // Every row writes the same file name, so Truncate drops the previous row's longer
        // content.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Known values first, so a member applied as 0, false or empty would show in the snapshot
        // comparison.
        setKnownState();
        const QJsonObject before = applied();
        QSignalSpy configuration(settings(), &SystemConfiguration::configurationChanged);
        QSignalSpy scenes(SceneModel::instance(), &SceneModel::effectChanged);
        QSignalSpy gets(m_comm.get(), &Comm::sendGet);
        QSignalSpy posts(m_comm.get(), &Comm::sendPost);
        KeypadDocumentReader reader(true);
        const bool loaded = reader.loadFile(fileName);
        // Nothing changed, no change signal, nothing queued and no request emitted: the refusal
        // happens before anything is applied.
        QCOMPARE(applied(), before);
        QCOMPARE(configuration.count(), 0);
        QCOMPARE(scenes.count(), 0);
        QCOMPARE(m_comm->queuedRequests().size(), 0);
        QCOMPARE(gets.count() + posts.count(), 0);
        QVERIFY(!loaded);
        QCOMPARE(reader.pendingActiveButton(), -1);
        QCOMPARE(m_warnings.size(), 1);
        QCOMPARE(m_warnings.at(0).first, QStringLiteral("Load Error"));
        QCOMPARE(m_warnings.at(0).second, "Cannot open file " + fileName + ":\n" + reason + ".");
    }

    // Files our own save writes, and files of the keypad's shape with values
    // the reader limits, truncates or reads only for their presence, load as
    // they always did.
    void ownSavedFileLoadsBack_data()
    {
        QTest::addColumn<QString>("unicastAddress");
        QTest::addColumn<qint64>("number");   // as the file keeps it
        // 10 + 2·16777216 = 33554442, the number form of 10.0.0.2. An empty address is written as
        // 0.
        QTest::newRow("unicast address") << "10.0.0.2" << qint64(33554442);
        QTest::newRow("no unicast address") << "" << qint64(0);
    }
    void ownSavedFileLoadsBack()
    {
        QFETCH(QString, unicastAddress);
        QFETCH(qint64, number);
        setKnownState();
        settings()->setDMXUnicastIpAddress(unicastAddress);
        const QJsonObject saved = applied();
        const QString fileName = m_dir.filePath("own.json");
        // A temporary reader writes the current state to the file.
        QVERIFY(KeypadDocumentReader(false).saveFile(fileName));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object().value("config").toObject();
        QCOMPARE(config.value("dmx_unicast_ip").toInteger(), number);
        // One member of each part is changed, plus every scene's effect, so loading has something
        // to restore everywhere.
        settings()->setName("Other");
        settings()->setUniverse(1);
        settings()->setDMXUnicastIpAddress("10.9.9.9");
        settings()->setFixtureClass(3);
        settings()->setNightLightOnThreshold(1);
        settings()->setProximitySensorState(false);
        settings()->setStartupButton(1);
        settings()->setBrightness(200);
        settings()->setActiveSceneIndex(1);
        for (int row = 0; row < 6; ++row)
            SceneModel::instance()->sceneAt(row)->setEffect(effect(KalveraEffect::RandomColor), false);
        // Confirms the changes took hold, so the equality after loading shows the file restored
        // them.
        QVERIFY(applied() != saved);
        KeypadDocumentReader reader(true);
        QVERIFY(reader.loadFile(fileName));
        QCOMPARE(applied(), saved);
        // The saved state had active button 4, and the reader holds it as pending after the load.
        QCOMPARE(reader.pendingActiveButton(), 4);
        QVERIFY(m_warnings.isEmpty());
        // Right after loadFile the queue still holds requests, so loading queues its sends rather
        // than finishing them during the call.
        QVERIFY(!m_comm->queuedRequests().isEmpty());
        // Draining here leaves an empty queue for the next test.
        QVERIFY(QTest::qWaitFor([this] { return m_comm->queuedRequests().isEmpty(); }, 30000));
    }

    void keypadShapedFileLoads()
    {
        setKnownState();
        const QString fileName = m_dir.filePath("keypad-shaped.json");
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"config":{"ip":-939415360,"gateway":"192.168.1.254","netmask":null,"id_string":"Hall",)"
                   R"("firmware_version":413,"universe":300,"vyrex_version":1,"tonalock_profile":60,)"
                   R"("dmx_unicast":true,"dmx_unicast_ip":3355551936},)"
                   R"("buttons":{"1":{"effect_name":"fixed-color","hue":2000,"saturation":300.5,"intensity":255,"x":0},)"
                   R"("2":{"effect_name":"color-wash","duration":30.7,"direction":"Forward","num-custom-colors":"x"},)"
                   R"("4":{"effect_name":"custom-wash","num-custom-colors":2,"custom-color-0":["a","b"],)"
                   R"("custom-color-1":[512,255,255],"custom-color-2":"ignored"},)"
                   R"("5":{"effect_name":"random-color","duration":100000,"fade":true}},)"
                   R"("status":{"active_button":0,"temperature":"31","on-time":null},)"
                   R"("ambient":{"ambient_low":-1},"support":{"startup_button":9}})");
        file.close();
        KeypadDocumentReader reader(true);
        QVERIFY(reader.loadFile(fileName));
        // None of the members above produces a warning.
        QVERIFY(m_warnings.isEmpty());
        QCOMPARE(settings()->ipAddress(), QStringLiteral("192.168.1.200"));
        QCOMPARE(settings()->name(), QStringLiteral("Hall"));
        QCOMPARE(settings()->version(), QStringLiteral("413"));
        QCOMPARE(settings()->universe(), 11);   // out of the setting's range: refused by the setting
        QCOMPARE(settings()->vyrexMode(), 1);
        // tonalock_profile 60 leaves fixtureClass at 0, not the 9 set by setKnownState.
        QCOMPARE(settings()->fixtureClass(), 0);
        QCOMPARE(settings()->dmxUnicastIpAddress(), QStringLiteral("192.168.1.200"));
        QCOMPARE(settings()->activeSceneIndex(), 3);
        QCOMPARE(settings()->nightlightOnThreshold(), 4);
        QCOMPARE(settings()->startupButton(), 5);
        SceneModel *model = SceneModel::instance();
        // Hue 2000, saturation 300.5 and a missing y are expected to come out as 512, 255 and 0.
        QCOMPARE(model->sceneAt(0)->toJson(), object(R"({"effect_name":"fixed-color","hue":512,"saturation":255,)"
                                                     R"("intensity":255,"x":0,"y":0})"));
        // Duration 30.7 is expected as 30, and the num-custom-colors text on a color-wash button
        // is not read.
        QCOMPARE(model->sceneAt(1)->toJson(), object(R"({"effect_name":"color-wash","duration":30,"direction":"reverse",)"
                                                     R"("saturation":255,"intensity":255})"));
        // The list has num-custom-colors entries, 2. A colour of non-numbers gives an empty entry,
        // and custom-color-2 is beyond the count.
        QCOMPARE(qobject_cast<CustomWashEffect *>(model->sceneAt(3)->effect())->colorList(),
                 (QStringList{QString(), ZVColor::fromHsv(120, 255, 255, 255, 0).toString()}));
        // Duration 100000 is expected as 86399.
        QCOMPARE(model->sceneAt(4)->toJson(), object(R"({"effect_name":"random-color","duration":86399,)"
                                                     R"("saturation":255,"intensity":255})"));
        // The fade member in the file does not turn fade on.
        QVERIFY(!qobject_cast<KalveraRandomColorEffect *>(model->sceneAt(4)->effect())->fade());
        QVERIFY(QTest::qWaitFor([this] { return m_comm->queuedRequests().isEmpty(); }, 30000));
    }

    void saveWritesTheFile()
    {
        SceneModel *model = SceneModel::instance();
        // With the model's field at -1, the saved status is expected to carry active_button 0.
        model->activeSceneIndex = -1;
        settings()->setBrightness(70);
        settings()->setBuzzerState(false);
        settings()->setProximitySensorState(true);
        settings()->setStartupButton(6);
        settings()->setNightLightEnabled(true);
        settings()->setNightLightBrightness(12);
        settings()->setNightLightOnThreshold(8);
        settings()->setNightLightOffThreshold(16);
        // A scene without an effect is saved as an empty button object, checked below as button
        // "3".
        model->sceneAt(2)->setEffect(nullptr, false);
        const QString fileName = m_dir.filePath("saved.json");
        KeypadDocumentReader reader(false);
        QVERIFY(reader.saveFile(fileName));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Checks the indented layout: keys come sorted and nested with four spaces, so "ambient"
        // comes first with ambient_high as its first member.
        QVERIFY(text.contains("\n    \"ambient\": {\n        \"ambient_high\": 16,"));
        const QJsonObject saved = QJsonDocument::fromJson(text).object();
        QCOMPARE(saved.keys(), (QStringList{"ambient", "buttons", "config", "status", "support"}));
        QCOMPARE(saved.value("status").toObject(), object(R"({"active_button":0,"light_intensity":70})"));
        QCOMPARE(saved.value("support").toObject(),
                 object(R"({"buzzer_enabled":false,"prox_enabled":true,"startup_button":6})"));
        QCOMPARE(saved.value("ambient").toObject(),
                 object(R"({"ambient_high":16,"ambient_low":8,"ambient_nightlight":12,"nightlight_enabled":true})"));
        // The saved config is exactly ifconfigJson(false), which holds no ip member.
        QCOMPARE(saved.value("config").toObject(), settings()->ifconfigJson(false));
        QCOMPARE(saved.value("config").toObject().contains("ip"), false);
        const QJsonObject buttons = saved.value("buttons").toObject();
        QCOMPARE(buttons.keys(), (QStringList{"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(buttons.value("3").toObject(), QJsonObject());
        QCOMPARE(buttons.value("2").toObject(), model->sceneAt(1)->toJson());
    }

    // A file that cannot be opened (its folder is missing, or it is a
    // folder) is told as such.
    void saveFailureKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "missing-folder/saved.json";
        QTest::newRow("a folder") << "folder";
    }
    void saveFailureKeepsTheOldFile()
    {
        QFETCH(QString, name);
        // Creates "folder" so the "a folder" row names a directory. missing-folder is never
        // created.
        QVERIFY(QDir(m_dir.path()).mkpath("folder"));
        const QString fileName = m_dir.filePath(name);
        KeypadDocumentReader reader(false);
        QVERIFY(!reader.saveFile(fileName));
        QCOMPARE(m_warnings.size(), 1);
        QCOMPARE(m_warnings.at(0).first, QStringLiteral("Save Error"));
        QVERIFY2(m_warnings.at(0).second.startsWith("Cannot open file " + fileName + ":\n"),
                 qPrintable(m_warnings.at(0).second));
        // A failed open leaves no regular file at that name.
        QVERIFY(!QFileInfo(fileName).isFile());
    }

    // A file the disk takes only in part (full disk, file-size limit; the
    // file is smaller than a write buffer) fails the save with a warning that
    // says it could not be written, and why, and leaves the file saved
    // before whole. (The file opened: "Cannot open file" is not said.)
    void shortWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("reason");   // %1 the bytes written, %2 the file's size
        QTest::newRow("full disk: no byte fits") << 0 << "File too large";
        const QString cut = QStringLiteral("Only %1 of %2 bytes could be written: the disk is full or the file is too large");
        QTest::newRow("cut part-way") << 200 << cut;
        QTest::newRow("one byte short") << -1 << cut;
    }
    void shortWriteKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString fileName = dir.filePath("keypad.json");
        KeypadDocumentReader reader(false);
        // A full save first, to learn how large the file comes out.
        QVERIFY(reader.saveFile(dir.filePath("whole.json")));
        const qint64 size = QFileInfo(dir.filePath("whole.json")).size();
        QVERIFY(QFile::remove(dir.filePath("whole.json")));
        // Above 200 so the 200-byte limit cuts the file part-way. Below 16384 so the whole file
        // fits in one write buffer.
        QVERIFY(size > 200 && size < 16384);
        const QByteArray old("{ \"kept\": true }\n");
        {
            QFile file(fileName);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        m_warnings.clear();
        bool saved = true;
        {
            // The limit object lives only for this block, around the one save. A limit of -1 is
            // turned into size - 1, one byte short.
            const FileSizeLimit fileLimit(limit < 0 ? size - 1 : limit);
            QVERIFY(fileLimit.isSet());
            saved = reader.saveFile(fileName);
        }
        QVERIFY(!saved);
        QCOMPARE(m_warnings.size(), 1);
        QCOMPARE(m_warnings.at(0).first, QStringLiteral("Save Error"));
        // The warning reports as many bytes written as the limit allowed. A limit of 0 gives the
        // system's "File too large" text instead.
        const qint64 written = limit < 0 ? size - 1 : limit;
        QCOMPARE(m_warnings.at(0).second, QStringLiteral("Cannot write file %1:\n%2.")
                                              .arg(fileName, reason.contains(u'%') ? reason.arg(written).arg(size)
                                                                                   : reason));
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        // Besides the old file kept whole, no other file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keypad.json")});
    }
};

QTEST_GUILESS_MAIN(TestKeypadDocumentReader)
#include "tst_keypaddocumentreader.moc"
