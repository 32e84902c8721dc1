#include "csvhandler.h"
#include "csvtestmodel.h"
#include "devicedictionary.h"
#include "labpeer.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "../../gui/scriptedprompter.h"
#include "vyrexreadinterface.h"
#include "vyrexsimpeer.h"
#include "vyrexwriteinterface.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <memory>

// The import on two lab networks, a simulated supply with one fixture on
// each (peer 1 on the first, peer 2 on the second). One file changes a
// fixture's DMX address and the name of each supply, and the second
// supply's address. Devices are reached only on the current network and
// the import does not switch networks: the rows of the current network
// reach their supply (the bytes it received), the other network's rows are
// named in the end box with the reason, and its supply receives nothing.
class TestCsvImportNetworksLab : public QObject
{
    Q_OBJECT

private:
    static constexpr int kSettleMs = 500; // lets a stray datagram arrive before counting
    // Accepted as a new device address; only carried in a SetIp body, and
    // only ever sent inside the lab.
    static constexpr auto kNewAddress = "172.31.250.20";
    static constexpr auto kMac = "00:1a:2b:3c:4d:5e";

    // The first network's fixture keeps a 0-based offset (written at the
    // last address), the second's keeps the address.
    struct Network
    {
        quint64 supply;
        const char *supplySerial;
        const char *supplyName;
        const char *fixtureSerial;
        quint64 fixture;
        const char *fixtureName;
        int address;     // in the file, as shown
        int deviceValue; // what the fixture keeps
    };
    static constexpr std::array<Network, 2> kNetworks{{
        {CsvTest::kNvuSerial, "00100001", "Hall", "000D1001", CsvTest::kLinearSerial, "Strip", 512, 511},
        {CsvTest::kSecondNvuSerial, "00100002", "Foyer", "000E0002", CsvTest::kSecondCoveSerial, "Wall", 33, 33},
    }};

    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexWriteInterface> m_writer;
    std::array<std::unique_ptr<VyrexSimPeer>, 2> m_simulators;
    QTemporaryDir m_files;

    static QString peer(int network) { return Lab::env(QStringLiteral("PEER%1_ADDR").arg(network + 1)); }
    static QString local(int network) { return Lab::env(QStringLiteral("NET%1_ADDR").arg(network)); }
    static int typeOf(const QJsonObject &record) { return record.value(QStringLiteral("type")).toInt(); }
    static QByteArray bytesOf(const QJsonObject &record)
    {
        return QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
    }

    // What one simulated supply received, in arrival order, each kind once:
    // fixture frames by start code, names, the sync broadcasts, discoveries
    // and address changes (anything else by its type), and the EEPROM writes
    // as "serial address=value".
    struct Received
    {
        QStringList kinds;
        QStringList eepromWrites;
    };
    Received receivedBy(int network) const
    {
        static const QByteArray kCommand = QByteArray::fromHex("ffffffff8b");
        Received received;
        for (const QJsonObject &record : m_simulators.at(network)->records()) {
            const QByteArray datagram = bytesOf(record);
            const int type = typeOf(record);
            if (type == 0x0101 && datagram.size() > 20) {
                received.kinds << QStringLiteral("frame %1").arg(quint8(datagram.at(20)), 2, 16, QLatin1Char('0'));
                const qsizetype at = datagram.indexOf(kCommand);
                if (at >= 0 && datagram.size() >= at + kCommand.size() + 11) {
                    const auto byte = [&](int offset) { return quint8(datagram.at(at + kCommand.size() + offset)); };
                    const quint32 serial = quint32(byte(6)) << 24 | quint32(byte(7)) << 16 | quint32(byte(8)) << 8
                                           | byte(9);
                    received.eepromWrites << QStringLiteral("%1 %2=%3")
                                                 .arg(serial, 8, 16, QLatin1Char('0'))
                                                 .arg(byte(2) << 8 | byte(3))
                                                 .arg(byte(10));
                }
            } else if (type == 0x0006) {
                received.kinds << QStringLiteral("name %1").arg(QString::fromLatin1(datagram.mid(16).constData()));
            } else if (type == 0x0001) {
                received.kinds << QStringLiteral("discovery");
            } else if (type == 0x0003) {
                received.kinds << QStringLiteral("setip");
            } else if (type == 0x0109) {
                received.kinds << QStringLiteral("sync");
            } else {
                received.kinds << QStringLiteral("type %1").arg(type, 4, 16, QLatin1Char('0'));
            }
        }
        received.kinds.removeDuplicates();
        return received;
    }

