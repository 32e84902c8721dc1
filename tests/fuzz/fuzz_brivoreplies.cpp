// Feeds arbitrary bytes to the Brivo player's reply readers: the frames of
// a reply walked as the player's reply loop walks them (length field, kind,
// checksum) and the text scan of jsonValue for every key the device reads.
// Invariants: a value is never longer than the reply, and a frame built
// from any body passes its own checksum test.
#include "brpframe.h"
#include "usbconstants.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const char *const kKeys[] = {"serial_number", "product_string", "production_date", "firmware_version",
                             "active_effect", "output_stream"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QByteArray reply;
    qsizetype offset = 0;
    for (int frame = 0; frame < UsbConstants::kBrpMaxReplyFrames && offset + 8 <= bytes.size(); ++frame) {
        const QByteArray header = bytes.mid(offset, 8);
        const int length = BrpFrame::length(header);
        if (length < 8 || offset + length > bytes.size())
            break;
        const QByteArray whole = bytes.mid(offset, length);
        reply.append(whole.mid(8));
        BrpFrame::checksumMatches(whole);
        offset += length;
        const quint16 kind = BrpFrame::kind(header);
        if (kind == 0 || kind == 3)
            break;
    }
    for (const char *key : kKeys) {
        check(BrpFrame::jsonValue(QLatin1String(key), reply).toUtf8().size() <= reply.size() * 3);
        check(BrpFrame::jsonValue(QLatin1String(key), bytes).toUtf8().size() <= bytes.size() * 3);
    }
    if (bytes.size() < 60000)
        check(BrpFrame::checksumMatches(BrpFrame::build(0, bytes)));
    return 0;
}
