// The Tessor show player over the USB-serial engine.
//
// Every request is one stuffed packet (TsrPacket) answered by an
// acknowledgement (reply code 0x0101 with the request's sequence number);
// a data request is answered by its reply (0x0100 + command) and then the
// acknowledgement. Opening sends the open command up to ten times, reads the
// serial number from the chip's user area and the firmware version. Port
// data, clock and parameter writes are sent up to three times while
// unacknowledged; a wrong-sequence acknowledgement is skipped, ten frames at
// most. Frames longer than 1024 decoded bytes are bad frames. Every exchange
// holds the device's mutex, so the sequence numbers of the light thread and
// a task thread never interleave.
#pragma once

#include "usbdevice.h"

class FTDIEngine;
struct TsrPacket;

class TsrDevice : public USBDevice
{
    Q_OBJECT
    Q_DISABLE_COPY(TsrDevice)
    Q_PROPERTY(QString memory_info READ memoryInfo)
    Q_PROPERTY(QString firmware_version READ firmwareVersionText)
    Q_PROPERTY(QString date_time READ dateTimeText WRITE setDateTimeText)
    Q_PROPERTY(QString port_count READ portCount)
    Q_PROPERTY(QString longitude READ longitudeText WRITE setLongitudeText)
    Q_PROPERTY(QString latitude READ latitudeText WRITE setLatitudeText)
    Q_PROPERTY(QString time_zone READ timeZoneText WRITE setTimeZoneText)
    Q_PROPERTY(QString driver_version READ driverVersion)

public:
    explicit TsrDevice(quint64 handle, FTDIEngine *engine = nullptr);
    ~TsrDevice() override;

    bool isConnected() const { return m_connected; }
    quint64 handle() const { return m_handle; }

    bool sendPortData(quint8 port, const uchar *data, int length) override;
    bool writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties) override;
    bool sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength) override;
    bool writePropertyValue(const QByteArray &token, const QString &value) override;

    // Result codes: 0 ok, 1 not connected, 3 no acknowledgement,
    // 21 bad parameter reply, 31 date or time not valid.
    int sendPacket(quint16 command, const QByteArray &payload);
    int readAck(quint32 sequence);
    int setClock(const QString &text);
    int setParameter(int index, qint16 value);
    int getParameter(int index, qint16 *value);

    QString memoryInfo();
    QString firmwareVersionText();
    QString dateTimeText();
    bool setDateTimeText(const QString &text);
    QString portCount();
    QString longitudeText();
    bool setLongitudeText(const QString &text);
    QString latitudeText();
    bool setLatitudeText(const QString &text);
    QString timeZoneText();
    bool setTimeZoneText(const QString &text);
    QString driverVersion();

    // The (whole, hundredths) pair a coordinate is sent as, and back.
    static void splitCoordinate(float value, bool signedWhole, qint16 *whole, qint16 *hundredths);
    static double joinCoordinate(qint16 whole, qint16 hundredths, bool signedWhole);

private:
    quint32 writePacket(quint16 command, const QByteArray &payload);
    bool readFrame(QByteArray *packet);
    bool readReply(quint16 expected, quint32 sequence, int *skipsLeft, int skipWaitMs, TsrPacket *reply);
    bool sendPortPacket(quint8 port, quint8 startCode, const uchar *data, int length);
    void readFirmwareVersion();
    void closeLink();
    bool signedLocation() const;
    bool setCoordinate(const QString &text, int wholeIndex, int hundredthsIndex, double *cache);
    QString coordinateText(int wholeIndex, int hundredthsIndex, double *cache, const char *wholeError, const char *hundredthsError);

    quint64 m_handle = 0;
    FTDIEngine *m_engine = nullptr;
    bool m_connected = false;
    quint32 m_sequence = 0;
    double m_latitude = 0;
    double m_longitude = 0;
    qint16 m_timeZone = 0;
};
