/*
 * Runs a CSV import end to end against one simulated supply and checks what the simulator
 * received. initTestCase starts the simulator with a supply and one fixture whose serials, name
 * and address match the model the test builds, and slows neither the writer nor the reader but
 * scales their waits to a fifth. The test slot writes a two-row file, imports it, then walks the
 * simulator's records in arrival order. It checks the order of message kinds, the EEPROM bytes of
 * the new DMX address, and the MAC address and new address carried in the SetIp body.
 */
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
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The import end to end in the network lab: a file that changes one
// fixture's DMX address, the supply's name and the supply's address reaches
// the simulated devices in that order, and the simulator's record shows it.
class TestCsvImportLab : public QObject
{
    Q_OBJECT

private:
    // Bounds both the wait for the writer's pending address changes to drain and the wait for the
    // SetIp record.
    static constexpr int kWaitMs = 5000;
    static constexpr auto kSupply = "00100001";
    static constexpr auto kFixture = "000E0001";
    static constexpr auto kMac = "00:1a:2b:3c:4d:5e";
    // Accepted as a new device address; only carried in the SetIp body.
    static constexpr auto kNewAddress = "172.31.250.77";

    // Read from the environment and used three ways: as the simulated supply's address, as the
    // model supply's address and in the file's NVU_IP column.
    QString m_peer;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<VyrexWriteInterface> m_writer;
    std::unique_ptr<VyrexSimPeer> m_simulator;

    // A record without a "type" field reads as 0, which matches none of the kinds checked below.
    static int typeOf(const QJsonObject &record) { return record.value(QStringLiteral("type")).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        CsvTest::registerBuiltInData();
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        m_peer = Lab::env(QStringLiteral("PEER1_ADDR"));
        // Keeps the peer in the same lab subnet as kNewAddress.
        QVERIFY(m_peer.startsWith(QLatin1String("172.31.250.")));
        QCOMPARE(NetworkManager::instance()->getCurrentNetworkInterface(), Lab::env(QStringLiteral("PROG_ADDR")));
        m_reader = std::make_unique<VyrexReadInterface>(DeviceDictionary::instance(), PropertyMapper::instance(),
                                                        NetworkManager::instance());
        // The writer holds a raw pointer to the reader, so the reader is created first and reset
        // after the writer in cleanupTestCase.
        m_writer = std::make_unique<VyrexWriteInterface>(m_reader.get(), DeviceDictionary::instance(),
                                                         PropertyMapper::instance(), NetworkManager::instance());
        // The import's waits run on the writer's clock: a fifth of the
        // schedule keeps the test short and the order unchanged.
        m_writer->setTimeScale(0.2);
        m_reader->setTimeScale(0.2);
        // The fixture starts with these two EEPROM cells at zero.
        const QJsonObject fixture{{"serial", kFixture}, {"eeprom", QJsonObject{{"64", 0}, {"65", 0}}}};
        const QJsonObject supply{{"serial", kSupply}, {"address", m_peer}, {"name", "Hall"}, {"mac", kMac},
                                 {"ports", QJsonArray{QJsonObject{{"number", 1}, {"type", "DMX Out"},
                                                                  {"lights", QJsonArray{fixture}}}}}};
        m_simulator = std::make_unique<VyrexSimPeer>();
        QVERIFY2(m_simulator->start(Lab::env(QStringLiteral("PEER1_NS")), {{"supplies", QJsonArray{supply}}}),
                 qPrintable(m_simulator->errorText()));
    }

    void cleanupTestCase()
    {
        // The simulator goes first. The writer is reset before the reader it points to.
        m_simulator.reset();
        m_writer.reset();
        m_reader.reset();
    }

