/*
 * Emulates the widget and the RDM line behind it. receive reassembles framed messages from the
 * host's bytes across calls, records each one in messages and hands it to handle, which dispatches
 * by label. RDM packets pass checkRdm first. handleRdm and handleDiscovery then act on the
 * responders' state and build answers with response or discoveryResponse. Every answer goes
 * through reply, where silence and the one-shot override apply. lineTimeMs only accumulates;
 * nothing here waits on it.
 */
#include "widgetemulator.h"

namespace {

constexpr int kShortReadMs = 20;

// Reads 6 bytes from offset as a big-endian UID; appendUid writes the same order.
quint64 uidAt(const QByteArray &bytes, int offset)
{
    quint64 uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = uid << 8 | uchar(bytes.at(offset + i));
    return uid;
}

void appendUid(QByteArray *bytes, quint64 uid)
{
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes->append(char((uid >> shift) & 0xFF));
}

// Sum of the first count bytes, wrapped to 16 bits, as used for the RDM checksum.
quint16 sum16(const QByteArray &bytes, int count)
{
    quint16 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint16(sum + uchar(bytes.at(i)));
    return sum;
}

} // namespace

// Responder i gets responderUid(i), so index 2 gives kFirstResponderUid + 0x2222. Every other
// responder field keeps its default.
std::shared_ptr<WidgetEmulator> WidgetEmulator::withResponders(int count, bool rdm)
{
    auto widget = std::make_shared<WidgetEmulator>();
    widget->parameters = rdm ? kRdmParameters : kPlainParameters;
    for (int i = 0; i < count; ++i) {
        RdmResponder responder;
        responder.uid = responderUid(i);
        widget->responders.append(responder);
    }
    return widget;
}

// Only the description and peer are set; the rest keeps FakeFtdiDevice's defaults.
FakeFtdiDevice WidgetEmulator::driverDevice(const std::shared_ptr<WidgetEmulator> &widget)
{
    FakeFtdiDevice device;
    device.description = "DMX USB PRO";
    device.peer = widget;
    return device;
}

RdmResponder *WidgetEmulator::responder(quint64 uid)
{
    for (RdmResponder &r : responders) {
        if (r.uid == uid)
            return &r;
    }
    return nullptr;
}

QByteArray WidgetEmulator::discoveryResponse(quint64 uid, bool badChecksum)
{
    // Each UID byte b goes out as the pair (b | 0xAA, b | 0x55), and the AND of the pair gives b
    // back: 0x12 becomes 0xBA, 0x57, and 0xBA & 0x57 = 0x12.
    QByteArray answer(7, char(0xFE));
    answer.append(char(0xAA));
    quint16 sum = 0;
    for (int shift = 40; shift >= 0; shift -= 8) {
        const uchar byte = uchar((uid >> shift) & 0xFF);
        answer.append(char(byte | 0xAA)).append(char(byte | 0x55));
        // The checksum sums the 12 encoded bytes, not the UID bytes, and is encoded the same way,
        // high byte first.
        sum = quint16(sum + (byte | 0xAA) + (byte | 0x55));
    }
    if (badChecksum)
        sum = quint16(sum + 1);
    answer.append(char((sum >> 8) | 0xAA)).append(char((sum >> 8) | 0x55));
    answer.append(char((sum & 0xFF) | 0xAA)).append(char((sum & 0xFF) | 0x55));
    return answer;
}

QByteArray WidgetEmulator::receive(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QByteArray out;
    while (!m_buffer.isEmpty()) {
        // Bytes before a start byte are logged and dropped one at a time until the stream is back
        // on a message.
        if (uchar(m_buffer.at(0)) != 0x7E) {
            errors << QStringLiteral("byte %1 outside a message").arg(uchar(m_buffer.at(0)), 2, 16, QLatin1Char('0'));
            m_buffer.remove(0, 1);
            continue;
        }
        // An incomplete message waits in m_buffer for the next write. It needs 4 header bytes,
        // then length + 5 bytes in all, so 2 data bytes need 7.
        if (m_buffer.size() < 4)
            break;
        const int length = uchar(m_buffer.at(2)) | uchar(m_buffer.at(3)) << 8;
        if (m_buffer.size() < length + 5)
            break;
        const int label = uchar(m_buffer.at(1));
        const QByteArray data = m_buffer.mid(4, length);
        // A wrong end byte is only logged; the message is still consumed and handled.
        if (uchar(m_buffer.at(4 + length)) != 0xE7)
            errors << QStringLiteral("label %1 message without end byte").arg(label);
        m_buffer.remove(0, length + 5);
        messages.append({label, data});
        handle(label, data, &out);
    }
    return out;
}

void WidgetEmulator::reply(int label, const QByteArray &data, QByteArray *out)
{
    // Silence is checked first, so a pending override waits until the widget answers again. The
    // override goes out as raw bytes, without framing.
    if (silent)
        return;
    if (!nextReplyOverride.isEmpty()) {
        out->append(nextReplyOverride);
        nextReplyOverride.clear();
        return;
    }
    out->append(char(0x7E)).append(char(label));
    out->append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    out->append(data).append(char(0xE7));
}

