// The update steps of ZVDMXSecureFirmwareUpdateInterface: one fixture at a
// time, advanced mode, boot-request flags, save and reset, boot-loader init,
// the pages, boot-loader done and the version read-back.

#include "zvdmxsecurefirmwareupdateinterface.h"

#include "abstractuuandhexparser.h"
#include "networkmanager.h"
#include "sequencenumbergenerator.h"
#include "vyrexreadinterface.h"
#include "vyrexrequestbuilders.h"

#include <QStateMachine>

bool ZVDMXSecureFirmwareUpdateInterface::sendToNode(const QByteArray &datagram) const
{
    return transport && !datagram.isEmpty() && transport->sendDatagram(DeviceTransport::VYREX, nodeAddress, datagram);
}

void ZVDMXSecureFirmwareUpdateInterface::startUpdate()
{
    preparingSerials.clear();
    bootloaderSerials.clear();
    if (abortRequested) {
        emitLine(QStringLiteral("Status: Aborted, State: Update, Details - Update aborted, %1 fixture(s) not "
                                "updated on IP: %2").arg(validatedSerials.size()).arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    if (validatedSerials.isEmpty()) {
        emitLine(QStringLiteral("Status: Failed, State: Update, Details - No valid devices on IP: %1")
                     .arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    setCurrentSerial(validatedSerials.takeFirst());
    preparingSerials << currentSerial;
    Q_EMIT signalUpdatePreparationDone();
}

// A failed send in an advanced-mode step drops the fixture being prepared.
void ZVDMXSecureFirmwareUpdateInterface::dropPreparingFixture(const QString &line)
{
    emitLine(line);
    preparingSerials.removeAll(currentSerial);
    Q_EMIT signalCheckForNextDeviceToUpdate();
}

void ZVDMXSecureFirmwareUpdateInterface::startAdvancedModeEntry()
{
    const QByteArray frame = buildAdvancedModeDatagram(SequenceNumberGenerator::instance().next());
    for (int i = 0; i < kAdvancedModeFrames; ++i) {
        if (!sendToNode(frame)) {
            dropPreparingFixture(QStringLiteral("Status: Failed, State: Advanced Mode Entry, Details - Unable to "
                                                "send Advanced Mode entry command to IP: %1 Serial: %2")
                                     .arg(nodeAddress, currentSerial));
            return;
        }
        pauseInStep(kAdvancedModeSleepMs);
    }
    emitLine(QStringLiteral("Status: Success, State: Advanced Mode Entry, Details - going to Advanced Write Mode "
                            "for Serial: %1").arg(currentSerial));
    Q_EMIT signalAdvModeEntryComplete();
}

void ZVDMXSecureFirmwareUpdateInterface::startAdvancedWriteMode()
{
    // Both flags carry one sequence number: they are one request.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    const QByteArray first =
        buildEEWriteDatagram(sequence, currentSerial32(), kBootRequestFlagAddressFirst, kBootRequestFlagFirst);
    const QByteArray second =
        buildEEWriteDatagram(sequence, currentSerial32(), kBootRequestFlagAddressSecond, kBootRequestFlagSecond);
    if (!sendToNode(first)) {
        dropPreparingFixture(QStringLiteral("Status: Failed, State: Advanced Write Mode, Details - Unable to send "
                                            "first write command to IP: %1 Serial: %2").arg(nodeAddress, currentSerial));
        return;
    }
    pauseInStep(kEEWriteSleepMs);
    if (!sendToNode(second)) {
        dropPreparingFixture(QStringLiteral("Status: Failed, State: Advanced Write Mode, Details - Unable to send "
                                            "second write command to IP: %1 Serial: %2").arg(nodeAddress, currentSerial));
        return;
    }
    pauseInStep(kEEWriteSleepMs);
    emitLine(QStringLiteral("Status: Success, State: Advanced Write Mode, Details - going to save mode for  "
                            "Serial: %1").arg(currentSerial));
    Q_EMIT signalAdvModeWriteComplete();
}

void ZVDMXSecureFirmwareUpdateInterface::startAdvancedSaveMode()
{
    // Save and reset carry one sequence number as well.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (!sendToNode(buildAdvSaveDatagram(sequence, kSaveVersion))) {
        dropPreparingFixture(QStringLiteral("Status: Failed, State: Advanced Save Mode, Details - Unable to send "
                                            "save command to IP: %1").arg(nodeAddress));
        return;
    }
    pauseInStep(kSaveSleepMs);
    if (!sendToNode(buildResetFixtureDatagram(sequence))) {
        dropPreparingFixture(QStringLiteral("Status: Failed, State: Reset Fixture, Details - Unable to send reset "
                                            "command to IP: %1").arg(nodeAddress));
        return;
    }
    pauseThen(kResetSleepMs, [this] {
        emitLine(QStringLiteral("Status: Success, State: Advanced Save Mode, Details - going to enter bootloader "
                                "mode for  Serial: %1").arg(currentSerial));
        Q_EMIT signalSaveAndResetModeComplete();
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startBootloadMode()
{
    const QByteArray init = buildBootloaderInitDatagram(SequenceNumberGenerator::instance().next(),
                                                        currentSerial32(), kBootloaderVersion);
    if (sendToNode(init))
        bootloaderSerials << currentSerial;
    else
        emitLine(QStringLiteral("Status: Failed, State: Bootloader Init, Details - Unable to send bootload entry "
                                "command to IP: %1 Serial: %2").arg(nodeAddress, currentSerial));
    pauseThen(kBootloaderInitSleepMs, [this] {
        preparingSerials.removeAll(currentSerial);
        Q_EMIT signalCheckForNextDeviceToUpdate();
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startCheckForNextDeviceToUpdate()
{
    if (preparingSerials.isEmpty() && !bootloaderSerials.isEmpty())
        Q_EMIT signalReadyForUpdate();
    else
        Q_EMIT signalUpdateNextDevice();
}

// The pages are written blind, one every 250 ms; the fixture answers none.
void ZVDMXSecureFirmwareUpdateInterface::startBootloadWriteMode()
{
    const int size = pageSize();
    const QByteArray image = imageReader->getImage();
    const qint64 pages = (qint64(imageReader->getImageSize()) + size - 1) / size;
    for (qint64 page = 0; page < pages; ++page) {
        emitLine(QStringLiteral("Status: Sending part %1 of %2, State: Bootloader Write Mode")
                     .arg(page + 1)
                     .arg(pages));
        const QByteArray data = image.mid(page * size, size);
        const QByteArray frame = buildBootloaderWriteDatagram(SequenceNumberGenerator::instance().next(),
                                                              quint16(page), data, currentSerial32(),
                                                              kBootloaderVersion);
        if (!sendToNode(frame)) {
            emitLine(QStringLiteral("Status: Failed, State: Bootload Write, Details - Unable to send bootload write "
                                    "command to IP: %1 Serial: %2 PageNum: %3")
                         .arg(nodeAddress)
                         .arg(currentSerialValue)
                         .arg(page));
            Q_EMIT signalUpdateNextDevice();
            return;
        }
        pauseInStep(kPageSleepMs);
    }
    emitLine(QStringLiteral("Status: Finished, State: Bootloader Write Mode"));
    Q_EMIT signalBootloaderWriteComplete();
}

void ZVDMXSecureFirmwareUpdateInterface::startBootloaderDoneMode()
{
    if (!bootloaderSerials.isEmpty())
        setCurrentSerial(bootloaderSerials.first());
    const QByteArray done = buildBootloaderDoneDatagram(SequenceNumberGenerator::instance().next(),
                                                        currentSerial32(), kBootloaderVersion);
    if (!sendToNode(done))
        emitLine(QStringLiteral("Status: Failed, State: Bootloader Done, Details - Unable to send bootload Done "
                                "command to IP: %1 Serial: %2").arg(nodeAddress, currentSerial));
    // The fixture checks and starts its new image before it answers again.
    const QString type = imageReader->getFileType();
    const int restartMs = type == QStringLiteral("uu") ? kUuRestartSleepMs
                          : type == QStringLiteral("hex") ? kHexRestartSleepMs
                                                          : 0;
    pauseThen(restartMs, [this] {
        emitLine(QStringLiteral("Status: Success, State: Bootloader Done Mode for serial: %1").arg(currentSerial));
        Q_EMIT signalEnterPostUpdateVerification();
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startPostUpdateVerification()
{
    connectReadReply();
    stateTimer.start(scaled(kVersionReadTimeoutMs));
    if (readInterface && readInterface->readProperty(nodeAddress, currentSerial, kFirmwareVersionProperty) != 0)
        return;
    // Nothing to wait for: the timer must not end the run from a later state.
    stateTimer.stop();
    disconnectReadReply();
    emitLine(QStringLiteral("Status: Failed, State: Post update verification, Details - Unable to send read "
                            "Firmware version read to IP: %1 SN: %2").arg(nodeAddress, currentSerial));
    if (!bootloaderSerials.isEmpty())
        bootloaderSerials.removeFirst();
    if (!bootloaderSerials.isEmpty())
        Q_EMIT startNextSerialVerification();
    else
        Q_EMIT signalUpdateNextDevice();
}

QString ZVDMXSecureFirmwareUpdateInterface::versionFromReply(const QString &value)
{
    const qsizetype mark = value.indexOf(QLatin1Char('V'), 0, Qt::CaseInsensitive);
    if (mark < 0)
        return QString();
    return QString::number(value.mid(mark + 1).trimmed().toULongLong());
}

void ZVDMXSecureFirmwareUpdateInterface::handleVersionReadReply(const QString &propertyValue)
{
    const QString detected = versionFromReply(propertyValue);
    stateTimer.stop();
    disconnectReadReply();
    if (detected != imageVersionText) {
        emitLine(QStringLiteral("Status: Failed, State: Post update verification, Details - SFT version check fails "
                                "(expected: %2, detected: %3) for SN: %1")
                     .arg(currentSerial, imageVersionText, detected));
    } else {
        ++verifiedCount;
        statusText = QStringLiteral("Status: Success, State: Post update verification, Details - SFT version check "
                                    "completed successfully SN: %1").arg(currentSerial);
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED, {currentSerial});
        emitLine(statusText);
    }
    nextVerificationOrFixture();
}

void ZVDMXSecureFirmwareUpdateInterface::nextVerificationOrFixture()
{
    bootloaderSerials.removeAll(currentSerial);
    if (!bootloaderSerials.isEmpty())
        Q_EMIT startNextSerialVerification();
    else if (!validatedSerials.isEmpty())
        Q_EMIT signalUpdateNextDevice();
    else
        Q_EMIT terminateFirmwareUpdate();
}
