// FTDIEngine over the scripted driver: the opening sequence, the
// classification by description, failures at every step, handle 0 and the
// version text; and the system's own driver with no hardware attached.
#include "fakeftdidriver.h"
#include "ftdiengine.h"

#include <QTest>

// Checks FTDIEngine through a scripted fake driver: how descriptions are classified, how listing
// opens and configures each device, how failures at each opening step are handled, how handle 0 is
// rejected, the thin read, write, purge and user-area calls, and the version text. Each test
// installs its own fake with installFake(), and cleanup() removes the driver so the engine
// singleton carries no devices into the next test. Two tests use the null driver and the system
// driver with no hardware, checking only that they list nothing, report a zero driver version and
// fail calls on unopened handles.
class TestFtdiEngine : public QObject
{
    Q_OBJECT

private:
    // The engine takes ownership of the fake, so the returned raw pointer stays valid only until
    // the next setDriver call.
    FakeFtdiDriver *installFake()
    {
        auto fake = std::make_unique<FakeFtdiDriver>();
        FakeFtdiDriver *raw = fake.get();
        FTDIEngine::setDriver(std::move(fake));
        return raw;
    }

    static FakeFtdiDevice described(const char *description)
    {
        FakeFtdiDevice device;
        device.description = description;
        return device;
    }

private Q_SLOTS:
    void cleanup() { FTDIEngine::setDriver(nullptr); }

