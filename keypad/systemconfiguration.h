#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

// The program's copy of the keypad's settings: name, version, network and
// light-output settings, brightness, button mode and enabled buttons, buzzer,
// proximity sensor, start-up button, backlight and night light.
//
// Setters refuse values outside each setting's range with a debug line only,
// return without signals when nothing changes (unless noted) and take a
// trailing emitSignal flag that governs the change signal and
// configurationChanged(). The object lives on the user-interface thread;
// setBrightness may be called from any thread and runs on the object's
// thread (the caller waits for it), and the brightness may be read from any
// thread.
class SystemConfiguration : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SystemConfiguration)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString ipAddress READ ipAddress WRITE setIpAddress NOTIFY ipAddressChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(int VyrexMode READ vyrexMode WRITE setVyrexMode NOTIFY VyrexModeChanged)
    Q_PROPERTY(int lightsPerPort READ lightsPerPort WRITE setLightsPerPort NOTIFY lightsPerPortChanged)
    Q_PROPERTY(int numberOfPorts READ numberOfPorts WRITE setNumberOfPorts NOTIFY numberOfPortsChanged)
    Q_PROPERTY(int buttonMode READ buttonMode WRITE setButtonMode NOTIFY buttonModeChanged)
    Q_PROPERTY(bool buzzerState READ buzzerState WRITE setBuzzerState)
    Q_PROPERTY(int backlightBrightness READ backlightBrightness WRITE setBacklightBrightness)
    Q_PROPERTY(int backlightOnThreshold READ backlightOnThreshold WRITE setBacklightOnThreshold)
    Q_PROPERTY(int backlightOffThreshold READ backlightOffThreshold WRITE setBacklightOffThreshold)
    Q_PROPERTY(bool proximitySensorState READ proximitySensorState WRITE setProximitySensorState)
    Q_PROPERTY(bool scene1CheckBoxState READ scene1CheckBoxState WRITE setScene1CheckBoxState)
    Q_PROPERTY(bool scene2CheckBoxState READ scene2CheckBoxState WRITE setScene2CheckBoxState)
    Q_PROPERTY(bool scene3CheckBoxState READ scene3CheckBoxState WRITE setScene3CheckBoxState)
    Q_PROPERTY(bool scene4CheckBoxState READ scene4CheckBoxState WRITE setScene4CheckBoxState)
    Q_PROPERTY(bool scene5CheckBoxState READ scene5CheckBoxState WRITE setScene5CheckBoxState)
    Q_PROPERTY(bool scene6CheckBoxState READ scene6CheckBoxState WRITE setScene6CheckBoxState)
    Q_PROPERTY(bool downCheckBoxState READ downCheckBoxState WRITE setDownCheckBoxState)
    Q_PROPERTY(bool upCheckBoxState READ upCheckBoxState WRITE setUpCheckBoxState)
    Q_PROPERTY(bool lockOutCheckBoxState READ lockOutCheckBoxState WRITE setLockOutCheckBoxState
                   NOTIFY lockOutCheckBoxStateChanged)
    Q_PROPERTY(bool nightlightEnabled READ nightlightEnabled WRITE setNightLightEnabled)
    Q_PROPERTY(int nightlightBrightness READ nightlightBrightness WRITE setNightLightBrightness)
    Q_PROPERTY(int nightlightOnThreshold READ nightlightOnThreshold WRITE setNightLightOnThreshold)
    Q_PROPERTY(int nightlightOffThreshold READ nightlightOffThreshold WRITE setNightLightOffThreshold)

public:
    static SystemConfiguration *instance();

    QString name() const { return m_name; }
    QString ipAddress() const { return m_ipAddress; }
    // Whether the settings hold the configuration of the keypad at
    // `keypadAddress`: the settings are one keypad's at a time, the last one
    // read or written, and name it by its address.
    bool holdsKeypad(const QString &keypadAddress) const { return m_ipAddress == keypadAddress; }
    QString version() const { return m_version; }
    int universe() const { return m_universe; }
    int vyrexMode() const { return m_vyrexMode; }
    int lightsPerPort() const { return m_lightsPerPort; }
    int numberOfPorts() const { return m_numberOfPorts; }
    int brightness() const { return m_brightness.load(); }
    int buttonMode() const { return m_buttonMode; }
    bool buzzerState() const { return m_buzzer; }
    int activeSceneIndex() const { return m_activeSceneIndex; }
    int backlightBrightness() const { return m_backlightBrightness; }
    int backlightOnThreshold() const { return m_backlightOnThreshold; }
    int backlightOffThreshold() const { return m_backlightOffThreshold; }
    bool proximitySensorState() const { return m_proximitySensor; }
    int startupButton() const { return m_startupButton; }
    bool dmxUnicast() const { return m_dmxUnicast; }
    QString dmxUnicastIpAddress() const { return m_dmxUnicastIpAddress; }
    bool scene1CheckBoxState() const { return m_sceneEnabled[0].load(); }
    bool scene2CheckBoxState() const { return m_sceneEnabled[1].load(); }
    bool scene3CheckBoxState() const { return m_sceneEnabled[2].load(); }
    bool scene4CheckBoxState() const { return m_sceneEnabled[3].load(); }
    bool scene5CheckBoxState() const { return m_sceneEnabled[4].load(); }
    bool scene6CheckBoxState() const { return m_sceneEnabled[5].load(); }
    bool downCheckBoxState() const { return m_downEnabled.load(); }
    bool upCheckBoxState() const { return m_upEnabled.load(); }
    bool lockOutCheckBoxState() const { return m_lockOut; }
    bool nightlightEnabled() const { return m_nightLightEnabled; }
    int nightlightBrightness() const { return m_nightLightBrightness; }
    int nightlightOnThreshold() const { return m_nightLightOnThreshold; }
    int nightlightOffThreshold() const { return m_nightLightOffThreshold; }
    int fixtureClass() const { return m_fixtureClass; }

    // Enabled flag of scene index 0..5; other indices warn and give false.
    bool isSceneEnabled(int index) const;

    // The keypad's ifconfig document, and its compact text as a one-entry list.
    QJsonObject ifconfigJson(bool includeIp) const;
    QStringList ifconfigJsonText(bool includeIp) const;

