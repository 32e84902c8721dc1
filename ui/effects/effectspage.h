#pragma once

#include "framerequest.h"
#include "zvcolor.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

class CustomRainbowEffect;
class DeviceClock;
class Effect;
class EffectEngine;
class FixedColorEffect;
class Group;
class KalveraEffectsPage;
class Light;
class MapModel;
class MetaEffect;
class NetworkActivity;
class NotificationBanner;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class StandardEffectsPage;
class StreakEffect;
class SweepEffect;

// Page 3 of the main window: a live effect on the lights selected in the
// device tree. A stack holds the standard effects page (four effects and
// their editors) and the keypad effects page, which takes over while the
// only selected controller is a wall keypad.
//
// Behind the standard page one effect engine renders a meta effect holding
// one of four preview effects into the selection group (the selected
// lights). After every frame the map model emits DMX frames, port outputs
// and USB buffers (FrameRequest::kForwardedKinds: its broadcast, sACN and
// Art-Net requests have no receiver, and lights only they carry are told as
// dark); the page forwards them to the task bus only while the
// selection is ready (every light has its address and output properties
// read, or hangs on a USB supply) and no discovery of the selection runs,
// port outputs only for the selected (supply, port) pairs, USB buffers only
// while the page is current. The engine runs only while the page is current
// (or after an effect was chosen). The page pauses device control of the
// supplies it drives, or their light output while they cannot be driven,
// and resumes what it paused when the selection moves away or the page is
// left. A deletion in the model rebuilds the selection group and
// recompiles the previews before the next frame renders.
class EffectsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(EffectsPage)

public:
    using PortSet = QSet<QPair<quint64, int>>;

    static inline const QString kIncompleteText = QStringLiteral(
        "Scan for properties on this device is incomplete. Please wait until current scan is complete or try to "
        "read from device again");
    static inline const QString kReadAllText = QStringLiteral("Read all properties");
    static inline const QString kNoOutputText = QStringLiteral("Selected item(s) have no output channels.");
    static inline const QString kOutsideUniverseText = QStringLiteral(
        "%1 of the selected fixtures have channels outside 1 to 512 and stay dark. Give them a DMX address "
        "on the Settings or Address page that fits their channels.");
    static inline const QString kSupplySendsNothingText = QStringLiteral(
        "%1 of the selected fixtures are on a supply or port that sends them no light data and stay dark. "
        "Light data goes to single supplies and USB interfaces only, never by broadcast, sACN or Art-Net. "
        "Discover the supply or read its properties, and check the fixtures' ports.");
    static inline const QString kSelectionGroupName = QStringLiteral("SLV Selection Group");
    static constexpr quint64 kSelectionGroupUid = 21317;
    static constexpr int kSelectionGroupType = 1;
    static constexpr quint8 kDefaultFrameRate = 40;
    static constexpr int kStandardPage = 0;
    static constexpr int kKeypadPage = 1;

    explicit EffectsPage(QWidget *parent = nullptr);
    ~EffectsPage() override;

    // Seams for tests, before setMapModel: the clock of the frame timer
    // (null: the process-wide clock) and the task bus the page talks to.
    void setClock(DeviceClock *clock) { m_clock = clock; }
    void setActivity(NetworkActivity *activity);

    void setMapModel(MapModel *model);
    // Frames per second of the engine setMapModel builds; an engine that
    // exists keeps its interval. 0 is refused.
    void setFrameRate(quint8 framesPerSecond);
    void setActive(bool active);
    void stopEffectEngine(bool stop);

    // State for the main window and tests.
    bool isActive() const { return m_active; }
    bool isReady() const { return m_ready; }
    bool hasLights() const { return m_hasLights; }
    int lightsOutsideUniverse() const { return m_lightsOutsideUniverse; }
    int lightsOnSilentSupplies() const { return m_lightsOnSilentSupplies; }
    bool isKeypadSelected() const { return m_keypadSelected; }
    bool isDiscoveryActive() const { return m_discoveryActive; }
    quint8 frameRate() const { return m_frameRate; }
    PortSet selectedPorts() const { return m_selectedPorts; }
    EffectEngine *engine() const { return m_engine; }
    MetaEffect *metaEffect() const { return m_metaEffect; }
    Effect *currentPreview() const { return m_currentPreview; }
    FixedColorEffect *fixedColorPreview() const { return m_fixedColorPreview; }
    CustomRainbowEffect *customRainbowPreview() const { return m_customRainbowPreview; }
    SweepEffect *sweepPreview() const { return m_sweepPreview; }
    StreakEffect *streakPreview() const { return m_streakPreview; }
    Group *selectionGroup() const;
    StandardEffectsPage *standardEffectsPage() const { return m_standardEffects; }
    KalveraEffectsPage *kalveraEffectsPage() const { return m_kalveraEffects; }
    QStackedWidget *stack() const { return m_effectsPageStack; }
    NotificationBanner *banner() const { return m_banner; }

