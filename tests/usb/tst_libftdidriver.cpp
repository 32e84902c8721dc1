// The libftdi1 back end over a scripted call table: reads that loop until
// the count or the time-out, failures of every call, the device walk of
// open by index, the user area and the versions.
#include "libftdidriver.h"

#include <QElapsedTimer>
#include <QTest>

#include <ftdi.h>

#include <deque>

namespace {

// State shared by the scripted call table and the test. The fields set the result each call
// returns, and the counters record how often the driver called in. Every lambda keeps a pointer to
// it, so it has to stay alive while the driver can still make calls.
struct Script
{
    // Number of devices that findAll reports. A negative value makes findAll fail with -3.
    int devices = 2;
    int openResult = 0;
    int stringsResult = 0;
    const char *description = "Tessor 3";
    std::deque<int> readChunks;    // bytes per ftdi_read_data call; -1 fails
    int readCalls = 0;
    int freed = 0;
    int closed = 0;
    // Flush counts by kind, in this order: receive, transmit, both. The three flush lambdas each
    // increment one of them.
    int flushes[3] = {0, 0, 0};
    // Bytes that getEepromBuffer copies out. eepromSize is reported on its own, so the two can
    // disagree.
    QByteArray eeprom;
    int eepromSize = 128;
    // The last device pointer handed to openDevice, which shows which list entry the driver walked
    // to.
    libusb_device *openedDevice = nullptr;
};

LibFtdiCalls scripted(Script *s)
{
    // Three distinct fake device pointers. The script only stores and compares them and never
    // dereferences them.
    static libusb_device *const kDevices[] = {reinterpret_cast<libusb_device *>(0x10), reinterpret_cast<libusb_device *>(0x20),
                                              reinterpret_cast<libusb_device *>(0x30)};
    LibFtdiCalls c;
    c.newContext = [] { return new ftdi_context{}; };
    c.freeContext = [s](ftdi_context *ctx) { ++s->freed; delete ctx; };
    // Prepends from the last index down, so the list comes out in index order. With devices at 3,
    // a walk from the head meets 0x10, then 0x20, then 0x30.
    c.findAll = [s](ftdi_context *, ftdi_device_list **list) {
        if (s->devices < 0)
            return -3;
        ftdi_device_list *head = nullptr;
        for (int i = s->devices - 1; i >= 0; --i)
            head = new ftdi_device_list{head, kDevices[i]};
        *list = head;
        return s->devices;
    };
    // Deletes every node and leaves *list null.
    c.listFree = [](ftdi_device_list **list) {
        while (*list) {
            ftdi_device_list *next = (*list)->next;
            delete *list;
            *list = next;
        }
    };
    c.openDevice = [s](ftdi_context *, libusb_device *dev) {
        s->openedDevice = dev;
        return s->openResult;
    };
    c.closeDevice = [s](ftdi_context *) { ++s->closed; return 0; };
    // The description is copied even when stringsResult is negative; only the returned code
    // signals the failure.
    c.getDescription = [s](ftdi_context *, libusb_device *, char *description, int size) {
        qstrncpy(description, s->description, size_t(size));
        return s->stringsResult;
    };
    c.setLatencyTimer = [](ftdi_context *, unsigned char) { return 0; };
    c.readEeprom = [](ftdi_context *) { return 0; };
    // Copies the smaller of the requested size and the scripted byte count, and leaves the rest of
    // the driver's buffer untouched.
    c.getEepromBuffer = [s](ftdi_context *, unsigned char *buf, int size) {
        std::copy_n(s->eeprom.constData(), std::min<int>(size, int(s->eeprom.size())), buf);
        return 0;
    };
    c.eepromSize = [s](ftdi_context *) { return s->eepromSize; };
    // Each call consumes one scripted chunk. An empty queue returns 0, as if nothing arrived. A
    // negative chunk is returned as the error. Otherwise up to size bytes 'a', 'b', ... are
    // written. With chunks {3, 0, 5} and 8 bytes wanted, three calls return 3, 0 and 5.
    c.readData = [s](ftdi_context *, unsigned char *buf, int size) {
        ++s->readCalls;
        if (s->readChunks.empty())
            return 0;
        const int chunk = s->readChunks.front();
        s->readChunks.pop_front();
        if (chunk < 0)
            return chunk;
        const int n = std::min(chunk, size);
        for (int i = 0; i < n; ++i)
            buf[i] = uchar('a' + i);
        return n;
    };
    // Every write reports all of its bytes as written.
    c.writeData = [](ftdi_context *, const unsigned char *, int size) { return size; };
    c.flushReceive = [s](ftdi_context *) { ++s->flushes[0]; return 0; };
    c.flushTransmit = [s](ftdi_context *) { ++s->flushes[1]; return 0; };
    c.flushBoth = [s](ftdi_context *) { ++s->flushes[2]; return 0; };
    // Fixed library version that libraryVersion must pass through unchanged.
    c.libraryVersion = [] { return quint32(0x010500); };
    return c;
}

} // namespace

