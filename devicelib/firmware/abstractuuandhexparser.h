#pragma once

#include "abstractfileparser.h"

// Base of the readers whose formats carry a firmware version and an SFT
// number (Intel HEX and UU images) and whose images the boot loaders check
// with a CRC-16.
class AbstractUUandHexParser : public AbstractFileParser
{
    Q_OBJECT
    Q_DISABLE_COPY(AbstractUUandHexParser)

public:
    ~AbstractUUandHexParser() override = default;

    virtual quint16 getVersion() = 0;
    // CRC-16/XMODEM of the image data.
    virtual quint16 getCrc() = 0;
    virtual quint16 getSftNumber() = 0;
    virtual quint64 getImageSize() = 0;
    virtual QByteArray getImage() = 0;

protected:
    AbstractUUandHexParser() = default;
};
