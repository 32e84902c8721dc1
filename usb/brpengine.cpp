/*
 * Lists, opens and closes the player's serial ports through one process-wide engine. Ports come
 * from an injected PortSource, or from QSerialPortInfo when none is set, and only those matching
 * the player's vendor and product ids with a non-empty name are kept. A successful openPort and
 * every closePort tell the keep-awake hook to hold or release the system.
 */
#include "brpengine.h"

#include "usbconstants.h"

#include <QSerialPort>
#include <QSerialPortInfo>

using namespace UsbConstants;

namespace {

QList<BrpPortRecord> platformPorts()
{
    QList<BrpPortRecord> records;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        records.append({info.portName(), info.vendorIdentifier(), info.productIdentifier()});
    return records;
}

BrpEngine::PortSource &portSource()
{
    static BrpEngine::PortSource source;
    return source;
}

// The system's keep-awake request for the calling thread; Linux has none.
BrpEngine::KeepAwake &keepAwake()
{
    static BrpEngine::KeepAwake hook;
    return hook;
}

void requestKeepAwake(bool awake)
{
    if (keepAwake())
        keepAwake()(awake);
}

} // namespace

BrpEngine *BrpEngine::instance()
{
    // Created on first call and never deleted, so the pointer stays valid for the process's life.
    static BrpEngine *engine = new BrpEngine;
    return engine;
}

void BrpEngine::setPortSource(PortSource source)
{
    portSource() = std::move(source);
}

void BrpEngine::setKeepAwake(KeepAwake hook)
{
    keepAwake() = std::move(hook);
}

QStringList BrpEngine::listPorts()
{
    const QList<BrpPortRecord> records = portSource() ? portSource()() : platformPorts();
    QStringList names;
    for (const BrpPortRecord &record : records) {
        if (QString::number(record.productId, 16) == QString::number(kBrpProductId, 16)
            && QString::number(record.vendorId, 16) == QString::number(kBrpVendorId, 16)
            && !record.name.isEmpty())
            names.append(record.name);
    }
    return names;
}

bool BrpEngine::openPort(QSerialPort *port)
{
    if (!port)
        return false;
    if (!port->open(QIODevice::ReadWrite)) {
        port->close();
        return false;
    }
    // Only reached after a successful open, while closePort releases it even for a port that never
    // opened.
    requestKeepAwake(true);
    return true;
}

void BrpEngine::closePort(QSerialPort *port)
{
    if (!port)
        return;
    port->close();
    requestKeepAwake(false);
}
