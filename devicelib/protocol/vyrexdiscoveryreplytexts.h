#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>
#include <QString>

// The two zero-terminated texts that end a discovery reply (the firmware
// description and the user-defined name) and the fields decoded from the
// description's lines. Shared by both discovery reply forms.
//
// The texts are read straight from the datagram, never past its end. Each is
// kept to at most kMaxTextLength bytes; the name is found after the real
// terminator of the description even when the description had to be cut.
class VyrexDiscoveryReplyTexts
{
public:
    static constexpr qsizetype kBufferSize = 512;
    static constexpr qsizetype kMaxTextLength = kBufferSize - 1;

    // Fields of the description text; a field no line gives stays empty.
    struct VersionFields
    {
        QString manufacture;
        QString description;
        QString sftNumber;
        QString firmwareVersion;
        QString bootloaderVersion;
    };

    // Reads the description from offset start of the datagram, then the name.
    void read(const QByteArray &datagram, qsizetype start);
    // The description with its terminator, then the name as a full buffer.
    void write(QDataStream &stream) const;

    QString versionString() const { return QString::fromUtf8(m_versionString); }
    QString idString() const { return QString::fromUtf8(m_idString); }

    // withVersion3Fields adds the "A" firmware test and the boot-loader version.
    VersionFields decode(bool withVersion3Fields) const;

private:
    QByteArray m_versionString;
    QByteArray m_idString;
};

// Helpers shared by the two reply classes for their text and JSON forms.
namespace VyrexDiscoveryReplyForms {
using LabelledValues = QList<QPair<QString, QString>>;
QString toText(const LabelledValues &values);
QString ipAddressText(quint32 wireWord);
QString macAddressText(const quint8 (&mac)[6]);
} // namespace VyrexDiscoveryReplyForms