    void classifies_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<int>("kind");
        QTest::newRow("player") << QByteArray("Tessor 3") << 0;
        QTest::newRow("player, other case, more words") << QByteArray("tESSOR 3 show player rev B") << 0;
        QTest::newRow("widget") << QByteArray("DMX USB PRO") << 1;
        QTest::newRow("widget lower case") << QByteArray("dmx usb pro") << 1;
        QTest::newRow("serial converter") << QByteArray("FT232R USB Serial Converter") << 1;
        // Player descriptions are checked first, so a description matching both kinds counts as a
        // player. Matching ignores case, but "Tessor3" without the space matches nothing.
        QTest::newRow("player wins over widget") << QByteArray("Tessor 3 DMX USB PRO") << 0;
        QTest::newRow("other") << QByteArray("Some UART") << -1;
        QTest::newRow("near miss") << QByteArray("Tessor3") << -1;
    }
    void classifies()
    {
        QFETCH(QByteArray, description);
        QFETCH(int, kind);
        QCOMPARE(FTDIEngine::classify(description), kind);
    }

    void listsWithOpeningSequence()
    {
        FakeFtdiDriver *fake = installFake();
        fake->addDevice(described("TESSOR 3 player"));
        fake->addDevice(described("dmx usb pro"));
        const QList<QPair<quint64, int>> list = FTDIEngine::instance()->listDevices();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).second, 0);
        QCOMPARE(list.at(1).second, 1);
        QVERIFY(list.at(0).first != 0);
        QVERIFY(list.at(0).first != list.at(1).first);
        // Every listed device stays open with 200 ms read and write time-outs and a 2 ms latency
        // timer.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(fake->device(i).readTimeoutMs, 200);
            QCOMPARE(fake->device(i).writeTimeoutMs, 200);
            QCOMPARE(fake->device(i).latencyMs, 2);
            QCOMPARE(fake->device(i).closes, 0);
        }
        QCOMPARE(fake->openHandleCount(), 2);
    }

    void unknownDeviceIsClosedWithDebugLine()
    {
        FakeFtdiDriver *fake = installFake();
        fake->addDevice(described("Some UART"));
        QTest::ignoreMessage(QtDebugMsg, "Found an unknown FTDI device with id: Some UART");
        QVERIFY(FTDIEngine::instance()->listDevices().isEmpty());
        QCOMPARE(fake->device(0).opens, 1);
        // An unrecognised device is opened once to read its description and then closed again, so
        // no handle is left open.
        QCOMPARE(fake->device(0).closes, 1);
        QCOMPARE(fake->openHandleCount(), 0);
    }

    void failedStepsCloseAndGoOn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("closes");
        QTest::newRow("open fails") << "open" << 0;
        // Failing to open, or getting a zero handle, leaves nothing to close. A failure at any
        // later step closes the device once, and listing moves on to the next device.
        QTest::newRow("zero handle") << "zero" << 0;
        QTest::newRow("time-outs fail") << "timeouts" << 1;
        QTest::newRow("description fails") << "description" << 1;
        QTest::newRow("latency fails") << "latency" << 1;
    }
    void failedStepsCloseAndGoOn()
    {
        QFETCH(QString, fault);
        QFETCH(int, closes);
        FakeFtdiDriver *fake = installFake();
        FakeFtdiDevice broken = described("Tessor 3");
        broken.failOpen = fault == "open";
        broken.openGivesZeroHandle = fault == "zero";
        broken.failTimeouts = fault == "timeouts";
        broken.failDescription = fault == "description";
        broken.failLatency = fault == "latency";
        fake->addDevice(broken);
        fake->addDevice(described("DMX USB PRO"));
        const QList<QPair<quint64, int>> list = FTDIEngine::instance()->listDevices();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).second, 1);
        QCOMPARE(fake->device(0).closes, closes);
        QCOMPARE(fake->openHandleCount(), 1);
    }

    void noDevicesOrFailedCount()
    {
        FakeFtdiDriver *fake = installFake();
        QVERIFY(FTDIEngine::instance()->listDevices().isEmpty());
        fake->addDevice(described("Tessor 3"));
        fake->failCount = true;
        QVERIFY(FTDIEngine::instance()->listDevices().isEmpty());
        // When the driver fails to count devices, listing returns empty without opening anything.
        QCOMPARE(fake->device(0).opens, 0);
    }

    void handleZeroFails()
    {
        FakeFtdiDriver *fake = installFake();
        fake->addDevice(described("Tessor 3"));
        FTDIEngine *engine = FTDIEngine::instance();
        uchar buffer[4] = {1, 2, 3, 4};
        QCOMPARE(engine->close(0), false);
        QCOMPARE(engine->purge(0), false);
        QCOMPARE(engine->setTimeouts(0, 10, 10), false);
        QCOMPARE(engine->read(0, buffer, 4), 0);
        QCOMPARE(engine->write(0, buffer, 4), 0);
        QCOMPARE(engine->readUserArea(0), quint32(0));
        // Every operation on handle 0 fails, returning false or 0, and none of them reaches the
        // driver.
        QCOMPARE(fake->device(0).opens, 0);
    }

    void thinOperations()
    {
        FakeFtdiDriver *fake = installFake();
        FakeFtdiDevice device = described("Tessor 3");
        device.userArea = QByteArray::fromHex("78563412");
        fake->addDevice(device);
        FTDIEngine *engine = FTDIEngine::instance();
        const quint64 handle = engine->listDevices().value(0).first;
        // The four user-area bytes read little-endian, so 78 56 34 12 gives 0x12345678.
        QCOMPARE(engine->readUserArea(handle), quint32(0x12345678));
        QVERIFY(engine->setTimeouts(handle, 20, 30));
        QCOMPARE(fake->device(0).readTimeoutMs, 20);
        fake->inject(0, "abcdef");
        uchar buffer[8] = {};
        QCOMPARE(engine->read(handle, buffer, 4), 4);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), 4), QByteArray("abcd"));
        QVERIFY(engine->purge(handle));
        // Purge drops the unread "ef", so the next read returns 0.
        QCOMPARE(engine->read(handle, buffer, 4), 0);
        QCOMPARE(engine->write(handle, buffer, 3), 3);
        fake->device(0).failWrite = true;
        QCOMPARE(engine->write(handle, buffer, 3), 0);
        fake->device(0).failUserArea = true;
        QCOMPARE(engine->readUserArea(handle), quint32(0));
        QVERIFY(engine->close(handle));
        // A handle that is already closed cannot be closed again.
        QCOMPARE(engine->close(handle), false);
    }

    void versionText()
    {
        FakeFtdiDriver *fake = installFake();
        FakeFtdiDevice device = described("Tessor 3");
        device.driverVersion = 0x021224;
        fake->addDevice(device);
        fake->library = 0x030214;
        FTDIEngine *engine = FTDIEngine::instance();
        const quint64 handle = engine->listDevices().value(0).first;
        // Each version is written as three two-digit hex fields, driver first and then library.
        // Handle 0 gives a zero driver version, and hex letters are upper case.
        QCOMPARE(engine->versionText(handle), QStringLiteral("02.12.24/03.02.14"));
        QCOMPARE(engine->versionText(0), QStringLiteral("00.00.00/03.02.14"));
        fake->library = 0xABCDEF;
        QCOMPARE(engine->versionText(0), QStringLiteral("00.00.00/AB.CD.EF"));
    }

    void nullDriverListsNothing()
    {
        FTDIEngine::setDriver(std::make_unique<NullFtdiDriver>());
        QVERIFY(FTDIEngine::instance()->listDevices().isEmpty());
        QCOMPARE(FTDIEngine::instance()->versionText(0), QStringLiteral("00.00.00/00.00.00"));
    }

    // The system's driver (libftdi1 here) with no USB hardware: an empty
    // list, a library version, and nothing crashes.
    void systemDriverWithoutHardware()
    {
        FTDIEngine::setDriver(FTDIEngine::systemDriver());
        QVERIFY(FTDIEngine::instance()->listDevices().isEmpty());
        QVERIFY(FTDIEngine::instance()->versionText(0).startsWith(QLatin1String("00.00.00/")));
        uchar byte = 0;
        // Handle 1 was never opened through this driver, so read returns 0 and close fails.
        QCOMPARE(FTDIEngine::instance()->read(1, &byte, 1), 0);
        QCOMPARE(FTDIEngine::instance()->close(1), false);
    }
};

QTEST_GUILESS_MAIN(TestFtdiEngine)
#include "tst_ftdiengine.moc"
