/*
 * Turns each kind of outgoing request into datagram bytes: every function builds one message
 * object from its arguments and returns its toByteArray result. The DMX-out and port-out builders
 * check the data size first and, when it exceeds one universe, log a warning and return an empty
 * array. RDM builders return whatever the RDM message serialises to, which is empty when its
 * packet was refused. An empty result therefore means nothing was built.
 */
#include "vyrexrequestbuilders.h"

#include "protocollog.h"
#include "vyrexadvancedmode.h"
#include "vyrexadvsave.h"
#include "vyrexblinkscan.h"
#include "vyrexblinkscan2.h"
#include "vyrexbootloaderdone.h"
#include "vyrexbootloaderinit.h"
#include "vyrexbootloaderwrite.h"
#include "vyrexdiscoverports.h"
#include "vyrexdiscovery.h"
#include "vyrexdmxout.h"
#include "vyrexeehighlight.h"
#include "vyrexeeread.h"
#include "vyrexeewrite.h"
#include "vyrexframeconstants.h"
#include "vyrexget.h"
#include "vyrexportout.h"
#include "vyrexportoutsync.h"
#include "vyrexrdmget.h"
#include "vyrexrdmgetmanufactureruploadparam.h"
#include "vyrexrdmset.h"
#include "vyrexrdmsetidentify.h"
#include "vyrexrdmsetmanufactureruploadparam.h"
#include "vyrexrdmsetwvkbootloadentry.h"
#include "vyrexrdmsetwvkbootloadfiletransfer.h"
#include "vyrexrdmsetwvkbootloadimageinfo.h"
#include "vyrexrdmsetwvkbootloadsnlist.h"
#include "vyrexrdmsetwvkfirmwareupdatebegin.h"
#include "vyrexresetfixture.h"
#include "vyrexset.h"
#include "vyrexsetidstring.h"
#include "vyrexsetip.h"
#include "vyrexsetuniverse.h"

#include <QLoggingCategory>

namespace {
// RDM requests go to the port the fixtures hang on.
constexpr quint8 kRdmPortId = 1;
// Blink scan 2 always asks for the plain scan.
constexpr quint8 kBlinkScan2Type = 0;

// Returns true and logs when size exceeds limit; a size equal to the limit passes. With limit 512,
// 512 bytes pass and 513 are refused.
bool refuseOversizedData(const char *what, qsizetype size, int limit)
{
    if (size <= limit)
        return false;
    // noquote keeps the built string from being wrapped in quotes in the log.
    qCWarning(lcProtocol).noquote() << QStringLiteral("[INTERNAL][WARNING] %1 of %2 data bytes refused: "
                                           "at most %3 fit one universe")
                                .arg(QLatin1String(what))
                                .arg(size)
                                .arg(limit);
    return true;
}
} // namespace

QByteArray buildAdvancedModeDatagram(quint32 sequence)
{
    return VyrexAdvancedMode(sequence).toByteArray();
}

QByteArray buildBlinkScan2Datagram(quint32 sequence, quint8 port)
{
    // The scan type is always the fixed plain-scan value, whatever the caller wants.
    return VyrexBlinkScan2(sequence, port, kBlinkScan2Type).toByteArray();
}

QByteArray buildBlinkScanDatagram(quint32 sequence)
{
    return VyrexBlinkScan(sequence).toByteArray();
}

QByteArray buildDmxOutDatagram(quint32 sequence, quint8 port, quint8 flags, quint16 timer,
                               quint32 universe, const QByteArray &data)
{
    // DMX-out uses its own limit, kMaxDmxOutData, not the port-out one.
    if (refuseOversizedData("DMX-out", data.size(), VyrexFrame::kMaxDmxOutData))
        return {};
    return VyrexDMXOut(sequence, port, flags, timer, universe, data).toByteArray();
}

QByteArray buildDiscoveryDatagram(quint32 sequence, const QString &address)
{
    // The constructor takes the address before the sequence, unlike most builders here.
    return VyrexDiscovery(address, sequence).toByteArray();
}

QByteArray buildDiscoverPortsDatagram(quint32 sequence)
{
    return VyrexDiscoverPorts(sequence).toByteArray();
}

QByteArray buildEEHighlightDatagram(quint32 sequence, quint32 serial, bool on)
{
    return VyrexEEHighlight(sequence, serial, on).toByteArray();
}

QByteArray buildEEReadDatagram(quint32 sequence, quint32 serial, quint16 address)
{
    return VyrexEERead(sequence, serial, address).toByteArray();
}

QByteArray buildEEWriteDatagram(quint32 sequence, quint32 serial, quint16 address, quint8 value)
{
    return VyrexEEWrite(sequence, serial, address, value).toByteArray();
}

QByteArray buildGetDatagram(quint32 sequence, quint16 token)
{
    return VyrexGet(sequence, token).toByteArray();
}

QByteArray buildRdmGetDatagram(quint32 sequence, const QString &destinationUid, quint16 pid,
                               const QByteArray &data)
{
    // Only this builder normalises the UID: " 1234:56789ABC " becomes "123456789ABC". The set
    // builders pass destinationUid unchanged.
    const QString uid = destinationUid.trimmed().remove(QLatin1Char(':'));
    // Generic RDM gets go out on kRdmPortId, port 1.
    return VyrexRdmGet(sequence, uid, pid, data, kRdmPortId).toByteArray();
}

