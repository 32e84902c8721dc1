// The keypad settings: every range, the signal rules of the setters and the
// ifconfig document.
#include "systemconfiguration.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Checks the keypad settings object from SystemConfiguration::instance(): the accepted bounds of
// each ranged setter and the debug line it logs on refusal, which setters raise
// configurationChanged and which raise only their own signal, the scene enabled flags and the
// indices they report, and the ifconfig JSON document. Every slot uses the same object, so a slot
// sees whatever values the slots before it left, and several slots first set a known starting
// value. The name table lets one data-driven slot cover all thirteen ranged settings through a
// setter and getter pair. Signal rules are counted with QSignalSpy, and each expected debug line
// is declared with QTest::ignoreMessage before the call that logs it; a declared message that
// never arrives fails the slot.
struct RangeSetting
{
    std::function<void(int)> set;
    std::function<int()> get;
};

// Every slot goes through this, so state set by one slot carries into the next.
SystemConfiguration *settings() { return SystemConfiguration::instance(); }

// Maps a data row's setting name to its setter and getter. An unknown name yields a default
// RangeSetting whose std::function members are empty, which ranges() checks with QVERIFY(s.set)
// because calling an empty std::function throws.
RangeSetting rangeSetting(const QString &name)
{
    SystemConfiguration *s = settings();
    // Function-local static: built on the first call only, so every lambda keeps the pointer taken
    // at that first call.
    static const QHash<QString, RangeSetting> table = {
        {"universe", {[s](int v) { s->setUniverse(v); }, [s] { return s->universe(); }}},
        {"Vyrex mode", {[s](int v) { s->setVyrexMode(v); }, [s] { return s->vyrexMode(); }}},
        {"lights per port", {[s](int v) { s->setLightsPerPort(v); }, [s] { return s->lightsPerPort(); }}},
        {"ports", {[s](int v) { s->setNumberOfPorts(v); }, [s] { return s->numberOfPorts(); }}},
        {"brightness", {[s](int v) { s->setBrightness(v); }, [s] { return s->brightness(); }}},
        {"button mode", {[s](int v) { s->setButtonMode(v); }, [s] { return s->buttonMode(); }}},
        {"backlight", {[s](int v) { s->setBacklightBrightness(v); }, [s] { return s->backlightBrightness(); }}},
        {"backlight on", {[s](int v) { s->setBacklightOnThreshold(v); }, [s] { return s->backlightOnThreshold(); }}},
        {"backlight off",
         {[s](int v) { s->setBacklightOffThreshold(v); }, [s] { return s->backlightOffThreshold(); }}},
        {"night light", {[s](int v) { s->setNightLightBrightness(v); }, [s] { return s->nightlightBrightness(); }}},
        {"night light on",
         {[s](int v) { s->setNightLightOnThreshold(v); }, [s] { return s->nightlightOnThreshold(); }}},
        {"night light off",
         {[s](int v) { s->setNightLightOffThreshold(v); }, [s] { return s->nightlightOffThreshold(); }}},
        {"startup button", {[s](int v) { s->setStartupButton(v); }, [s] { return s->startupButton(); }}},
    };
    // QHash::value returns a default-constructed RangeSetting for a name not in the table.
    return table.value(name);
}

} // namespace

class TestSystemConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValues()
    {
        // Read before any test changes them (this slot runs first).
        QCOMPARE(settings()->universe(), 0);
        QCOMPARE(settings()->vyrexMode(), 1);
        QCOMPARE(settings()->brightness(), 0);
        // Button mode starts at -1, a value its own setter refuses, since ranges accepts only 1 to
        // 3.
        QCOMPARE(settings()->buttonMode(), -1);
        QCOMPARE(settings()->activeSceneIndex(), -1);
        QCOMPARE(settings()->backlightOnThreshold(), 0);
        QCOMPARE(settings()->backlightOffThreshold(), 0);
        QCOMPARE(settings()->startupButton(), 1);
        QCOMPARE(settings()->nightlightEnabled(), true);
        QCOMPARE(settings()->nightlightBrightness(), 15);
        QCOMPARE(settings()->nightlightOnThreshold(), 9);
        QCOMPARE(settings()->nightlightOffThreshold(), 15);
        QCOMPARE(settings()->version(), QStringLiteral("Not Available"));
        // Six scene flags, indices 0 to 5, all start enabled.
        for (int i = 0; i < 6; ++i)
            QVERIFY(settings()->isSceneEnabled(i));
        QCOMPARE(settings()->lockOutCheckBoxState(), false);
    }

    // One row per table entry; low and high are the inclusive bounds the setter stores.
    void ranges_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("refusal");   // debug line, %1 the value; empty: silent
        QTest::newRow("universe") << "universe" << 0 << 255 << "setUniverse passed bad value: %1";
        QTest::newRow("Vyrex mode") << "Vyrex mode" << 1 << 2 << "in setVyrexMode: received %1, should get 1 or 2 only";
        QTest::newRow("lights per port") << "lights per port" << 1 << 170 << "in setLightsPerPort(): bad value: %1";
        QTest::newRow("ports") << "ports" << 1 << 16 << "in setNumberOfPorts(): passed bad value %1";
        QTest::newRow("brightness") << "brightness" << 5 << 255 << "in setBrightness(): passed bad value: %1";
        // This refusal has no %1, so ranges() passes it to ignoreMessage unchanged.
        QTest::newRow("button mode") << "button mode" << 1 << 3 << "in setButtonMode: received bad value from caller.";
        QTest::newRow("backlight") << "backlight" << 0 << 255 << "in setBacklightBrightness: received bad value:%1";
        QTest::newRow("backlight on") << "backlight on" << 0 << 255 << " received bad value:%1";
        QTest::newRow("backlight off") << "backlight off" << 0 << 255 << " received bad value:%1";
        QTest::newRow("night light") << "night light" << 0 << 255 << "setNightLightBrightness received bad value:%1";
        QTest::newRow("night light on") << "night light on" << 0 << 255
                                        << "setNightLightOnThreshold received bad value:%1";
        QTest::newRow("night light off") << "night light off" << 0 << 255
                                         << "setNightLightOffThreshold received bad value:%1";
        // Empty refusal: the startup button refuses out-of-range values without logging, so no
        // message is declared.
        QTest::newRow("startup button") << "startup button" << 1 << 7 << QString();
    }
    // Sets high first and low last, so low is the stored value when the two out-of-range values
    // are tried; each must leave low in place and raise no configurationChanged. Brightness
    // example: 255 then 5 are stored, then 4 and 256 are refused with "in setBrightness(): passed
    // bad value: 4" and "...: 256", and brightness() stays 5.
    void ranges()
    {
        QFETCH(QString, setting);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, refusal);
        const RangeSetting s = rangeSetting(setting);
        QVERIFY(s.set);
        s.set(high);
        QCOMPARE(s.get(), high);
        s.set(low);
        QCOMPARE(s.get(), low);
        for (const int bad : {low - 1, high + 1}) {
            if (!refusal.isEmpty())
                QTest::ignoreMessage(QtDebugMsg,
                                     qPrintable(refusal.contains("%1") ? refusal.arg(bad) : refusal));
            // A fresh spy for each bad value, so a count of zero belongs to that single call.
            QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
            s.set(bad);
            QCOMPARE(s.get(), low);
            QCOMPARE(changed.count(), 0);
        }
    }

    // 0 to 54 are stored as given; anything outside, such as 55, 60 or -3, is stored as 0.
    void fixtureClass_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 54 << 54;
        QTest::newRow("above") << 60 << 0;
        QTest::newRow("just above") << 55 << 0;
        QTest::newRow("negative") << -3 << 0;
    }
    void fixtureClass()
    {
        QFETCH(int, value);
        QFETCH(int, stored);
        // Storing 7 first means a read of 0 proves the out-of-range value reset the class rather
        // than left an older 0.
        settings()->setFixtureClass(7);
        settings()->setFixtureClass(value);
        QCOMPARE(settings()->fixtureClass(), stored);
    }

    void buttonModeWithoutConfigurationChange()
    {
        // Start from 1 so the next call is a real change.
        settings()->setButtonMode(1);
        QSignalSpy mode(settings(), &SystemConfiguration::buttonModeChanged);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        // A false second argument still emits buttonModeChanged with the new value but keeps
        // configurationChanged quiet.
        settings()->setButtonMode(2, false);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(mode.at(0).at(0).toInt(), 2);
        QCOMPARE(changed.count(), 0);
        settings()->setButtonMode(2);   // unchanged: nothing
        QCOMPARE(mode.count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    // Setting scene 3 to the value it already holds emits no state signal, yet a true second
    // argument still raises configurationChanged once; with false, nothing at all.
    void unchangedSceneStillAnnounced()
    {
        settings()->setScene3CheckBoxState(true);
        QSignalSpy state(settings(), &SystemConfiguration::sceneCheckBoxStateChanged);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        settings()->setScene3CheckBoxState(true, true);
        QCOMPARE(state.count(), 0);
        QCOMPARE(changed.count(), 1);
        settings()->setScene3CheckBoxState(true, false);
        QCOMPARE(changed.count(), 1);
    }

    // Down reports index 4, the same as scene 5, and up reports 5, the same as scene 6.
    void enabledFlagIndices_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("index");
        QTest::newRow("scene 1") << "setScene1CheckBoxState" << 0;
        QTest::newRow("scene 4") << "setScene4CheckBoxState" << 3;
        QTest::newRow("scene 6") << "setScene6CheckBoxState" << 5;
        QTest::newRow("down") << "setDownCheckBoxState" << 4;
        QTest::newRow("up") << "setUpCheckBoxState" << 5;
    }
    // The setter is called by name through the meta-object, so each one listed in the data must be
    // invokable. The signal carries the new state first and the index second. Setting false then
    // true leaves the flag enabled for later slots.
    void enabledFlagIndices()
    {
        QFETCH(QString, setter);
        QFETCH(int, index);
        QSignalSpy state(settings(), &SystemConfiguration::sceneCheckBoxStateChanged);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        QVERIFY(QMetaObject::invokeMethod(settings(), setter.toLatin1().constData(), Q_ARG(bool, false)));
        // One emission after false also shows the flag was enabled when this slot started.
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
        QCOMPARE(state.at(0).at(1).toInt(), index);
        QCOMPARE(changed.count(), 1);
        QVERIFY(QMetaObject::invokeMethod(settings(), setter.toLatin1().constData(), Q_ARG(bool, true)));
        QCOMPARE(state.count(), 2);
        QCOMPARE(state.at(1).at(0).toBool(), true);
    }

    void buttonEnabledState()
    {
        // Takes a 1-based button number: button 2 is scene index 1.
        settings()->setButtonEnabledState(2, false);
        QCOMPARE(settings()->isSceneEnabled(1), false);
        settings()->setButtonEnabledState(2, true);
        QCOMPARE(settings()->isSceneEnabled(1), true);
        QTest::ignoreMessage(QtDebugMsg, "in setButtonEnabledState: received bad buttonIndex from caller.");
        // Button 7 is outside 1 to 6 and is refused with the declared debug line.
        settings()->setButtonEnabledState(7, false);
    }

    // Discovery re-enables the flags; only scene 2 (index 1) and up (index 5) are off, so exactly
    // two state signals arrive in index order, and none of them raises configurationChanged.
    void discoveringEnablesEverything()
    {
        settings()->setScene2CheckBoxState(false);
        settings()->setUpCheckBoxState(false);
        QSignalSpy state(settings(), &SystemConfiguration::sceneCheckBoxStateChanged);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        settings()->handleDiscovering();
        QCOMPARE(state.count(), 2);
        QCOMPARE(state.at(0).at(1).toInt(), 1);
        QCOMPARE(state.at(1).at(1).toInt(), 5);
        QCOMPARE(changed.count(), 0);
        QVERIFY(settings()->upCheckBoxState());
    }

    // Takes a 0-based index, so index 2 stores startup button 3, and configurationChanged fires
    // even with a false second argument.
    void startupButtonIndexAlwaysAnnounced()
    {
        settings()->setStartupButton(1);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        settings()->setStartupButtonIndex(2, false);
        QCOMPARE(settings()->startupButton(), 3);
        QCOMPARE(changed.count(), 1);
        settings()->setStartupButtonIndex(7);   // outside 0..6: ignored
        QCOMPARE(settings()->startupButton(), 3);
        QCOMPARE(changed.count(), 1);
    }

    // The two flags choose the signal: (true, false) emits only brightnessChangedExternal, (false,
    // true) only brightnessChangedInternal; repeating 130 emits nothing, and no call raises
    // configurationChanged.
    void brightnessSignals()
    {
        settings()->setBrightness(100);
        QSignalSpy external(settings(), &SystemConfiguration::brightnessChangedExternal);
        QSignalSpy internal(settings(), &SystemConfiguration::brightnessChangedInternal);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        settings()->setBrightness(120, true, false);
        settings()->setBrightness(130, false, true);
        settings()->setBrightness(130);
        QCOMPARE(external.count(), 1);
        QCOMPARE(external.at(0).at(0).toInt(), 120);
        QCOMPARE(internal.count(), 1);
        QCOMPARE(internal.at(0).at(0).toInt(), 130);
        QCOMPARE(changed.count(), 0);
    }

    void lockOutAlwaysSignalsItsState()
    {
        QSignalSpy lockOut(settings(), &SystemConfiguration::lockOutCheckBoxStateChanged);
        QSignalSpy changed(settings(), &SystemConfiguration::configurationChanged);
        // With a false second argument only the lock-out signal fires; the default call below
        // raises both.
        settings()->setLockOutCheckBoxState(true, false);
        QCOMPARE(lockOut.count(), 1);
        QCOMPARE(changed.count(), 0);
        settings()->setLockOutCheckBoxState(false);
        QCOMPARE(lockOut.count(), 2);
        QCOMPARE(changed.count(), 1);
    }

    // QObject::setProperty returns true only for a declared, writable property, so these checks
    // also prove name and lightsPerPort are exposed to the meta-object system.
    void propertiesWriteWithSignals()
    {
        QSignalSpy name(settings(), &SystemConfiguration::nameChanged);
        QVERIFY(settings()->setProperty("name", QStringLiteral("Lobby")));
        QCOMPARE(settings()->name(), QStringLiteral("Lobby"));
        QCOMPARE(name.count(), 1);
        QVERIFY(settings()->setProperty("lightsPerPort", 42));
        QCOMPARE(settings()->property("lightsPerPort").toInt(), 42);
    }

    // Takes a 1-based scene number: 4 stores index 3; 7 and 0 fall outside 1 to 6 and leave 3 in
    // place.
    void activeSceneIndex()
    {
        settings()->setActiveSceneIndex(4);
        QCOMPARE(settings()->activeSceneIndex(), 3);
        settings()->setActiveSceneIndex(7);
        settings()->setActiveSceneIndex(0);
        QCOMPARE(settings()->activeSceneIndex(), 3);
    }

    // An index outside 0 to 5 logs a warning with the index plus one and returns false: -1 is
    // reported as scene 0 and 6 as scene 7.
    void sceneEnabledWarning()
    {
        QTest::ignoreMessage(QtDebugMsg, "warning: system config asked if scene 0 is enabled.");
        QCOMPARE(settings()->isSceneEnabled(-1), false);
        QTest::ignoreMessage(QtDebugMsg, "warning: system config asked if scene 7 is enabled.");
        QCOMPARE(settings()->isSceneEnabled(6), false);
    }

    void ifconfig_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("number");
        QTest::newRow("10.0.0.2") << "10.0.0.2" << qint64(0x0200000A);
        QTest::newRow("high octet negative") << "192.168.1.200" << qint64(qint32(0xC801A8C0u));
        QTest::newRow("not an address") << "keypad" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }
    void ifconfig()
    {
        QFETCH(QString, address);
        QFETCH(qint64, number);
        settings()->setName(QStringLiteral("Hall"));
        settings()->setIpAddress(QStringLiteral("198.18.0.7"));
        settings()->setUniverse(3);
        settings()->setVyrexMode(2);
        settings()->setNumberOfPorts(4);
        settings()->setLightsPerPort(20);
        settings()->setButtonMode(3);
        settings()->setFixtureClass(12);
        settings()->setLockOutCheckBoxState(true);
        settings()->setDMXUnicast(true);
        settings()->setDMXUnicastIpAddress(address);
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Saving Unicast address as: " + QString::number(number)));
        // With false the document has no "ip" key; with unicast on it carries dmx_unicast_ip, ten
        // keys in all.
        const QJsonObject json = settings()->ifconfigJson(false);
        QCOMPARE(json.value("dmx_unicast_ip").toDouble(), double(number));
        QCOMPARE(json.contains("ip"), false);
        QCOMPARE(json.value("id_string").toString(), QStringLiteral("Hall"));
        QCOMPARE(json.value("universe").toInt(), 3);
        QCOMPARE(json.value("vyrex_version").toInt(), 2);
        QCOMPARE(json.value("num_ports").toInt(), 4);
        QCOMPARE(json.value("num_lights").toInt(), 20);
        QCOMPARE(json.value("ui_mode").toInt(), 3);
        QCOMPARE(json.value("tonalock_profile").toInt(), 12);
        QCOMPARE(json.value("lock_out").toBool(), true);
        QCOMPARE(json.value("dmx_unicast").toBool(), true);
        QCOMPARE(json.size(), 10);
    }

    void ifconfigWithoutUnicast()
    {
        settings()->setDMXUnicast(false);
        // With true the "ip" key appears and holds ipAddress(); with unicast off there is no
        // dmx_unicast_ip key.
        const QJsonObject json = settings()->ifconfigJson(true);
        QCOMPARE(json.contains("dmx_unicast_ip"), false);
        QCOMPARE(json.value("ip").toString(), settings()->ipAddress());
        // Returns the document as one compact line, with no spaces between keys and values.
        const QStringList text = settings()->ifconfigJsonText(false);
        QCOMPARE(text.size(), 1);
        QVERIFY(!text.first().contains(' '));
        QVERIFY(text.first().contains("\"dmx_unicast\":false"));
    }
};

// Runs the private slots in declaration order, which is what lets initialValues read the settings
// before any other slot changes them.
QTEST_GUILESS_MAIN(TestSystemConfiguration)
#include "tst_systemconfiguration.moc"
