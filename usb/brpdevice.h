// The Brivo player on its USB serial port (115200 8N1, no flow control).
//
// Every request is an HTTP-style text in one frame (BrpFrame). transact()
// makes up to four attempts; each discards the port's buffers, writes the
// frame, reads the acknowledgement frame (body 00 00 00 00), then reads
// reply frames until one of kind 0 or 3 ends the reply. Every wait for bytes
// lasts at most 1000 ms in steps of 40 ms. After a failed reply the line is
// put into the break condition briefly before the next attempt. The reply
// loop is bounded in frames and bytes. Live data goes as pass-through
// requests, refused while the player plays its own show.
#pragma once

#include "usbdevice.h"

#include <QStringList>
#include <QVariant>

#include <memory>

class BrpEngine;
class QSerialPort;

class BrpDevice : public USBDevice
{
    Q_OBJECT
    Q_DISABLE_COPY(BrpDevice)
    Q_PROPERTY(QString firmware_version READ firmwareVersionText)
    Q_PROPERTY(QString product_string READ productString)
    Q_PROPERTY(QString production_date READ productionDate)
    Q_PROPERTY(QString active_show READ activeShowText WRITE setActiveShowText)

public:
    explicit BrpDevice(const QString &portName, BrpEngine *engine = nullptr);
    ~BrpDevice() override;

    // The show table: display names and show ids, index for index.
    static const QStringList &showNames();
    static const QStringList &showIds();
    static QString descriptorRequest();
    static QString playbackReadRequest();
    static QString playbackSetRequest(const QString &body);
    static QString passThroughRequest(int contentLength);

    bool isPlayingShow() const { return m_playingShow; }
    QString portName() const { return m_portName; }
    QString serialText() const { return m_serialText; }

    QByteArray transact(const QString &request);
    bool passThrough(uchar startCode, const uchar *data, int length);
    // True when the player answered the request with a 2xx status.
    bool setPlayback(const QStringList &entries);
    QVariant readPlayback();
    void readDescriptor();

    QString firmwareVersionText();
    QString productString() const { return m_productString; }
    QString productionDate() const { return m_productionDate; }
    QString activeShowText();
    bool setActiveShowText(const QString &name);

    bool sendPortData(quint8 port, const uchar *data, int length) override;
    bool writeFixtureProperties(quint64 fixture, QHash<QString, QString> properties) override;
    bool sendBufferByPortIndex(int portIndex, uint startCode, const uchar *buffer, int bufferLength) override;
    bool writePropertyValue(const QByteArray &token, const QString &value) override;

    Q_INVOKABLE void clearReadDeviceProperty();

private:
    bool waitForBytes(qint64 needed, const char *failureLine);
    bool writeRequestFrame(const QByteArray &frame);
    bool readAcknowledgement();
    bool readReplyFrames(QByteArray *reply);
    bool readFrameBody(const QByteArray &header, QByteArray *body, const char *timeoutLine);
    void breakLine();

    BrpEngine *m_engine = nullptr;
    QString m_portName;
    std::unique_ptr<QSerialPort> m_serialPort;
    QByteArray m_okBody;
    bool m_playingShow = true;
    QString m_productString;
    QString m_productionDate;
    QString m_serialText;
    QVariant m_playbackReading;
    bool m_firstPlaybackRead = false;
};