QByteArray buildRdmIdentifyDatagram(quint32 sequence, const QString &destinationUid, bool on)
{
    // Identify uses the fixed-parameter port id chosen by its class, not kRdmPortId.
    return VyrexRdmSetIdentify(sequence, destinationUid, on).toByteArray();
}

QByteArray buildRdmSetDatagram(quint32 sequence, const QString &destinationUid, quint16 pid,
                               const QByteArray &data)
{
    // Generic RDM sets use kRdmPortId like the get builder, but without the UID clean-up.
    return VyrexRdmSet(sequence, destinationUid, pid, data, kRdmPortId).toByteArray();
}

QByteArray buildWvkBootloadEntryDatagram(quint32 sequence, const QString &destinationUid)
{
    // First step of a Wvk update; the list, image info, blocks and update begin follow as separate
    // datagrams.
    return VyrexRdmSetWvkBootloadEntry(sequence, destinationUid).toByteArray();
}

QByteArray buildWvkBootloadFileTransferDatagram(quint32 sequence, const QString &destinationUid,
                                                quint16 block, quint8 length,
                                                const QByteArray &bytes)
{
    // An oversized block yields an empty array through the refused packet, not through
    // refuseOversizedData.
    return VyrexRdmSetWvkBootloadFileTransfer(sequence, destinationUid, block, length, bytes)
        .toByteArray();
}

QByteArray buildWvkBootloadImageInfoDatagram(quint32 sequence, const QString &destinationUid,
                                             quint64 first, quint64 second, quint64 third,
                                             quint64 fourth)
{
    // The four values are passed through in the order given and packed big-endian.
    return VyrexRdmSetWvkBootloadImageInfo(sequence, destinationUid, first, second, third, fourth)
        .toByteArray();
}

QByteArray buildWvkBootloadSNListDatagram(quint32 sequence, const QString &destinationUid,
                                          quint8 chunk, quint8 count, const QStringList &serials)
{
    // count and chunk are passed through unchecked against the serial list.
    return VyrexRdmSetWvkBootloadSNList(sequence, destinationUid, chunk, count, serials)
        .toByteArray();
}

QByteArray buildWvkFirmwareUpdateBeginDatagram(quint32 sequence, const QString &destinationUid)
{
    return VyrexRdmSetWvkFirmwareUpdateBegin(sequence, destinationUid).toByteArray();
}

QByteArray buildSetIdStringDatagram(quint32 sequence, const QString &name)
{
    return VyrexSetIdString(sequence, name).toByteArray();
}

QByteArray buildSetIpDatagram(quint32 sequence, const QString &newIp, const QString &mac)
{
    return VyrexSetIp(sequence, newIp, mac).toByteArray();
}

QByteArray buildSetDatagram(quint32 sequence, quint16 token, quint32 value)
{
    return VyrexSet(sequence, token, value).toByteArray();
}

QByteArray buildSetUniverseDatagram(quint32 sequence, quint32 universe)
{
    return VyrexSetUniverse(sequence, universe).toByteArray();
}

QByteArray buildAdvSaveDatagram(quint32 sequence, quint16 version)
{
    return VyrexAdvSave(sequence, version).toByteArray();
}

QByteArray buildBootloaderDoneDatagram(quint32 sequence, quint32 serial, quint16 version)
{
    return VyrexBootloaderDone(sequence, serial, version).toByteArray();
}

QByteArray buildBootloaderInitDatagram(quint32 sequence, quint32 serial, quint16 version)
{
    return VyrexBootloaderInit(sequence, serial, version).toByteArray();
}

QByteArray buildBootloaderWriteDatagram(quint32 sequence, quint16 page, const QByteArray &data,
                                        quint32 serial, quint16 version)
{
    // The constructor takes serial before page, so the arguments are reordered here.
    return VyrexBootloaderWrite(sequence, serial, page, data, version).toByteArray();
}

QByteArray buildRdmGetManufacturerUploadParamDatagram(quint32 sequence,
                                                      const QString &destinationUid,
                                                      quint8 parameter, quint16 value)
{
    // Unlike the other RDM builders this one uses the default port id set by its class.
    return VyrexRdmGetManufacturerUploadParam(sequence, destinationUid, parameter, value)
        .toByteArray();
}

QByteArray buildRdmSetManufacturerUploadParamDatagram(quint32 sequence,
                                                      const QString &destinationUid,
                                                      quint8 parameter, quint16 value)
{
    // The set variant packs its value and parameter number in its own constructor.
    return VyrexRdmSetManufacturerUploadParam(sequence, destinationUid, parameter, value)
        .toByteArray();
}

QByteArray buildPortOutDatagram(quint32 sequence, quint8 port, quint16 flags, quint32 universe,
                                quint16 startCode, const QByteArray &data)
{
    // Port-out is limited to kMaxPortOutData, the most a parsed port-out body can hold.
    if (refuseOversizedData("Port-out", data.size(), VyrexFrame::kMaxPortOutData))
        return {};
    // Only the low byte of flags is sent: 0x1234 becomes 0x0034.
    const quint16 lowByteOnly = flags & 0x00FF;
    return VyrexPortOut(sequence, universe, port, lowByteOnly, startCode, data).toByteArray();
}

QByteArray buildPortOutSyncDatagram(quint32 sequence)
{
    // The sync message carries no caller data beyond the sequence.
    return VyrexPortOutSync(sequence).toByteArray();
}

QByteArray buildResetFixtureDatagram(quint32 sequence)
{
    // The reset message carries only the sequence.
    return VyrexResetFixture(sequence).toByteArray();
}
