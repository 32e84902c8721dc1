#include "devicedictionary.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "scanenginev2.h"
#include "vyrexidentifier.h"
#include "vyrexreadaccess.h"
#include "vyrexreadinterface.h"
#include "vyrexsimpeer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The scan engine end to end, inside the network lab: 30 simulated supplies
// (one address each in the peer namespace) with three fixtures each, the
// simulator leaving 5% of the property reads unanswered (a fixed seed), so
// the read interface's resends are part of every run. The dictionary and
// property map are the test's own (":/scanlabtest").

namespace {
constexpr int kSupplies = 30;
constexpr int kLightsPerSupply = 3;
constexpr int kSupplyProperties = 4;
constexpr int kGet = 0x0105;
constexpr int kEERead = 0x0203;
// Time-outs of the read interface at two fifths, the scan's at a fifth of
// the real ones: a reply under load still comes well inside them.
constexpr double kReadTimeScale = 0.4;
constexpr double kScanTimeScale = 0.2;
constexpr int kScanWaitMs = 120000;
constexpr int kSettleMs = 1500;
const QString kScanId = QStringLiteral("7");
const QStringList kDropFaults{QStringLiteral("--drop-rate"), QStringLiteral("0.05"),
                              QStringLiteral("--seed"), QStringLiteral("9")};

QString supplySerial(int supply)
{
    return QStringLiteral("0010%1").arg(supply + 1, 4, 16, QLatin1Char('0')).toUpper();
}

QString lightSerial(int supply, int light)
{
    return QStringLiteral("0A%1%2")
        .arg(supply + 1, 4, 16, QLatin1Char('0'))
        .arg(light + 1, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The values the simulated devices hold, one of a kind per device and
// property, so that a reply taken for the wrong request shows.
int supplyValue(int supply, int property)
{
    return 1000 * (supply + 1) + property + 1;
}

int lightByteA(int supply, int light) { return (supply * kLightsPerSupply + light) % 200 + 1; }
int lightByteB(int supply, int light) { return 250 - (supply * kLightsPerSupply + light) % 200; }
int lightWordC(int supply, int light) { return (supply + 1) * 256 + light + 1; }

using PropertyKey = std::pair<quint64, QString>;

// Expected value of every property of every device.
QHash<PropertyKey, QString> expectedValues()
{
    QHash<PropertyKey, QString> values;
    for (int s = 0; s < kSupplies; ++s) {
        const quint64 serial = serialNumberFromString(supplySerial(s));
        const QStringList names{"Supply A", "Supply B", "Supply C", "Supply D"};
        for (int p = 0; p < kSupplyProperties; ++p)
            values.insert({serial, names.at(p)}, QString::number(supplyValue(s, p)));
        for (int l = 0; l < kLightsPerSupply; ++l) {
            const quint64 light = serialNumberFromString(lightSerial(s, l));
            values.insert({light, "Light A"}, QString::number(lightByteA(s, l)));
            values.insert({light, "Light B"}, QString::number(lightByteB(s, l)));
            values.insert({light, "Light C"}, QString::number(lightWordC(s, l)));
        }
    }
    return values;
}

QJsonObject supplyConfig(int supply, const QString &address)
{
    QJsonObject properties;
    for (int p = 0; p < kSupplyProperties; ++p)
        properties.insert(QString::number(101 + p), supplyValue(supply, p));
    QJsonArray lights;
    for (int l = 0; l < kLightsPerSupply; ++l) {
        const int word = lightWordC(supply, l);
        lights.append(QJsonObject{
            {"serial", lightSerial(supply, l)},
            {"eeprom", QJsonObject{{"120", lightByteA(supply, l)},
                                   {"121", lightByteB(supply, l)},
                                   {"122", word & 0xFF},
                                   {"123", word >> 8}}}});
    }
    return {{"serial", supplySerial(supply)},
            {"address", address},
            {"name", QStringLiteral("Supply %1").arg(supply + 1)},
            {"discovery_reply", 1},
            {"protocol_version", 2},
            {"properties", properties},
            {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"}, {"lights", lights}}}}};
}

// "[NW-PKT] <seq>, Read, <address>, <serial>, <name>: <value>"
const QRegularExpression kReadLine(QStringLiteral("^\\[NW-PKT\\] (\\d+), Read, ([^,]+), ([^,]+), ([^:]+): (.*)$"));

QStringList readLines(const QSignalSpy &log)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : log) {
        const QString line = arguments.at(0).toString();
        if (kReadLine.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

QStringList linesContaining(const QSignalSpy &log, const QString &text)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : log) {
        if (arguments.at(0).toString().contains(text))
            lines << arguments.at(0).toString();
    }
    return lines;
}
} // namespace

class tst_ScanEngineLab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void scansWholeNetworkDespiteDroppedRequests();
    void pauseStopsRequestsUntilResume();
    void abortEndsScanAsFailed();
    void destroyedMidScanStopsReading();

private:
    std::unique_ptr<ScanEngineV2> makeEngine();
    QSet<quint32> readSequencesSeen() const;
    void verifyEveryPropertyReadOnce(const QSignalSpy &log);

    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_readInterface;
    std::unique_ptr<VyrexReadAccess> m_access;
    std::unique_ptr<VyrexSimPeer> m_simulator;
};

void tst_ScanEngineLab::initTestCase()
{
    QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
    const QStringList addresses =
        Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(addresses.size() >= kSupplies, "the lab must give the peer 30 addresses");
    QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));

