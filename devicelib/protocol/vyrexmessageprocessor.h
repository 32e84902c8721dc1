/*
 * Declares the dispatcher that turns a received datagram into one of twenty-six typed messages and
 * emits it on that type's signal. The VYREX_PROCESSED_MESSAGES list pairs each message class with
 * its signal. It is expanded here to declare each shared-pointer meta-type, and in the .cpp to
 * register it under the same spelled-out name. Adding a message therefore takes an entry in the
 * list, an include, a signal and a case in messageReceived.
 */
#pragma once

#include "vyrexack.h"
#include "vyrexblinkscan.h"
#include "vyrexblinkscan2.h"
#include "vyrexblinkscan2reply.h"
#include "vyrexblinkscancareply.h"
#include "vyrexblinkscansnreply.h"
#include "vyrexdiscoverports.h"
#include "vyrexdiscoverportsreply.h"
#include "vyrexdiscovery.h"
#include "vyrexdiscoveryreply.h"
#include "vyrexdiscoveryreplyv3.h"
#include "vyrexdmxout.h"
#include "vyrexeeread.h"
#include "vyrexeereadreply.h"
#include "vyrexget.h"
#include "vyrexgetreply.h"
#include "vyrexportout.h"
#include "vyrexportoutsync.h"
#include "vyrexrdmget.h"
#include "vyrexrdmgetreply.h"
#include "vyrexrdmset.h"
#include "vyrexrdmsetreply.h"
#include "vyrexset.h"
#include "vyrexsetidstring.h"
#include "vyrexsetip.h"
#include "vyrexsetuniverse.h"

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>

// Every message class the processor emits, as (class, signal).
#define VYREX_PROCESSED_MESSAGES(X) \
    X(VyrexAck, signalAck) \
    X(VyrexDiscovery, signalDiscover) \
    X(VyrexDiscoveryReply, signalDiscoverReply) \
    X(VyrexDiscoveryReplyV3, signalDiscoverReplyV3) \
    X(VyrexDiscoverPorts, signalDiscoverPorts) \
    X(VyrexDiscoverPortsReply, signalDiscoverPortsReply) \
    X(VyrexBlinkScan, signalBlinkScan) \
    X(VyrexBlinkScanSNReply, signalBlinkScanSNReply) \
    X(VyrexBlinkScanCAReply, signalBlinkScanCAReply) \
    X(VyrexBlinkScan2, signalBlinkScan2) \
    X(VyrexBlinkScan2Reply, signalBlinkScan2Reply) \
    X(VyrexEERead, signalEERead) \
    X(VyrexEEReadReply, signalEEReadReply) \
    X(VyrexGet, signalKGet) \
    X(VyrexGetReply, signalKGetReply) \
    X(VyrexSet, signalKSet) \
    X(VyrexSetIdString, signalKSetIdString) \
    X(VyrexSetIp, signalKSetIp) \
    X(VyrexSetUniverse, signalKSetUniverse) \
    X(VyrexPortOut, signalPortOut) \
    X(VyrexPortOutSync, signalPortOutSync) \
    X(VyrexDMXOut, signalDmxOut) \
    X(VyrexRdmGet, signalKRdmGet) \
    X(VyrexRdmGetReply, signalKRdmGetReply) \
    X(VyrexRdmSet, signalKRdmSet) \
    X(VyrexRdmSetReply, signalKRdmSetReply)

// Q_DECLARE_METATYPE must appear at global scope and be seen wherever these pointers are queued or
// stored in a QVariant, which is why it is expanded in this header.
#define VYREX_DECLARE_MESSAGE_METATYPE(Message, signal) \
    Q_DECLARE_METATYPE(QSharedPointer<const Message>)
// The name registerMetaTypes gives each type, "QSharedPointer<const X>", matches the signal's
// parameter type, so connections made by name resolve to the same meta-type.
VYREX_PROCESSED_MESSAGES(VYREX_DECLARE_MESSAGE_METATYPE)
#undef VYREX_DECLARE_MESSAGE_METATYPE

// Turns one received device-protocol datagram into its typed message and
// announces it with the one signal of its type. It holds no state: the
// network manager's messageReceived feeds it, and each client connects only
// the signals it cares about.
//
// The message is shared, not handed over: every signal carries a shared
// pointer to a const message, so a signal with no receiver, with several
// receivers, or delivered queued to another thread all keep it alive exactly
// as long as someone holds it, and no receiver can change it under another.
class VyrexMessageProcessor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(VyrexMessageProcessor)