    // The EEPROM writes of a fixture's DMX address: the device value, low
    // byte first, at the property's two write addresses.
    static QStringList eepromWritesOf(const Network &network)
    {
        const QString serial = QString::fromLatin1(network.fixtureSerial).toLower();
        return {QStringLiteral("%1 64=%2").arg(serial).arg(network.deviceValue & 0xFF),
                QStringLiteral("%1 65=%2").arg(serial).arg(network.deviceValue >> 8)};
    }

private Q_SLOTS:
    void initTestCase()
    {
        CsvTest::registerBuiltInData();
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        QVERIFY2(!peer(1).isEmpty() && !local(1).isEmpty(), "this test needs labrun.sh --nets 2 --peers 1");
        m_reader = std::make_unique<VyrexReadInterface>(DeviceDictionary::instance(), PropertyMapper::instance(),
                                                        NetworkManager::instance());
        m_writer = std::make_unique<VyrexWriteInterface>(m_reader.get(), DeviceDictionary::instance(),
                                                         PropertyMapper::instance(), NetworkManager::instance());
        // The import's waits run on the writer's clock: a fifth of the
        // schedule keeps the test short and the order unchanged.
        m_writer->setTimeScale(0.2);
        m_reader->setTimeScale(0.2);
        QVERIFY(m_files.isValid());
    }

    // A fresh simulated supply on each network for every case: an address
    // change moves one.
    void init()
    {
        for (int n = 0; n < 2; ++n) {
            const Network &network = kNetworks.at(n);
            const QJsonObject fixture{{"serial", network.fixtureSerial},
                                      {"eeprom", QJsonObject{{"64", 0}, {"65", 0}}}};
            const QJsonObject supply{{"serial", network.supplySerial}, {"address", peer(n)},
                                     {"name", network.supplyName}, {"mac", kMac},
                                     {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"},
                                                                      {"lights", QJsonArray{fixture}}}}}};
            m_simulators.at(n) = std::make_unique<VyrexSimPeer>();
            QVERIFY2(m_simulators.at(n)->start(Lab::env(QStringLiteral("PEER%1_NS").arg(n + 1)),
                                               {{"supplies", QJsonArray{supply}}}),
                     qPrintable(m_simulators.at(n)->errorText()));
        }
    }

    void cleanup()
    {
        NetworkManager::instance()->setCurrentNetworkInterface(local(0));
        for (auto &simulator : m_simulators)
            simulator.reset();
    }

    void cleanupTestCase()
    {
        m_writer.reset();
        m_reader.reset();
    }

