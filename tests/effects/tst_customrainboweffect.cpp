/*
 * Renders CustomRainbowEffect over an EffectTestInstallation of three one-light rows and compares
 * each light's output colour as text. Each test makes a fresh Rainbow, hands it heap colorEntry
 * objects that the effect then owns and deletes, and renders single frames at fixed offsets from
 * one start time. The cycle is the sum over palette places of duration plus fade: two default
 * entries give (1 + 0.5) × 2 = 3000 ms. The tests cover colour phases and wrapping, per-row
 * offsets, alpha mixing, the palette setters with their index checks and cycleTimeChanged signals,
 * reversal, and entries that stand in more than one place.
 */
#include "customrainboweffect.h"
#include "effecttestinstallation.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The custom rainbow: palette phases and fades, per-row offsets, the
// palette setters and their signals, and ownership of the entries.
namespace {

// A fixed UTC start makes every tick an exact offset on the effect's clock.
const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Defaults of 1 s with a 0.5 s fade make each place take 1.5 s of the cycle; the caller passes the
// new entry to the effect, which owns it from then on.
colorEntry *entry(const ZVColor &color, double duration = 1.0, double fade = 0.5)
{
    auto *e = new colorEntry;
    e->color = color;
    e->duration = duration;
    e->fade = fade;
    return e;
}

const ZVColor kRed = ZVColor::fromRgb(255, 0, 0);
const ZVColor kBlue = ZVColor::fromRgb(0, 0, 255);
const ZVColor kGreen = ZVColor::fromRgb(0, 255, 0);

// Member order matters: site is built first because the effect takes its model, and it is
// destroyed last, after the effect.
struct Rainbow
{
    EffectTestInstallation site;
    CustomRainbowEffect effect;

    explicit Rainbow(int rows = 3)
        : site(rows)
        , effect(&site.model, EffectTestInstallation::kRowsGroupUid)
    {
        // Enabled here so that each tick renders.
        effect.setEnabled(true);
    }

    // Renders the frame at `ms` on the effect's clock.
    void renderAt(qint64 ms)
    {
        // The lights are reset first because the effect mixes over what they hold; without it,
        // earlier frames would carry into this one.
        site.resetFrame();
        tickAt(&effect, kStart, ms);
    }

    // Reads the output colour of the first light in row r.
    QString row(int r) const { return colorText(site.light(r)->getColor()); }
};

} // namespace

