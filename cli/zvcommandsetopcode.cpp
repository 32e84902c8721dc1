#include "zvcommandsetopcode.h"

#include "zvaccesscode.h"
#include "zvnumbertext.h"

#include "vyrexwriteinterface.h"

#include <QThread>

bool ZvCommandSetOpcode::checkOptions()
{
    const ZvCommandOptions &o = options();
    bool opcodeOk = false;
    m_opcode = quint32(ZvNumberText::toUnsignedAtMost(o.opcode, kMaxLocation, &opcodeOk));
    if (o.ipAddress.isEmpty() || o.serialNumber.isEmpty() || o.value.isEmpty() || !opcodeOk || m_opcode == 0) {
        if (!o.opcode.isEmpty() && (!opcodeOk || m_opcode == 0))
            warnCommand(QStringLiteral("--opcode must be a location from 1 to 0xFFFF."));
        warnCommand(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --opcode, --value."));
        return false;
    }
    if (!ZvAccessCode::matches(ZvAccessCode::givenSecret(o.secret), ZvAccessCode::configuredCode())) {
        warnCommand(QStringLiteral("requires shared secret"));
        return false;
    }
    fillSerialNumbers();
    return true;
}

bool ZvCommandSetOpcode::execute()
{
    bool allWritten = true;
    while (!m_serialNumbers.isEmpty()) {
        const QString serial = m_serialNumbers.takeFirst();
        if (m_writeInterface->writeRawValue(options().ipAddress, serial, int(m_opcode), options().value)) {
            infoCommand(QStringLiteral("finished successfully."));
        } else {
            warnCommand(QStringLiteral("write failed for serial: ") + serial);
            allWritten = false;
        }
        QThread::msleep(kPauseBetweenSerialsMs);
    }
    if (!allWritten)
        markFailed();
    emit finished();
    return allWritten;
}

void ZvCommandSetOpcode::disconnectSignals()
{
}

void ZvCommandSetOpcode::end()
{
}
