#pragma once

#include <QByteArray>
#include <QString>

// Turns the parameter data of an RDM get response into the display text of
// its parameter: device info into a product code, labels into trimmed text,
// counters and settings into decimal numbers, the maker's firmware ids into
// "SFT-" texts. A parameter it does not know is shown as "0x" and the data
// in hexadecimal. Values past the end of the data read as 0.
class RdmValueDecoder
{
public:
    static QString decode(quint16 parameterId, const QByteArray &parameterData);

private:
    static QString deviceInfo(const QByteArray &data);
    static QString label(const QByteArray &data);
    static QString asciiLabel(const QByteArray &data);
    static QString unsigned16List(const QByteArray &data);
    static QString sftNumber(const QByteArray &data);
    static QString extendedCount(const QByteArray &data);
    static QString uploadParameter(const QByteArray &data);
    static QString fixedWidth(quint16 parameterId, const QByteArray &data, bool *decoded);
    static QString hexDump(const QByteArray &data);
};
