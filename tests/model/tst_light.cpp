/*
 * Drives a Light through a QTest suite that checks how its properties set its channel layout, how
 * property changes ripple into other properties, its name and signals, how colours mix by
 * priority, and which bytes it writes into a port buffer. Most cases build a light with lightWith,
 * which applies properties and then recomputes the layout, and write into a PortBuffer whose guard
 * pattern exposes any byte written outside the light's own range. Several cases compare
 * Light::mixRow against mixing each light in turn. Others count conversions in the shared byte
 * cache.
 */
#include "colorlog.h"
#include "datasupply.h"
#include "dictionaryresources.h"
#include "displaycolor.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>
#include <string_view>
#include <memory>
#include <vector>

// The light: channel layout from its properties, property side effects,
// colour mixing by priority, and the bytes it writes into a port buffer.
namespace {

constexpr quint64 kPlainFixture = 0x000D2000;  // "Vantor Linear RGB"
constexpr quint64 kVariantFixture = 0x000D8001; // also "Vantor Linear RGBW Pro" by product code
// Every buffer the cases pass to writeDmx is this long, so the range checks below compare against
// the same limit the light sees.
constexpr int kBuffer = ModelConstants::kDmxBufferBytes;

// A port buffer on the heap with a guard byte pattern, so the sanitizer and
// the checks below see any write outside the 512 bytes.
struct PortBuffer
{
    // Heap storage with no slack around it, so a write past the end runs off the allocation
    // instead of landing in neighbouring stack data.
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(kBuffer);
    // Every byte starts as 0x5A, so any byte that differs afterwards was written by the light.
    PortBuffer() { std::fill(bytes.get(), bytes.get() + kBuffer, char(0x5A)); }
    // Returns the byte as unsigned, so comparisons against quint8(0x5A) or 0xFF work however plain
    // char is signed.
    quint8 at(int i) const { return quint8(bytes[i]); }
    QByteArray slice(int from, int count) const { return QByteArray(bytes.get() + from, count); }
};

// Sets the serial first, then applies the properties in list order, then recomputes the layout
// once. The same properties in another order can leave other side effects, because some property
// changes act on ones already held.
std::unique_ptr<Light> lightWith(const QList<QPair<QString, QString>> &properties, quint64 serial = kPlainFixture)
{
    auto light = std::make_unique<Light>();
    light->setSerialNumber(serial);
    for (const auto &property : properties)
        light->setProperty(property.first, property.second);
    light->updateChannelLayout();
    return light;
}

} // namespace

