#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A simulated peer (a Python script under tests/peers: the simulated device
// network, the building-control device, ...) running in a network namespace
// of the lab for the length of a test; stopped when destroyed. The one way
// every test starts such a peer: "ip netns exec <ns> python3 <script>
// --config <file> ..." and a bounded wait for its "ready" line.
class LabSimulator
{
public:
    // Starting Python can take long on a loaded machine; a simulator that
    // comes up ends the wait at once.
    static constexpr int kStartWaitMs = 60000;

    LabSimulator() = default;
    ~LabSimulator() { stop(); }
    LabSimulator(const LabSimulator &) = delete;
    LabSimulator &operator=(const LabSimulator &) = delete;

    // Whether the peer's standard error goes straight to the test's (the
    // default keeps it for errorText()). Set before start().
    void setForwardErrors(bool forward) { m_forwardErrors = forward; }

    // Runs script in namespace ns with the configuration file and any extra
    // arguments, and waits for its "ready" line. An empty configPath leaves
    // out --config.
    bool start(const QString &script, const QString &ns, const QString &configPath,
               const QStringList &extraArguments = {});
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // What the simulator wrote on its standard error so far (empty when it
    // is forwarded).
    QString errorText();

private:
    QProcess m_process;
    bool m_forwardErrors = false;
};