public Q_SLOTS:
    // The map builder's change of a supply: the selection is resolved again.
    void refreshCurrentPage();
    void handleDiscoveryOnSelectedEnd(bool active);
    void onStatusClicked();
    void handleSelectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> controllers,
                                      QStringList networks);

    void handleStandardEffectIndexChanged(int index);
    void handleFixedColorChanged(ZVColor color);
    void handleCustomRainbowChanged(QString palette, int speed, int width);
    void handleSweepChanged(ZVColor foreground, ZVColor background, int duration, bool reverse);
    void handleStreakChanged(ZVColor background, ZVColor pulse, int duration, int pulseWidth, int forwardTailWidth,
                             int reverseTailWidth, bool reverse, bool wrap);

    void handleSendDmxFrame(const QString &ip, quint16 startCode, quint16 timerVal, const QByteArray &dmxData);
    void handleSendPortOut(const QString &ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                           const QByteArray &dmxData);
    void handleSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, const QByteArray &buffer);
    void handleClearedMap();

Q_SIGNALS:
    void signalPropertiesCompiled();
    void signalAddressablePortChanged(quint64 cid, QList<quint8> port);
    void signalClearAddressableState();
    void signalPauseDeviceControl(QStringList ipAddresses);
    void signalResumeDeviceControl(QStringList ipAddressList);
    void signalPauseLightControl(QStringList ipAddresses);
    void signalResumeLightControl(QStringList ipAddressList);

private:
    // What the stored selection resolves to in the model now.
    struct Resolved
    {
        QSet<Light *> lights;
        PortSet ports;
    };

    void buildForm();
    void connectStandardPage();
    void forwardRequestsOf(FrameRequest::Kind kind);
    void buildEffectEngine();
    void createSelectionGroup();
    void createPreviews();
    void compilePreviews();
    void rebuildSelection();
    void updateBannerAndStack();
    void setBannerText(const QString &text, const QString &detail);
    Resolved resolveSelection() const;
    void addSupply(quint64 uid, int portIndex, Resolved &resolved) const;
    bool selectionReady(const QSet<Light *> &lights) const;
    void setGroupLights(const QSet<Light *> &lights);
    void applySelectionChange();
    void announceAddressablePorts();
    QStringList addressesOf(const PortSet &ports) const;
    void driveOrPause(const QStringList &addresses);
    void resumeWhatWasPaused(const QStringList &addresses);
    void emitPauseDevice(const QStringList &addresses);
    void emitPauseLight(const QStringList &addresses);
    bool canForward() const;
    void rebuildForwardKeys() const;
    void ensureCurrentStructure();
    void scheduleStructureCheck();
    void handleEngineFrame();

    QVBoxLayout *m_verticalLayout = nullptr;
    QHBoxLayout *m_bannerRow = nullptr;
    QStackedWidget *m_effectsPageStack = nullptr;
    StandardEffectsPage *m_standardEffects = nullptr;
    KalveraEffectsPage *m_kalveraEffects = nullptr;

    MapModel *m_model = nullptr;
    DeviceClock *m_clock = nullptr;
    QStringList m_propertyCategories{QStringLiteral("address"), QStringLiteral("output")};
    PortSet m_selectedPorts;
    PortSet m_previousAndCurrentPorts;
    EffectEngine *m_engine = nullptr;
    MetaEffect *m_metaEffect = nullptr;
    FixedColorEffect *m_fixedColorPreview = nullptr;
    SweepEffect *m_sweepPreview = nullptr;
    StreakEffect *m_streakPreview = nullptr;
    Effect *m_currentPreview = nullptr;
    CustomRainbowEffect *m_customRainbowPreview = nullptr;
    QPointer<Group> m_selectionGroup;
    quint8 m_frameRate = kDefaultFrameRate;
    NetworkActivity *m_activity = nullptr;
    NotificationBanner *m_banner = nullptr;
    bool m_active = false;
    QList<quint64> m_selectedLights;
    QList<std::pair<quint64, int>> m_selectedControllers;
    QStringList m_selectedNetworks;
    bool m_ready = false;
    bool m_hasLights = false;
    // Selected lights whose channels lie outside the universe (they stay dark).
    int m_lightsOutsideUniverse = 0;
    int m_lightsOnSilentSupplies = 0;
    bool m_discoveryActive = false;
    bool m_keypadSelected = false;

    // Addresses whose device control or light output this page paused.
    QStringList m_deviceControlPaused;
    QStringList m_lightControlPaused;
    // The structure generation the group and previews were built under.
    quint64 m_builtGeneration = 0;
    bool m_structureCheckQueued = false;
    // Keys of what is forwarded: (address, 1-based port) of the selected
    // ports and (serial number, port index) of their USB supplies; rebuilt
    // when the selection or a supply changed.
    mutable QSet<QPair<QString, int>> m_portOutKeys;
    mutable QSet<QPair<quint64, int>> m_usbKeys;
    mutable bool m_forwardKeysStale = true;
    mutable quint64 m_forwardKeysGeneration = 0;
};