    m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(":/scanlabtest/DeviceConfigFiles"));
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(":/scanlabtest/PropertyMap/PropertyMap.json"),
                                                QStringLiteral(":/scanlabtest/PropertyMap/KRDMPropertyMap.json"));
    m_readInterface = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(),
                                                           NetworkManager::instance());
    m_readInterface->setTimeScale(kReadTimeScale);
    m_access = std::make_unique<VyrexReadAccess>(m_readInterface.get());

    QJsonArray supplies;
    for (int s = 0; s < kSupplies; ++s)
        supplies.append(supplyConfig(s, addresses.at(s)));
    m_simulator = std::make_unique<VyrexSimPeer>();
    QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), {{"supplies", supplies}}, kDropFaults),
             qPrintable(m_simulator->errorText()));
}

void tst_ScanEngineLab::cleanupTestCase()
{
    m_simulator.reset();
    m_access.reset();
    m_readInterface.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<ScanEngineV2> tst_ScanEngineLab::makeEngine()
{
    auto engine = std::make_unique<ScanEngineV2>(true, m_access.get(), m_dictionary.get(), m_mapper.get());
    engine->setTimeScale(kScanTimeScale);
    engine->setScanId(kScanId);
    return engine;
}

// Sequence numbers of the property reads the simulator received (a resend
// keeps its request's number).
QSet<quint32> tst_ScanEngineLab::readSequencesSeen() const
{
    QSet<quint32> sequences;
    for (const QJsonObject &record : m_simulator->records()) {
        const int type = record.value(QStringLiteral("type")).toInt();
        if (type == kGet || type == kEERead)
            sequences.insert(quint32(record.value(QStringLiteral("sequence")).toDouble()));
    }
    return sequences;
}

// Every property of every device is logged exactly once, with the value that
// device holds: no reply was taken for another request.
void tst_ScanEngineLab::verifyEveryPropertyReadOnce(const QSignalSpy &log)
{
    const QHash<PropertyKey, QString> expected = expectedValues();
    QHash<PropertyKey, int> seen;
    for (const QString &line : readLines(log)) {
        const QRegularExpressionMatch match = kReadLine.match(line);
        const PropertyKey key{serialNumberFromString(match.captured(3)), match.captured(4)};
        QVERIFY2(expected.contains(key), qPrintable(line));
        QCOMPARE(match.captured(5), expected.value(key));
        seen[key] += 1;
    }
    QCOMPARE(seen.size(), expected.size());
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QCOMPARE(it.value(), 1);
    QCOMPARE(linesContaining(log, QStringLiteral("[ERROR]")), QStringList());
}

void tst_ScanEngineLab::scansWholeNetworkDespiteDroppedRequests()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy deviceEnds(engine.get(), &ScanEngineV2::signalReadDeviceEnd);
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));
    QSignalSpy failed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanFailed));
    int mostReaders = 0;
    connect(engine.get(), &ScanEngineV2::signalMetrics, this,
            [&] { mostReaders = std::max(mostReaders, engine->getRunningReaders()); });
    m_simulator->clearRecords();

    engine->scan();

    QVERIFY(completed.wait(kScanWaitMs));
    QCOMPARE(completed.at(0).at(0).toString(), kScanId);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(mostReaders, ScanEngineV2::kMaxRunningReaders);
    QCOMPARE(linesContaining(log, QStringLiteral(", Discovered, ")).size(), kSupplies);
    // The devices count ports from 1, the system from 0.
    QCOMPARE(linesContaining(log, QStringLiteral(", Discovered Lights, ")).filter("Port: 0,").size(),
             kSupplies * kLightsPerSupply);
    QCOMPARE(deviceEnds.size(), kSupplies * (1 + kLightsPerSupply));
    verifyEveryPropertyReadOnce(log);
    // The simulator did leave requests unanswered: resends recovered them.
    const QList<QJsonObject> records = m_simulator->records();
    const auto reads = std::count_if(records.cbegin(), records.cend(), [](const QJsonObject &r) {
        const int type = r.value(QStringLiteral("type")).toInt();
        return type == kGet || type == kEERead;
    });
    QVERIFY2(reads > readSequencesSeen().size(), "no request was dropped and resent");
    QCOMPARE(linesContaining(log, QStringLiteral("Scan Completed")).size(), 1);
}