void WidgetEmulator::handle(int label, const QByteArray &data, QByteArray *out)
{
    switch (label) {
    case 10:
        if (data != QByteArray(2, '\0'))
            errors << QStringLiteral("serial request with data");
        if (silentSerialReplies > 0)
            --silentSerialReplies;
        else
            reply(10, QByteArray(reinterpret_cast<const char *>(&serial), 4), out);   // little-endian host
        break;
    case 3:
        if (data != QByteArray(2, '\0'))
            errors << QStringLiteral("parameter request with data");
        if (silentParameterReplies > 0)
            --silentParameterReplies;
        else
            reply(3, parameters, out);
        break;
    case 4:
        if (data.size() != 5)
            errors << QStringLiteral("parameter write of %1 bytes").arg(data.size());
        else
            parameters.replace(2, 3, data.mid(2, 3));
        break;
    // Label 6 messages are taken without an answer.
    case 6:
        break;
    case 7:
        // Label 7 messages that don't start with 0xCC are taken silently, with no RDM check.
        if (!data.isEmpty() && uchar(data.at(0)) == 0xCC && checkRdm(data))
            handleRdm(data, out);
        break;
    case 11:
        if (checkRdm(data))
            handleDiscovery(data, out);
        break;
    default:
        errors << QStringLiteral("unknown label %1").arg(label);
    }
}

bool WidgetEmulator::checkRdm(const QByteArray &p)
{
    // 26 bytes is the 24-byte header plus the 2-byte checksum, with no parameter data.
    if (p.size() < 26 || uchar(p.at(0)) != 0xCC || uchar(p.at(1)) != 0x01) {
        errors << QStringLiteral("not an RDM packet");
        return false;
    }
    const int length = uchar(p.at(2));
    bool good = true;
    auto fail = [&](const QString &what) { errors << what; good = false; };
    // Byte 2 must equal 24 plus the data length at byte 23, and the packet must be that length
    // plus 2. The checksum is compared only when the length fits, because its position depends on
    // the length.
    if (length != 24 + uchar(p.at(23)) || p.size() != length + 2)
        fail(QStringLiteral("RDM length %1 for %2 bytes").arg(length).arg(p.size()));
    else if (sum16(p, length) != quint16(uchar(p.at(length)) << 8 | uchar(p.at(length + 1))))
        fail(QStringLiteral("RDM checksum"));
    // The remaining checks all run, so one packet can log several errors.
    if (uidAt(p, 9) != uid())
        fail(QStringLiteral("RDM source UID"));
    if (uchar(p.at(16)) != 1 || uchar(p.at(17)) != 0 || p.at(18) != 0 || p.at(19) != 0)
        fail(QStringLiteral("RDM port, message count or sub-device"));
    return good;
}

QByteArray WidgetEmulator::response(const QByteArray &request, quint64 from, uchar type, const QByteArray &data, int transactionShift)
{
    QByteArray p;
    // The response goes back to the request's source from the responder. It has the command class
    // one above the request's (0x20 becomes 0x21) and the same PID.
    p.append(char(0xCC)).append(char(0x01)).append(char(24 + data.size()));
    appendUid(&p, uidAt(request, 9));
    appendUid(&p, from);
    // The transaction number wraps within its byte when shifted.
    p.append(char(uchar(request.at(15)) + transactionShift));
    p.append(char(type)).append(char(0)).append(char(0)).append(char(0));
    p.append(char(uchar(request.at(20)) + 1));
    p.append(request.mid(21, 2));
    p.append(char(data.size())).append(data);
    const quint16 sum = sum16(p, int(p.size()));
    p.append(char(sum >> 8)).append(char(sum & 0xFF));
    return QByteArray(1, '\0') + p;   // good status byte first
}

void WidgetEmulator::handleDiscovery(const QByteArray &p, QByteArray *out)
{
    // Line time grows even when the request is rejected below.
    lineTimeMs += kShortReadMs;
    // Only a broadcast with command class 0x10, PID 0x0001 and 12 data bytes counts as a request.
    // Those bytes are the lower and then the upper UID, both inclusive.
    if (uchar(p.at(20)) != 0x10 || uidAt(p, 3) != Q_UINT64_C(0xFFFFFFFFFFFF) || uchar(p.at(21)) != 0 || uchar(p.at(22)) != 1
        || uchar(p.at(23)) != 12) {
        errors << QStringLiteral("label 11 without a unique-branch request");
        return;
    }
    ++uniqueBranchRequests;
    const quint64 lower = uidAt(p, 24);
    const quint64 upper = uidAt(p, 30);
    QList<RdmResponder *> inRange;
    for (RdmResponder &r : responders) {
        if (!r.muted && r.uid >= lower && r.uid <= upper)
            inRange.append(&r);
    }
    // With no unmuted responder in range nothing is sent, so the host's read comes back empty.
    if (inRange.isEmpty())
        return;
    QByteArray answer = discoveryResponse(inRange.first()->uid, inRange.first()->badDiscoveryChecksum);
    for (int i = 1; i < inRange.size(); ++i) {
        // Several responders at once: the line carries the OR of their answers,
        // with a checksum that can never match.
        const QByteArray other = discoveryResponse(inRange.at(i)->uid, true);
        for (int k = 0; k < answer.size(); ++k)
            answer[k] = char(uchar(answer.at(k)) | uchar(other.at(k)));
        answer[answer.size() - 1] = char(uchar(answer.back()) ^ 0x01);
    }
    // Sent under label 5 after a zero byte, as response prefixes its status byte.
    reply(5, QByteArray(1, '\0') + answer, out);
}

