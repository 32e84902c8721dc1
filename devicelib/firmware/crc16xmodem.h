#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, most significant bit
// first, no reflection, no final XOR. Check value 0x31C3 for "123456789".
// The firmware images carry it and the boot loaders compare it.
quint16 crc16Xmodem(QByteArrayView data);