public:
    // Registers the meta-types again for each instance. Repeated registration of the same type
    // returns the same id.
    VyrexMessageProcessor();

    // Registers the shared-pointer meta-types (done by the constructor too),
    // for code that connects by name before any processor exists.
    static void registerMetaTypes();

public Q_SLOTS:
    // Reads the type straight from bytes 6 and 7 without parsing the header, and a datagram
    // shorter than 8 bytes counts as type 0. Each recognised type is built through its QByteArray
    // constructor. An unknown type is only logged at debug level, and no signal is emitted for it.
    void messageReceived(const QByteArray &datagram, const QString &senderIp, quint16 senderPort);

Q_SIGNALS:
    // Each signal carries the parsed message with the sender's address and port, and the message's
    // rawData keeps a copy of the datagram.
    void signalAck(const QSharedPointer<const VyrexAck> &message, const QString &senderIp, quint16 senderPort);
    void signalDiscover(const QSharedPointer<const VyrexDiscovery> &message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverReply(const QSharedPointer<const VyrexDiscoveryReply> &message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverReplyV3(const QSharedPointer<const VyrexDiscoveryReplyV3> &message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverPorts(const QSharedPointer<const VyrexDiscoverPorts> &message, const QString &senderIp, quint16 senderPort);
    void signalDiscoverPortsReply(const QSharedPointer<const VyrexDiscoverPortsReply> &message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan(const QSharedPointer<const VyrexBlinkScan> &message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScanSNReply(const QSharedPointer<const VyrexBlinkScanSNReply> &message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScanCAReply(const QSharedPointer<const VyrexBlinkScanCAReply> &message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan2(const QSharedPointer<const VyrexBlinkScan2> &message, const QString &senderIp, quint16 senderPort);
    void signalBlinkScan2Reply(const QSharedPointer<const VyrexBlinkScan2Reply> &message, const QString &senderIp, quint16 senderPort);
    void signalEERead(const QSharedPointer<const VyrexEERead> &message, const QString &senderIp, quint16 senderPort);
    void signalEEReadReply(const QSharedPointer<const VyrexEEReadReply> &message, const QString &senderIp, quint16 senderPort);
    void signalKGet(const QSharedPointer<const VyrexGet> &message, const QString &senderIp, quint16 senderPort);
    void signalKGetReply(const QSharedPointer<const VyrexGetReply> &message, const QString &senderIp, quint16 senderPort);
    void signalKSet(const QSharedPointer<const VyrexSet> &message, const QString &senderIp, quint16 senderPort);
    void signalKSetIdString(const QSharedPointer<const VyrexSetIdString> &message, const QString &senderIp, quint16 senderPort);
    void signalKSetIp(const QSharedPointer<const VyrexSetIp> &message, const QString &senderIp, quint16 senderPort);
    void signalKSetUniverse(const QSharedPointer<const VyrexSetUniverse> &message, const QString &senderIp, quint16 senderPort);
    void signalPortOut(const QSharedPointer<const VyrexPortOut> &message, const QString &senderIp, quint16 senderPort);
    void signalPortOutSync(const QSharedPointer<const VyrexPortOutSync> &message, const QString &senderIp, quint16 senderPort);
    // Also fires for command frames sent as type 0x0101, such as the EEPROM write, since the type
    // alone picks the class.
    void signalDmxOut(const QSharedPointer<const VyrexDMXOut> &message, const QString &senderIp, quint16 senderPort);
    void signalKRdmGet(const QSharedPointer<const VyrexRdmGet> &message, const QString &senderIp, quint16 senderPort);
    void signalKRdmGetReply(const QSharedPointer<const VyrexRdmGetReply> &message, const QString &senderIp, quint16 senderPort);
    void signalKRdmSet(const QSharedPointer<const VyrexRdmSet> &message, const QString &senderIp, quint16 senderPort);
    void signalKRdmSetReply(const QSharedPointer<const VyrexRdmSetReply> &message, const QString &senderIp, quint16 senderPort);

private:
    // The member-function-pointer type every signal fits, so parseAndEmit deduces Message from the
    // signal it is handed.
    template <typename Message>
    using Signal = void (VyrexMessageProcessor::*)(const QSharedPointer<const Message> &,
                                                   const QString &, quint16);

    // Builds the message and its reference count in one allocation from the datagram and emits it
    // through the given signal pointer. The message class needs a constructor that takes const
    // QByteArray &.
    template <typename Message>
    void parseAndEmit(Signal<Message> signal, const QByteArray &datagram,
                      const QString &senderIp, quint16 senderPort);
};