void WidgetEmulator::handleRdm(const QByteArray &p, QByteArray *out)
{
    const quint64 destination = uidAt(p, 3);
    const uchar commandClass = uchar(p.at(20));
    const quint16 pid = quint16(uchar(p.at(21)) << 8 | uchar(p.at(22)));
    const QByteArray data = p.mid(24, uchar(p.at(23)));
    const bool broadcast = destination == Q_UINT64_C(0xFFFFFFFFFFFF);
    // DISC_UN_MUTE unmutes the addressed responder, or every responder on a broadcast, and never
    // replies.
    if (commandClass == 0x10 && pid == 0x0003) {
        ++unMuteRequests;
        lineTimeMs += 100;
        for (RdmResponder &r : responders) {
            if (broadcast || r.uid == destination)
                r.muted = false;
        }
        return;
    }
    // DISC_MUTE reaches only an exact UID. An unknown UID gets no reply. A neverMute responder
    // gets none either, though mutesReceived still counts the request.
    if (commandClass == 0x10 && pid == 0x0002) {
        ++muteRequests;
        lineTimeMs += kShortReadMs;
        RdmResponder *r = responder(destination);
        if (!r)
            return;
        ++r->mutesReceived;
        if (r->neverMute)
            return;
        int shift = 0;
        // A wrong-transaction mute answers with the transaction number 7 off and leaves the
        // responder unmuted, so a later mute can still take.
        if (r->wrongTransactionMutes > 0) {
            --r->wrongTransactionMutes;
            shift = 7;
        } else {
            r->muted = true;
        }
        reply(5, response(p, r->uid, 0, QByteArray(2, '\0'), shift), out);
        return;
    }
    if (commandClass != 0x20 && commandClass != 0x30) {
        errors << QStringLiteral("command class %1").arg(commandClass, 2, 16);
        return;
    }
    // GET adds 10 + 20 = 30 ms, SET 20 + 20 = 40 ms.
    lineTimeMs += (commandClass == 0x20 ? 10 : 20) + kShortReadMs;
    for (RdmResponder &r : responders) {
        if (!broadcast && r.uid != destination)
            continue;
        uchar type = 0;
        QByteArray answer;
        // The NACK and ACK_TIMER sets win over the normal handling, so a refused SET leaves the
        // responder unchanged. Type 2 is NACK and 1 is ACK_TIMER.
        if (r.nackPids.contains(pid))
            type = 2, answer = QByteArray::fromHex("0000");
        else if (r.ackTimerPids.contains(pid))
            type = 1, answer = QByteArray::fromHex("0001");
        else if (commandClass == 0x20)
            answer = answerGet(r, pid, &type);
        else
            applySet(r, pid, data, &type);
        // A broadcast GET or SET reaches every responder but gets no reply.
        if (!broadcast)
            reply(5, response(p, r.uid, type, answer), out);
    }
}

QByteArray WidgetEmulator::answerGet(RdmResponder &r, quint16 pid, uchar *type)
{
    switch (pid) {
    // The address goes out big-endian in two bytes.
    case 0x00F0: return QByteArray(1, char(r.dmxAddress >> 8)) + char(r.dmxAddress & 0xFF);
    case 0x0080: return r.modelDescription;
    case 0x00C0: return r.softwareVersion;
    case 0x00E0: return QByteArray(1, char(r.personality)) + char(4);
    case 0x0343: return QByteArray(1, char(r.curve)) + char(6);
    case 0xA021: return r.startup;
    case 0x9F02:
        if (r.chemistry >= 0)
            return QByteArray(1, char(r.chemistry)) + char(0);
        break;
    default:
        break;
    }
    *type = 2;
    return QByteArray::fromHex("0000");   // unknown parameter
}

void WidgetEmulator::applySet(RdmResponder &r, quint16 pid, const QByteArray &data, uchar *type)
{
    switch (pid) {
    case 0x00F0:
        // Data of any other size is ignored but still acknowledged, since type stays 0.
        if (data.size() == 2)
            r.dmxAddress = uchar(data.at(0)) << 8 | uchar(data.at(1));
        return;
    // Empty data sets personality and curve to 0.
    case 0x00E0: r.personality = uchar(data.isEmpty() ? 0 : data.at(0)); return;
    case 0x0343: r.curve = uchar(data.isEmpty() ? 0 : data.at(0)); return;
    case 0xA021: r.startup = data; return;
    case 0x1000: r.identify = !data.isEmpty() && data.at(0) != 0; return;
    // An unknown PID is NACKed with no data, because handleRdm's answer stays empty on SET.
    default: *type = 2; return;
    }
}
