#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "labsimulator.h"

#include <functional>

// The simulated devices (tests/peers/vyrexsim.py) started in a peer
// namespace of the network lab, with a configuration written for one test
// and a record of every datagram they received. Every wait is bounded.
class VyrexSimPeer
{
public:
    VyrexSimPeer() = default;
    ~VyrexSimPeer();
    VyrexSimPeer(const VyrexSimPeer &) = delete;
    VyrexSimPeer &operator=(const VyrexSimPeer &) = delete;

    // Starts the simulator in namespace ns and waits until it has bound its
    // addresses. extraArguments go to its command line (fault options).
    bool start(const QString &ns, const QJsonObject &configuration,
               const QStringList &extraArguments = {});
    void stop();
    bool isRunning() const;
    QString errorText() const { return m_error; }
    // Forgets what was recorded so far; the simulator keeps running.
    void clearRecords();

    // One line of the record per received datagram ("type", "sequence",
    // "dst", "hex", ...), in the order they arrived.
    QList<QJsonObject> records() const;
    // Waits until the records that match reach count; false on time-out.
    bool waitForRecords(const std::function<bool(const QJsonObject &)> &match, qsizetype count,
                        int timeoutMs = 5000) const;
    qsizetype countRecords(const std::function<bool(const QJsonObject &)> &match) const;

private:
    QTemporaryDir m_directory;
    LabSimulator m_simulator;
    QString m_recordPath;
    QString m_error;
};
