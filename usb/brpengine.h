// The process-wide engine of the Brivo player's serial ports: lists the
// ports of the player's USB identity (vendor 0x0471, product 0x2124) from an
// injectable port source, and opens and closes them. Keeping the system
// awake while a player is connected is a seam; on Linux it does nothing.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPort;

struct BrpPortRecord
{
    QString name;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

class BrpEngine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BrpEngine)

public:
    using PortSource = std::function<QList<BrpPortRecord>()>;
    using KeepAwake = std::function<void(bool awake)>;

    static BrpEngine *instance();
    // An empty source restores the platform's serial port list.
    static void setPortSource(PortSource source);
    static void setKeepAwake(KeepAwake keepAwake);

    QStringList listPorts();
    bool openPort(QSerialPort *port);
    void closePort(QSerialPort *port);

private:
    BrpEngine() = default;
};
