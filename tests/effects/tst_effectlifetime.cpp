#include "customrainboweffect.h"
#include "effectengine.h"
#include "effecttestinstallation.h"
#include "fixedcoloreffect.h"
#include "manualclock.h"
#include "metaeffect.h"
#include "streakeffect.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace EffectConstants;

// Effects never keep a stale grid: lights and groups deleted while the
// engine runs (on a manual clock, through the event loop) are not touched
// afterwards. The
// sanitizer reports any touch of a deleted light or group as a failure.
namespace {

const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
constexpr int kRows = 12;
constexpr int kPerRow = 4;
constexpr int kFrameMs = 5;

// Moves the clock on until the engine ran `frames` more frames.
bool runFrames(ManualClock &clock, EffectEngine &engine, int frames)
{
    const qint32 target = engine.getFrameCounter() + frames;
    clock.advance(qint64(frames) * kFrameMs);
    return engine.getFrameCounter() == target;
}

} // namespace

class TestEffectLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { EffectTestInstallation::registerResources(); }

    void deletionsWhileTheEngineRuns()
    {
        EffectTestInstallation site(kRows, kPerRow);
        const quint64 rowsGroup = EffectTestInstallation::kRowsGroupUid;
        const quint64 row3Group = EffectTestInstallation::kFirstRowGroupUid + 3;

        MetaEffect meta(&site.model, 0);
        StreakEffect streak(&site.model, rowsGroup);
        FixedColorEffect fixed(&site.model, rowsGroup);
        streak.setCycleTime(0.3);
        streak.setWidth(3);
        streak.setForwardTail(2);
        streak.setReverseTail(2);
        streak.setWrap(true);
        streak.setPriority(1);
        for (Effect *child : {static_cast<Effect *>(&streak), static_cast<Effect *>(&fixed)}) {
            child->endType = kEndCycles;
            QVERIFY(child->compile());
        }
        meta.compile();
        meta.addEffect(&streak);
        meta.addEffect(&fixed);
        meta.updateEffectTimes();
        meta.setBrightness(0.8);

        CustomRainbowEffect rainbow(&site.model, row3Group);
        rainbow.addPaletteEntry(new colorEntry);
        auto *blue = new colorEntry;
        blue->color = ZVColor::fromRgb(0, 0, 255);
        rainbow.addPaletteEntry(blue);
        rainbow.setEnabled(true);
        rainbow.setPriority(5);

        QList<Effect *> effects{&meta, &rainbow};
        ManualClock clock;
        EffectEngine engine(&site.model, &effects, kFrameMs, &clock);
        QVERIFY(runFrames(clock, engine, 5));

        // A whole row of lights goes while frames run.
        QTimer::singleShot(0, &site.model, [&] {
            for (Light *light : site.rows.at(5))
                site.model.deleteLight(light->getUid());
        });
        QVERIFY(runFrames(clock, engine, 5));
        // A light of the rainbow's row too, then its whole row group.
        site.model.deleteLight(site.light(3, 1)->getUid());
        QVERIFY(runFrames(clock, engine, 5));
        site.model.deleteGroup(row3Group);
        QVERIFY(runFrames(clock, engine, 5));
        // The meta effect's lights and the streak's group go last.
        site.model.deleteLight(site.light(0, 0)->getUid());
        site.model.deleteGroup(rowsGroup);
        QVERIFY(runFrames(clock, engine, 5));
        engine.setStopped(true);

        // The lights that remain were still drawn after the deletions.
        Light *kept = site.light(11, 3);
        QVERIFY(kept->isColorValid());
        QCOMPARE(meta.getEffects().size(), 2);
    }

    void groupReplacedUnderTheSameUid()
    {
        EffectTestInstallation site(2);
        FixedColorEffect fixed(&site.model, EffectTestInstallation::kRowsGroupUid);
        fixed.setColor(ZVColor::fromRgb(255, 0, 0));
        fixed.setEnabled(true);
        QVERIFY(fixed.compile());
        site.model.deleteGroup(EffectTestInstallation::kRowsGroupUid);
        tickAt(&fixed, kStart, 10);
        QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0, 0, 0, 0));

        // A new group with the uid: compiling again finds it.
        auto *again = new Group(1, EffectTestInstallation::kRowsGroupUid, QStringLiteral("again"));
        again->addChild(EffectTestInstallation::kFirstRowGroupUid + 1);
        QVERIFY(site.model.addGroup(again));
        QVERIFY(fixed.compile());
        tickAt(&fixed, kStart, 20);
        QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0, 0, 0, 0));
        QCOMPARE(colorText(site.light(1)->getColor()), overResetOutput(1, 0, 0, 1));
    }

    void lightDeletedBetweenFrames()
    {
        EffectTestInstallation site(3, 2);
        StreakEffect streak(&site.model, EffectTestInstallation::kRowsGroupUid);
        streak.setEnabled(true);
        streak.setWidth(1);
        QVERIFY(streak.compile());
        tickAt(&streak, kStart, 0);
        Light *gone = site.light(0, 1);
        site.rows[0].removeOne(gone);
        site.model.deleteLight(gone->getUid());
        site.resetFrame();
        tickAt(&streak, kStart, 5000);
        // Row 0 keeps its other light; the head has moved on to row 1.
        QCOMPARE(colorText(site.light(0, 0)->getColor()), overResetOutput(0, 0, 0, 1));
        QCOMPARE(colorText(site.light(1, 1)->getColor()), overResetOutput(0, 1, 0, 1));
    }
};

QTEST_MAIN(TestEffectLifetime)
#include "tst_effectlifetime.moc"
