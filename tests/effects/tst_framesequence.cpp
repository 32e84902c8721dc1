#include "customrainboweffect.h"
#include "datasupply.h"
#include "dictionaryresources.h"
#include "effectengine.h"
#include "fixedcoloreffect.h"
#include "group.h"
#include "light.h"
#include "manualclock.h"
#include "mapmodel.h"
#include "metaeffect.h"
#include "mixedinstallation.h"
#include "streakeffect.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QHashFunctions>
#include <QSet>
#include <QHostAddress>
#include <QTest>

// The bytes a fixed effect sends, frame by frame, on the manual clock: a
// meta effect of a streak over a custom rainbow and a fixed colour, on RGB,
// 16-bit RGB and Tonalock RGBW lights. Every port output of 80 frames is
// compared byte for byte with a recording taken from the frame path as it
// was, so a faster frame path is proved to send exactly the same frames.
//
// To record again (only when the output is meant to change):
//   SOLVANE_RECORD_FRAMES=tests/effects/data/framesequence.bin ./tst_framesequence
namespace {

using namespace EffectConstants;

constexpr int kSupplies = 2;
constexpr int kLightsPerPort = 24;
constexpr int kFrames = 80;
constexpr int kFrameMs = 25;
constexpr int kMinDistinctImages = 60;
constexpr quint64 kRowsUid = MixedInstallation::kRowsUid;
const char kRecordVariable[] = "SOLVANE_RECORD_FRAMES";
const QString kRecording = QStringLiteral(FRAME_SEQUENCE_FILE);

void build(MapModel &model)
{
    QStringList addresses;
    for (int s = 0; s < kSupplies; ++s)
        addresses << QStringLiteral("198.18.1.%1").arg(s + 1);
    MixedInstallation::build(model, addresses, kLightsPerPort);
}

struct Scene
{
    MapModel model;
    MetaEffect meta{&model, 0};
    StreakEffect streak{&model, kRowsUid};
    CustomRainbowEffect rainbow{&model, kRowsUid};
    FixedColorEffect fixed{&model, kRowsUid};

    Scene()
    {
        build(model);
        streak.setWidth(5);
        streak.setForwardTail(4);
        streak.setReverseTail(3);
        streak.setCycleTime(0.9);
        streak.setPriority(2);
        auto *red = new colorEntry;
        red->color = ZVColor::fromRgb(255, 30, 0);
        rainbow.addPaletteEntry(red);
        auto *blue = new colorEntry;
        blue->color = ZVColor::fromRgb(0, 40, 255);
        rainbow.addPaletteEntry(blue);
        rainbow.setPriority(1);
        fixed.setColor(ZVColor::fromRgb(20, 200, 90, 180));
        fixed.setPriority(1);
        MixedInstallation::composeMeta(meta, children());
    }

    QList<Effect *> children() { return {&streak, &rainbow, &fixed}; }

    // Every effect starts at the engine's first frame time, so the frames
    // depend only on the clock.
    void startAt(const QDateTime &time)
    {
        meta.setStartTime(time);
        for (Effect *child : children())
            child->setStartTime(time);
    }
};

// Every port output of every frame, in the order sent, with its arguments;
// `images` gets the distinct port images.
QByteArray recordFrames(QSet<QByteArray> *images = nullptr)
{
    Scene scene;
    QByteArray sequence;
    QDataStream out(&sequence, QIODevice::WriteOnly);
    QObject::connect(&scene.model, &MapModel::signalSendPortOut, &scene.model,
                     [&out, images](const QString &ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                            const QByteArray &data) {
                         out << ip << universe << port << flags << startCode << data;
                         if (images)
                             images->insert(data);
                     });
    QObject::connect(&scene.model, &MapModel::signalSendPortOutSync, &scene.model, [&out] { out << QString("sync"); });
    ManualClock clock;
    QList<Effect *> effects{&scene.meta};
    EffectEngine engine(&scene.model, &effects, kFrameMs, &clock);
    scene.startAt(engine.getPreviousFrameTime());
    clock.advance(qint64(kFrames) * kFrameMs);
    engine.setStopped(true);
    if (engine.getFrameCounter() != kFrames)
        return {};
    return sequence;
}

} // namespace

class TestFrameSequence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Supplies send in the order of the model's hash table: the same
        // seed in every run gives the same order.
        QHashSeed::setDeterministicGlobalSeed();
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    void framesMatchTheRecording()
    {
        QSet<QByteArray> images;
        const QByteArray frames = recordFrames(&images);
        QCOMPARE(frames.size(), 94720);
        // The effect moves: the run sends many different port images.
        QVERIFY2(images.size() >= kMinDistinctImages, qPrintable(QString::number(images.size())));
        const QString recordTo = qEnvironmentVariable(kRecordVariable);
        if (!recordTo.isEmpty()) {
            QFile file(recordTo);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(qCompress(frames, 9)), qint64(qCompress(frames, 9).size()));
            qInfo() << "recorded" << frames.size() << "bytes to" << recordTo;
        }
        QFile file(kRecording);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(kRecording));
        const QByteArray recorded = qUncompress(file.readAll());
        QCOMPARE(frames.size(), recorded.size());
        // The first differing byte, for a readable failure.
        qsizetype first = 0;
        while (first < frames.size() && frames.at(first) == recorded.at(first))
            ++first;
        QCOMPARE(first, frames.size());
    }

    void framesAreTheSameOnEveryRun()
    {
        // The recording is only worth comparing when a run is repeatable.
        QCOMPARE(recordFrames(), recordFrames());
    }
};

QTEST_MAIN(TestFrameSequence)
#include "tst_framesequence.moc"
