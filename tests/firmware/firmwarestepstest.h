#pragma once

#include "devicedictionary.h"
#include "manualclock.h"
#include "propertymapper.h"
#include "recordingtransport.h"
#include "sentdatagrams.h"
#include "tftptestimage.h"
#include "vyrexblinkscan2replyentry.h"
#include "vyrexreadinterface.h"
#include "vyrexreplies.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The firmware engines' steps in-process: the engines send through the
// recording transport, the replies of the simulated node are injected from
// the wire tables, and every wait runs on the manual clock, so the exact
// schedule of each step is read from the clock (no sockets, no real waits).
// This header holds what those tests share: the simulated node's address,
// the test dictionaries, the rig of clock, transport and read interface, and
// helpers that answer and read what was sent. Each engine's test derives
// its test object from FirmwareStepsTest.
namespace FirmwareSteps {

inline const QString kNode = QStringLiteral("198.18.5.10");
inline const QString kForeign = QStringLiteral("198.18.5.99");
constexpr quint32 kTremikSupply = 0x00500001;   // NVU in the Tremik test dictionary
constexpr quint32 kSecureNode = 0x00600001;     // NVU in the secure DMX test dictionary
constexpr quint32 kTftpSupply = 0x00500001;     // NVU, major version 3, in the TFTP test dictionary
constexpr quint64 kLightA = 0x4D5400000011ull;
constexpr quint64 kLightB = 0x4D5400000012ull;
// Read-interface waits (the sync broadcasts before a discovery) shortened;
// they are not on the engine's clock.
constexpr double kReadTimeScale = 0.01;
constexpr int kEventWaitMs = 5000;

// The serial text the read interface reports for an RDM light.
inline QString lightText(quint64 serial)
{
    return VyrexBlinkScan2ReplyEntry(1, VyrexReplies::kRdmItem, VyrexReplies::kRdmItemLength, 0, serial, 1)
        .getSerialNumber();
}

inline QStringList linesOf(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : spy)
        lines << arguments.at(0).toString();
    return lines;
}

} // namespace FirmwareSteps

class FirmwareStepsTest : public QObject
{
protected:
    // From initTestCase: the test dictionaries and property maps.
    void loadDictionaries();
    // From init: a manual clock at 1000 ms, a recording transport on it and a
    // read interface over the Tremik dictionary.
    void startRig();
    // From cleanup.
    void stopRig();

    // Answers every Discovery to kNode with a reply of `serial` and
    // `versionText`, and (with `tftp`) every TFTP request and block to kNode
    // with its ACK.
    void answerDiscoveries(quint32 serial, const QString &versionText = QStringLiteral("V1"), bool tftp = false);
    // The sequence number of the latest blink scan sent; 0 when none was.
    quint32 lastBlinkScanSequence() const;
    qint64 lastBlinkScanAt() const;
    // With the engine's blink scan just sent: nothing times out one
    // millisecond before `timeoutMs` of silence, and at `timeoutMs` the
    // engine says `line` and completes with false.
    void expectTimeoutOnSchedule(const QSignalSpy &lines, const QSignalSpy &completions, int timeoutMs,
                                 const QString &line);

    std::unique_ptr<DeviceDictionary> m_tremikDictionary;
    std::unique_ptr<DeviceDictionary> m_secureDictionary;
    std::unique_ptr<DeviceDictionary> m_methodDictionary;
    std::unique_ptr<DeviceDictionary> m_tftpDictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<RecordingTransport> m_transport;
    std::unique_ptr<VyrexReadInterface> m_reader;
    DeviceDictionary *m_readerDictionary = nullptr;
};

using namespace FirmwareSteps;

