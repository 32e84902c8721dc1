// The DMX USB widget, emulated at the byte level for the fake driver, with
// RDM responders on its DMX line. It parses the host's messages (0x7E,
// label, length, data, 0xE7) and checks each one and every RDM packet in
// it (sub-start code, length, checksum, source UID, port, sub-device);
// problems go to errors(). It answers the serial-number and parameter
// requests, takes parameter writes and DMX frames, and answers RDM through
// its responders: unique-branch requests (one responder in range gives its
// encoded UID, two or more a collision that never decodes), DISC_MUTE and
// DISC_UN_MUTE, GET and SET with ACK, NACK or ACK_TIMER. Line time is
// virtual: each request adds its wait plus the short read time-out.
#pragma once

#include "fakeftdidriver.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <memory>

struct RdmResponder
{
    quint64 uid = 0;
    int dmxAddress = 1;
    int personality = 1;
    int curve = 0;
    QByteArray modelDescription;
    QByteArray softwareVersion = "1.0.0";
    QByteArray startup;
    int chemistry = -1;        // -1: parameter 0x9F02 not supported
    bool identify = false;
    bool muted = false;
    int mutesReceived = 0;

    // Faults
    bool neverMute = false;
    int wrongTransactionMutes = 0;
    bool badDiscoveryChecksum = false;
    QSet<quint16> nackPids;
    QSet<quint16> ackTimerPids;
};

class WidgetEmulator : public FakeFtdiPeer
{
public:
    struct Message
    {
        int label = 0;
        QByteArray data;
    };

    QByteArray receive(const QByteArray &bytes) override;

    // The parameters of a widget with RDM firmware (0x0204) and without
    // (0x0001), and the UIDs withResponders gives: first, then step apart.
    static inline const QByteArray kRdmParameters = QByteArray::fromHex("0402150328");
    static inline const QByteArray kPlainParameters = QByteArray::fromHex("0100150328");
    static constexpr quint64 kFirstResponderUid = Q_UINT64_C(0x7A7000000100);
    static constexpr quint64 kResponderUidStep = 0x1111;

    // A widget (RDM firmware unless rdm is false) with count responders.
    static std::shared_ptr<WidgetEmulator> withResponders(int count, bool rdm = true);
    static quint64 responderUid(int index) { return kFirstResponderUid + quint64(index) * kResponderUidStep; }
    // The driver's entry for a widget.
    static FakeFtdiDevice driverDevice(const std::shared_ptr<WidgetEmulator> &widget);

    quint64 uid() const { return Q_UINT64_C(0x454E) << 32 | serial; }
    RdmResponder *responder(quint64 uid);
    // The E1.20 discovery response of one UID (preamble, separator, code).
    static QByteArray discoveryResponse(quint64 uid, bool badChecksum = false);

    quint32 serial = 0x12345678;
    QByteArray parameters = QByteArray::fromHex("4400150328");   // firmware 0x0044, break 21, MAB 3, rate 40
    QList<RdmResponder> responders;

    // Faults
    int silentSerialReplies = 0;
    int silentParameterReplies = 0;
    bool silent = false;
    QByteArray nextReplyOverride;   // sent instead of the next reply

    // What was received
    QList<Message> messages;
    QStringList errors;
    int uniqueBranchRequests = 0;
    int muteRequests = 0;
    int unMuteRequests = 0;
    qint64 lineTimeMs = 0;

private:
    void handle(int label, const QByteArray &data, QByteArray *out);
    bool checkRdm(const QByteArray &packet);
    void handleRdm(const QByteArray &packet, QByteArray *out);
    void handleDiscovery(const QByteArray &packet, QByteArray *out);
    QByteArray answerGet(RdmResponder &r, quint16 pid, uchar *type);
    void applySet(RdmResponder &r, quint16 pid, const QByteArray &data, uchar *type);
    void reply(int label, const QByteArray &data, QByteArray *out);
    QByteArray response(const QByteArray &request, quint64 from, uchar type, const QByteArray &data, int transactionShift = 0);

    QByteArray m_buffer;
};
