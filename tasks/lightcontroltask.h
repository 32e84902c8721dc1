#pragma once

#include "lightoutputsender.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

class QTimer;

// The one object that puts live light data on the wire. It lives on a thread
// of its own for the whole run of the program and is driven by the page the
// main window shows:
//   0 device settings: nothing is sent once the last interfaces are blacked out;
//   1 addressing: the selected fixtures are identified one after the other
//     (one identify message per interface per 250 ms tick);
//   2 channel test: the stored frame goes to the current interfaces every 25 ms;
//   3 effects: the supplies' send requests are passed on as they come.
// Every page change blacks out the interfaces that were current (five zero
// frames 25 ms apart, then signalStop with their addresses); leaving page 1
// switches the identified fixtures off again, one per 250 ms, and no light
// data goes out until that has finished.
//
// Every slot runs on the task's thread (queued from the task bus) except
// pause and resume, which the bus calls directly from the GUI thread; the
// paused addresses are therefore guarded by a lock. Output goes through a
// LightOutputSender, so tests can record it.
class LightControlTask : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(LightControlTask)

public:
    enum LightControlType { SEND_LIGHT_DATA = 0, IDENTIFY_LIGHT = 1 };
    Q_ENUM(LightControlType)

    enum InterfaceType { ETHERNET = 0, USB = 1 };
    Q_ENUM(InterfaceType)

    enum InterfaceProtocol { Vyrex_v1 = 1, Vyrex_v2 = 2 };
    Q_ENUM(InterfaceProtocol)

    // One receiver of light data: a network supply's port or a USB device's port.
    struct OutputInterface
    {
        QString address;             // IP address text; a USB device's uid in decimal
        quint64 serialNumber = 0;
        int universe = 0;            // carried, not used by the task
        InterfaceType interfaceType = ETHERNET;
        InterfaceProtocol protocol = Vyrex_v2;
        quint8 port = 1;             // 1-based
        bool rdm = false;            // identify with the RDM form (setIdentify's useHighlight)

        // Universe and RDM flag are not compared.
        bool operator==(const OutputInterface &other) const;
        bool operator!=(const OutputInterface &other) const { return !(*this == other); }
    };

    // Timer intervals (precise timers).
    static constexpr int kFrameIntervalMs = 25;
    static constexpr int kIdentifyFrameIntervalMs = 250;
    static constexpr int kBlackOutIntervalMs = 25;
    static constexpr int kIdentifyOffIntervalMs = 250;
    // Object names of the three timers, by which the tests find the real
    // timers to count their time-outs.
    static inline const QString kFrameTimerName = QStringLiteral("frameTimer");
    static inline const QString kBlackOutTimerName = QStringLiteral("blackOutTimer");
    static inline const QString kIdentifyOffTimerName = QStringLiteral("identifyOffTimer");
    // A black-out sends this many zero frames and finishes on the next tick.
    static constexpr int kBlackFrameCount = 5;
    static constexpr int kBlackFrameSize = 512;
    // Universe of a whole DMX-out frame to a v1 supply (all ones).
    static constexpr quint32 kAllUniverses = 0xFFFFFFFF;
    // The part of a supply's port flags that a port output carries.
    static constexpr quint16 kPortOutFlagsMask = 0x00FF;
    // No page handled yet.
    static constexpr int kNoPage = -1;
    // Page-3 requests report signalStart at most this often while nothing changes.
    static constexpr int kRequestStartIntervalMs = 25;
    // How often stopSending looks whether a send is still under way.
    static constexpr int kStopPollMs = 1;

    static inline const QString kEndedLog = QStringLiteral("[INTERNAL][APP-TASK] Send light data Ended");
    static inline const QString kEndedStatus = QStringLiteral("Ended");

    // Sends through the process-wide light-data and USB interfaces.
    explicit LightControlTask(LightControlType controlType, QObject *parent = nullptr);
    // Sends through the given sender (tests).
    LightControlTask(LightControlType controlType, std::shared_ptr<LightOutputSender> sender,
                     QObject *parent = nullptr);
    ~LightControlTask() override;

    int getTaskId() const { return m_taskId; }
    LightControlType getControlType() const { return m_controlType; }

    // From now on nothing more is sent. Waits up to timeoutMs for a send in
    // progress (a USB call may block) and returns false when one still runs.
    // Callable from any thread; the program's shutdown path.
    bool stopSending(int timeoutMs);
    // The paused addresses (any thread).
    QStringList pausedAddresses() const;

    // Timer state, read on the task's thread (tests).
    bool isFrameTimerActive() const;
    bool isBlackOutTimerActive() const;
    bool isIdentifyOffTimerActive() const;
    int frameTimerInterval() const;
    int blackFrameCounter() const { return m_blackFrameCounter; }
    QList<OutputInterface> currentInterfaces() const { return m_currentInterfaces; }
    QList<OutputInterface> blackOutInterfaces() const { return m_blackOutInterfaces; }
    QStringList selectedAddresses() const { return m_selectedAddresses; }
    QHash<QString, QList<quint64>> identifyOffQueue() const { return m_identifyOffQueue; }
    int identifyCounter(quint64 fixture) const;

