#pragma once

#include "zvcommandoptions.h"
#include "zvdevicerecord.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class DeviceDictionary;
class NetworkManager;
class PropertyMapper;
class QTimer;
class VyrexLightDataInterface;
class VyrexReadInterface;
class VyrexWriteInterface;

// Base of every console command. The executor creates a command on its worker
// thread, gives it its options, asks checkOptions() and then execute(). A
// command that waits for replies arms its execute timer; when the timer fires
// end() prints what is still owed and finished() is emitted. Results leave
// the command as texts through publish().
//
// A command that ran but did not do what was asked (a read that failed, a
// device that did not answer, a write that was not sent) marks itself failed,
// so the program exits with a non-zero code after printing what it has.
class ZvCommandAbstract : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZvCommandAbstract)

public:
    static constexpr int kDefaultExecuteInterval = 5000;

    ZvCommandAbstract();
    ~ZvCommandAbstract() override;

    void setOptions(const ZvCommandOptions &options);
    const ZvCommandOptions &options() const { return m_options; }

    virtual bool checkOptions() = 0;
    virtual bool execute() = 0;
    virtual void disconnectSignals() = 0;
    virtual void end() = 0;

    void startExecuteTimer(int intervalMs);
    void restartExecuteTimer();
    void stopExecuteTimer();
    // The interval the execute timer was last started with, and the time
    // left until it fires (-1 while no timer runs).
    int executeInterval() const { return m_executeInterval; }
    int remainingExecuteTime() const;

    // "fixture", "supply" or empty, from the device dictionary.
    QString deviceTypeName(const QString &serialText) const;
    // A property filled from the property map and, for a known device, from
    // its description in the dictionary.
    ZvDeviceProperty buildProperty(const QString &serialText, const QString &propertyName,
                                   const QString &value) const;

    // The two halves of buildProperty, for readers that complete properties
    // of their own. The device's token list is searched in the given order.
    enum class TokenOrder { DeviceTokensFirst, StaticValuesFirst };
    static void applyPropertyMap(const PropertyMapper &mapper, ZvDeviceProperty &property);
    static void applyDeviceDescription(const PropertyMapper &mapper, const DeviceDictionary &dictionary,
                                       quint64 serial, TokenOrder order, ZvDeviceProperty &property);

    bool hasFailed() const { return m_failed; }

    // Serial texts name the same device when they read as the same non-zero
    // number: replies carry upper-case hexadecimal without leading zeros,
    // whatever the user typed.
    static bool isSameSerial(const QString &a, const QString &b);

Q_SIGNALS:
    void finished();
    void publish(const QString &output);
    // The JSON form of every printed result record, whatever the output
    // format: what the asset service is given.
    void publishRecordJson(const QString &recordJson);

protected Q_SLOTS:
    void onExecuteTimer();

protected:
    // Valid-value check, rendering in the run's format, publish.
    void publishRecord(ZvDeviceRecord record);
    void publishRecordAs(ZvDeviceRecord record, const QString &format);
    // "Command", the quoted command name and the message, as one warning.
    void warnCommand(const QString &message) const;
    void infoCommand(const QString &message) const;
    void markFailed() { m_failed = true; }
    // Splits --serialNumber at every comma, keeping empty parts.
    void fillSerialNumbers();

    VyrexReadInterface *m_readInterface = nullptr;
    VyrexWriteInterface *m_writeInterface = nullptr;
    VyrexLightDataInterface *m_lightDataInterface = nullptr;
    NetworkManager *m_networkManager = nullptr;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    QStringList m_serialNumbers;

private:
    ZvCommandOptions m_options;
    QPointer<QTimer> m_executeTimer;
    int m_executeInterval = kDefaultExecuteInterval;
    bool m_failed = false;
};
