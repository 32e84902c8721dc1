#include "tftpwriterequest.h"

TFTPWriteRequest::TFTPWriteRequest()
    : TFTPHeader(quint16(TFTP::Opcode::WriteRequest))
{
}

void TFTPWriteRequest::writeBody(QDataStream &stream) const
{
    // Each text with its terminating zero, no length prefix.
    stream.writeRawData(TFTP::kFileName, sizeof(TFTP::kFileName));
    stream.writeRawData(TFTP::kMode, sizeof(TFTP::kMode));
}
