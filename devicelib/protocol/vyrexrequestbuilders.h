#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One free function per request: builds the message with the given sequence
// number and arguments, serialises it and returns the datagram, ready to be
// sent. Callers take the sequence number from SequenceNumberGenerator and
// never keep the message object.
//
// Light data that would not fit one universe is refused: the DMX-out and
// port-out builders then return an empty byte array (and log a warning), which
// a caller must not send.

QByteArray buildAdvancedModeDatagram(quint32 sequence);
QByteArray buildBlinkScan2Datagram(quint32 sequence, quint8 port);
QByteArray buildBlinkScanDatagram(quint32 sequence);
// At most 513 data bytes: the start code and 512 slots.
QByteArray buildDmxOutDatagram(quint32 sequence, quint8 port, quint8 flags, quint16 timer,
                               quint32 universe, const QByteArray &data);
QByteArray buildDiscoveryDatagram(quint32 sequence, const QString &address);
QByteArray buildDiscoverPortsDatagram(quint32 sequence);
QByteArray buildEEHighlightDatagram(quint32 sequence, quint32 serial, bool on);
QByteArray buildEEReadDatagram(quint32 sequence, quint32 serial, quint16 address);
QByteArray buildEEWriteDatagram(quint32 sequence, quint32 serial, quint16 address, quint8 value);
QByteArray buildGetDatagram(quint32 sequence, quint16 token);
// Port id 1; the UID is trimmed and its colons removed first.
QByteArray buildRdmGetDatagram(quint32 sequence, const QString &destinationUid, quint16 pid,
                               const QByteArray &data);
QByteArray buildRdmIdentifyDatagram(quint32 sequence, const QString &destinationUid, bool on);
// Port id 1.
QByteArray buildRdmSetDatagram(quint32 sequence, const QString &destinationUid, quint16 pid,
                               const QByteArray &data);
QByteArray buildWvkBootloadEntryDatagram(quint32 sequence, const QString &destinationUid);
QByteArray buildWvkBootloadFileTransferDatagram(quint32 sequence, const QString &destinationUid,
                                                quint16 block, quint8 length,
                                                const QByteArray &bytes);
QByteArray buildWvkBootloadImageInfoDatagram(quint32 sequence, const QString &destinationUid,
                                             quint64 first, quint64 second, quint64 third,
                                             quint64 fourth);
QByteArray buildWvkBootloadSNListDatagram(quint32 sequence, const QString &destinationUid,
                                          quint8 chunk, quint8 count, const QStringList &serials);
QByteArray buildWvkFirmwareUpdateBeginDatagram(quint32 sequence, const QString &destinationUid);
QByteArray buildSetIdStringDatagram(quint32 sequence, const QString &name);
QByteArray buildSetIpDatagram(quint32 sequence, const QString &newIp, const QString &mac);
QByteArray buildSetDatagram(quint32 sequence, quint16 token, quint32 value);
QByteArray buildSetUniverseDatagram(quint32 sequence, quint32 universe);
QByteArray buildAdvSaveDatagram(quint32 sequence, quint16 version);
QByteArray buildBootloaderDoneDatagram(quint32 sequence, quint32 serial, quint16 version);
QByteArray buildBootloaderInitDatagram(quint32 sequence, quint32 serial, quint16 version);
// Note the order: page and data come before the serial, unlike the message.
QByteArray buildBootloaderWriteDatagram(quint32 sequence, quint16 page, const QByteArray &data,
                                        quint32 serial, quint16 version);
QByteArray buildRdmGetManufacturerUploadParamDatagram(quint32 sequence,
                                                      const QString &destinationUid,
                                                      quint8 parameter, quint16 value);
QByteArray buildRdmSetManufacturerUploadParamDatagram(quint32 sequence,
                                                      const QString &destinationUid,
                                                      quint8 parameter, quint16 value);
// Only the low byte of flags reaches the message; at most 512 data bytes.
QByteArray buildPortOutDatagram(quint32 sequence, quint8 port, quint16 flags, quint32 universe,
                                quint16 startCode, const QByteArray &data);
QByteArray buildPortOutSyncDatagram(quint32 sequence);
QByteArray buildResetFixtureDatagram(quint32 sequence);