private:
    // Both supplies with their fixtures, each fixture at DMX address 100.
    static void buildModel(MapModel &model)
    {
        for (int n = 0; n < 2; ++n) {
            const Network &network = kNetworks.at(n);
            DataSupply *supply = CsvTest::addSupply(model, 10 * (n + 1), network.supply,
                                                    QString::fromLatin1(network.supplyName), peer(n));
            CsvTest::addLight(model, supply, network.fixture, QString::fromLatin1(network.fixtureName), 99)
                ->setProperty(QStringLiteral("DMX Address"), QStringLiteral("100"));
        }
    }

    // For each network its fixture's DMX address and its supply's name
    // ("Hall B"), and the second supply's new address.
    QString writeNetworksFile()
    {
        const QString path = m_files.filePath(QStringLiteral("networks.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        QString text = QStringLiteral("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n");
        for (int n = 0; n < 2; ++n) {
            const Network &network = kNetworks.at(n);
            text += QStringLiteral("%1,,%2,%3,%4\r\n")
                        .arg(peer(n), QString::fromLatin1(network.fixtureName),
                             QString::fromLatin1(network.fixtureSerial))
                        .arg(network.address);
            text += QStringLiteral("%1,%2,%3 B,%4,\r\n")
                        .arg(peer(n), n == 1 ? QString::fromLatin1(kNewAddress) : QString(),
                             QString::fromLatin1(network.supplyName), QString::fromLatin1(network.supplySerial));
        }
        file.write(text.toUtf8());
        return path;
    }

    // The end box's rows of one network's writes, none of them sent.
    static QStringList notSentRows(int n, const QString &reason)
    {
        const Network &network = kNetworks.at(n);
        const QString suffix = QStringLiteral(" - ") + reason;
        QStringList rows{QStringLiteral("Device : %1 (%2) - DMX Address - %3%4")
                             .arg(QString::fromLatin1(network.fixtureName), QString::fromLatin1(network.fixtureSerial))
                             .arg(network.address)
                             .arg(suffix),
                         QStringLiteral("Device : %1 (%2) - Name - %1 B%3")
                             .arg(QString::fromLatin1(network.supplyName), QString::fromLatin1(network.supplySerial),
                                  suffix)};
        if (n == 1)
            rows << QStringLiteral("Device : %1 (%2) - IP Address - %3%4")
                        .arg(QString::fromLatin1(network.supplyName), QString::fromLatin1(network.supplySerial),
                             QString::fromLatin1(kNewAddress), suffix);
        return rows;
    }

    // The end box: these writes failed, none of them sent.
    static void checkNotSentBox(const ScriptedPrompter &prompter, const QStringList &failed)
    {
        QVERIFY(prompter.unexpected().isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
        const ScriptedPrompter::Asked box = prompter.asked().first();
        QCOMPARE(box.title, QStringLiteral("Import Errors"));
        QCOMPARE(box.text, QStringLiteral("%1 writes failed").arg(failed.size()));
        QCOMPARE(box.informativeText, QStringLiteral("%1 of them were not sent: the current network does not reach "
                                                     "their devices. The details give the reason for each.")
                                          .arg(failed.size()));
        QCOMPARE(box.detailedText, QStringLiteral("Following writes failed : \n\n") + failed.join(QLatin1Char('\n')));
    }

    // The current network's supply received its rows, in order, and nothing
    // else: the fixture's frames with the EEPROM bytes of its value, the
    // name, and (for the second supply) its address change; the model took
    // them.
    void checkWrittenOn(const MapModel &model, int current)
    {
        const Network &here = kNetworks.at(current);
        QStringList expected{"frame 7a", "frame 8b", "frame 82", QStringLiteral("name %1 B").arg(here.supplyName)};
        if (current == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(m_writer->pendingIpChangeTable().isEmpty(), Lab::kWaitMs);
            QVERIFY(m_simulators.at(current)->waitForRecords([](const QJsonObject &r) { return typeOf(r) == 0x0003; },
                                                             1, Lab::kWaitMs));
            // The address change's sync broadcasts precede its discovery.
            expected << "sync" << "discovery" << "setip";
        } else {
            QVERIFY(m_simulators.at(current)->waitForRecords(
                [](const QJsonObject &r) { return typeOf(r) == 0x0006; }, 1, Lab::kWaitMs));
        }
        QTest::qWait(kSettleMs);
        const Received received = receivedBy(current);
        QCOMPARE(received.kinds, expected);
        QCOMPARE(received.eepromWrites, eepromWritesOf(here));
        QCOMPARE(model.getLight(here.fixture)->getProperty(QStringLiteral("DMX Address")),
                 QString::number(here.address));
        QCOMPARE(model.getLight(here.fixture)->getChannel(), here.address - 1);
        QCOMPARE(model.getDataSupply(10 * (current + 1))->getName(), QStringLiteral("%1 B").arg(here.supplyName));
        QCOMPARE(model.getDataSupply(10 * (current + 1))->getIpAddress(),
                 current == 1 ? QString::fromLatin1(kNewAddress) : peer(0));
    }

    // One network's devices as they were: nothing written, nothing taken.
    void checkUntouched(const MapModel &model, int n)
    {
        const Network &network = kNetworks.at(n);
        QCOMPARE(m_simulators.at(n)->records().size(), 0);
        QCOMPARE(model.getLight(network.fixture)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("100"));
        QCOMPARE(model.getDataSupply(10 * (n + 1))->getName(), QString::fromLatin1(network.supplyName));
        QCOMPARE(model.getDataSupply(10 * (n + 1))->getIpAddress(), peer(n));
    }

private Q_SLOTS:
    void onlyTheCurrentNetworksRowsAreSent_data()
    {
        QTest::addColumn<int>("current");
        QTest::newRow("first network current") << 0;
        QTest::newRow("second network current") << 1;
    }
    void onlyTheCurrentNetworksRowsAreSent()
    {
        QFETCH(int, current);
        const int other = 1 - current;
        MapModel model;
        buildModel(model);
        NetworkManager::instance()->setCurrentNetworkInterface(local(current));
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), local(current));
        const QString path = writeNetworksFile();
        QVERIFY(!path.isEmpty());

        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        CsvHandler handler(&model, m_writer.get());
        QVERIFY(!handler.importCsv(path));

        // The end box names each write of the other network with the reason.
        checkNotSentBox(prompter, notSentRows(other, CsvHandler::kOtherNetworkReason));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(CsvHandler::kOtherNetworkReason,
                 QStringLiteral("not sent: the device is on another network than the current one; select that "
                                "network and import again"));
        checkWrittenOn(model, current);
        if (QTest::currentTestFailed())
            return;
        // No datagram reached the other network's supply; the model kept its
        // values.
        checkUntouched(model, other);
    }

    // A network that went away while the program runs (its carrier lost,
    // its address removed) can no longer be selected: its rows are on no
    // network, and the current network's rows are written. The current
    // network gone away reaches nothing: its rows are not sent, with the
    // reason, and the other network's are named as before; no supply
    // receives anything and the model keeps every value.
    void rowsOfANetworkGoneAwayAreNamed_data()
    {
        QTest::addColumn<int>("outage"); // Lab::NetworkOutage::Kind of the second network
        QTest::addColumn<int>("current");
        QTest::newRow("other network without carrier") << int(Lab::NetworkOutage::NoCarrier) << 0;
        QTest::newRow("other network's address removed") << int(Lab::NetworkOutage::NoAddress) << 0;
        QTest::newRow("current network without carrier") << int(Lab::NetworkOutage::NoCarrier) << 1;
        QTest::newRow("current network's address removed") << int(Lab::NetworkOutage::NoAddress) << 1;
    }
    void rowsOfANetworkGoneAwayAreNamed()
    {
        QFETCH(int, outage);
        QFETCH(int, current);
        MapModel model;
        buildModel(model);
        NetworkManager::instance()->setCurrentNetworkInterface(local(current));
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), local(current));
        const QString path = writeNetworksFile();
        QVERIFY(!path.isEmpty());

        ScriptedPrompter prompter;
        prompter.answerMessage(QMessageBox::Ok);
        CsvHandler handler(&model, m_writer.get());
        {
            const Lab::NetworkOutage away(1, Lab::NetworkOutage::Kind(outage));
            QVERIFY2(away.ok(), qPrintable(away.errorText()));
            QVERIFY(!handler.importCsv(path));
        }
        if (current == 0) {
            checkNotSentBox(prompter, notSentRows(1, CsvHandler::kNoNetworkReason));
            if (QTest::currentTestFailed())
                return;
            checkWrittenOn(model, 0);
            if (QTest::currentTestFailed())
                return;
        } else {
            QCOMPARE(CsvHandler::kNotConnectedReason, QStringLiteral("not sent: the current network is not connected"));
            // Fixture properties first, then names, then the address.
            const QStringList first = notSentRows(0, CsvHandler::kOtherNetworkReason);
            const QStringList second = notSentRows(1, CsvHandler::kNotConnectedReason);
            checkNotSentBox(prompter, {first.at(0), second.at(0), first.at(1), second.at(1), second.at(2)});
            if (QTest::currentTestFailed())
                return;
            QTest::qWait(kSettleMs);
            checkUntouched(model, 0);
            if (QTest::currentTestFailed())
                return;
        }
        checkUntouched(model, 1);
    }
};

QTEST_MAIN(TestCsvImportNetworksLab)
#include "tst_csvimportnetworkslab.moc"