// Each test builds a fresh Script and a driver over scripted(&script), then checks both the
// driver's answers and the counters the script recorded.
class TestLibFtdiDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readLoopsUntilCount_data()
    {
        QTest::addColumn<QList<int>>("chunks");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("expected");
        // A zero-byte call in the middle does not end the loop; the driver keeps reading until all
        // 8 bytes are in.
        QTest::newRow("3 + 0 + 5") << QList<int>{3, 0, 5} << 8 << true << 8;
        QTest::newRow("all at once") << QList<int>{8} << 8 << true << 8;
        // An empty queue makes every call return 0, so the read succeeds with 0 bytes once the 30
        // ms time-out has passed.
        QTest::newRow("nothing within the time-out") << QList<int>{} << 8 << true << 0;
        QTest::newRow("part, then time-out") << QList<int>{2} << 8 << true << 2;
        // A failing call makes read return false, yet got still reports the 3 bytes that arrived
        // before it.
        QTest::newRow("driver error after 3") << QList<int>{3, -1} << 8 << false << 3;
    }
    void readLoopsUntilCount()
    {
        QFETCH(QList<int>, chunks);
        QFETCH(int, count);
        QFETCH(bool, ok);
        QFETCH(int, expected);
        Script script;
        script.readChunks.assign(chunks.cbegin(), chunks.cend());
        LibFtdiDriver driver(scripted(&script));
        quint64 handle = 0;
        QVERIFY(driver.openByIndex(0, &handle));
        // Both time-outs are set to 30 ms, so the short rows must take at least that long.
        QVERIFY(driver.setTimeouts(handle, 30, 30));
        uchar buffer[16] = {};
        int got = -1;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(driver.read(handle, buffer, count, &got), ok);
        QCOMPARE(got, expected);
        if (ok && expected < count)
            QVERIFY(clock.elapsed() >= 30);   // waited for the whole time-out
        // A full read must stop calling once the count is reached, so it uses exactly one call per
        // scripted chunk.
        if (expected == count)
            QCOMPARE(script.readCalls, chunks.size());
    }

    void openWalksToIndexAndReadsDescription()
    {
        Script script;
        script.devices = 3;
        LibFtdiDriver driver(scripted(&script));
        int count = 0;
        QVERIFY(driver.deviceCount(&count));
        QCOMPARE(count, 3);
        quint64 handle = 0;
        QVERIFY(driver.openByIndex(2, &handle));
        QVERIFY(handle != 0);
        // Index 2 of three devices is the third list entry, 0x30.
        QCOMPARE(script.openedDevice, reinterpret_cast<libusb_device *>(0x30));
        QByteArray description;
        QVERIFY(driver.readDescription(handle, &description));
        QCOMPARE(description, QByteArray("Tessor 3"));
        // Past the end of the list, open fails and zeroes the handle it was given.
        QCOMPARE(driver.openByIndex(3, &handle), false);
        QCOMPARE(handle, quint64(0));
    }

    void failuresAreReported()
    {
        Script script;
        script.devices = -1;
        LibFtdiDriver driver(scripted(&script));
        int count = 7;
        // A failing device walk returns false and still overwrites the caller's count, here from 7
        // to 0.
        QCOMPARE(driver.deviceCount(&count), false);
        QCOMPARE(count, 0);
        script.devices = 1;
        script.openResult = -8;
        quint64 handle = 0;
        QCOMPARE(driver.openByIndex(0, &handle), false);
        QCOMPARE(script.freed, 2);   // the count's context and the failed open's
        script.openResult = 0;
        script.stringsResult = -7;
        QVERIFY(driver.openByIndex(0, &handle));
        QByteArray description;
        QCOMPARE(driver.readDescription(handle, &description), false);
        uchar byte = 0;
        int n = 0;
        // A handle the driver never issued is refused.
        QCOMPARE(driver.read(handle + 100, &byte, 1, &n), false);
        // A negative read time-out is rejected.
        QCOMPARE(driver.setTimeouts(handle, -1, 10), false);
    }

    void purgeCloseAndVersions()
    {
        Script script;
        LibFtdiDriver driver(scripted(&script));
        quint64 handle = 0;
        QVERIFY(driver.openByIndex(0, &handle));
        // Per the counters checked below, mode 3 reaches flushBoth and mode 1 reaches
        // flushReceive.
        QVERIFY(driver.purge(handle, 3));
        QVERIFY(driver.purge(handle, 1));
        QCOMPARE(script.flushes[2], 1);
        QCOMPARE(script.flushes[0], 1);
        quint32 version = 1;
        QVERIFY(driver.driverVersion(handle, &version));
        // The driver version comes back as 0, overwriting the 1 set before the call.
        QCOMPARE(version, quint32(0));
        QVERIFY(driver.libraryVersion(&version));
        QCOMPARE(version, quint32(0x010500));
        QVERIFY(driver.close(handle));
        QCOMPARE(script.closed, 1);
        // A second close of the same handle fails, and so does any later use of that handle.
        QCOMPARE(driver.close(handle), false);
        QCOMPARE(driver.purge(handle, 3), false);
    }

    void userAreaFollowsTheStrings()
    {
        Script script;
        script.eeprom = QByteArray(128, '\0');
        // manufacturer at 0x18 (8 bytes), description at 0x20 (20), serial at 0x34 (18)
        const uchar pointers[] = {0x98, 8, 0xA0, 20, 0xB4, 18};
        // Writes the six pointer and length bytes starting at offset 0x0E. Each pointer is the
        // offset named above plus 0x80, so 0x98 stands for 0x18.
        for (int i = 0; i < 6; ++i)
            script.eeprom[0x0E + i] = char(pointers[i]);
        // The user area begins right after the last string: the serial at 0x34 plus its 18 bytes
        // gives 0x46.
        const int area = 0x34 + 18;
        script.eeprom[area] = char(0x78);
        script.eeprom[area + 1] = char(0x56);
        script.eeprom[area + 2] = char(0x34);
        script.eeprom[area + 3] = char(0x12);
        LibFtdiDriver driver(scripted(&script));
        quint64 handle = 0;
        QVERIFY(driver.openByIndex(0, &handle));
        uchar bytes[4] = {};
        int got = 0;
        QVERIFY(driver.readUserArea(handle, bytes, 4, &got));
        QCOMPARE(got, 4);
        // The bytes come back in their stored order.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 4), QByteArray::fromHex("78563412"));
        // Strings that fill the memory leave no user area.
        script.eeprom[0x13] = char(80);
        // Setting the serial length at 0x13 to 80 puts the end of the strings at 0x34 + 80 = 132.
        // That is past the 128-byte memory, so the read fails and reports 0 bytes.
        QCOMPARE(driver.readUserArea(handle, bytes, 4, &got), false);
        QCOMPARE(got, 0);
    }

    void destructorClosesOpenHandles()
    {
        Script script;
        {
            LibFtdiDriver driver(scripted(&script));
            quint64 handle = 0;
            QVERIFY(driver.openByIndex(0, &handle));
            // Both handles stay open; the second open overwrites the handle variable.
            QVERIFY(driver.openByIndex(1, &handle));
        }
        // Leaving the scope closes and frees both handles, one close and one free for each open.
        QCOMPARE(script.closed, 2);
        QCOMPARE(script.freed, 2);
    }
};

QTEST_GUILESS_MAIN(TestLibFtdiDriver)
#include "tst_libftdidriver.moc"