    void dmxThenNameThenAddress()
    {
        MapModel model;
        DataSupply *hall = CsvTest::addSupply(model, 10, CsvTest::kNvuSerial, QStringLiteral("Hall"), m_peer);
        // The light starts at DMX address 1. The file's first row moves it to 17.
        CsvTest::addLight(model, hall, CsvTest::kCoveSerial, QStringLiteral("Spot"), 0)
            ->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
        CsvHandler handler(&model, m_writer.get());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lab.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The first row changes only Spot's DMX address (New_NVU_IP is empty). The second
            // renames the supply and gives it a new address, with no DMX value.
            file.write(QStringLiteral("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address\r\n"
                                      "%1,,Spot,000E0001,17\r\n"
                                      "%1,%2,Hall B,00100001,\r\n")
                           .arg(m_peer, QString::fromLatin1(kNewAddress))
                           .toUtf8());
        }
        ScriptedPrompter prompter;
        // The scripted Ok answers the end box so the import does not wait for a user.
        prompter.answerMessage(QMessageBox::Ok);
        QVERIFY(handler.importCsv(path));
        QCOMPARE(prompter.asked().first().text, QStringLiteral("Import Process Complete"));
        // The model already holds the new name and address here, while the SetIp may still be
        // pending, hence the QTRY wait below.
        QCOMPARE(model.getDataSupply(10)->getName(), QStringLiteral("Hall B"));
        QCOMPARE(model.getDataSupply(10)->getIpAddress(), QString::fromLatin1(kNewAddress));

        // The discovery's reply brings the MAC address; the SetIp follows.
        QTRY_VERIFY_WITH_TIMEOUT(m_writer->pendingIpChangeTable().isEmpty(), kWaitMs);
        QVERIFY(m_simulator->waitForRecords([](const QJsonObject &r) { return typeOf(r) == 0x0003; }, 1, kWaitMs));

        // In arrival order: the fixture's frames (advanced mode, two EEPROM
        // writes, reset), the name, the discovery, the address change.
        QStringList order;
        QByteArray setIpBody;
        QList<int> eeBytes;
        for (const QJsonObject &r : m_simulator->records()) {
            const QByteArray datagram = QByteArray::fromHex(r.value(QStringLiteral("hex")).toString().toLatin1());
            const int type = typeOf(r);
            if (type == 0x0101) {
                // Every frame is listed by its start code, but only 0x8B frames contribute a byte,
                // taken from offset 31.
                const quint8 startCode = quint8(datagram.at(20));
                if (startCode == 0x8B)
                    eeBytes << quint8(datagram.at(31));
                order << QStringLiteral("frame %1").arg(startCode, 2, 16, QLatin1Char('0'));
            } else if (type == 0x0006) {
                // The name is read from offset 16 as a C string, ending at its first zero byte.
                order << QStringLiteral("name %1").arg(QString::fromLatin1(datagram.mid(16).constData()));
            } else if (type == 0x0001) {
                order << QStringLiteral("discovery");
            } else if (type == 0x0003) {
                order << QStringLiteral("setip");
                // If more than one SetIp arrives, the last one's body is kept.
                setIpBody = datagram.mid(12);
            }
        }
        // Keeps each kind's first occurrence, so repeated frames collapse while the arrival order
        // stays.
        order.removeDuplicates();
        QCOMPARE(order, (QStringList{"frame 7a", "frame 8b", "frame 82", "name Hall B", "discovery", "setip"}));
        const quint32 value =
            PropertyMapper::instance()->toDeviceValueByToken(QStringLiteral("DMX_ADDRESS"), QStringLiteral("17"));
        // Exactly two 0x8B frames are expected: the value's low byte first, then its high byte.
        QCOMPARE(eeBytes, (QList<int>{int(value & 0xFF), int(value >> 8)}));
        // In the SetIp body, bytes 4 to 9 hold the MAC address and bytes 12 to 15 hold the new
        // address.
        QCOMPARE(setIpBody.mid(4, 6).toHex(':'), QByteArray(kMac));
        QCOMPARE(setIpBody.mid(12, 4).toHex('.'), QByteArray("ac.1f.fa.4d")); // 172.31.250.77
    }
};

QTEST_MAIN(TestCsvImportLab)
#include "tst_csvimportlab.moc"
