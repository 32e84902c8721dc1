// The update steps of ZVDMXSecureFirmwareUpdateInterface: one fixture at a
// time, advanced mode, boot-request flags, save and reset, boot-loader init,
// the pages, boot-loader done and the version read-back.

#include "zvdmxsecurefirmwareupdateinterface.h"

#include "abstractuuandhexparser.h"
#include "networkmanager.h"
#include "requeststep.h"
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
        emitStatus(QStringLiteral("Aborted"), kStates[State::Update],
                   QStringLiteral("Update aborted, %1 fixture(s) not updated on IP: %2")
                       .arg(validatedSerials.size())
                       .arg(nodeAddress));
        Q_EMIT terminateFirmwareUpdate();
        return;
    }
    if (validatedSerials.isEmpty()) {
        emitStatus(QStringLiteral("Failed"), kStates[State::Update],
                   QStringLiteral("No valid devices on IP: %1").arg(nodeAddress));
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

// The frames of a step go out one pause apart, and each pause ends the step's
// slot: the next frame follows from the event loop, so no event loop runs
// nested inside a state and the engine is never deleted under a frame.
void ZVDMXSecureFirmwareUpdateInterface::startAdvancedModeEntry()
{
    sendAdvancedModeFrames(buildAdvancedModeDatagram(SequenceNumberGenerator::instance().next()),
                           kAdvancedModeFrames);
}

// One advanced-mode frame (all carry one sequence number) and its pause;
// after the last one the step is done.
void ZVDMXSecureFirmwareUpdateInterface::sendAdvancedModeFrames(const QByteArray &frame, int framesLeft)
{
    if (!sendToNode(frame)) {
        dropPreparingFixture(statusLine(QStringLiteral("Failed"), kStates[State::AdvancedModeEntry],
                                        QStringLiteral("Unable to send Advanced Mode entry command to IP: %1 "
                                                       "Serial: %2").arg(nodeAddress, currentSerial)));
        return;
    }
    pauseThen(kAdvancedModeSleepMs, [this, frame, framesLeft] {
        if (framesLeft > 1) {
            sendAdvancedModeFrames(frame, framesLeft - 1);
            return;
        }
        emitStatus(QStringLiteral("Success"), kStates[State::AdvancedModeEntry],
                   QStringLiteral("going to Advanced Write Mode for Serial: %1").arg(currentSerial));
        Q_EMIT signalAdvModeEntryComplete();
    });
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
        dropPreparingFixture(statusLine(QStringLiteral("Failed"), kStates[State::AdvancedWriteMode],
                                        QStringLiteral("Unable to send first write command to IP: %1 Serial: %2")
                                            .arg(nodeAddress, currentSerial)));
        return;
    }
    pauseThen(kEEWriteSleepMs, [this, second] {
        if (!sendToNode(second)) {
            dropPreparingFixture(statusLine(QStringLiteral("Failed"), kStates[State::AdvancedWriteMode],
                                            QStringLiteral("Unable to send second write command to IP: %1 "
                                                           "Serial: %2").arg(nodeAddress, currentSerial)));
            return;
        }
        pauseThen(kEEWriteSleepMs, [this] {
            emitStatus(QStringLiteral("Success"), kStates[State::AdvancedWriteMode],
                       QStringLiteral("going to save mode for  Serial: %1").arg(currentSerial));
            Q_EMIT signalAdvModeWriteComplete();
        });
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startAdvancedSaveMode()
{
    // Save and reset carry one sequence number as well.
    const quint32 sequence = SequenceNumberGenerator::instance().next();
    if (!sendToNode(buildAdvSaveDatagram(sequence, kSaveVersion))) {
        dropPreparingFixture(statusLine(QStringLiteral("Failed"), kStates[State::AdvancedSaveMode],
                                        QStringLiteral("Unable to send save command to IP: %1").arg(nodeAddress)));
        return;
    }
    pauseThen(kSaveSleepMs, [this, sequence] {
        if (!sendToNode(buildResetFixtureDatagram(sequence))) {
            dropPreparingFixture(statusLine(QStringLiteral("Failed"), kStates[State::ResetFixture],
                                            QStringLiteral("Unable to send reset command to IP: %1")
                                                .arg(nodeAddress)));
            return;
        }
        pauseThen(kResetSleepMs, [this] {
            emitStatus(QStringLiteral("Success"), kStates[State::AdvancedSaveMode],
                       QStringLiteral("going to enter bootloader mode for  Serial: %1").arg(currentSerial));
            Q_EMIT signalSaveAndResetModeComplete();
        });
    });
}

void ZVDMXSecureFirmwareUpdateInterface::startBootloadMode()
{
    const QByteArray init = buildBootloaderInitDatagram(SequenceNumberGenerator::instance().next(),
                                                        currentSerial32(), kBootloaderVersion);
    if (sendToNode(init))
        bootloaderSerials << currentSerial;
    else
        emitStatus(QStringLiteral("Failed"), kStates[State::BootloaderInit],
                   QStringLiteral("Unable to send bootload entry command to IP: %1 Serial: %2")
                       .arg(nodeAddress, currentSerial));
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
    writePage(0);
}

// One page and its pause; the page after the last one ends the step.
void ZVDMXSecureFirmwareUpdateInterface::writePage(qint64 page)
{
    const int size = pageSize();
    const qint64 pages = (qint64(imageReader->getImageSize()) + size - 1) / size;
    if (page >= pages) {
        emitLine(QStringLiteral("Status: Finished, State: Bootloader Write Mode"));
        Q_EMIT signalBootloaderWriteComplete();
        return;
    }
    emitLine(QStringLiteral("Status: Sending part %1 of %2, State: Bootloader Write Mode").arg(page + 1).arg(pages));
    const QByteArray data = imageReader->getImage().mid(page * size, size);
    const QByteArray frame = buildBootloaderWriteDatagram(SequenceNumberGenerator::instance().next(), quint16(page),
                                                          data, currentSerial32(), kBootloaderVersion);
    if (!sendToNode(frame)) {
        emitStatus(QStringLiteral("Failed"), kStates[State::BootloadWrite],
                   QStringLiteral("Unable to send bootload write command to IP: %1 Serial: %2 PageNum: %3")
                       .arg(nodeAddress)
                       .arg(currentSerialValue)
                       .arg(page));
        Q_EMIT signalUpdateNextDevice();
        return;
    }
    pauseThen(kPageSleepMs, [this, page] { writePage(page + 1); });
}

void ZVDMXSecureFirmwareUpdateInterface::startBootloaderDoneMode()
{
    if (!bootloaderSerials.isEmpty())
        setCurrentSerial(bootloaderSerials.first());
    const QByteArray done = buildBootloaderDoneDatagram(SequenceNumberGenerator::instance().next(),
                                                        currentSerial32(), kBootloaderVersion);
    if (!sendToNode(done))
        emitStatus(QStringLiteral("Failed"), kStates[State::BootloaderDone],
                   QStringLiteral("Unable to send bootload Done command to IP: %1 Serial: %2")
                       .arg(nodeAddress, currentSerial));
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
    request->resetTries();
    const bool sent = request->sendNumbered(nodeAddress, fixtureUid(), kVersionReadTimeoutMs, [this] {
        return readInterface ? readInterface->readProperty(nodeAddress, currentSerial, kFirmwareVersionProperty) : 0;
    });
    if (sent) {
        // A version the read interface knows without asking the fixture was
        // taken inside the read: nothing is left to wait for.
        if (!readReplyConnection)
            request->finish();
        return;
    }
    // Nothing is pending, so no time-out can end the run from a later state.
    disconnectReadReply();
    emitStatus(QStringLiteral("Failed"), kStates[State::PostUpdateVerification],
               QStringLiteral("Unable to send read Firmware version read to IP: %1 SN: %2")
                   .arg(nodeAddress, currentSerial));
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
    request->finish();
    disconnectReadReply();
    if (detected != imageVersionText) {
        emitStatus(QStringLiteral("Failed"), kStates[State::PostUpdateVerification],
                   QStringLiteral("SFT version check fails (expected: %2, detected: %3) for SN: %1")
                       .arg(currentSerial, imageVersionText, detected));
    } else {
        ++verifiedCount;
        // The status text holds the line already when the fixture is reported.
        statusText = statusLine(QStringLiteral("Success"), kStates[State::PostUpdateVerification],
                                QStringLiteral("SFT version check completed successfully SN: %1").arg(currentSerial));
        // Named as the caller named it at the start, so that the caller
        // finds the fixture it listed.
        Q_EMIT signalUpdateFirmwareState(FIRMWARE_UPDATE_FINISHED,
                                         {callerSerialTexts.value(currentSerial, currentSerial)});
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
