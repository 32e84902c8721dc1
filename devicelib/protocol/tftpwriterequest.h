#pragma once

#include "tftpheader.h"

// The write request that opens a firmware upload: opcode 2, the file name
// "firmware" and the mode "netascii", each ended by a zero byte (20 bytes).
// The device answers with acknowledgement 0, then the data packets follow.
class TFTPWriteRequest : public TFTPHeader
{
public:
    TFTPWriteRequest();

    void writeBody(QDataStream &stream) const override;
};
