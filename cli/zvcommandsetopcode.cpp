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
    // A value that reads in none of the raw forms is refused whatever the
    // devices are.
    if (!VyrexWriteInterface::readsAsRawValue(o.value)) {
        warnCommand(QStringLiteral("refuses the value \"%1\" for opcode %2: it accepts %3.")
                        .arg(o.value, o.opcode, VyrexWriteInterface::kRawValueForms));
        return false;
    }
    if (!ZvAccessCode::matches(ZvAccessCode::givenSecret(o.secret), ZvAccessCode::configuredDigest())) {
        warnCommand(QStringLiteral("requires shared secret"));
        return false;
    }
    fillSerialNumbers();
    return true;
}

bool ZvCommandSetOpcode::execute()
{
    // Every device with a raw write must take the value in its own form
    // before any is written: a refusal never leaves some devices written and
    // others not. (A serial without a raw write fails in the loop.)
    for (const QString &serial : std::as_const(m_serialNumbers)) {
        QString accepts;
        if (m_writeInterface->hasRawWrite(serial)
            && !m_writeInterface->acceptsRawValue(serial, options().value, &accepts)) {
            warnCommand(QStringLiteral("refuses the value \"%1\" for opcode %2 of serial %3: it accepts %4.")
                            .arg(options().value, options().opcode, serial, accepts));
            markFailed();
            Q_EMIT finished();
            return false;
        }
    }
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
    Q_EMIT finished();
    return allWritten;
}

void ZvCommandSetOpcode::disconnectSignals()
{
}

void ZvCommandSetOpcode::end()
{
}
