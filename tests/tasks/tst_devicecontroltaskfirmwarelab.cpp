// A firmware-update task inside the network lab: the dictionary picks the
// TFTP engine for a supply, which uploads to the simulated supply's TFTP
// receiver (tests/peers/vyrexsim) from the task's own thread.
#include "intelhexwriter.h"
#include "labpeer.h"
#include "tasktestsupport.h"

#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "tftpfirmwareupdateinterface.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QtEndian>

using Task = DeviceControlTask;

namespace {

constexpr int kStateTimeoutMs = 150;
constexpr int kRestartPauseMs = 1500;
constexpr double kReadTimeScale = 0.2;
constexpr int kRunTimeoutMs = 90000;
constexpr quint32 kMagicOffset = 0x100;
constexpr quint32 kMagicValue = 0x5A5AA5A5;
constexpr quint32 kVersionOffset = 0x104;
constexpr quint32 kImageVersion = 0x00030103;
const QString kNewVersionText = QStringLiteral("Build 12\nV196867");
const QString kOldVersionText = QStringLiteral("Build 11\nV196866");
const QString kSupplySerial = QStringLiteral("00500001");

QByteArray imageHex()
{
    QByteArray data = IntelHexWriter::randomBytes(0x400, 7);
    qToLittleEndian(kMagicValue, data.data() + kMagicOffset);
    qToLittleEndian(kImageVersion, data.data() + kVersionOffset);
    return IntelHexWriter::write(data, 0, 16);
}

} // namespace

class TestDeviceControlTaskFirmwareLab : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<QProcess> m_simulator;

    bool startSimulator(const QString &address, bool silent)
    {
        QJsonObject tftp{{"new_version_text", kNewVersionText}, {"restart_ms", 200}, {"idle_ms", 200}};
        if (silent)
            tftp.insert(QStringLiteral("silent"), true);
        const QJsonObject configuration{{"supplies", QJsonArray{QJsonObject{
            {"serial", kSupplySerial}, {"address", address}, {"version_text", kOldVersionText}, {"tftp", tftp}}}}};
        const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) < 0)
            return false;
        file.close();
        m_simulator = std::make_unique<QProcess>();
        m_simulator->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_simulator->start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"),
                                                  Lab::env(QStringLiteral("PEER1_NS")), QStringLiteral("python3"),
                                                  QStringLiteral(VYREXSIM_DIR "/vyrexsim.py"), QStringLiteral("--config"),
                                                  configPath});
        QDeadlineTimer deadline(Lab::kWaitMs);
        QByteArray output;
        while (!output.contains("ready") && !deadline.hasExpired() && m_simulator->state() != QProcess::NotRunning) {
            m_simulator->waitForReadyRead(100);
            output += m_simulator->readAllStandardOutput();
        }
        return output.contains("ready");
    }

    DeviceControlServices services()
    {
        DeviceControlServices s;
        s.networkManager = NetworkManager::instance();
        s.dictionary = m_dictionary.get();
        DeviceDictionary *dictionary = m_dictionary.get();
        VyrexReadInterface *reader = m_reader.get();
        s.firmwareUpdateMethod = [dictionary](quint64 serial, const QString &code) {
            return int(dictionary->getFirmwareUpdateMethod(serial, code));
        };
        s.createFirmwareEngine = [dictionary, reader](int method) -> VyrexFirmwareUpdateInterface * {
            if (method != DeviceDictionary::TFTP_UPDATE)
                return DeviceControlServices::createEngineForMethod(method);
            auto *engine = new TFTPFirmwareUpdateInterface(reader, NetworkManager::instance(), dictionary);
            engine->setStateTimeout(kStateTimeoutMs);
            engine->setRestartPause(kRestartPauseMs);
            return engine;
        };
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY(m_dir.isValid());
        NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
        m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tftpdictionary"));
        QCOMPARE(m_dictionary->getFirmwareUpdateMethod(serialNumberFromString(kSupplySerial), QString()),
                 DeviceDictionary::TFTP_UPDATE);
        m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                    QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
        m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
        m_reader->setTimeScale(kReadTimeScale);
        m_image = m_dir.filePath(QStringLiteral("image.hex"));
        QFile image(m_image);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(imageHex());
    }

    void cleanup()
    {
        if (m_simulator) {
            m_simulator->terminate();
            if (!m_simulator->waitForFinished(5000))
                m_simulator->kill();
            m_simulator->waitForFinished(5000);
            m_simulator.reset();
        }
    }

    void cleanupTestCase() { m_reader.reset(); }

    void updateEndsWithTheEnginesResult_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answering supply") << false;
        QTest::newRow("silent supply") << true;
    }
    void updateEndsWithTheEnginesResult()
    {
        QFETCH(bool, silent);
        const QString address = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' ')).value(0);
        QVERIFY(startSimulator(address, silent));
        auto *task = new Task({{address, {kSupplySerial}}}, QString(), Task::NVU, Task::FIRMWARE_UPDATE, {m_image}, 0,
                              {}, services());
        const QString prefix = QStringLiteral("[APP-TASK] %1, FIRMWARE_UPDATE, NVU ").arg(task->getTaskId());
        QObject context;
        QList<bool> results;
        QStringList status;
        QStringList log;
        connect(task, &Task::signalUpdateEnd, &context, [&](int, bool ok) { results << ok; }, Qt::QueuedConnection);
        connect(task, &Task::signalFirmwareUpdateStatus, &context, [&](const QString &s) { status << s; },
                Qt::QueuedConnection);
        connect(task, &Task::signalLog, &context, [&](int, const QString &line) { log << line; }, Qt::QueuedConnection);
        TaskThread thread(task);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, kRunTimeoutMs);
        QCOMPARE(results.first(), !silent);
        QVERIFY(!status.isEmpty());
        QCOMPARE(log.last(), (silent ? QStringLiteral("[ERROR]") : QString()) + prefix + "Ended");
    }
};

QTEST_GUILESS_MAIN(TestDeviceControlTaskFirmwareLab)
#include "tst_devicecontroltaskfirmwarelab.moc"