public Q_SLOTS:
    void setName(const QString &name, bool emitSignal = true);
    void setIpAddress(const QString &address, bool emitSignal = true);
    void setVersion(const QString &version, bool emitSignal = true);
    void setUniverse(int universe, bool emitSignal = true);
    void setVyrexMode(int mode, bool emitSignal = true);
    void setLightsPerPort(int lights, bool emitSignal = true);
    void setNumberOfPorts(int ports, bool emitSignal = true);
    void setBrightness(int value, bool emitExternal = true, bool emitInternal = true);
    void setButtonMode(int mode, bool emitSignal = true);
    void setBuzzerState(bool on, bool emitSignal = true);
    void setProximitySensorState(bool on, bool emitSignal = true);
    void setDMXUnicast(bool on, bool emitSignal = true);
    void setDMXUnicastIpAddress(const QString &address, bool emitSignal = true);
    void setLockOutCheckBoxState(bool on, bool emitSignal = true);
    void setScene1CheckBoxState(bool state, bool emitSignal = true);
    void setScene2CheckBoxState(bool state, bool emitSignal = true);
    void setScene3CheckBoxState(bool state, bool emitSignal = true);
    void setScene4CheckBoxState(bool state, bool emitSignal = true);
    void setScene5CheckBoxState(bool state, bool emitSignal = true);
    void setScene6CheckBoxState(bool state, bool emitSignal = true);
    void setDownCheckBoxState(bool state, bool emitSignal = true);
    void setUpCheckBoxState(bool state, bool emitSignal = true);
    void setButtonEnabledState(int number, bool state, bool emitSignal = true);
    void setBacklightBrightness(int value, bool emitSignal = true);
    void setBacklightOnThreshold(int value, bool emitSignal = true);
    void setBacklightOffThreshold(int value, bool emitSignal = true);
    void setNightLightEnabled(bool on, bool emitSignal = true);
    void setNightLightBrightness(int value, bool emitSignal = true);
    void setNightLightOnThreshold(int value, bool emitSignal = true);
    void setNightLightOffThreshold(int value, bool emitSignal = true);
    void setStartupButton(int button, bool emitSignal = true);
    void setStartupButtonIndex(int index, bool emitSignal = true);
    void setFixtureClass(int fixtureClass, bool emitSignal = true);
    void setActiveSceneIndex(int number);
    void handleDiscovering();

Q_SIGNALS:
    void configurationChanged();
    void nameChanged(const QString &name);
    void ipAddressChanged(const QString &address);
    void universeChanged(int universe);
    void VyrexModeChanged(int mode);
    void lightsPerPortChanged(int lights);
    void numberOfPortsChanged(int ports);
    void brightnessChangedExternal(int value);
    void brightnessChangedInternal(int value);
    void buttonModeChanged(int mode);
    void DMXUnicastIpAddressChanged(const QString &address);
    void lockOutCheckBoxStateChanged(bool on);
    void sceneCheckBoxStateChanged(bool state, int index);

private Q_SLOTS:
    void applyHandedOverBrightness();

private:
    SystemConfiguration();

    void applyBrightness(int value, bool emitExternal, bool emitInternal);
    // Stores an enabled flag reported under button index `index`.
    void setEnabledFlag(std::atomic<bool> &flag, int index, bool state, bool emitSignal, bool announceAlways);
    // Stores a level 0..255; false (with the debug line) when out of range or unchanged.
    bool storeLevel(int &member, int value, const char *refusal);
    void announce(bool emitSignal);

    QString m_name;
    QString m_ipAddress;
    QString m_version;
    int m_universe = 0;
    int m_vyrexMode = 1;
    int m_lightsPerPort = 1;
    int m_numberOfPorts = 1;
    std::atomic<int> m_brightness{0};
    int m_buttonMode = -1;
    bool m_buzzer = false;
    int m_activeSceneIndex = -1;
    int m_backlightBrightness = 0;
    int m_backlightOnThreshold;
    int m_backlightOffThreshold;
    bool m_proximitySensor = false;
    int m_startupButton;
    bool m_dmxUnicast = false;
    QString m_dmxUnicastIpAddress;
    // Read by the control panel's thread too.
    std::array<std::atomic<bool>, 6> m_sceneEnabled{true, true, true, true, true, true};
    std::atomic<bool> m_downEnabled{true};
    std::atomic<bool> m_upEnabled{true};
    bool m_lockOut = false;
    bool m_nightLightEnabled = true;
    int m_nightLightBrightness;
    int m_nightLightOnThreshold;
    int m_nightLightOffThreshold;
    int m_fixtureClass = 0;

    // Brightness changes handed over from other threads: tickets issued and
    // the highest one applied.
    struct BrightnessHandOver
    {
        int value;
        bool emitExternal;
        bool emitInternal;
        qulonglong ticket;
    };
    std::mutex m_handOverLock;
    QList<BrightnessHandOver> m_handOvers;
    qulonglong m_handOverIssued = 0;
    std::condition_variable m_handOverDone;
    qulonglong m_handOverApplied = 0;
};