inline void FirmwareStepsTest::loadDictionaries()
{
    m_tremikDictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tremikdictionary"));
    QCOMPARE(m_tremikDictionary->getDeviceType(kTremikSupply), DeviceDictionary::NVU);
    m_secureDictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/securedictionary"));
    QCOMPARE(m_secureDictionary->getDeviceType(kSecureNode), DeviceDictionary::NVU);
    m_methodDictionary = std::make_unique<DeviceDictionary>(QStringLiteral(DICTIONARY_TEST_DATA "/methods"));
    m_tftpDictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tftpdictionary"));
    QCOMPARE(m_tftpDictionary->getDeviceType(kTftpSupply), DeviceDictionary::NVU);
    m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
}

inline void FirmwareStepsTest::startRig()
{
    m_clock = std::make_unique<ManualClock>(1000);
    m_transport = std::make_unique<RecordingTransport>(m_clock.get());
    m_readerDictionary = m_tremikDictionary.get();
    m_reader = std::make_unique<VyrexReadInterface>(m_readerDictionary, m_mapper.get(), m_transport.get());
    m_reader->setTimeScale(kReadTimeScale);
}

inline void FirmwareStepsTest::stopRig()
{
    m_reader.reset();
    m_transport.reset();
    m_clock.reset();
}

inline void FirmwareStepsTest::answerDiscoveries(quint32 serial, const QString &versionText, bool tftp)
{
    constexpr quint16 kWriteRequest = 2;
    constexpr quint16 kData = 3;
    RecordingTransport *transport = m_transport.get();
    m_transport->setResponder([transport, serial, versionText, tftp](const SentDatagrams::Entry &sent) {
        if (sent.address != kNode)
            return;
        if (sent.protocol == DeviceTransport::TFTP && tftp && sent.datagram.size() >= 4) {
            const quint16 opcode = SentDatagrams::be16(sent.datagram, 0);
            if (opcode == kWriteRequest || opcode == kData) {
                const quint16 block = opcode == kData ? TftpTestImage::blockOf(sent.datagram) : 0;
                transport->injectLater(DeviceTransport::TFTP, TftpTestImage::ack(block), kNode);
            }
        } else if (sent.protocol == DeviceTransport::VYREX
                   && SentDatagrams::typeOf(sent.datagram) == VyrexReplies::kDiscoveryType) {
            transport->injectLater(DeviceTransport::VYREX,
                                   VyrexReplies::discoveryReply(SentDatagrams::sequenceOf(sent.datagram), kNode,
                                                                serial, versionText, QStringLiteral("node")),
                                   kNode);
        }
    });
}

inline quint32 FirmwareStepsTest::lastBlinkScanSequence() const
{
    const QList<SentDatagrams::Entry> sent = m_transport->sentWith(DeviceTransport::VYREX);
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (SentDatagrams::typeOf(it->datagram) == VyrexReplies::kBlinkScan2Type)
            return SentDatagrams::sequenceOf(it->datagram);
    }
    return 0;
}

inline qint64 FirmwareStepsTest::lastBlinkScanAt() const
{
    const QList<SentDatagrams::Entry> sent = m_transport->sentWith(DeviceTransport::VYREX);
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (SentDatagrams::typeOf(it->datagram) == VyrexReplies::kBlinkScan2Type)
            return it->atMs;
    }
    return -1;
}

inline void FirmwareStepsTest::expectTimeoutOnSchedule(const QSignalSpy &lines, const QSignalSpy &completions,
                                                int timeoutMs, const QString &line)
{
    QTRY_VERIFY2_WITH_TIMEOUT(lastBlinkScanSequence() != 0, qPrintable(linesOf(lines).join(QLatin1Char('\n'))),
                              kEventWaitMs);
    QCOMPARE(lastBlinkScanAt(), m_clock->now());
    m_clock->advance(timeoutMs - 1);
    QVERIFY(!linesOf(lines).contains(line));
    QCOMPARE(completions.size(), 0);
    m_clock->advance(1);
    QVERIFY2(linesOf(lines).contains(line), qPrintable(linesOf(lines).join(QLatin1Char('\n'))));
    QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 1, kEventWaitMs);
    QCOMPARE(completions.at(0).at(0).toBool(), false);
}
