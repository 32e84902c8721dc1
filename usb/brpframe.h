// The Brivo player's frame: kind (2), 0x0050 in requests (2), length =
// body + 8 (2), checksum (2), body; little-endian. The checksum is the one's
// complement of the 16-bit end-around-carry sum of the frame's words with
// the checksum field 0 (an odd last byte counts as a word's high byte); a
// stored 0xFFFF counts as 0.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace BrpFrame {

QByteArray build(quint16 kind, const QByteArray &body);
quint16 checksum(const QByteArray &frame);
// The frame's fields from its 8-byte header.
quint16 kind(const QByteArray &frame);
int length(const QByteArray &frame);
// True when the stored checksum matches the frame's bytes.
bool checksumMatches(const QByteArray &frame);

// A plain text scan for key's value in a compact JSON reply (no parsing):
// a quoted value is the text between its quotes, a bare one runs to the
// next comma-quote or closing brace. A missing key gives an empty text.
QString jsonValue(const QString &key, const QByteArray &reply);
// True when the reply is an HTTP answer with a 2xx status ("HTTP/1.1 200
// OK ..."); an empty reply (the player did not answer) or another status is
// a refusal.
bool isSuccessReply(const QByteArray &reply);

} // namespace BrpFrame
