// RDM (E1.20) on the DMX line of one widget: GET and SET transactions with
// single responders and the binary-search discovery of every responder.
//
// GET: send (label 7), wait 10 ms, receive (label 5), validate, ACK gives
// the data; NACK and ACK_TIMER give false. SET: the same with a 20 ms wait;
// a broadcast SET reads nothing. Discovery: two un-mutes, then the upper
// and lower halves of the UID space. A branch asks a unique-branch question
// up to three times; one decoded answer is muted (ten tries) and the branch
// asked again; a collision splits it, upper part first. A branch of one
// UID that still collides, a responder that never stays muted and an
// over-long discovery end with a debug line instead of looping. Every
// transaction holds the widget's exchange lock from send to receive.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class EnttecDevice;

class RDMHelper : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RDMHelper)

public:
    explicit RDMHelper(EnttecDevice *device);

    QList<quint64> discover();
    bool getTransaction(quint64 uid, quint16 pid, uchar *data, quint8 *length);
    bool setTransaction(quint64 uid, quint16 pid, const uchar *data, quint8 length);

    int getDmxStartAddress(quint64 uid);
    bool setDmxStartAddress(quint64 uid, int address);
    QString getModelDescription(quint64 uid);
    QString getSoftwareVersionLabel(quint64 uid);
    int getPersonality(quint64 uid);
    bool setPersonality(quint64 uid, int value);
    int getCurve(quint64 uid);
    bool setCurve(quint64 uid, int value);
    QByteArray getStartupChannels(quint64 uid);
    bool setStartupChannels(quint64 uid, QByteArray values);
    int getLedChemistry(quint64 uid);
    bool setIdentify(quint64 uid, bool on);

    // The packet of the next transaction number (which it takes).
    QByteArray buildPacket(quint64 destination, uchar commandClass, quint16 pid, const uchar *data, int length);
    bool validateResponse(const QByteArray &packet, quint64 source, uchar commandClass, quint16 pid) const;
    // A unique-branch answer: the UID, or false when it does not decode.
    static bool decodeDiscoveryResponse(const QByteArray &answer, quint64 *uid);
    quint8 transactionNumber() const { return m_transactionNumber; }
    const QList<quint64> &discovered() const { return m_discovered; }

    // For tests: the bounds of one discovery (requests, milliseconds) and
    // the clock it is measured on, in milliseconds. By default the bounds
    // are kRdmMaxDiscoveryRequests and kRdmMaxDiscoveryMs on a steady clock;
    // an empty clock restores the steady one.
    void setDiscoveryLimits(int maxRequests, qint64 maxMs);
    void setDiscoveryClock(std::function<qint64()> clock);

Q_SIGNALS:
    void progressHasBeenMade();

private:
    enum class Outcome { NoAnswer, Collision, OneUid };

    struct Search;
    int receive(QByteArray *packet);
    bool transaction(const QString &where, quint64 uid, uchar commandClass, quint16 pid, const uchar *data, int length,
                     QByteArray *reply);
    int getCurrentOfTwo(quint64 uid, quint16 pid);
    bool setByte(quint64 uid, quint16 pid, int value);
    int getBytes(quint64 uid, quint16 pid, QByteArray *answer);
    void unMuteAll();
    Outcome uniqueBranch(Search &search, quint64 lower, quint64 upper, quint64 *uid);
    Outcome muteAndContinue(Search &search, quint64 uid, quint64 lower, quint64 upper);
    bool mute(Search &search, quint64 uid);
    void searchBranch(Search &search, quint64 lower, quint64 upper);

    EnttecDevice *m_device;
    quint8 m_transactionNumber = 0;
    QList<quint64> m_discovered;
    int m_maxDiscoveryRequests;
    qint64 m_maxDiscoveryMs;
    std::function<qint64()> m_discoveryClock;
};
