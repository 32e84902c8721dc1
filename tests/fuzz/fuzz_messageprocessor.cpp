// Feeds arbitrary bytes to the message processor and to the TFTP packet
// parser. The first input byte picks a message type the processor knows and
// is written into the datagram's type field, so that every message class gets
// its share of inputs; a byte beyond the table leaves the datagram as it is.
// Every emitted message is then turned into its text, JSON and wire forms.
#include "tftpheader.h"
#include "vyrexmessageprocessor.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {
constexpr qsizetype kTypeOffset = 6;

constexpr std::array<quint16, 26> kTypes = {
    0x0001, 0x0002, 0x0003, 0x0005, 0x0006, 0x000A, 0x000B, 0x000F, 0x0101,
    0x0102, 0x0103, 0x0105, 0x0106, 0x0108, 0x0109, 0x0201, 0x0202, 0x0203,
    0x0204, 0x0206, 0x0207, 0x0208, 0x0303, 0x0304, 0x0305, 0x0306,
};

template <typename Message>
void exercise(const QSharedPointer<const Message> &message, const QString &, quint16)
{
    (void)message->toJson();
    (void)message->headerToString();
    (void)message->bodyToString();
    (void)message->toByteArray();
    (void)message->size();
}

// The unhandled-type debug line would flood the fuzzer's output.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

VyrexMessageProcessor &processor()
{
    static VyrexMessageProcessor *instance = [] {
        qInstallMessageHandler(dropMessages);
        auto *p = new VyrexMessageProcessor;
#define VYREX_FUZZ_CONNECT(Message, signal) \
    QObject::connect(p, &VyrexMessageProcessor::signal, &exercise<Message>);
        VYREX_PROCESSED_MESSAGES(VYREX_FUZZ_CONNECT)
#undef VYREX_FUZZ_CONNECT
        return p;
    }();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 selector = data[0];
    QByteArray datagram(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (selector < kTypes.size() && datagram.size() >= kTypeOffset + 2) {
        datagram[kTypeOffset] = char(kTypes[selector] & 0xFF);
        datagram[kTypeOffset + 1] = char(kTypes[selector] >> 8);
    }
    processor().messageReceived(datagram, QStringLiteral("198.18.0.2"), 6038);

    const TFTPHeader packet(datagram);
    (void)packet.getOpcode();
    (void)packet.receivedBlockNumber();
    (void)packet.headerToString();
    (void)packet.toByteArray();
    return 0;
}
