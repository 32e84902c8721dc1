#pragma once

#include <QVarLengthArray>

#include <algorithm>
#include <array>

// One send request of a supply's frame: the form it goes out in, the port
// (an index into the supply's ports) whose buffer it carries, and how many
// bytes of that buffer. DataSupply::frameRequests lists the requests of a
// frame; the frame emits exactly those, and whether a light gets data is read
// from the same list.
struct FrameRequest
{
    enum class Kind { DmxFrame, BroadcastDmxFrame, PortOut, BroadcastPortOut, SacnData, ArtNetData, UsbBuffer };

    // The kinds that reach a device: the effects page forwards them to the
    // light-control task, which sends DMX frames and port outputs to single
    // supplies and buffers to USB interfaces. Broadcast frames and port
    // outputs, sACN and Art-Net data have no receiver in the desktop program:
    // a light only they carry stays dark.
    static constexpr std::array<Kind, 3> kForwardedKinds{Kind::DmxFrame, Kind::PortOut, Kind::UsbBuffer};

    static constexpr bool isForwarded(Kind kind)
    {
        return std::find(kForwardedKinds.cbegin(), kForwardedKinds.cend(), kind) != kForwardedKinds.cend();
    }

    Kind kind = Kind::DmxFrame;
    int portIndex = 0;
    int byteCount = 0;
};

// Room for the requests of a supply with up to this many ports without
// allocating; more take the heap.
constexpr qsizetype kFrameRequestsInline = 8;
using FrameRequests = QVarLengthArray<FrameRequest, kFrameRequestsInline>;
