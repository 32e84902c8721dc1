#pragma once

#include <QtGlobal>

class QDataStream;

// The 9-byte body that both Corvo requests share: command, subcommand, a
// reserved byte, the first channel, the reserved byte again, the last channel
// and three zero bytes.
struct CorvoRequestBody
{
    quint8 command = 0;
    quint8 subcommand = 0;
    quint8 reserved = 0;
    quint8 firstChannel = 0;
    quint8 lastChannel = 0;

    void write(QDataStream &stream) const;
};