public Q_SLOTS:
    void start();
    // Stops the three timers (task thread); the shutdown path.
    void stopTimers();
    void pause(const QStringList &ipAddressList);
    void pause();
    void resume(const QStringList &ipAddressList);
    void resume();
    void handleToggleLightOutput(bool onOff);
    void handleActivePageIndex(int activePageIndex);
    void handleOutputInterfaceForLightOutput(const QList<LightControlTask::OutputInterface> &outputInterfaceList);
    void handleSelectedFixturesForLightOutput(const QList<quint64> &fixtureList);
    void handleDeselectedFixturesForLightOutput(const QHash<QString, QList<quint64>> &fixtureList);
    void handleFrameDataForLightOutput(const QByteArray &lightData);
    void handleSendDmxFrame(const QString &ip, ushort startCode, ushort timerVal, const QByteArray &dmxData);
    void handleSendBroadcastDmxFrame(uint universe, uchar startCode, ushort timerVal, const QByteArray &dmxData);
    void handleSendPortOut(const QString &ip, uint universe, uchar port, ushort flags, ushort startCode,
                           const QByteArray &dmxData);
    void handleSendBroadcastPortOut(uint universe, uchar port, ushort flags, ushort startCode,
                                    const QByteArray &dmxData);
    void handleSendPortOutSync();
    void handleSendBufferByUSBPortIndex(qulonglong serialNumber, int port, const QByteArray &dmxData);

Q_SIGNALS:
    void signalStart(LightControlTask::LightControlType taskType, const QStringList &ipAddressList);
    void signalLog(int taskID, const QString &log);
    void signalStop(const QStringList &ipAddressList);
    void signalTaskStatus(int id, const QString &status);

private Q_SLOTS:
    void debounceSelectedFixturesForLightOutput();
    void debounceSelectedInterfacesForLightOutput();
    void debounceSelectedDevicesForLightOutput();
    void sendBlackDataLightOutput();
    void sendFrameDataLightOutput();
    void sendEnableIdentifyLightOutput();
    void sendDisableIdentifyLightOutput();
    void processDisableIdentifyLightOutput(const QString &outputInterfaceAddress,
                                           const QList<LightControlTask::OutputInterface> &outputInterfaceList);

private:
    // The sending primitives: one frame to one interface by its kind and protocol.
    void sendToInterface(const OutputInterface &outputInterface, const QByteArray &data);
    void switchIdentify(const OutputInterface &outputInterface, quint64 fixture, bool on);
    bool isPaused(const QString &address) const;
    bool mayPassOnRequest(const QString &address) const;
    void emitRequestStart();
    void queueForBlackOut(const OutputInterface &outputInterface);
    void queueForBlackOut(const QList<OutputInterface> &interfaces);
    void connectPageTimers(int page, int previousPage);
    void identifyOnInterface(const OutputInterface &outputInterface);
    // Selected addresses = the current interfaces' addresses, in order.
    void setSelectedAddresses();
    static bool isSameInEveryField(const QList<OutputInterface> &a, const QList<OutputInterface> &b);
    // Runs one sender call under the send lock, unless sending has stopped.
    template<typename Call>
    void withSender(Call call);

    LightControlType m_controlType;
    std::shared_ptr<LightOutputSender> m_sender;
    const int m_taskId = 0;
    QTimer *m_frameTimer = nullptr;
    QTimer *m_blackOutTimer = nullptr;
    QTimer *m_identifyOffTimer = nullptr;
    int m_blackFrameCounter = 0;
    QList<OutputInterface> m_currentInterfaces;
    QList<OutputInterface> m_pendingInterfaces;
    QStringList m_selectedAddresses;
    QSet<QString> m_selectedAddressSet;           // the same, for the per-request look-up
    quint64 m_selectedGeneration = 0;             // counts changes of the selected addresses
    QElapsedTimer m_lastRequestStart;
    LightControlType m_lastRequestStartType = SEND_LIGHT_DATA;
    quint64 m_lastRequestStartGeneration = 0;
    mutable QMutex m_pausedLock;
    QStringList m_pausedAddresses;
    QList<OutputInterface> m_blackOutInterfaces;
    // Fixture serial -> identify counter, kept in the order the fixtures were selected.
    QList<quint64> m_identifyOrder;
    QHash<quint64, int> m_identifyCounters;
    QHash<QString, QList<quint64>> m_identifyOffQueue;
    QList<quint64> m_pendingFixtures;
    QByteArray m_frameData;
    int m_activePage = kNoPage;
    bool m_outputOn = true;
    std::mutex m_sendLock;
    std::atomic<bool> m_sendingStopped{false};
};

Q_DECLARE_METATYPE(LightControlTask::OutputInterface)
Q_DECLARE_METATYPE(LightControlTask::LightControlType)
Q_DECLARE_METATYPE(LightControlTask::InterfaceType)
Q_DECLARE_METATYPE(LightControlTask::InterfaceProtocol)
