/*
 * Writes a request body in order: command, subcommand, the channel range between reserved fields,
 * then zero padding.
 */
#include "corvorequestbody.h"

#include <QDataStream>

void CorvoRequestBody::write(QDataStream &stream) const
{
    const quint16 zeroWord = 0;
    const quint8 zeroByte = 0;
    stream << command << subcommand << reserved << firstChannel << reserved << lastChannel << zeroWord
           << zeroByte;
}
