/*
 * Sorts a raw query-port datagram by its 8-byte prefix and reads the one or two fields that its
 * kind carries.
 */
#include "keypaddatagram.h"

#include "keypadconstants.h"

using namespace KeypadConstants;

namespace {
const QByteArray kQueryPrefix = QByteArray::fromHex("04 01 dc 4a"   // magic
                                                    "01 00"         // version 1
                                                    "01 03");       // type 0x0301: query for a scene
const QByteArray kLightStatePrefix = QByteArray::fromHex("04 01 dc 4a"   // magic
                                                         "01 00"         // version 1
                                                         "03 03");       // type 0x0303: light state
} // namespace

KeypadDatagram KeypadDatagram::parse(const QByteArray &data)
{
    KeypadDatagram datagram;
    if (data.startsWith(kQueryPrefix)) {
        // A short query stays Other; the else branch keeps it from also being tried as a light
        // state.
        if (data.size() >= kQueryMinBytes) {
            datagram.kind = Query;
            // Read unsigned, so any byte value 0..255 passes through here without a range check.
            datagram.scene = quint8(data.at(kQuerySceneByte));
        }
    } else if (data.startsWith(kLightStatePrefix) && data.size() >= kLightStateMinBytes) {
        datagram.kind = LightState;
        datagram.brightness = quint8(data.at(kLightStateBrightnessByte));
        // Read as a signed byte, 0x01 to 0x7f count as locked, and 0x00 or 0x80 and above do not.
        datagram.locked = qint8(data.at(kLightStateLockByte)) >= 1;
    }
    return datagram;
}
