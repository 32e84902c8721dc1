// The process-wide USB-serial engine: lists the FTDI-based devices this
// program knows (opening each with 200/200 ms time-outs and a 2 ms latency
// timer and classifying it by the description in its configuration memory)
// and offers thin handle-based operations to the devices that talk over it.
// It keeps no device state; the driver below it is a seam (FtdiDriver).
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

#include "ftdidriver.h"

class FTDIEngine : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FTDIEngine)

public:
    static FTDIEngine *instance();

    // Replaces the driver (tests install the fake). Call it while no device
    // uses the engine. A null driver installs the system's default.
    static void setDriver(std::unique_ptr<FtdiDriver> driver);
    // The default of this system: libftdi1 when built with it, else none.
    static std::unique_ptr<FtdiDriver> systemDriver();

    // (handle, kind): kind 0 show player, kind 1 DMX widget. Every listed
    // handle stays open and belongs to the caller.
    QList<QPair<quint64, int>> listDevices();
    // The kind of a description, or -1 for a device this program does not use.
    static int classify(const QByteArray &description);

    bool close(quint64 handle);
    quint32 readUserArea(quint64 handle);
    bool purge(quint64 handle);
    int read(quint64 handle, uchar *buffer, int count);
    int write(quint64 handle, const uchar *buffer, int count);
    bool setTimeouts(quint64 handle, int readMs, int writeMs);
    QString versionText(quint64 handle);

private:
    FTDIEngine() = default;
    bool openListed(int index, QPair<quint64, int> *entry);

    std::unique_ptr<FtdiDriver> m_driver;
};
