/*
 * Converts the keypad's 32-bit address numbers and unicast target texts to dotted text, leaving
 * the conversion itself to UnicastAddress.
 */
#include "keypadaddress.h"

#include "unicastaddress.h"

namespace KeypadAddress {

QString fromNumber(qint64 number)
{
    return UnicastAddress::toDotted(quint32(qint32(number)));
}

QString unicastFromNumber(qint64 number)
{
    return quint32(qint32(number)) == 0 ? QString() : fromNumber(number);
}

std::optional<QString> unicastText(const QString &value)
{
    return UnicastAddress::fromDeviceText(value);
}

} // namespace KeypadAddress
