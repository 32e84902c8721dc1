// The DMX USB widget ("Dravik Pro") over the USB-serial engine. Messages
// both ways are 0x7E, label, 16-bit little-endian length, data, 0xE7.
// Opening reads the serial number (label 10) and the widget parameters
// (label 3), and repairs a break or mark-after-break time outside the
// usual range (label 4). DMX goes out as label 6, other start codes as
// label 7 on RDM firmware; RDM packets are label 7, discovery label 11,
// received packets label 5. RDM transactions and discovery are done by the
// widget's RDMHelper, under this device's exchange lock.
#pragma once

#include "usbdevice.h"

#include <array>
#include <memory>

class FTDIEngine;
class RDMHelper;

class EnttecDevice : public USBDevice
{
    Q_OBJECT
    Q_DISABLE_COPY(EnttecDevice)
    Q_PROPERTY(QString firmware_version READ firmwareVersionText)

public:
    explicit EnttecDevice(quint64 handle, FTDIEngine *engine = nullptr);
    ~EnttecDevice() override;

    quint64 handle() const { return m_handle; }
    RDMHelper *rdm() const { return m_rdmHelper; }
    QByteArray widgetParameters() const;

    bool sendMessage(int label, const uchar *data, int length);
    int receiveMessage(int label, uchar *buffer, int capacity, bool shortTimeout);

    quint64 serialNumber() override;
    bool sendPortData(quint8 port, const uchar *data, int length) override;
    bool sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength) override;
    bool sendRdmPacket(const uchar *packet, int length) override;
    bool sendRdmDiscoveryPacket(const uchar *packet, int length) override;
    int receivePacket(uchar *buffer, ushort *length) override;
    void discoverFixtures() override;
    bool writeDmxAddress(int port, quint64 fixture, int address) override;
    bool identifyFixture(int port, quint64 fixture, bool on) override;
    bool readFixtureDmxAddress(int port, quint64 fixture, short *address) override;
    QString readFixtureModelDescription(int port, quint64 fixture) override;
    int readFixturePersonality(int port, quint64 fixture) override;
    bool writeFixturePersonality(int port, quint64 fixture, int personality) override;
    QString readFixtureSoftwareVersion(int port, quint64 fixture) override;
    int readFixtureCurve(int port, quint64 fixture) override;
    bool writeFixtureCurve(int port, quint64 fixture, int curve) override;
    QByteArray readFixtureStartupChannels(int port, quint64 fixture) override;
    bool writeFixtureStartupChannels(int port, quint64 fixture, QByteArray values) override;
    int readFixtureLedChemistry(int port, quint64 fixture) override;
    int portNumber() override;
    QString readFixtureProperty(int port, quint64 fixture, QString name) override;
    bool writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties) override;

    QString firmwareVersionText();

private:
    bool usesRdm(quint64 fixture) const;
    bool request(int label, int replyLength, uchar *reply);
    void setUpWidgetParameters();
    void closeWidget();
    bool writeStartupChannel(quint64 fixture, const QString &name, const QString &value);

    quint64 m_handle = 0;
    FTDIEngine *m_engine = nullptr;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    std::array<uchar, 5> m_widgetParameters = {};
};