class TestLight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the device descriptions and property maps before any case runs; the name and
    // profile look-ups below come from these resources.
    void initTestCase()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    // The expected channel count is colour channels times bytes per channel, doubled in Half mode.
    // For example RGBAW at 16 bit Half gives 5 × 2 × 2 = 20, and Single White at 8 bit Half gives
    // 1 × 1 × 2 = 2.
    void layout_data()
    {
        QTest::addColumn<QString>("chemistry");
        QTest::addColumn<QString>("controlMode");
        QTest::addColumn<QString>("inputMode");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("halfFull");
        QTest::addColumn<int>("colorChannels");
        QTest::addColumn<int>("bytesPerChannel");
        QTest::addColumn<int>("channelCount");
        QTest::addColumn<bool>("tonalock");

        QTest::newRow("RGB, 8-bit") << "RGB" << "Direct" << "Three Channel" << "8 bit" << "Full" << 3 << 1 << 3 << false;
        QTest::newRow("RGBW gives 4") << "RGBW" << "Direct" << "Three Channel" << "8 bit" << "Full" << 4 << 1 << 4 << false;
        QTest::newRow("RGBAW 16-bit half/full gives 20")
            << "RGBAW" << "Direct" << "Three Channel" << "16 bit" << "Half" << 5 << 2 << 20 << false;
        QTest::newRow("input mode 0 gives 2") << "RGBAW" << "Direct" << "Off" << "8 bit" << "Full" << 2 << 1 << 2 << false;
        // The input mode Off gives 2 channels even though CCT Intensity on its own gives 4, while
        // the light still counts as Tonalock.
        QTest::newRow("input mode 0 beats the mode") << "RGB" << "CCT Intensity" << "Off" << "8 bit" << "Full" << 2 << 1 << 2 << true;
        QTest::newRow("tunable white gives 2") << "Tunable White" << "Direct" << "Three Channel" << "8 bit" << "Full" << 2 << 1 << 2 << false;
        QTest::newRow("warm white gives 1") << "Warm White" << "Direct" << "Three Channel" << "8 bit" << "Full" << 1 << 1 << 1 << false;
        QTest::newRow("RGBC gives 4") << "RGBC" << "Direct" << "Three Channel" << "16 bit" << "Full" << 4 << 2 << 8 << false;
        QTest::newRow("deep red keeps 3") << "RGB Deep Red" << "Direct" << "Three Channel" << "8 bit" << "Full" << 3 << 1 << 3 << false;
        QTest::newRow("CCT intensity forces 4") << "RGB" << "CCT Intensity" << "Three Channel" << "8 bit" << "Full" << 4 << 1 << 4 << true;
        QTest::newRow("CCT tint forces 2") << "RGBW" << "CCT Tint" << "Three Channel" << "8 bit" << "Full" << 2 << 1 << 2 << true;
        QTest::newRow("single white forces 1") << "RGBW" << "Single White" << "Three Channel" << "8 bit" << "Half" << 1 << 1 << 2 << true;
        QTest::newRow("Tonalock forces 3") << "RGBAW" << "Tonalock" << "Three Channel" << "8 bit" << "Full" << 3 << 1 << 3 << true;
        QTest::newRow("Tonalock direct keeps chemistry") << "RGBW" << "Tonalock Direct" << "Three Channel" << "8 bit" << "Full" << 4 << 1 << 4 << true;
        QTest::newRow("direct intensity is not Tonalock") << "RGB" << "Direct Intensity" << "Three Channel" << "8 bit" << "Full" << 3 << 1 << 3 << false;
        // A value not read yet ("--") sets no code: each keeps what it was
        // (input on, 8 bits, full, direct), the chemistry gives the count.
        QTest::newRow("values not read keep the codes") << "RGBW" << "--" << "--" << "--" << "--" << 4 << 1 << 4 << false;
        // Text that matches no value (a question, a stray letter, an empty string) changes
        // nothing, just like "--", so the chemistry alone gives 5 × 1 = 5.
        QTest::newRow("text that is no value keeps them") << "RGBAW" << "Direct" << "on?" << "x" << "" << 5 << 1 << 5 << false;
    }

    void layout()
    {
        QFETCH(QString, chemistry);
        QFETCH(QString, controlMode);
        QFETCH(QString, inputMode);
        QFETCH(QString, resolution);
        QFETCH(QString, halfFull);
        const auto light = lightWith({{"LED Chemistry", chemistry}, {"Color Control Mode", controlMode},
                                      {"iW/eW Input Mode", inputMode}, {"Resolution", resolution},
                                      {"Half / Full Mode", halfFull}});
        // QTEST compares against the current row's column of the same name.
        QTEST(light->getColorChannelCount(), "colorChannels");
        QTEST(light->getBytesPerChannel(), "bytesPerChannel");
        QTEST(light->getChannelCount(), "channelCount");
        QTEST(light->isTonalock(), "tonalock");
        // After every layout the frame colour is transparent black.
        QVERIFY(light->isColorValid());
        QCOMPARE(light->getColor().alphaF(), 0.0);
    }

    void propertyNamesIgnoreCase()
    {
        // The property names arrive in lower and upper case and still act, so look-ups match names
        // without regard to case; the RGBW, 16-bit layout gives 4 × 2 = 8.
        const auto light = lightWith({{"led chemistry", "RGBW"}, {"RESOLUTION", "16 bit"}});
        QCOMPARE(light->getLedChemistry(), 2);
        QCOMPARE(light->getChannelCount(), 8);
        // The value comes back under the spelling used to look it up.
        QCOMPARE(light->getProperty("led chemistry"), QStringLiteral("RGBW"));
    }

    // A light built directly, with no serial and no layout update, has no valid colour and reports
    // 3 channels, yet writes no byte; buffer byte 0 keeps its guard value.
    void lightWithoutNodeHasNoLayout()
    {
        Light light;
        QVERIFY(!light.isColorValid());
        QCOMPARE(light.getChannelCount(), 3);
        PortBuffer buffer;
        light.writeDmx(buffer.bytes.get(), kBuffer);
        QCOMPARE(buffer.at(0), quint8(0x5A));
    }

    // All seven startup channels are set before the chemistry. Setting an RGB chemistry then drops
    // every startup channel above the three colour channels.
    void startupChannelsAboveTheCountAreRemoved()
    {
        auto light = lightWith({});
        for (int n = 1; n <= 7; ++n)
            light->setProperty(QStringLiteral("Startup Channel %1").arg(n), "10");
        light->setProperty("LED Chemistry", "RGB");
        for (int n = 1; n <= 3; ++n)
            QVERIFY(light->hasProperty(QStringLiteral("Startup Channel %1").arg(n)));
        for (int n = 4; n <= 7; ++n)
            QVERIFY(!light->hasProperty(QStringLiteral("Startup Channel %1").arg(n)));
    }

    // The four startup channels pack into one 32-bit value, channel 1 in the top byte. For example
    // 128 in channel 2 gives 128 << 16 = 8388608, and 255 in channel 1 gives 255 << 24 =
    // 4278190080. Channel numbers outside 1 to 4 leave it 0.
    void startupColorsPacking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("startupColors");
        QTest::newRow("channel 2 = 128") << "Startup Channel 2" << "128" << "8388608";
        QTest::newRow("channel 1 is the top byte") << "Startup Channel 1" << "255" << "4278190080";
        QTest::newRow("channel 4 is the low byte") << "Startup Channel 4" << "7" << "7";
        QTest::newRow("channel 5 names no byte") << "Startup Channel 5" << "200" << "0";
        QTest::newRow("channel 0 names no byte") << "Startup Channel 0" << "200" << "0";
        QTest::newRow("channel 99 names no byte") << "Startup Channel 99" << "200" << "0";
    }

    void startupColorsPacking()
    {
        QFETCH(QString, name);
        QFETCH(QString, level);
        // Startup Colors is seeded with "0" so the packed value can be read after a single channel
        // write.
        auto light = lightWith({{"LED Chemistry", "RGBAW"}, {"Startup Colors", "0"}});
        light->setProperty(name, level);
        QTEST(light->getProperty("Startup Colors"), "startupColors");
    }

    // A startup channel updates Startup Colors only when that property already exists; it never
    // creates it.
    void startupChannelWithoutStartupColors()
    {
        auto light = lightWith({});
        light->setProperty("Startup Channel 2", "128");
        QVERIFY(!light->hasProperty("Startup Colors"));
    }

    void deviceInfoFromModelIdAndCategory()
    {
        // Device Info is built from the model ID and category written in hexadecimal, so 26 gives
        // P.001a. The F field carries the colour channel count, the field
        // deviceInfoChannelCountIsClamped reads back.
        auto light = lightWith({{"Model ID", "5"}, {"Product Category", "26"}}, kVariantFixture);
        QCOMPARE(light->getProperty("Device Info"), QStringLiteral("D.0005-P.001a-F.0004"));
        QCOMPARE(light->getName(), QStringLiteral("Vantor Linear RGBW Pro"));
    }

    void renameSignalsUpdatedLight()
    {
        Light light;
        light.setSerialNumber(kVariantFixture);
        light.setUid(77);
        QSignalSpy updated(&light, &Light::updatedLight);
        // Only once both the model ID and the category are held does the product code form and the
        // name change.
        light.setProperty("Model ID", "5");
        QCOMPARE(updated.count(), 0); // a single value makes no product code
        light.setProperty("Product Category", "26");
        QVERIFY(updated.count() >= 1);
        // The first argument of updatedLight is the light's uid.
        QCOMPARE(updated.last().at(0).toULongLong(), quint64(77));
        QCOMPARE(light.getName(), QStringLiteral("Vantor Linear RGBW Pro"));
    }

    void zeroModelIdKeepsThePlainName()
    {
        // A model ID of 0 forms no product code, so Device Info is never written and the serial's
        // own name stays.
        auto light = lightWith({{"Model ID", "0"}, {"Product Category", "26"}}, kVariantFixture);
        QVERIFY(!light->hasProperty("Device Info"));
        QCOMPARE(light->getName(), QStringLiteral("Vantor Linear RGB"));
    }

    // With the names a read fetches, a light counts as read once it holds
    // those of the categories asked for; a name no read fetches is not
    // waited for. Without such names every name of the categories counts.
    void allPropertiesOfWhatIsRead_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("readable");
        QTest::addColumn<bool>("complete");
        const QStringList fetched = {"DMX Address", "Dimming Curve", "Resolution", "Color Control Mode",
                                     "LED Chemistry", "Half / Full Mode", "Firmware Version"};
        QTest::newRow("all that is fetched") << fetched << fetched << true;
        QTest::newRow("one fetched name missing") << fetched.mid(1) << fetched << false;
        // With an empty readable list every name of the categories is required. The held list
        // lacks some of them, so the light is incomplete.
        QTest::newRow("every name asked, some never fetched") << fetched << QStringList() << false;
        // Only the last fetched name is dropped, and it belongs to neither category asked for, so
        // the light still counts as complete.
        QTest::newRow("a fetched name of another category missing")
            << fetched.mid(0, fetched.size() - 1) << fetched << true;
    }

    void allPropertiesOfWhatIsRead()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, readable);
        Light light;
        // The serial is set, but the layout is never recomputed. Only the held names decide the
        // outcome.
        light.setSerialNumber(0x000D0001);
        for (const QString &name : held)
            light.setProperty(name, QStringLiteral("1"));
        // The light is complete when it holds every name of the address and settings categories
        // that the readable list contains.
        QTEST(light.hasAllProperties({"address", "settings"}, readable), "complete");
    }

    // A product code that no description knows leaves the fixture the name
    // of its serial number's range; a known one still names the variant.
    void unknownProductCodeKeepsAKnownName_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        // When both bytes read as 255 the product code is unknown, and the name stays that of the
        // serial's range.
        QTest::newRow("unread bytes 255") << quint64(0x000D0001) << "255" << "255" << "Vantor Linear RGB HO";
        QTest::newRow("unknown model") << kPlainFixture << "77" << "3" << "Vantor Linear RGB";
        QTest::newRow("unknown model of a variant range") << kVariantFixture << "77" << "26" << "Vantor Linear RGB";
        QTest::newRow("no product code") << quint64(0x000D0001) << "0" << "0" << "Vantor Linear RGB HO";
        QTest::newRow("known variant") << kVariantFixture << "5" << "26" << "Vantor Linear RGBW Pro";
        // A serial that falls in no known range gets the generic name whatever the product bytes
        // say.
        QTest::newRow("serial in no range") << quint64(0x7A000001) << "255" << "255" << "Unknown Device";
    }

    void unknownProductCodeKeepsAKnownName()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, modelId);
        QFETCH(QString, category);
        const auto light = lightWith({{"Model ID", modelId}, {"Product Category", category}}, serial);
        QTEST(light->getName(), "name");
    }

    void tonalockProfileByVariant_data()
    {
        QTest::addColumn<quint64>("serial");
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QString>("chemistry");
        QTest::addColumn<QString>("controlMode");
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("ioMode");
        // The profile and IO mode come from the serial's variant, the model ID, the chemistry and
        // the control mode together. A chemistry with no profile gives 0 for both.
        QTest::newRow("plain RGB") << kPlainFixture << "0" << "RGB" << "Direct" << 12 << 0;
        QTest::newRow("variant RGB") << kVariantFixture << "5" << "RGB" << "Direct" << 14 << 0;
        QTest::newRow("profile 40 direct") << kVariantFixture << "5" << "RGBW" << "Direct" << 40 << 22;
        QTest::newRow("profile 40 CCT") << kVariantFixture << "5" << "RGBW" << "Tonalock CCT" << 40 << 23;
        QTest::newRow("profile 40 other mode") << kPlainFixture << "0" << "RGBW" << "Tonalock" << 40 << 0;
        QTest::newRow("chemistry without profile") << kPlainFixture << "0" << "Amber" << "Direct" << 0 << 0;
    }

    void tonalockProfileByVariant()
    {
        QFETCH(quint64, serial);
        QFETCH(QString, modelId);
        QFETCH(QString, chemistry);
        QFETCH(QString, controlMode);
        const auto light = lightWith({{"Model ID", modelId}, {"Product Category", "26"},
                                      {"Color Control Mode", controlMode}, {"LED Chemistry", chemistry}},
                                     serial);
        QTEST(light->getTonalockProfileId(), "profile");
        QTEST(light->getTonalockIoMode(), "ioMode");
    }

    void deviceInfoChannelCountIsClamped_data()
    {
        QTest::addColumn<QString>("deviceInfo");
        QTest::addColumn<int>("channels");
        QTest::newRow("F.0003") << "D.0020-P.0101-F.0003" << 3;
        QTest::newRow("F.0100 is clamped to 5") << "D.0020-P.0101-F.0100" << 5;
        QTest::newRow("F.0000 is clamped to 1") << "D.0020-P.0101-F.0000" << 1;
        QTest::newRow("unreadable is clamped to 1") << "D.0020-P.0101-F.xyz" << 1;
        QTest::newRow("negative is clamped to 1") << "D.0020-P.0101-F.-9" << 1;
    }

    void deviceInfoChannelCountIsClamped()
    {
        QFETCH(QString, deviceInfo);
        // Half mode and 16 bit make any clamped count visible. getChannelCount is expected to
        // equal the colour channel count here, not that count × 2 × 2.
        auto light = lightWith({{"Resolution", "16 bit"}, {"Half / Full Mode", "Half"}});
        light->setProperty("Device Info", deviceInfo);
        // The F field of Device Info sets the colour channel count, clamped to 1..5. Text that
        // does not parse and negative values both end at 1.
        QTEST(light->getColorChannelCount(), "channels");
        QTEST(light->getChannelCount(), "channels");
    }

    void deviceInfoNeverWritesPastTheImageOrBuffer()
    {
        // 16-bit half/full with five colour channels: a 20-byte image while
        // the recorded channel count says 5.
        auto light = lightWith({{"Resolution", "16 bit"}, {"Half / Full Mode", "Half"}});
        light->setProperty("Device Info", "D.0020-P.0101-F.0100");
        light->mixColor(ZVColor::fromRgb(255, 255, 255), 1);
        PortBuffer buffer;
        // The recorded count is 5, but the image is 5 × 2 × 2 = 20 bytes. Starting at 500 it would
        // end at 520, past 512, so nothing may be written and every byte keeps its guard.
        light->setChannel(500); // 500 + 5 fits, 500 + 20 does not
        light->setProperty("Device Info", "D.0020-P.0101-F.0100");
        light->mixColor(ZVColor::fromRgb(255, 255, 255), 1);
        light->writeDmx(buffer.bytes.get(), kBuffer);
        for (int i = 0; i < kBuffer; ++i)
            QCOMPARE(buffer.at(i), quint8(0x5A));
        light->setChannel(400);
        light->setProperty("Device Info", "D.0020-P.0101-F.0100");
        // Starts a fresh frame before mixing again, so the write at 400 carries the new white
        // frame.
        light->resetFrame();
        light->mixColor(ZVColor::fromRgb(255, 255, 255), 1);
        light->writeDmx(buffer.bytes.get(), kBuffer);
        // The image covers bytes 400..419. Byte 399 before it and byte 420 after it must keep the
        // guard, and byte 400 holds full white.
        QCOMPARE(buffer.at(399), quint8(0x5A));
        QCOMPARE(buffer.at(400), quint8(0xFF));
        QCOMPARE(buffer.at(420), quint8(0x5A));
    }

    // A light counts as within the universe exactly when its frame bytes
    // are written: the light simulation and the Effects page's banner then
    // tell the truth about every light, also one whose byte image is longer
    // than its recorded channel count.
    void withinTheUniverseWhenWritten_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("deviceInfo");
        QTest::addColumn<int>("channel");
        // The rows sit on either side of the point where the image stops fitting. With RGB in Half
        // mode the image is 3 × 1 × 2 = 6 bytes at 8 bit and 12 bytes at 16 bit. With Device Info
        // forcing 5 channels it is 20 bytes, so 492 + 20 = 512 fits and 500 does not.
        QTest::newRow("8 bit at 509") << "8 bit" << "" << 509;
        QTest::newRow("8 bit at 510") << "8 bit" << "" << 510;
        QTest::newRow("8 bit at 0") << "8 bit" << "" << 0;
        // Channel -1 is the unaddressed state that address 0 produces in addressZeroWritesNothing.
        QTest::newRow("8 bit without address") << "8 bit" << "" << -1;
        QTest::newRow("16 bit at 506") << "16 bit" << "" << 506;
        QTest::newRow("16 bit at 507") << "16 bit" << "" << 507;
        QTest::newRow("device info, image fits") << "16 bit" << "D.0020-P.0101-F.0100" << 492;
        QTest::newRow("device info, image runs past 512") << "16 bit" << "D.0020-P.0101-F.0100" << 500;
    }

    void withinTheUniverseWhenWritten()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, deviceInfo);
        QFETCH(int, channel);
        auto light = lightWith({{"LED Chemistry", "RGB"}, {"Resolution", resolution}, {"Half / Full Mode", "Half"}});
        light->setChannel(channel);
        if (!deviceInfo.isEmpty())
            light->setProperty("Device Info", deviceInfo);
        light->mixColor(ZVColor::fromRgb(255, 255, 255), 1);
        PortBuffer buffer;
        light->writeDmx(buffer.bytes.get(), kBuffer);
        // A light counts as written if any byte at all differs from the guard. The result must
        // match isWithinUniverse exactly, in both directions.
        bool written = false;
        for (int i = 0; i < kBuffer; ++i)
            written = written || buffer.at(i) != quint8(0x5A);
        QCOMPARE(light->isWithinUniverse(), written);
    }

    void addressZeroWritesNothing()
    {
        auto light = lightWith({});
        // The DMX address is one-based, so 0 maps to channel -1, meaning no address.
        light->setProperty("DMX Address", "0");
        QCOMPARE(light->getChannel(), -1);
        light->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
        PortBuffer buffer;
        // The buffer pointer is shifted by one and its length shortened to match, so a write at
        // offset -1 would land on byte 0 and show up.
        light->writeDmx(buffer.bytes.get() + 1, kBuffer - 1); // a byte before the buffer to catch an underrun
        QCOMPARE(buffer.at(0), quint8(0x5A));
        QCOMPARE(buffer.at(1), quint8(0x5A));
    }

    void writeFitsTheBuffer_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("written");
        // Three one-byte channels: 509 + 3 = 512 fits exactly, while 510 + 3 = 513 runs one byte
        // over, so nothing is written at all.
        QTest::newRow("509 with 3 channels") << 509 << true;
        QTest::newRow("510 with 3 channels") << 510 << false;
        QTest::newRow("0") << 0 << true;
    }

    void writeFitsTheBuffer()
    {
        QFETCH(int, channel);
        QFETCH(bool, written);
        auto light = lightWith({{"LED Chemistry", "RGB"}});
        light->setChannel(channel);
        light->mixColor(ZVColor::fromRgb(255, 128, 1), 1);
        PortBuffer buffer;
        light->writeDmx(buffer.bytes.get(), kBuffer);
        const QByteArray expected = written ? QByteArray::fromHex("ff8001") : QByteArray(3, char(0x5A));
        // At 510 only two bytes remain in the buffer, so both sides are cut to min(3, 512 -
        // channel) = 2. The expected guard bytes are cut to match.
        QCOMPARE(buffer.slice(channel, qMin(3, kBuffer - channel)), expected.left(kBuffer - channel));
    }

    void channelsNearIntMaxWriteNothing_data()
    {
        QTest::addColumn<int>("channel");
        // Each start sits where channel plus the image length overflows int, or at INT_MIN, below
        // zero.
        QTest::newRow("INT_MAX") << std::numeric_limits<int>::max();
        QTest::newRow("INT_MAX - 2") << std::numeric_limits<int>::max() - 2;
        QTest::newRow("INT_MAX - 19") << std::numeric_limits<int>::max() - 19;
        QTest::newRow("INT_MIN") << std::numeric_limits<int>::min();
    }

    void channelsNearIntMaxWriteNothing()
    {
        // channel + count must not wrap round into a check that passes.
        QFETCH(int, channel);
        auto light = lightWith({{"LED Chemistry", "RGB"}});
        light->setChannel(channel);
        light->mixColor(ZVColor::fromRgb(255, 128, 1), 1);
        PortBuffer buffer;
        light->writeDmx(buffer.bytes.get(), kBuffer);
        for (int i = 0; i < kBuffer; ++i)
            QCOMPARE(buffer.at(i), quint8(0x5A));
    }

    void writeRules_data()
    {
        QTest::addColumn<QString>("chemistry");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("halfFull");
        QTest::addColumn<QByteArray>("bytes");
        // The layout tests show a plain RGB chemistry giving 3 channels. Here white at full level
        // leaves the last colour channel at 0 for these two chemistry codes. At 16 bit both bytes
        // of that channel are zeroed.
        QTest::newRow("251 zeroes the last channel") << "RGBW Intensity" << "8 bit" << "Full"
                                                     << QByteArray::fromHex("ffff00");
        QTest::newRow("252 zeroes the last channel") << "RGBA Intensity" << "8 bit" << "Full"
                                                     << QByteArray::fromHex("ffff00");
        QTest::newRow("252 at 16-bit zeroes two bytes") << "RGBA Intensity" << "16 bit" << "Full"
                                                        << QByteArray::fromHex("ffffffff0000");
        // In Half mode the whole colour block is written twice in a row, with any zeroed channel
        // repeated too.
        QTest::newRow("half/full repeats the block") << "RGB" << "8 bit" << "Half"
                                                     << QByteArray::fromHex("ffffffffffff");
        QTest::newRow("251 half/full repeats the zeroed block") << "RGBW Intensity" << "8 bit" << "Half"
                                                                << QByteArray::fromHex("ffff00ffff00");
    }

    void writeRules()
    {
        QFETCH(QString, chemistry);
        QFETCH(QString, resolution);
        QFETCH(QString, halfFull);
        QFETCH(QByteArray, bytes);
        auto light = lightWith({{"LED Chemistry", chemistry}, {"Resolution", resolution},
                                {"Half / Full Mode", halfFull}});
        light->mixColor(ZVColor::fromRgb(255, 255, 255), 1);
        PortBuffer buffer;
        light->writeDmx(buffer.bytes.get(), kBuffer);
        // After the expected bytes the next byte must keep its guard, so the image is exactly this
        // long.
        QCOMPARE(buffer.slice(0, int(bytes.size())), bytes);
        QCOMPARE(buffer.at(int(bytes.size())), quint8(0x5A));
    }

    void chemistry254CopiesChannelThree()
    {
        // Four colour channels in profile 40 (a four-channel layout), half/full:
        // channels 4 and 5 repeat channel 3, the rest of the second block stays 0.
        Light light;
        // The profile is set by hand instead of being looked up, and the chemistry is one whose
        // code, 254, skips the profile look-up, so the profile stays 40.
        light.setTonalockProfileId(40);
        light.setProperty("Color Control Mode", "CCT Intensity");
        light.setProperty("Half / Full Mode", "Half");
        light.setProperty("led chemistry", "Unassigned"); // the code without the profile look-up
        QCOMPARE(light.getLedChemistry(), 254);
        QCOMPARE(light.getColorChannelCount(), 4);
        QCOMPARE(light.getTonalockProfileId(), 40);
        // Builds the colour in the layout code the light already uses, so mixing needs no
        // conversion between layouts.
        const int layout = light.getColor().layoutCode();
        light.mixColor(ZVColor::fromNchannelF({1.0, 0.2, 0.4, 0.6, 0.8}, layout, 40, true), 1);
        PortBuffer buffer;
        light.writeDmx(buffer.bytes.get(), kBuffer);
        // The four levels 0.2, 0.4, 0.6 and 0.8 give bytes 0x33, 0x66, 0x99 and 0xCC, since 0.2 ×
        // 255 = 51 = 0x33; the leading 1.0 becomes no byte. The second block starts with two more
        // 0xCC bytes, then two zeros, and the ninth byte keeps its guard.
        QCOMPARE(buffer.slice(0, 9), QByteArray::fromHex("336699cccccc0000") + QByteArray(1, char(0x5A)));
    }

    void channelLevelsReachTheFixture_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<double>("red");
        QTest::addColumn<QByteArray>("bytes");
        // Four-channel lights; red of the light's own profile is solved to
        // the red channel at the peak level after the profile's response
        // curve: curve 0 keeps half red at 0.5 (byte 128), curve 1 makes it
        // 17458.865 / 65516 = 0.2665 (byte 68). Full red is full on both.
        QTest::newRow("curve 0, half red") << 3 << 0.5 << QByteArray::fromHex("80000000");
        // Rows pair a curve-0 profile (3) with a curve-1 profile (12). The red level travels
        // through the profile's response curve before it becomes the first byte.
        QTest::newRow("curve 0, full red") << 3 << 1.0 << QByteArray::fromHex("ff000000");
        QTest::newRow("curve 1, half red") << 12 << 0.5 << QByteArray::fromHex("44000000");
        QTest::newRow("curve 1, full red") << 12 << 1.0 << QByteArray::fromHex("ff000000");
    }

    void channelLevelsReachTheFixture()
    {
        QFETCH(int, profile);
        QFETCH(double, red);
        QFETCH(QByteArray, bytes);
        Light light;
        light.setTonalockProfileId(profile);
        light.setProperty("Color Control Mode", "CCT Intensity");
        light.setProperty("led chemistry", "Unassigned"); // the code without the profile look-up
        // CCT Intensity forces four colour channels, and the colour already held is in n-channel
        // form before any mixing.
        QCOMPARE(light.getColorChannelCount(), 4);
        QCOMPARE(light.getColor().spec(), ZVColor::Nchannel);
        // The RGB colour is built for the light's own profile, so the solver maps it onto that
        // profile's channels.
        light.mixColor(ZVColor::fromRgbF(red, 0.0, 0.0, 1.0, profile), 1);
        PortBuffer buffer;
        light.writeDmx(buffer.bytes.get(), kBuffer);
        QCOMPARE(buffer.slice(0, 5), bytes + QByteArray(1, char(0x5A)));
    }

    void unchangedColourReusesTheImage()
    {
        // Lights a and b share a layout, while wide uses 16 bits, giving two distinct layouts
        // among the three lights.
        auto a = lightWith({{"LED Chemistry", "RGB"}});
        auto b = lightWith({{"LED Chemistry", "RGB"}});
        auto wide = lightWith({{"LED Chemistry", "RGB"}, {"Resolution", "16 bit"}});
        b->setChannel(3);
        wide->setChannel(6);
        PortBuffer buffer;
        const ZVColor colour = ZVColor::fromRgb(10, 20, 30);
        // dmxConversionCount is a counter shared by all lights, so the case works with the
        // difference from its value before the loop.
        const quint64 before = Light::dmxConversionCount();
        for (int frame = 0; frame < 3; ++frame) {
            for (Light *light : {a.get(), b.get(), wide.get()}) {
                light->mixColor(colour, 1);
                light->writeDmx(buffer.bytes.get(), kBuffer);
                light->resetFrame();
            }
        }
        // One conversion per (colour, layout): a and b share one, the 16-bit light has its own.
        QCOMPARE(Light::dmxConversionCount() - before, quint64(2));
        // a at 0 and b at 3 each write 0A 14 1E. wide at 6 writes each 8-bit level as two equal
        // bytes: 0A0A 1414 1E1E.
        QCOMPARE(buffer.slice(0, 12), QByteArray::fromHex("0a141e0a141e0a0a14141e1e"));
        // A layout change makes the next write convert again.
        a->setProperty("Resolution", "16 bit");
        a->mixColor(colour, 1);
        a->writeDmx(buffer.bytes.get(), kBuffer);
        // a now has wide's layout, so the image already converted for wide is reused and the count
        // stays at 2.
        QCOMPARE(Light::dmxConversionCount() - before, quint64(2)); // same layout as `wide`: cached
        // After the dimming curve changes, the same colour converts again, so the curve is part of
        // what the cache tells apart.
        a->setProperty("Dimming Curve", "Tungsten");
        a->setProperty("LED Chemistry", "RGB");
        a->mixColor(colour, 1);
        a->writeDmx(buffer.bytes.get(), kBuffer);
        QCOMPARE(Light::dmxConversionCount() - before, quint64(3));

        // A layout change leaves the light black: the first write after it
        // converts black in the new layout, not the last image it wrote.
        auto c = lightWith({{"LED Chemistry", "RGB"}});
        PortBuffer fresh;
        c->mixColor(colour, 1);
        c->writeDmx(fresh.bytes.get(), kBuffer);
        c->resetFrame();
        QCOMPARE(fresh.slice(0, 3), QByteArray::fromHex("0a141e"));
        c->setProperty("Resolution", "16 bit");
        c->writeDmx(fresh.bytes.get(), kBuffer);
        // No mix happens after the switch to 16 bits, so the write converts black: 3 channels × 2
        // bytes of zero, and byte 6 keeps its guard.
        QCOMPARE(fresh.slice(0, 7), QByteArray::fromHex("0000000000005a"));
    }

    void byteCacheLivesWithTheLights()
    {
        // The cache exists only while at least one light is alive. No light may outlive the
        // earlier cases, or this check fails.
        QVERIFY(DmxByteCache::current() == nullptr);
        {
            auto light = lightWith({});
            QVERIFY(DmxByteCache::current() != nullptr);
            light->mixColor(ZVColor::fromRgb(1, 2, 3), 1);
            PortBuffer buffer;
            light->writeDmx(buffer.bytes.get(), kBuffer);
            // One write of one colour in one layout leaves exactly one cache entry.
            QCOMPARE(DmxByteCache::current()->count(), 1);
        }
        QVERIFY(DmxByteCache::current() == nullptr);
    }

    void byteCacheCostBoundsItsSize()
    {
        std::vector<std::unique_ptr<Light>> lights;
        PortBuffer buffer;
        for (int i = 0; i < 2000; ++i) {
            lights.push_back(lightWith({}));
            // Red cycles through 0..255 while green counts the wraps, so all 2000 colours differ
            // and each write adds its own entry.
            lights.back()->mixColor(ZVColor::fromRgb(uint(i % 256), uint(i / 256), 7), 1);
            lights.back()->writeDmx(buffer.bytes.get(), kBuffer);
        }
        // cost = entries / 10, total at most 10000: a few hundred entries.
        const auto *cache = DmxByteCache::current();
        QVERIFY(cache->count() > 300);
        QVERIFY(cache->count() < 500);
        QVERIFY(cache->totalCost() <= ModelConstants::kByteCacheMaxCost);
    }

    void byteCacheKeysSpreadOverBuckets()
    {
        // Hash tables pick buckets by the low bits; opaque colours must not
        // all land on one of them.
        QSet<size_t> lowBits;
        for (uint level = 0; level < 256; ++level) {
            DmxCacheKey key;
            key.color = ZVColor::fromRgb(level, level, 255 - level);
            // Sweeps 256 opaque colours and collects the low eight bits of each hash. More than
            // half of the 256 possible values must appear.
            lowBits.insert(qHash(key, 0) & 0xFF);
        }
        QVERIFY2(lowBits.size() > 128, qPrintable(QString::number(lowBits.size())));
        DmxCacheKey a, b;
        a.color = b.color = ZVColor::fromRgb(1, 2, 3);
        b.bytesPerChannel = 2;
        // Keys that differ only in bytes per channel share a hash but still compare unequal, so
        // the hash depends on the colour alone while equality checks the whole key.
        QCOMPARE(qHash(a, 7), qHash(b, 7)); // the colour alone decides the hash
        QVERIFY(!(a == b));
    }

    void mixingByPriority()
    {
        auto light = lightWith({{"LED Chemistry", "RGB"}});
        light->resetFrame();
        // Mixes the output colour and the display colour together at the same priority, the same
        // two calls that Light::mixRow is compared against below.
        const auto mix = [&](const QColor &colour, int priority) {
            light->mixColor(ZVColor(colour), priority);
            light->mixDisplayColor(colour, priority);
        };
        mix(Qt::red, 1);
        mix(Qt::green, 1);
        mix(Qt::blue, 1);
        // Three equal-weight colours at one priority average: 255 / 3 = 85 in each component.
        QCOMPARE(light->getColor().red(), 85);
        QCOMPARE(light->getColor().green(), 85);
        QCOMPARE(light->getColor().blue(), 85);
        const QColor meanDisplay = light->getDisplayColor();
        for (const int component : {meanDisplay.red(), meanDisplay.green(), meanDisplay.blue()})
            QVERIFY2(qAbs(component - 85) <= 2, qPrintable(meanDisplay.name()));

        mix(Qt::yellow, 2); // a higher priority replaces the mixture
        QCOMPARE(light->getColor().red(), 255);
        QCOMPARE(light->getColor().green(), 255);
        QCOMPARE(light->getColor().blue(), 0);
        QCOMPARE(light->getDisplayColor(), modelDisplayColor(ZVColor(QColor(Qt::yellow))));

        mix(Qt::blue, 1); // a lower one is ignored
        QCOMPARE(light->getColor().blue(), 0);
        QCOMPARE(light->getDisplayColor(), modelDisplayColor(ZVColor(QColor(Qt::yellow))));

        // The same priority again weighs 1 / (mix count + 1): the count still
        // holds the three earlier colours.
        mix(Qt::white, 2);
        QCOMPARE(light->getColor().red(), 255);
        // White at priority 2 over yellow gives blue 0 × 3/4 + 255 × 1/4 = 63.75, rounded to 64,
        // so white weighed one quarter. Red stays 255 because both colours are full red.
        QCOMPARE(light->getColor().blue(), 64);
        QVERIFY(qAbs(light->getDisplayColor().blue() - 64) <= 2);

        light->resetFrame();
        QCOMPARE(light->getDisplayColor(), QColor(Qt::black));
        QCOMPARE(light->getColor().alphaF(), 0.0);
        // After a reset, even priority 0 replaces the transparent black frame outright.
        mix(Qt::blue, 0);
        QCOMPARE(light->getColor().blue(), 255);
        QCOMPARE(light->getColor().red(), 0);
    }

    void intensityAndBrightness()
    {
        auto light = lightWith({{"LED Chemistry", "RGB"}});
        light->mixColor(ZVColor::fromRgb(200, 100, 0), 1);
        // Halving brightness scales the components: red 200 becomes 100.
        light->scaleBrightness(0.5);
        QCOMPARE(light->getColor().red(), 100);
        light->setIntensity(0.25);
        // setIntensity sets the alpha, which scaleBrightness leaves alone.
        QVERIFY(qAbs(light->getColor().alphaF() - 0.25) < 1e-6);
    }

    void brightnessOfRepeatedColoursInAnyOrder()
    {
        // Lights scaled in turn, a colour coming back after another one:
        // each gets the scaling of its own colour and factor.
        std::vector<std::unique_ptr<Light>> lights;
        const QList<QPair<ZVColor, double>> inputs{{ZVColor::fromRgb(200, 100, 0), 0.5},
                                                   {ZVColor::fromRgb(0, 100, 200), 0.5},
                                                   {ZVColor::fromRgb(200, 100, 0), 0.5},
                                                   {ZVColor::fromRgb(200, 100, 0), 0.25},
                                                   {ZVColor::fromRgb(200, 100, 0), 0.25},
                                                   {ZVColor::fromRgb(200, 100, 0), 0.5}};
        for (const auto &[colour, factor] : inputs) {
            lights.push_back(lightWith({{"LED Chemistry", "RGB"}}));
            lights.back()->mixColor(colour, 1);
            lights.back()->scaleBrightness(factor);
        }
        QCOMPARE(lights[0]->getColor().red(), 100);
        QCOMPARE(lights[0]->getColor().green(), 50);
        QCOMPARE(lights[1]->getColor().blue(), 100);
        QCOMPARE(lights[1]->getColor().red(), 0);
        QCOMPARE(lights[2]->getColor(), lights[0]->getColor());
        // 200 × 0.25 = 50, so the fourth light is scaled by its own factor, not by the 0.5 used
        // before it.
        QCOMPARE(lights[3]->getColor().red(), 50);
        // The same colour and factor twice running, then the factor changed.
        QCOMPARE(lights[4]->getColor(), lights[3]->getColor());
        QCOMPARE(lights[5]->getColor(), lights[0]->getColor());
    }

    void displayMixOfRepeatedColoursInAnyOrder()
    {
        // A display colour coming back after another one, and one laid over
        // a different base, each get their own mix.
        std::vector<std::unique_ptr<Light>> lights;
        for (const QColor &colour : {QColor(200, 100, 0), QColor(0, 100, 200), QColor(200, 100, 0)}) {
            lights.push_back(lightWith({{"LED Chemistry", "RGB"}}));
            lights.back()->mixColor(ZVColor(colour), 1);
            lights.back()->mixDisplayColor(colour, 1);
        }
        QVERIFY(lights[0]->getDisplayColor() != lights[1]->getDisplayColor());
        QCOMPARE(lights[2]->getDisplayColor(), lights[0]->getDisplayColor());
        // The same colour over the first light's mix (a second colour of
        // one priority) is a mix over another base.
        const QColor first = lights[0]->getDisplayColor();
        lights[0]->mixColor(ZVColor(QColor(0, 100, 200)), 1);
        lights[0]->mixDisplayColor(QColor(0, 100, 200), 1);
        // A second colour at priority 1 mixes with the first, so the result matches neither the
        // first colour alone nor the second alone.
        QVERIFY(lights[0]->getDisplayColor() != first);
        QVERIFY(lights[0]->getDisplayColor() != lights[1]->getDisplayColor());
    }

    void rowMixEqualsMixingEachLight()
    {
        // Two copies of one row, lights of three layouts begun in different
        // states (fresh, already mixed at the row's priority, held by a
        // higher one), a null entry and a light listed twice: the row mix
        // must leave every light as mixing each light in turn does, through
        // a second colour of the same priority too (mix count and priority).
        const auto makeRow = [](std::vector<std::unique_ptr<Light>> &owned) {
            // These factories build three layouts: 8-bit RGB, 16-bit RGB, and a CCT Intensity RGBW
            // whose colour is held in levels. The RGBW lights use the next serial after the plain
            // one.
            const auto rgb = [] { return lightWith({{"LED Chemistry", "RGB"}}); };
            const auto wide = [] { return lightWith({{"LED Chemistry", "RGB"}, {"Resolution", "16 bit"}}); };
            const auto rgbw = [] {
                return lightWith({{"Color Control Mode", "CCT Intensity"}, {"LED Chemistry", "RGBW"}},
                                 kPlainFixture + 1);
            };
            owned.push_back(rgb());
            owned.push_back(rgb());
            owned.push_back(rgb());
            owned.push_back(rgb());
            owned.push_back(rgbw());
            owned.push_back(rgbw());
            owned.push_back(wide());
            owned.push_back(wide());
            owned.push_back(rgb());
            owned.push_back(rgb());
            owned.push_back(rgb());
            for (const auto &light : owned)
                light->resetFrame();
            // The same colour once and twice: one colour, two mix counts.
            for (const size_t i : {9, 10, 10}) {
                owned[i]->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
                owned[i]->mixDisplayColor(QColor(255, 0, 0), 1);
            }
            owned[2]->mixColor(ZVColor::fromRgb(255, 0, 0), 1);
            owned[2]->mixDisplayColor(QColor(255, 0, 0), 1);
            // Priority 3 holds light 7 above the row's priority 1, so the row must leave its green
            // alone.
            owned[7]->mixColor(ZVColor::fromRgb(0, 255, 0), 3);
            owned[7]->mixDisplayColor(QColor(0, 255, 0), 3);
            QList<Light *> row;
            for (const auto &light : owned)
                row.append(light.get());
            // The row also holds a null entry, which mixRow must skip, and light 0 a second time,
            // so that light is mixed twice within one pass.
            row.append(nullptr);
            row.append(owned[0].get());
            return row;
        };
        std::vector<std::unique_ptr<Light>> ownedByRow, ownedEach;
        // The two rows are built the same way, one for mixRow and one for mixing each light in
        // turn. Their lights must stay equal field by field after every colour.
        const QList<Light *> byRow = makeRow(ownedByRow);
        const QList<Light *> each = makeRow(ownedEach);
        const QList<QPair<ZVColor, QColor>> colours{{ZVColor::fromRgb(20, 140, 230), QColor(20, 140, 230)},
                                                    {ZVColor::fromHsv(40, 200, 180), QColor(200, 160, 60)}};
        for (const auto &[colour, display] : colours) {
            Light::mixRow(byRow, colour, display, 1);
            for (Light *light : each) {
                // Mixing each light by hand skips the null entry just as mixRow must; light 0
                // still comes twice.
                if (!light)
                    continue;
                light->mixColor(colour, 1);
                light->mixDisplayColor(display, 1);
            }
            for (size_t i = 0; i < ownedEach.size(); ++i) {
                QVERIFY2(ZVColor::sameFields(ownedByRow[i]->getColor(), ownedEach[i]->getColor()),
                         qPrintable(QStringLiteral("light %1: %2 against %3")
                                        .arg(i)
                                        .arg(ownedByRow[i]->getColor().toString(),
                                             ownedEach[i]->getColor().toString())));
                QCOMPARE(ownedByRow[i]->getDisplayColor(), ownedEach[i]->getDisplayColor());
            }
        }
        // The held light kept its colour, the one mixed before the row ended
        // elsewhere than its fresh neighbours, the Tonalock lights in levels.
        QCOMPARE(ownedByRow[7]->getColor().green(), 255);
        // Light 2 mixed red before the row began, so it ends apart from lights 1 and 3 that
        // started fresh.
        QVERIFY(!ZVColor::sameFields(ownedByRow[1]->getColor(), ownedByRow[2]->getColor()));
        QVERIFY(ZVColor::sameFields(ownedByRow[1]->getColor(), ownedByRow[3]->getColor()));
        QCOMPARE(ownedByRow[4]->getColor().spec(), ZVColor::Nchannel);
        // Equal colours with different mix counts weigh the row's colour differently, so lights 9
        // and 10 end apart.
        QVERIFY(!ZVColor::sameFields(ownedByRow[9]->getColor(), ownedByRow[10]->getColor()));
    }

    void rowMixTellsLightsApartByEachField()
    {
        // Pairs of lights whose colour and display colour look alike but whose
        // mixing state differs in one field: the second of each pair must
        // not take the first one's result.
        using Prepare = std::function<void(Light &)>;
        // Reads the light's current colour, which is black after a reset, so it can be mixed back
        // in without changing the visible colour.
        const auto black = [](const Light &light) { return light.getColor(); };
        // The display colour of a fresh light after its layout update, used as the display black
        // in the pairs.
        const QColor displayBlack = lightWith({{"LED Chemistry", "RGB"}})->getDisplayColor();
        struct Pair
        {
            const char *field;
            Prepare first;
            Prepare second;
        };
        // The row mixes at priority 0, where a repeated write weighs by the mix
        // count and a lower priority than a light's is ignored.
        const QList<Pair> pairs{
            // A light reset after a frame keeps its mix count.
            {"first output write",
             [&](Light &l) {
                 l.mixColor(ZVColor::fromRgb(255, 0, 0), 1);
                 l.resetFrame();
             },
             [&](Light &l) { l.mixColor(black(l), 0); }},
            {"first display write", [&](Light &l) { l.mixColor(black(l), 0); },
             [&](Light &l) {
                 l.mixColor(black(l), 0);
                 l.mixDisplayColor(displayBlack, 0);
             }},
            {"output priority", [&](Light &l) { l.mixColor(black(l), 0); },
             [&](Light &l) { l.mixColor(black(l), 2); }},
            {"display priority", [&](Light &l) { l.mixDisplayColor(displayBlack, 0); },
             [&](Light &l) { l.mixDisplayColor(displayBlack, 2); }},
            {"display colour",
             [&](Light &l) {
                 l.mixColor(black(l), 0);
                 l.mixDisplayColor(QColor(255, 0, 0), 0);
             },
             [&](Light &l) {
                 l.mixColor(black(l), 0);
                 l.mixDisplayColor(QColor(0, 0, 255), 0);
             }},
        };
        const ZVColor colour = ZVColor::fromRgb(20, 140, 230);
        const QColor display(20, 140, 230);
        for (const Pair &pair : pairs) {
            std::vector<std::unique_ptr<Light>> byRow, each;
            for (auto *owned : {&byRow, &each}) {
                for (const Prepare &prepare : {pair.first, pair.second}) {
                    owned->push_back(lightWith({{"LED Chemistry", "RGB"}}));
                    owned->back()->resetFrame();
                    prepare(*owned->back());
                }
            }
            // For pairs that differ in output state, the two colours must already look alike
            // before mixing, or the pair would not test that mixRow tells them apart.
            if (std::string_view(pair.field).find("display") == std::string_view::npos)
                QVERIFY2(ZVColor::sameFields(byRow[0]->getColor(), byRow[1]->getColor()), pair.field);
            // The two lights of a pair are mixed in one row, so a result cached from the first
            // could wrongly reach the second.
            Light::mixRow({byRow[0].get(), byRow[1].get()}, colour, display, 0);
            for (const auto &light : each) {
                light->mixColor(colour, 0);
                light->mixDisplayColor(display, 0);
            }
            for (size_t i = 0; i < each.size(); ++i) {
                QVERIFY2(ZVColor::sameFields(byRow[i]->getColor(), each[i]->getColor()), pair.field);
                QVERIFY2(byRow[i]->getDisplayColor() == each[i]->getDisplayColor(), pair.field);
            }
            // Mixing each light in turn must actually give the pair different results in at least
            // one colour. Otherwise the pair shows nothing.
            QVERIFY2(!ZVColor::sameFields(each[0]->getColor(), each[1]->getColor())
                         || each[0]->getDisplayColor() != each[1]->getDisplayColor(),
                     pair.field);
        }
    }

    void rowMixOfARefusedColourLogsOnEveryLight()
    {
        // A colour whose conversion is refused on the way (a luminance above
        // 1 has no RGB form) still mixes; each light logs the refusal, as
        // mixing each light in turn does.
        ZVColor bright;
        // A luminance of 5 has no RGB form in range, so converting this colour is refused and a
        // warning is logged.
        bright.setYxyF(5.0, 0.3, 0.3, 1.0, 0);
        std::vector<std::unique_ptr<Light>> owned;
        QList<Light *> row;
        for (int i = 0; i < 3; ++i) {
            owned.push_back(lightWith({{"LED Chemistry", "RGB"}}));
            owned.back()->resetFrame();
            row.append(owned.back().get());
        }
        // Each of the three lights must log the warning once, so three matching messages are
        // expected. A shared result that logged only once would fail.
        for (int i = 0; i < 3; ++i)
            QTest::ignoreMessage(QtWarningMsg, "ZVColor::setRgbF: RGB parameters out of range");
        const quint64 before = colorRefusalsOnThisThread();
        Light::mixRow(row, bright, QColor(255, 255, 255), 1);
        // The thread's refusal counter must grow by exactly one per light.
        QCOMPARE(colorRefusalsOnThisThread() - before, quint64(3));
        for (const auto &light : owned) {
            // Despite the refusal the colour still mixes into a valid colour, the same for every
            // light.
            QVERIFY(light->getColor().isValid());
            QVERIFY(ZVColor::sameFields(light->getColor(), owned.front()->getColor()));
        }
    }

    void setChannelRaisesTheSupplySize()
    {
        MapModel model;
        auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
        supply->setUid(9);
        QVERIFY(model.addDataSupply(supply));
        auto *light = new Light();
        light->setUid(10);
        light->setDataSupplyUid(9);
        QVERIFY(model.addLight(light));
        QSignalSpy updated(light, &Light::updatedLight);
        // Channel 100 raises the supply's buffer size to 102 and emits updatedLight once.
        light->setChannel(100);
        QCOMPARE(supply->getDMXBufSize(), 102);
        QCOMPARE(updated.count(), 1);
        light->setChannel(20);
        // Moving to a lower channel does not shrink the supply's buffer.
        QCOMPARE(supply->getDMXBufSize(), 102);
    }

    void positionSignalsOnlyForXY()
    {
        Light light;
        QSignalSpy moved(&light, &Light::updatedLightPosition);
        LightPosition position;
        position.z = 4.0;
        light.setPosition(position);
        // A change in z alone emits no updatedLightPosition, although the new z is stored.
        QCOMPARE(moved.count(), 0);
        position.y = 1.5;
        light.setPosition(position);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(light.getPosition().z, 4.0);
    }

    void copyFromCopiesTheListedFields()
    {
        auto source = lightWith({{"LED Chemistry", "RGBW"}, {"Resolution", "16 bit"}});
        source->setUid(5);
        source->setName("Source");
        source->setChannel(30);
        source->setPortNumber(2);
        source->setDataSupplyUid(44);
        source->setLocationIndex(9);
        source->setAdditionalData("node_id", "{6f2b3c84-58a4-4b55-9e0f-2f2f2b9f8a11}");
        Light target;
        target.setUid(6);
        target.setDataSupplyUid(45);
        target.setProperty("Fixture Length", "12");
        QSignalSpy properties(&target, &Light::updatedLightProperty);
        // copyFrom keeps the target's uid and data supply uid, leaves the location index at 0, and
        // replaces the target's properties with the source's. It emits one updatedLightProperty
        // signal per source property. Name, channel, port, serial, layout and node id come across.
        target.copyFrom(source.get());
        QCOMPARE(target.getUid(), quint64(6));
        QCOMPARE(target.getDataSupplyUid(), quint64(45));
        QCOMPARE(target.getLocationIndex(), 0);
        QCOMPARE(target.getName(), QStringLiteral("Source"));
        QCOMPARE(target.getChannel(), 30);
        QCOMPARE(target.getPortNumber(), quint8(2));
        QCOMPARE(target.getSerialNumber(), kPlainFixture);
        // The copied RGBW 16-bit properties give 4 × 2 = 8 channels.
        QCOMPARE(target.getChannelCount(), 8);
        QVERIFY(!target.hasProperty("Fixture Length"));
        QCOMPARE(properties.count(), source->getPropertyNames().size());
        QVERIFY(!target.hasNoNodeId());
        QCOMPARE(target.getNodeId(), source->getNodeId());
    }

    // Whether the channel is the address the fixture reported follows where
    // the address came from: a copy takes its source's mark with its
    // channel, and an address stored from anywhere else (a map file, an
    // import, the user) is no report.
    void addressMarkFollowsItsSource_data()
    {
        QTest::addColumn<bool>("target");
        QTest::addColumn<bool>("source");
        QTest::newRow("reported over a copy of a file's light") << true << false;
        QTest::newRow("copied from a reported light") << false << true;
        QTest::newRow("both reported") << true << true;
        QTest::newRow("neither") << false << false;
    }

    void addressMarkFollowsItsSource()
    {
        QFETCH(bool, target);
        QFETCH(bool, source);
        Light from;
        // The one-based address 1 becomes channel 0.
        from.setProperty("DMX Address", "1");
        from.setAddressReported(source);
        Light light;
        light.setProperty("DMX Address", "201");
        light.setAddressReported(target);
        light.copyFrom(&from);
        // copyFrom brings the source's channel and its reported mark together, whatever mark the
        // target had.
        QCOMPARE(light.getChannel(), 0);
        QCOMPARE(light.isAddressReported(), source);
        light.setAddressReported(true);
        // Any DMX address written through setProperty clears the reported mark; "17" becomes
        // channel 16.
        light.setProperty("DMX Address", "17");
        QCOMPARE(light.getChannel(), 16);
        QVERIFY(!light.isAddressReported());
        // Other properties leave it.
        light.setAddressReported(true);
        light.setProperty("Resolution", "16 bit");
        QVERIFY(light.isAddressReported());
    }

    void nodeIds()
    {
        Light light;
        QVERIFY(light.hasNoNodeId());
        QVERIFY(light.getNodeId().isNull());
        // A new node id is stored in the additional data under node_id, in braced text form.
        light.assignNewNodeId();
        QVERIFY(!light.hasNoNodeId());
        QVERIFY(!light.getNodeId().isNull());
        QVERIFY(light.getAdditionalData().value("node_id").startsWith('{'));
    }

    void deviceInfoValidity()
    {
        Light light;
        // With no Device Info at all the light counts as valid. The lower-case "f" makes the text
        // invalid, while "F.0003" is valid.
        QVERIFY(light.isDeviceInfoValid());
        light.setProperty("Device Info", "D.0020-P.0101-f.0000");
        QVERIFY(!light.isDeviceInfoValid());
        light.setProperty("Device Info", "D.0020-P.0101-F.0003");
        QVERIFY(light.isDeviceInfoValid());
    }

    void serialNumberText()
    {
        Light light;
        light.setSerialNumber(0x000D2000);
        QCOMPARE(light.getSerialNumberText(), QStringLiteral("000D2000"));
        light.setDataSupplyUid(0xABCDEF);
        // An Ethernet serial prints in dotted form: the value shifted right by 16 in eight hex
        // digits, then the low 16 bits in four.
        light.setSerialNumber(0x00300102); // an Ethernet fixture: dotted form
        QCOMPARE(light.getSerialNumberText(), QStringLiteral("00000030.0102"));
        // A serial that holds its supply's serial takes the supply's type.
        light.setDataSupplyUid(0x000D2000);
        // The supply's serial fills the low 32 bits, so the text is the bits above them in four
        // hex digits, a colon, then the supply serial in eight.
        light.setSerialNumber(0x3000D2000);
        QCOMPARE(light.getSerialNumberText(), QStringLiteral("0003:000D2000"));
    }

    void hasAllProperties()
    {
        auto light = lightWith({});
        QVERIFY(!light->hasAllProperties({"address"}));
        light->setProperty("DMX Address", "1");
        QVERIFY(light->hasAllProperties({"address"}));
        // An empty list of categories never counts as complete.
        QVERIFY(!light->hasAllProperties({}));
    }
};

// Runs the cases under a core application with no GUI. The moc output is included because the
// class with Q_OBJECT lives in this file.
QTEST_GUILESS_MAIN(TestLight)
#include "tst_light.moc"
