/*
 * Implements "get-opcode". checkOptions() parses the opcode as a location from 1 to 0xFFFF and
 * --value as the raw read's parameter bytes, then fills the serial list. execute() connects either
 * the raw or the translated reply signal, chosen by --translate, plus the failure signal.
 * requestNext() then sends one read at a time, taking serials off the front of the list. Every
 * reply, failure or guard timeout for the current sequence number goes through continueOrFinish(),
 * which sends the next read or emits finished when no serial is left.
 */
#include "zvcommandgetopcode.h"

#include "zvnumbertext.h"

#include "vyrexreadinterface.h"

namespace {
const QString kTranslateOff = QStringLiteral("off");
}

bool ZvCommandGetOpcode::payloadFromValue(const QString &value, QByteArray *payload, QString *error)
{
    // An empty --value sends the read with no parameter bytes rather than being rejected.
    if (value.isEmpty()) {
        payload->clear();
        return true;
    }
    return ZvNumberText::toByteList(value, payload, error);
}

bool ZvCommandGetOpcode::checkOptions()
{
    const ZvCommandOptions &o = options();
    bool opcodeOk = false;
    m_opcode = quint32(ZvNumberText::toUnsignedAtMost(o.opcode, kMaxLocation, &opcodeOk));
    if (o.ipAddress.isEmpty() || !opcodeOk || m_opcode == 0 || o.serialNumber.isEmpty()) {
        // The range warning comes only when an opcode was typed; a missing one gets just the usage
        // line. Example: "-o 0" parses but gives 0, so both warnings are printed.
        if (!o.opcode.isEmpty() && (!opcodeOk || m_opcode == 0))
            warnCommand(QStringLiteral("--opcode must be a location from 1 to 0xFFFF."));
        warnCommand(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --opcode."));
        return false;
    }
    QString error;
    if (!payloadFromValue(o.value, &m_payload, &error)) {
        warnCommand(QStringLiteral("--value: ") + error);
        return false;
    }
    fillSerialNumbers();
    return true;
}

bool ZvCommandGetOpcode::execute()
{
    // Single-shot and restarted by requestNext for every read, so each serial gets its own 10 s.
    m_readGuard = new QTimer(this);
    m_readGuard->setSingleShot(true);
    m_readGuard->setInterval(kReadGuardInterval);
    connect(m_readGuard, &QTimer::timeout, this, &ZvCommandGetOpcode::onReadGuard);
    VyrexReadInterface *read = m_readInterface;
    // Only "off", in any letter case, picks raw replies; any other --translate, including none,
    // uses translated ones.
    if (options().translate.compare(kTranslateOff, Qt::CaseInsensitive) == 0) {
        m_connections.append(connect(read, &VyrexReadInterface::signalRawReadReply, this,
                                     &ZvCommandGetOpcode::handleRawReadReply));
    } else {
        m_connections.append(
            connect(read, &VyrexReadInterface::signalReadReply, this, &ZvCommandGetOpcode::handleReadReply));
    }
    m_connections.append(
        connect(read, &VyrexReadInterface::signalReadFailed, this, &ZvCommandGetOpcode::handleReadFailed));
    return requestNext();
}

void ZvCommandGetOpcode::disconnectSignals()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

// Left empty: this command never starts the execute timer and bounds each read with m_readGuard
// instead.
void ZvCommandGetOpcode::end()
{
}

void ZvCommandGetOpcode::onReadGuard()
{
    warnCommand(QStringLiteral("no answer to the read."));
    markFailed();
    continueOrFinish();
}

bool ZvCommandGetOpcode::requestNext()
{
    while (!m_serialNumbers.isEmpty()) {
        const QString serial = m_serialNumbers.takeFirst();
        m_sequenceNumber = m_readInterface->readRaw(options().ipAddress, serial, m_opcode, m_payload);
        // A serial whose read cannot be sent is warned about, marked failed and dropped, and the
        // loop goes on to the next serial.
        if (m_sequenceNumber != 0) {
            m_readGuard->start();
            return true;
        }
        warnCommand(QStringLiteral("could not read serial: ") + serial);
        markFailed();
    }
    // Reached with an empty list. From execute(), that means no read could be sent, and the
    // executor fails the command. From continueOrFinish(), it leads to finished().
    return false;
}

void ZvCommandGetOpcode::continueOrFinish()
{
    m_readGuard->stop();
    // Zeroed so that, once the list is exhausted, nothing late can match the closed read in
    // handleValue or handleReadFailed.
    m_sequenceNumber = 0;
    if (requestNext())
        return;
    Q_EMIT finished();
}

void ZvCommandGetOpcode::handleValue(quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber,
                                     const QString &value)
{
    if (sequenceNumber != m_sequenceNumber)
        return;
    ZvDeviceRecord record;
    record.address = ipAddress;
    record.serial = serialNumber;
    record.properties = {ZvDeviceProperty::adHoc(options().opcode, value)};
    record.setOnline();
    publishRecord(record);
    continueOrFinish();
}

void ZvCommandGetOpcode::handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                         const QString &serialNumber, const QString &propertyName,
                                         const QString &propertyAddress, const QString &propertyValue)
{
    Q_UNUSED(propertyName)
    Q_UNUSED(propertyAddress)
    handleValue(sequenceNumber, ipAddress, serialNumber, propertyValue);
}

void ZvCommandGetOpcode::handleRawReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                            const QString &serialNumber, const QString &propertyAddress,
                                            const QString &propertyValue)
{
    Q_UNUSED(propertyAddress)
    handleValue(sequenceNumber, ipAddress, serialNumber, propertyValue);
}

void ZvCommandGetOpcode::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                                          const QString &serialNumber, const QString &propertyName,
                                          const QString &propertyAddress, const QString &propertyValue)
{
    Q_UNUSED(ipAddress)
    Q_UNUSED(propertyName)
    Q_UNUSED(propertyAddress)
    Q_UNUSED(propertyValue)
    if (sequenceNumber != m_sequenceNumber)
        return;
    warnCommand(QStringLiteral("read failed for serial: ") + serialNumber);
    markFailed();
    continueOrFinish();
}
