// The light-control task on the wire: the task bus's light thread sends
// through the process-wide light-data interface to simulated supplies in the
// network lab (tests/peers/vyrexsim.py), whose record (kernel arrival time
// stamps) shows what arrived and when.
#include "labpeer.h"
#include "lightcontrolmark.h"
#include "lightcontroltask.h"
#include "lightoutputsender.h"
#include "networkactivity.h"
#include "networkmanager.h"
#include "vyrexsimpeer.h"

#include "devicedictionary.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kHeaderHexChars = 24;          // 12-byte header
// The frame timer's time-outs on page 2 whose frames are followed to the
// supplies: a second's worth at 25 ms, however long the machine takes.
constexpr quint64 kFollowedTicks = 40;
constexpr int kPortOutDataHexOffset = kHeaderHexChars + 24; // universe, port, pad, flags, length, start code
const QString kHighlightStart = QStringLiteral("de");

// The program's sender, except that the simulated fixtures count as plain
// fixtures (the lab has no device descriptions for their serials).
class PlainFixtureSender : public DeviceLightOutputSender
{
public:
    int fixtureDeviceType(quint64) override { return DeviceDictionary::FIXTURE; }
};

QJsonObject supply(const QString &serial, const QString &address, const QStringList &lights)
{
    QJsonArray lightArray;
    for (const QString &light : lights)
        lightArray.append(QJsonObject{{"serial", light}});
    return QJsonObject{{"serial", serial},
                       {"address", address},
                       {"name", QStringLiteral("Supply ") + serial},
                       {"protocol_version", 2},
                       {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"}, {"lights", lightArray}}}}};
}

LightControlTask::OutputInterface interfaceAt(const QString &address, bool rdm = false)
{
    LightControlTask::OutputInterface result;
    result.address = address;
    result.serialNumber = 0x2000;
    result.interfaceType = LightControlTask::ETHERNET;
    result.protocol = LightControlTask::Vyrex_v2;
    result.port = 1;
    result.rdm = rdm;
    return result;
}

// How far, in ms, the earliest of `records` came before a repeating timer of
// `intervalMs` allows: the k-th after the first cannot come before the first
// plus k - 1 intervals, less 25 ms by which the first may have been held up
// after its own tick (tst_lightcontroltask's aheadOfTheTimerMs). The
// simulator's times are those of the datagrams' arrival; a loaded machine
// only makes them later.
double aheadOfTheTimerMs(const QList<QJsonObject> &records, int intervalMs)
{
    constexpr double kFirstHeldUpMs = 25;
    double ahead = -1e9;
    for (int k = 1; k < records.size(); ++k) {
        const double due = records.at(0).value("time").toDouble() * 1000.0 + (k - 1) * intervalMs - kFirstHeldUpMs;
        ahead = std::max(ahead, due - records.at(k).value("time").toDouble() * 1000.0);
    }
    return ahead;
}

QString portOutData(const QJsonObject &record)
{
    return record.value("hex").toString().mid(kPortOutDataHexOffset);
}

} // namespace

class TestLightControlTaskLab : public QObject
{
    Q_OBJECT

private:
    QStringList m_addresses;
    std::unique_ptr<VyrexSimPeer> m_simulator;
    std::unique_ptr<NetworkActivity> m_bus;

    QList<QJsonObject> recordsTo(const QString &address, const QString &typeName) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value("dst").toString() == address && record.value("type_name").toString() == typeName)
                result << record;
        }
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        m_addresses = Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(m_addresses.size() >= 2);
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
    }

    void init()
    {
        m_simulator = std::make_unique<VyrexSimPeer>();
        const QJsonArray supplies{
            supply(QStringLiteral("0B0001"), m_addresses.at(0), {QStringLiteral("0C000101"), QStringLiteral("0C000102")}),
            supply(QStringLiteral("0B0002"), m_addresses.at(1), {QStringLiteral("0C000201")})};
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), {{"supplies", supplies}}),
                 qPrintable(m_simulator->errorText()));
        m_bus = std::make_unique<NetworkActivity>();
        m_bus->setLightOutputSender(std::make_shared<PlainFixtureSender>());
        m_bus->addLightControlTask();
    }

    void cleanup()
    {
        m_bus.reset();
        m_simulator.reset();
    }

    // Page 3 to 2: five zero-data port outputs to each supply about 25 ms
    // apart, then the stored frame.
    void pageThreeToTwoOnTheWire()
    {
        const QString first = m_addresses.at(0);
        const QString second = m_addresses.at(1);
        Q_EMIT m_bus->forwardOutputInterfaceForLightOutput({interfaceAt(first), interfaceAt(second)});
        const QByteArray frame(512, '\x7f');
        Q_EMIT m_bus->forwardFrameDataForLightOutput(frame);
        Q_EMIT m_bus->forwardActivePageIndex(3);
        QVERIFY(QTest::qWaitFor([&] {
            Q_EMIT m_bus->forwardSendPortOut(first, 1, 1, 0, 0, QByteArray(4, '\1'));
            QTest::qWait(25);
            return !recordsTo(first, QStringLiteral("PortOut")).isEmpty();
        }, 10000));
        QTest::qWait(100);
        m_simulator->clearRecords();

        Q_EMIT m_bus->forwardActivePageIndex(2);
        for (const QString &address : {first, second}) {
            QVERIFY2(m_simulator->waitForRecords(
                         [&](const QJsonObject &r) {
                             return r.value("dst").toString() == address
                                    && r.value("type_name").toString() == QLatin1String("PortOut");
                         },
                         15, 10000),
                     qPrintable(address));
        }
        // Then one frame to each supply per time-out of the frame timer,
        // counted between two marks of the task: a tick that sends nothing
        // leaves fewer frames than time-outs, however slowly the machine
        // runs. The count and the marks are taken on the task's thread
        // between its ticks, so no frame is in flight at either mark.
        const QString frameHex = QString::fromLatin1(frame.toHex());
        LightControlTask *task = m_bus->lightControlTask();
        const LightControlLab::FrameTicks timeouts(task);
        QVERIFY2(timeouts.isCounting(), "the task's frame timer is counted");
        const LightControlLab::TaskMark from = LightControlLab::mark(task, &timeouts);
        QVERIFY(from.isValid());
        QCOMPARE(from.frameInterval, LightControlTask::kFrameIntervalMs);
        QVERIFY(QTest::qWaitFor([&] { return timeouts.count() >= from.frameTicks + kFollowedTicks; }, Lab::kWaitMs));
        const LightControlLab::TaskMark to = LightControlLab::mark(task, &timeouts);
        QVERIFY(to.isValid());
        QCOMPARE(to.frameInterval, LightControlTask::kFrameIntervalMs);
        const qsizetype ticks = qsizetype(to.frameTicks - from.frameTicks);
        const auto sequence = [](const QJsonObject &r) { return quint32(r.value("sequence").toDouble()); };
        for (const QString &address : {first, second}) {
            // What the task sent before the second mark has arrived once a
            // later frame has.
            QVERIFY2(m_simulator->waitForRecords(
                         [&](const QJsonObject &r) {
                             return r.value("dst").toString() == address
                                    && r.value("type_name").toString() == QLatin1String("PortOut")
                                    && sequence(r) > to.sequence;
                         },
                         1, Lab::kWaitMs),
                     qPrintable(address));
            const QList<QJsonObject> records = recordsTo(address, QStringLiteral("PortOut"));
            const qsizetype between = std::count_if(records.cbegin(), records.cend(), [&](const QJsonObject &r) {
                return sequence(r) > from.sequence && sequence(r) < to.sequence && portOutData(r) == frameHex;
            });
            QCOMPARE(between, ticks);
        }
        m_bus->shutdownLightOutput();

        const QString zeros = QString(1024, QLatin1Char('0'));
        for (const QString &address : {first, second}) {
            const QList<QJsonObject> records = recordsTo(address, QStringLiteral("PortOut"));
            const QList<QJsonObject> black = records.mid(0, 5);
            for (const QJsonObject &record : black)
                QCOMPARE(portOutData(record), zeros);
            const QList<QJsonObject> frames = records.mid(5);
            QVERIFY(frames.size() >= 10);
            for (const QJsonObject &record : frames)
                QCOMPARE(portOutData(record), frameHex);
            QVERIFY2(aheadOfTheTimerMs(black, 25) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(black, 25))));
            QVERIFY2(aheadOfTheTimerMs(frames, 25) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(frames, 25))));
        }
    }

    // A supply's request with port flags wider than a byte reaches the
    // supply, carrying the low byte of the flags and the other fields as
    // asked.
    void wideFlagsReachTheSupply()
    {
        const QString first = m_addresses.at(0);
        Q_EMIT m_bus->forwardOutputInterfaceForLightOutput({interfaceAt(first)});
        Q_EMIT m_bus->forwardActivePageIndex(3);
        const QByteArray data(4, '\2');
        const QString dataHex = QString::fromLatin1(data.toHex());
        const auto requested = [&](const QJsonObject &r) {
            return r.value("dst").toString() == first && r.value("type_name").toString() == QLatin1String("PortOut")
                   && portOutData(r) == dataHex;
        };
        QVERIFY(QTest::qWaitFor([&] {
            Q_EMIT m_bus->forwardSendPortOut(first, 0x01020304, 1, 0x01F3, 0xFFF0, data);
            QTest::qWait(25);
            const QList<QJsonObject> records = recordsTo(first, QStringLiteral("PortOut"));
            return std::any_of(records.begin(), records.end(), requested);
        }, 10000));
        m_bus->shutdownLightOutput();

        QList<QJsonObject> sent;
        for (const QJsonObject &record : recordsTo(first, QStringLiteral("PortOut"))) {
            if (requested(record))
                sent << record;
        }
        QVERIFY(!sent.isEmpty());
        for (const QJsonObject &record : sent) {
            const QString body = record.value("hex").toString().mid(kHeaderHexChars);
            // universe, port, pad, flags, length, start code (little-endian).
            QCOMPARE(body.mid(0, 8), QStringLiteral("04030201"));
            QCOMPARE(body.mid(8, 2), QStringLiteral("01"));
            QCOMPARE(body.mid(10, 2), QStringLiteral("00"));
            QCOMPARE(body.mid(12, 4), QStringLiteral("f300"));
            QCOMPARE(body.mid(16, 4), QStringLiteral("0400"));
            QCOMPARE(body.mid(20, 4), QStringLiteral("f0ff"));
        }
    }

    // Identify on page 1 with the RDM flag (highlight form): the fixtures get
    // EEPROM highlight frames in turn, one per 250 ms tick.
    void identifyReachesTheFixturesAsHighlightFrames()
    {
        const QString first = m_addresses.at(0);
        Q_EMIT m_bus->forwardOutputInterfaceForLightOutput({interfaceAt(first, true)});
        Q_EMIT m_bus->forwardSelectedFixturesForLightOutput({0x0C000101, 0x0C000102});
        Q_EMIT m_bus->forwardActivePageIndex(1);
        QVERIFY(m_simulator->waitForRecords(
            [&](const QJsonObject &r) {
                return r.value("dst").toString() == first && r.value("type_name").toString() == QLatin1String("DMXOut");
            },
            4, 10000));
        m_bus->shutdownLightOutput();

        QList<QJsonObject> highlights;
        QStringList serials;
        for (const QJsonObject &record : recordsTo(first, QStringLiteral("DMXOut"))) {
            const QString body = record.value("hex").toString().mid(kHeaderHexChars);
            // temp IP, universe all ones, the highlight start code, the fixture serial.
            if (body.mid(8, 8) != QLatin1String("ffffffff") || body.mid(16, 2) != kHighlightStart)
                continue;
            highlights << record;
            serials << body.mid(18, 8).toUpper();
        }
        QVERIFY(highlights.size() >= 4);
        // Two plain fixtures by the counter rules: A, B, A, then a tick without one, A.
        QCOMPARE(serials.mid(0, 3), (QStringList{"0C000101", "0C000102", "0C000101"}));
        // One tick of 250 ms per highlight at most, never sooner.
        QVERIFY2(aheadOfTheTimerMs(highlights, 250) <= 0, qPrintable(QString::number(aheadOfTheTimerMs(highlights, 250))));
        // Nothing went to the supply that is not selected.
        QVERIFY(recordsTo(m_addresses.at(1), QStringLiteral("DMXOut")).isEmpty());
    }
};

QTEST_MAIN(TestLightControlTaskLab)
#include "tst_lightcontroltasklab.moc"