class TestCustomRainbowEffect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { EffectTestInstallation::registerResources(); }

    void newEntryDefaults()
    {
        colorEntry e;
        QCOMPARE(colorText(e.color), rgbaText(1, 0, 0, 1));
        QCOMPARE(e.duration, 1.0);
        QCOMPARE(e.fade, 0.5);
        QCOMPARE(e.transparency, 0.0);
        QCOMPARE(e.white, 0);
    }

    void phases_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("color");
        // Red holds for 0–999 ms and fades to blue over 1000–1499 ms. Blue then holds for
        // 1500–2499 ms and fades back over 2500–2999 ms, and 3000 ms wraps to 0. At 1250 ms the
        // fade is 250/500 = 0.5 through.
        QTest::newRow("0 red") << qint64(0) << overResetOutput(1, 0, 0, 1);
        QTest::newRow("999 red") << qint64(999) << overResetOutput(1, 0, 0, 1);
        QTest::newRow("1000 fade starts at red") << qint64(1000) << overResetOutput(1, 0, 0, 1);
        QTest::newRow("1250 half and half") << qint64(1250) << overResetOutput(0.5, 0, 0.5, 1);
        QTest::newRow("1499 nearly blue") << qint64(1499) << overResetOutput(0.002, 0, 0.998, 1);
        QTest::newRow("1500 blue") << qint64(1500) << overResetOutput(0, 0, 1, 1);
        QTest::newRow("2499 blue") << qint64(2499) << overResetOutput(0, 0, 1, 1);
        QTest::newRow("2750 back half way") << qint64(2750) << overResetOutput(0.5, 0, 0.5, 1);
        QTest::newRow("2999 nearly red") << qint64(2999) << overResetOutput(0.998, 0, 0.002, 1);
        QTest::newRow("3000 wraps to red") << qint64(3000) << overResetOutput(1, 0, 0, 1);
        QTest::newRow("4250 wraps to the fade") << qint64(4250) << overResetOutput(0.5, 0, 0.5, 1);
    }

    void phases()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, color);
        Rainbow rainbow;
        // Zero offset so all three rows show the same phase.
        rainbow.effect.setGroupOffset(0.0);
        rainbow.effect.addPaletteEntry(entry(kRed));
        rainbow.effect.addPaletteEntry(entry(kBlue));
        // The cycle also reads back through the m_totalTime property.
        QCOMPARE(rainbow.effect.getCycleTime(), 3000u);
        QCOMPARE(rainbow.effect.property("m_totalTime").toUInt(), 3000u);
        rainbow.renderAt(ms);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rainbow.row(r), color);
        QCOMPARE(colorText(rainbow.site.light(0)->getDisplayColor()).isEmpty(), false);
    }

    void wrapRestartsTheClockAtTheLastTick()
    {
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(kRed));
        rainbow.effect.addPaletteEntry(entry(kBlue));
        rainbow.effect.setStartTime(kStart);
        // 2980 ms is inside the 3000 ms cycle and 3020 ms is past it.
        rainbow.effect.tick(kStart.addMSecs(2980), 0);
        rainbow.effect.tick(kStart.addMSecs(3020), 1);
        // After the wrap, the clock restarts at the tick before the crossing, not at the exact
        // cycle end.
        QCOMPARE(rainbow.effect.getStartTime(), kStart.addMSecs(2980));
    }

    void rowOffsets_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<qint64>("clock");
        QTest::addColumn<QStringList>("rows");
        const QString red = overResetOutput(1, 0, 0, 1), blue = overResetOutput(0, 0, 1, 1),
                      half = overResetOutput(0.5, 0, 0.5, 1);
        // Rows at phases 1000, 2000 and 0.
        QTest::newRow("1 s, clock 0") << 1.0 << qint64(0) << QStringList{red, blue, red};
        // Rows at 1250, 2250 and 250.
        QTest::newRow("1 s, clock 250") << 1.0 << qint64(250) << QStringList{half, blue, red};
        // A negative offset runs behind: 2250, 1250 and 250.
        QTest::newRow("-1 s, clock 250") << -1.0 << qint64(250) << QStringList{blue, half, red};
    }

    void rowOffsets()
    {
        QFETCH(double, offset);
        QFETCH(qint64, clock);
        QFETCH(QStringList, rows);
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(kRed));
        rainbow.effect.addPaletteEntry(entry(kBlue));
        // Set through the Qt property system rather than the setter.
        rainbow.effect.setProperty("m_groupOffset", offset);
        rainbow.renderAt(clock);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rainbow.row(r), rows.at(r));
    }

    void emptyPaletteDrawsNothing()
    {
        Rainbow rainbow;
        QSignalSpy cycle(&rainbow.effect, &Effect::cycleTimeChanged);
        // Compiling an empty palette still succeeds and announces a cycle of 0.
        QVERIFY(rainbow.effect.compile());
        QCOMPARE(cycle.count(), 1);
        QCOMPARE(cycle.first().first().toUInt(), 0u);
        rainbow.renderAt(500);
        // Nothing is mixed in, so the light keeps its reset transparent black.
        QCOMPARE(rainbow.row(0), rgbaText(0, 0, 0, 0));
    }

    void oneEntryIsConstant()
    {
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(kGreen));
        // With one entry there is nothing to fade to, so every time, even 9999 ms, shows the same
        // green.
        for (const qint64 ms : {0, 700, 1100, 1499, 1500, 9999}) {
            rainbow.renderAt(ms);
            QCOMPARE(rainbow.row(0), overResetOutput(0, 1, 0, 1));
            QCOMPARE(rainbow.row(2), overResetOutput(0, 1, 0, 1));
        }
    }

    void fadeZeroSwitchesHard()
    {
        Rainbow rainbow;
        rainbow.effect.setGroupOffset(0.0);
        rainbow.effect.addPaletteEntry(entry(kRed, 1.0, 0.0));
        rainbow.effect.addPaletteEntry(entry(kBlue, 1.0, 0.0));
        // Fades of zero add nothing, so the cycle is 1000 + 1000 ms and blue starts exactly at
        // 1000.
        QCOMPARE(rainbow.effect.getCycleTime(), 2000u);
        rainbow.renderAt(999);
        QCOMPARE(rainbow.row(0), overResetOutput(1, 0, 0, 1));
        rainbow.renderAt(1000);
        QCOMPARE(rainbow.row(0), overResetOutput(0, 0, 1, 1));
        rainbow.renderAt(1999);
        QCOMPARE(rainbow.row(0), overResetOutput(0, 0, 1, 1));
    }

    // A held colour is the colour laid over itself: alpha 0.5 gives
    // 0.5 x 0.5 + 0.5 = 0.75, and the transparency halves that.
    void alphaAndTransparencyMultiply()
    {
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(ZVColor::fromRgbF(1, 0, 0, 0.5)));
        rainbow.effect.setTransparency(0.5);
        rainbow.renderAt(100);
        QCOMPARE(rainbow.row(1), overResetOutput(1, 0, 0, 0.375));
    }

    void translucentColorsFade_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        // Red at alpha 0.5 then opaque blue, 1 s each with 0.5 s fades. The
        // next colour is laid over the current one by its alpha times the
        // fade's progress t: share e, alpha (1 - e) x alpha below + e.
        QTest::newRow("red held: laid over itself, e 0.5")
            << qint64(500) << overResetOutput(1, 0, 0, 0.75);
        QTest::newRow("red to blue half way: e 0.5")
            << qint64(1250) << overResetOutput(0.5, 0, 0.5, 0.75);
        QTest::newRow("blue held") << qint64(2000) << overResetOutput(0, 0, 1, 1);
        // Red's alpha 0.5 times t 0.5 gives e 0.25, so the result is 0.25 red and 0.75 blue. The
        // alpha is (1 − 0.25) × 1 + 0.25 = 1.
        QTest::newRow("blue to red half way: e 0.25")
            << qint64(2750) << overResetOutput(0.25, 0, 0.75, 1);
    }

    void translucentColorsFade()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        Rainbow rainbow;
        rainbow.effect.setGroupOffset(0.0);
        rainbow.effect.addPaletteEntry(entry(ZVColor::fromRgbF(1, 0, 0, 0.5)));
        rainbow.effect.addPaletteEntry(entry(kBlue));
        rainbow.renderAt(ms);
        QCOMPARE(rainbow.row(0), expected);
    }

    void setPaletteColor()
    {
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(kRed));
        QSignalSpy cycle(&rainbow.effect, &Effect::cycleTimeChanged);
        // With one entry, index 1 is already past the end; each of these is ignored without a
        // signal.
        for (const int bad : {-1, 1, 7}) {
            rainbow.effect.setPaletteColor(bad, kBlue);
            QCOMPARE(cycle.count(), 0);
        }
        QCOMPARE(colorText(rainbow.effect.getPalette().first()->color), rgbaText(1, 0, 0, 1));
        rainbow.effect.setPaletteColor(0, kBlue);
        QCOMPARE(cycle.count(), 1);
        // One entry left: 1000 + 500 ms.
        QCOMPARE(cycle.first().first().toUInt(), 1500u);
        rainbow.renderAt(10);
        QCOMPARE(rainbow.row(0), overResetOutput(0, 0, 1, 1));
    }

    void durationAndFadeSetters_data()
    {
        QTest::addColumn<bool>("fade");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("emissions");
        QTest::addColumn<quint32>("cycle");
        // An out-of-range index still emits once with the unchanged 3000. A valid one emits twice,
        // each time with the new cycle: 2.0 + 0.5 + 1.5 = 4 s, or 1.0 + 1.5 + 1.5 = 4 s.
        QTest::newRow("duration, bad index") << false << 2 << 1 << 3000u;
        QTest::newRow("duration, negative index") << false << -1 << 1 << 3000u;
        QTest::newRow("duration, good index") << false << 1 << 2 << 4000u;
        QTest::newRow("fade, bad index") << true << 5 << 1 << 3000u;
        QTest::newRow("fade, good index") << true << 0 << 2 << 4000u;
    }

    void durationAndFadeSetters()
    {
        QFETCH(bool, fade);
        QFETCH(int, index);
        QFETCH(int, emissions);
        QFETCH(quint32, cycle);
        Rainbow rainbow;
        rainbow.effect.addPaletteEntry(entry(kRed));
        rainbow.effect.addPaletteEntry(entry(kBlue));
        QSignalSpy spy(&rainbow.effect, &Effect::cycleTimeChanged);
        if (fade)
            rainbow.effect.setPaletteFade(index, 1.5);
        else
            rainbow.effect.setPaletteDuration(index, 2.0);
        QCOMPARE(spy.count(), emissions);
        for (const QList<QVariant> &emitted : std::as_const(spy))
            QCOMPARE(emitted.first().toUInt(), cycle);
        QCOMPARE(rainbow.effect.getCycleTime(), cycle);
    }

    void cycleEndFollowsWithCycleEndType()
    {
        Rainbow rainbow;
        rainbow.effect.endType = EffectConstants::kEndCycles;
        rainbow.effect.addPaletteEntry(entry(kRed));
        QSignalSpy spy(&rainbow.effect, &Effect::cycleTimeChanged);
        rainbow.effect.setPaletteDuration(0, 0.25);
        // 0.25 s duration plus the 0.5 s fade gives 750 ms.
        QCOMPARE(spy.first().first().toUInt(), 750u);
    }

    void reverseDirReversesOnEveryWrite()
    {
        Rainbow rainbow;
        colorEntry *a = entry(kRed), *b = entry(kGreen), *c = entry(kBlue);
        rainbow.effect.setPalette({a, b, c});
        // Each write reverses the order whatever value is written; false reverses it too.
        rainbow.effect.setProperty("m_reverseDir", true);
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{c, b, a}));
        rainbow.effect.setProperty("m_reverseDir", true);
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{a, b, c}));
        rainbow.effect.setReverseDir(false);
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{c, b, a}));
    }

    void removePaletteEntry()
    {
        Rainbow rainbow;
        colorEntry *a = entry(kRed), *b = entry(kBlue);
        rainbow.effect.addPaletteEntry(a);
        rainbow.effect.addPaletteEntry(b);
        // A null entry is not added.
        rainbow.effect.addPaletteEntry(nullptr);
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{a, b}));
        for (const int bad : {-1, 2, 100}) {
            rainbow.effect.removePaletteEntry(bad);
            QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{a, b}));
        }
        QSignalSpy cycle(&rainbow.effect, &Effect::cycleTimeChanged);
        // From here the removed entry must not be touched.
        rainbow.effect.removePaletteEntry(0); // deletes the entry
        QCOMPARE(rainbow.effect.getPalette(), QList<colorEntry *>{b});
        QCOMPARE(cycle.count(), 1);
        // Only b is left: 1.5 s.
        QCOMPARE(cycle.first().first().toUInt(), 1500u);
        rainbow.renderAt(0);
        QCOMPARE(rainbow.row(0), overResetOutput(0, 0, 1, 1));
    }

    void entryHeldTwice_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("color");
        // Red, green, blue, then green again: 1 s each with 0.5 s fades, a
        // cycle of 6000 ms. Green's second place fades into blue, the entry
        // after green's first place, not into red.
        QTest::newRow("1250 red to green") << qint64(1250) << overResetOutput(0.5, 0.5, 0, 1);
        QTest::newRow("2750 green to blue") << qint64(2750) << overResetOutput(0, 0.5, 0.5, 1);
        // Blue holds 3000–3999 ms, so 4250 ms is halfway through its fade into green.
        QTest::newRow("4250 blue to green") << qint64(4250) << overResetOutput(0, 0.5, 0.5, 1);
        QTest::newRow("5000 green again") << qint64(5000) << overResetOutput(0, 1, 0, 1);
        // Green's second place fades over 5500–5999 ms toward blue.
        QTest::newRow("5750 green to blue") << qint64(5750) << overResetOutput(0, 0.5, 0.5, 1);
        // 6250 ms wraps to 250, inside red's hold.
        QTest::newRow("6250 wraps to red") << qint64(6250) << overResetOutput(1, 0, 0, 1);
    }

    void entryHeldTwice()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, color);
        Rainbow rainbow;
        rainbow.effect.setGroupOffset(0.0);
        colorEntry *red = entry(kRed), *green = entry(kGreen), *blue = entry(kBlue);
        QSignalSpy cycle(&rainbow.effect, &Effect::cycleTimeChanged);
        for (colorEntry *e : {red, green, blue, green})
            rainbow.effect.addPaletteEntry(e);
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{red, green, blue, green}));
        // Each add emits once, the last with 4 × 1500 ms.
        QCOMPARE(cycle.count(), 4);
        QCOMPARE(cycle.last().first().toUInt(), 6000u);
        QCOMPARE(rainbow.effect.getCycleTime(), 6000u);
        rainbow.renderAt(ms);
        QCOMPARE(rainbow.row(0), color);
    }

    void removingOnePlaceOfAnEntryHeldTwice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("left"); // places of red still in the palette
        QTest::addColumn<quint32>("cycle");
        QTest::addColumn<QString>("at1250");
        // Removing either red place leaves red and blue, so 1250 ms is mid-fade; removing blue
        // leaves red twice, so the light stays red. Each case leaves 2 × 1500 = 3000 ms.
        QTest::newRow("first place") << 0 << 1 << 3000u << overResetOutput(0.5, 0, 0.5, 1);
        QTest::newRow("last place") << 2 << 1 << 3000u << overResetOutput(0.5, 0, 0.5, 1);
        QTest::newRow("the other entry") << 1 << 2 << 3000u << overResetOutput(1, 0, 0, 1);
    }

    // Red stands first and last around blue. Removing one of red's places
    // keeps red for the other; the last place gone, red is deleted (the
    // sanitizer tells a read of a deleted entry, a double delete or a leak).
    void removingOnePlaceOfAnEntryHeldTwice()
    {
        QFETCH(int, index);
        QFETCH(int, left);
        QFETCH(quint32, cycle);
        QFETCH(QString, at1250);
        Rainbow rainbow;
        rainbow.effect.setGroupOffset(0.0);
        colorEntry *red = entry(kRed), *blue = entry(kBlue);
        for (colorEntry *e : {red, blue, red})
            rainbow.effect.addPaletteEntry(e);
        // Three places of 1.5 s each.
        QCOMPARE(rainbow.effect.getCycleTime(), 4500u);
        rainbow.effect.removePaletteEntry(index);
        QCOMPARE(rainbow.effect.getPalette().count(red), left);
        QCOMPARE(rainbow.effect.getCycleTime(), cycle);
        rainbow.renderAt(1250);
        QCOMPARE(rainbow.row(0), at1250);
        while (!rainbow.effect.getPalette().isEmpty())
            rainbow.effect.removePaletteEntry(0);
        // Red is deleted only when its last place goes.
        QCOMPARE(rainbow.effect.getCycleTime(), 0u);
    }

    // Each place of an entry held twice is one step; the effect deletes the
    // entry once when it goes.
    void effectWithAnEntryHeldTwiceDeletesItOnce()
    {
        auto rainbow = std::make_unique<Rainbow>();
        colorEntry *red = entry(kRed);
        rainbow->effect.addPaletteEntry(red);
        rainbow->effect.addPaletteEntry(red);
        QCOMPARE(rainbow->effect.getPalette(), (QList<colorEntry *>{red, red}));
        // Both places now take 2.0 + 0.5 s: 5000 ms.
        rainbow->effect.setPaletteDuration(1, 2.0); // one entry: both places change
        QCOMPARE(rainbow->effect.getCycleTime(), 5000u);
        // Destroying the effect must delete red once although it holds two places.
        rainbow.reset();
    }

    void replacingThePaletteKeepsSharedEntries()
    {
        Rainbow rainbow;
        colorEntry *a = entry(kRed), *b = entry(kBlue), *c = entry(kGreen);
        rainbow.effect.setPalette({a, b});
        // a stays, b is deleted, c and a null entry come in (the null is dropped).
        rainbow.effect.setProperty("m_palette", QVariant::fromValue(QList<colorEntry *>{c, nullptr, a}));
        QCOMPARE(rainbow.effect.getPalette(), (QList<colorEntry *>{c, a}));
        // Reading a checks that it survived the replacement.
        QCOMPARE(a->duration, 1.0);
    }
};

QTEST_MAIN(TestCustomRainbowEffect)
#include "tst_customrainboweffect.moc"