void tst_ScanEngineLab::pauseStopsRequestsUntilResume()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));
    m_simulator->clearRecords();
    engine->scan();
    QTRY_VERIFY_WITH_TIMEOUT(readLines(log).size() >= 60, kScanWaitMs);

    engine->pause({});
    // The answers and resends of the requests in flight at the pause arrive:
    // until the requests seen and the lines stop changing over a settle
    // time, as a loaded machine may deliver them late. An engine that goes
    // on reading never settles and fails below.
    QSet<quint32> beforeWait = readSequencesSeen();
    qsizetype linesBeforeWait = readLines(log).size();
    QElapsedTimer settling;
    settling.start();
    for (;;) {
        QTest::qWait(kSettleMs);
        const QSet<quint32> seen = readSequencesSeen();
        const qsizetype lines = readLines(log).size();
        if ((seen == beforeWait && lines == linesBeforeWait) || settling.elapsed() > kScanWaitMs)
            break;
        beforeWait = seen;
        linesBeforeWait = lines;
    }
    QTest::qWait(kSettleMs);
    QCOMPARE(readSequencesSeen(), beforeWait);
    QCOMPARE(readLines(log).size(), linesBeforeWait);
    QCOMPARE(completed.size(), 0);

    engine->resume({});
    QVERIFY(completed.wait(kScanWaitMs));
    verifyEveryPropertyReadOnce(log);
}

void tst_ScanEngineLab::abortEndsScanAsFailed()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    QSignalSpy completed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanComplete));
    QSignalSpy failed(engine.get(), qOverload<const QString &>(&ScanEngineV2::signalScanFailed));
    m_simulator->clearRecords();
    engine->scan();
    QTRY_VERIFY_WITH_TIMEOUT(readLines(log).size() >= 30, kScanWaitMs);

    engine->abort();

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), kScanId);
    QCOMPARE(linesContaining(log, QStringLiteral("Scan Failed")), QStringList({"Scan Failed scanId=7"}));
    QTest::qWait(kSettleMs);
    const QSet<quint32> afterAbort = readSequencesSeen();
    QTest::qWait(kSettleMs);
    QCOMPARE(readSequencesSeen(), afterAbort);
    QCOMPARE(completed.size(), 0);
    QCOMPARE(engine->getRunningReaders(), 0);
}

// Destroying the engine while its readers run joins their threads and
// releases its timers (AddressSanitizer checks that nothing is touched
// afterwards); no request follows.
void tst_ScanEngineLab::destroyedMidScanStopsReading()
{
    auto engine = makeEngine();
    QSignalSpy log(engine.get(), &ScanEngineV2::signalLog);
    m_simulator->clearRecords();
    engine->scan();
    QTRY_VERIFY_WITH_TIMEOUT(readLines(log).size() >= 30, kScanWaitMs);

    engine.reset();

    QTest::qWait(kSettleMs); // resends of the requests in flight end
    const QSet<quint32> afterDestruction = readSequencesSeen();
    QTest::qWait(kSettleMs);
    QCOMPARE(readSequencesSeen(), afterDestruction);
}

QTEST_GUILESS_MAIN(tst_ScanEngineLab)
#include "tst_scanenginelab.moc"
