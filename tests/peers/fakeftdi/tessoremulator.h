// The Tessor show player, emulated at the byte level for the fake driver.
// It decodes the host's stuffed frames with its own decoder and checks
// everything it receives: the stuffing, the magic, the length field, the
// checksum, the sequence numbers (each one more than the last), the
// command and its payload length. Every problem is recorded in errors().
// It answers like the player: data replies then acknowledgements. Faults:
// silence, unanswered opens, acknowledgements with a wrong sequence number,
// bad checksums, dropped acknowledgements and frames over 1024 bytes.
#pragma once

#include "fakeftdidriver.h"

#include <QHash>
#include <QList>
#include <QStringList>

class TessorEmulator : public FakeFtdiPeer
{
public:
    struct Request
    {
        quint16 command = 0;
        quint32 sequence = 0;
        QByteArray payload;
        QByteArray packet;   // decoded bytes
        QByteArray wire;     // as written, stuffed, with the end marker
    };

    QByteArray receive(const QByteArray &bytes) override;

    // Builds a packet (with its checksum) and its stuffed wire form.
    static QByteArray packet(quint16 code, quint32 sequence, const QByteArray &payload);
    static QByteArray wire(const QByteArray &packet);

    // State of the player
    quint32 firmware = 0x010030;
    QByteArray clock = QByteArray::fromHex("18030f0409050600");   // 2024-03-15, Friday, 09:05:06
    QHash<int, qint16> parameters;
    quint32 memoryTotal = 65536u * 1024u;
    quint32 memoryFree = 53248u * 1024u;

    // Faults
    bool silent = false;
    int unansweredOpens = 0;
    int wrongSequenceAcks = 0;      // per request, before the right one
    int dropAcks = 0;               // requests left without acknowledgement
    int badChecksumFrames = 0;      // next frames sent with a damaged checksum
    int oversizeFrames = 0;         // next data replies padded past 1024 bytes
    bool wrongFirmwareCode = false;

    // What was received
    QList<Request> requests;
    QStringList errors;
    QList<QPair<int, QByteArray>> portData;   // (port index, start code + data)

private:
    bool handleFrame(const QByteArray &packet, const QByteArray &wire);
    QByteArray answer(const Request &request);
    QByteArray send(quint16 code, quint32 sequence, const QByteArray &payload);
    bool checkPayload(const Request &request);

    QByteArray m_frame;
    QByteArray m_wire;
    bool m_escape = false;
    qint64 m_lastSequence = -1;
};
