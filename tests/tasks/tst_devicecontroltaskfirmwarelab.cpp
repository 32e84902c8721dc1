// A firmware-update task inside the network lab: the dictionary picks the
// TFTP engine for a supply, which uploads to the simulated supply's TFTP
// receiver (tests/peers/vyrexsim) from the task's own thread.
#include "firmwarelabsupply.h"
#include "tasktestsupport.h"

#include <QTest>
#include <QThread>

using Task = DeviceControlTask;

// Runs one firmware update for each data row against the supply simulator that m_supply sets up
// once for the whole run, stopping it after every row.
class TestDeviceControlTaskFirmwareLab : public QObject
{
    Q_OBJECT

private:
    // Created and set up in initTestCase, its simulator stopped after each row by cleanup, and
    // destroyed in cleanupTestCase.
    std::unique_ptr<FirmwareLabSupply> m_supply;

private Q_SLOTS:
    void initTestCase()
    {
        m_supply = std::make_unique<FirmwareLabSupply>();
        const QString problem = m_supply->setUp();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Checks the premise of both rows: if the dictionary chose another method for this serial,
        // the rows would not exercise the TFTP path.
        QCOMPARE(m_supply->dictionary()->getFirmwareUpdateMethod(
                     serialNumberFromString(FirmwareLabSupply::kSupplySerial), QString()),
                 DeviceDictionary::TFTP_UPDATE);
    }

    void cleanup() { m_supply->stopSimulator(); }

    void cleanupTestCase() { m_supply.reset(); }

    void updateEndsWithTheEnginesResult_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answering supply") << false;
        QTest::newRow("silent supply") << true;
    }
    void updateEndsWithTheEnginesResult()
    {
        QFETCH(bool, silent);
        const QString address = FirmwareLabSupply::address();
        // With silent set the simulator is started so it does not answer, and the row then expects
        // the update to end false.
        QVERIFY(m_supply->startSimulator(silent));
        auto *task = new Task({{address, {FirmwareLabSupply::kSupplySerial}}}, QString(), Task::NVU,
                              Task::FIRMWARE_UPDATE, {m_supply->imagePath()}, 0, {}, m_supply->services());
        const QString prefix = QStringLiteral("[APP-TASK] %1, FIRMWARE_UPDATE, NVU ").arg(task->getTaskId());
        // Receiver for the queued lambdas below: it belongs to this thread, so the captured lists
        // are only appended here while the QTRY loop spins events, never on the task's thread.
        QObject context;
        QList<bool> results;
        QStringList status;
        QStringList log;
        connect(task, &Task::signalUpdateEnd, &context, [&](int, bool ok) { results << ok; }, Qt::QueuedConnection);
        connect(task, &Task::signalFirmwareUpdateStatus, &context, [&](const QString &s) { status << s; },
                Qt::QueuedConnection);
        connect(task, &Task::signalLog, &context, [&](int, const QString &line) { log << line; }, Qt::QueuedConnection);
        TaskThread thread(task);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, FirmwareLabSupply::kRunTimeoutMs);
        // An answering supply gives true and a silent one false.
        QCOMPARE(results.first(), !silent);
        QVERIFY(!status.isEmpty());
        // The last log line is the prefix plus "Ended", with "[ERROR]" in front only for the
        // silent row.
        QCOMPARE(log.last(), (silent ? QStringLiteral("[ERROR]") : QString()) + prefix + "Ended");
    }
};

QTEST_GUILESS_MAIN(TestDeviceControlTaskFirmwareLab)
#include "tst_devicecontroltaskfirmwarelab.moc"
