// Feeds arbitrary bytes to every reader of RDM packets: the packet's unpack
// and stream read, the RDM get and set replies (with the value decoder and
// the text forms) and the parse forms of the RDM requests. Besides the
// sanitizers' checks, the packet's own invariants are checked: its data
// always has the announced length and it packs to exactly its size.
#include "rdmmsg.h"
#include "vyrexrdmget.h"
#include "vyrexrdmgetreply.h"
#include "vyrexrdmset.h"
#include "vyrexrdmsetreply.h"

#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkPacket(RDMMsg &packet)
{
    check(packet.getParameterData().size() == packet.getParameterDataLength());
    const QByteArray packed = packet.pack();
    check(packed.size() == packet.size());
    (void)packet.toString();
    (void)packet.getSourceUid();
}

template <typename Reply>
void exerciseReply(const QByteArray &datagram)
{
    const Reply reply(datagram);
    (void)reply.getParameterId();
    (void)reply.getSourceUid();
    (void)reply.getParameterData();
    (void)reply.isAck();
    (void)reply.isNotAck();
    (void)reply.isChecksumValid();
    (void)reply.getValueString();
    (void)reply.bodyToString();
    (void)reply.toJson();
    check(reply.toByteArray().size() == reply.size());
}

template <typename Request>
void exerciseRequest(const QByteArray &datagram)
{
    const Request request(datagram);
    (void)request.bodyToString();
    check(request.toByteArray().size() == request.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(discardMessages), true);
    (void)quiet;

    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    RDMMsg unpacked;
    unpacked.unpack(bytes);
    checkPacket(unpacked);

    QDataStream stream(bytes);
    RDMMsg streamed;
    streamed.readFrom(stream);
    checkPacket(streamed);

    exerciseReply<VyrexRdmGetReply>(bytes);
    exerciseReply<VyrexRdmSetReply>(bytes);
    exerciseRequest<VyrexRdmGet>(bytes);
    exerciseRequest<VyrexRdmSet>(bytes);
    return 0;
}
