/*
 * Checks the shared Effect contract with a CountingEffect stub that only counts renders, and
 * checks rendered output with EffectTestInstallation, which builds a model of lights. Time never
 * comes from the wall clock except in restartAtLastTick: frames are ticked by hand at kStart plus
 * fixed offsets, so elapsed times are exact. Light colours are compared as text through the swatch
 * helpers. A colour check needs compile, then setEnabled(true), then tick, in that order.
 */
#include "customrainboweffect.h"
#include "effecttestinstallation.h"
#include "fixedcoloreffect.h"
#include "metaeffect.h"
#include "streakeffect.h"
#include "swatchhelpers.h"
#include "sweepeffect.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

// The effect base: its clock, its properties, and the rendering contract
// as the fixed colour effect follows it, checked in the lights' mixed
// colours.
namespace {

// A concrete Effect with no model and id 0 whose render only counts calls, so a test can tell
// whether a tick rendered.
class CountingEffect : public Effect
{
public:
    CountingEffect()
        : Effect(nullptr, 0)
    {
    }
    // A type number not used by the five subclasses checked in typeNumbersAndTexts (0, 3, 7, 11,
    // 12).
    int getType() const override { return 98; }
    quint32 getCycleTime() const override { return 0; }
    bool compile() override { return true; }
    void render() override { ++renders; }
    int renders = 0;
};

// A fixed UTC instant, so frame times and elapsed times do not depend on the wall clock or the
// local zone.
const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

} // namespace

class TestEffect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { EffectTestInstallation::registerResources(); }

    // Effects start disabled. A tick while disabled still records the frame time, frame number and
    // last tick time but skips render. Once enabled, a single tick renders once.
    void disabledTickRecordsTheFrame()
    {
        CountingEffect effect;
        QVERIFY(!effect.isEnabled());
        const QDateTime t = kStart.addMSecs(123);
        effect.tick(t, 17);
        QCOMPARE(effect.renders, 0);
        QCOMPARE(effect.getFrameTime(), t);
        QCOMPARE(effect.getFrameNumber(), 17);
        QCOMPARE(effect.getLastTickTime(), t);

        effect.setEnabled(true);
        effect.tick(t.addMSecs(40), 18);
        QCOMPARE(effect.renders, 1);
        QCOMPARE(effect.getLastTickTime(), t.addMSecs(40));
    }

    // The frame is ticked at start plus frameOffset. A frame before the start reads 0 rather than
    // wrapping the unsigned result, and 5e9 ms checks that the arithmetic is wider than 32 bits.
    void elapsedTime_data()
    {
        QTest::addColumn<qint64>("frameOffset");
        QTest::addColumn<quint64>("elapsed");
        QTest::newRow("start ahead") << qint64(-500) << quint64(0);
        QTest::newRow("at the start") << qint64(0) << quint64(0);
        QTest::newRow("after the start") << qint64(1500) << quint64(1500);
        QTest::newRow("beyond 32 bits") << qint64(5000000000) << quint64(5000000000);
    }

    void elapsedTime()
    {
        QFETCH(qint64, frameOffset);
        QFETCH(quint64, elapsed);
        CountingEffect effect;
        effect.setStartTime(kStart);
        effect.tick(kStart.addMSecs(frameOffset), 0);
        QCOMPARE(effect.elapsedTime(), elapsed);
    }

    // On an effect never ticked there is no previous frame, so restartAtLastTick takes the current
    // UTC time. The check brackets it between the two clock readings.
    void restartAtLastTick()
    {
        CountingEffect effect;
        const QDateTime before = QDateTime::currentDateTimeUtc();
        effect.restartAtLastTick();
        const QDateTime after = QDateTime::currentDateTimeUtc();
        QVERIFY(effect.getLastTickTime().isValid());
        QCOMPARE(effect.getStartTime(), effect.getLastTickTime());
        QVERIFY(effect.getStartTime() >= before && effect.getStartTime() <= after);

        // Restarted at the previous frame, the current frame reads one
        // frame interval.
        effect.tick(kStart, 0);
        effect.tick(kStart.addMSecs(40), 1);
        effect.restartAtLastTick();
        QCOMPARE(effect.getStartTime(), kStart.addMSecs(40));
        // Frame at 80 ms minus the start at 40 ms gives 40 ms elapsed.
        effect.tick(kStart.addMSecs(80), 2);
        QCOMPARE(effect.elapsedTime(), quint64(40));

        // restart() puts the start at the latest frame time, 80 ms.
        effect.restart();
        QCOMPARE(effect.getStartTime(), kStart.addMSecs(80));
    }

    // Properties are written through QObject::setProperty by name. Each change of begin and end
    // emits its signal once. The untouched defaults are the generic type text, no effect id and a
    // group list holding only 0.
    void properties()
    {
        CountingEffect effect;
        QSignalSpy begin(&effect, &Effect::beginChanged);
        QSignalSpy end(&effect, &Effect::endChanged);
        QVERIFY(effect.setProperty("m_begin", 250));
        QVERIFY(effect.setProperty("m_end", 1250));
        QVERIFY(effect.setProperty("m_fadein", 100u));
        QVERIFY(effect.setProperty("m_fadeout", 200u));
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 1);
        QCOMPARE(effect.getBegin(), 250u);
        QCOMPARE(effect.getEnd(), 1250u);
        QCOMPARE(effect.property("m_fadein").toUInt(), 100u);
        QCOMPARE(effect.property("m_fadeout").toUInt(), 200u);
        QCOMPARE(effect.property("m_type").toString(), QStringLiteral("Generic Effect"));
        QCOMPARE(effect.getEffectId(), EffectConstants::kNoEffectId);
        QCOMPARE(effect.getGroupIds(), QList<quint64>{0});
    }

    void typeNumbersAndTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("fixed colour") << 0 << 0 << "Fixed Color";
        QTest::newRow("custom rainbow") << 1 << 3 << "Custom Rainbow";
        QTest::newRow("meta") << 2 << 7 << "Meta Effect";
        QTest::newRow("streak") << 3 << 11 << "Streak";
        QTest::newRow("sweep") << 4 << 12 << "Sweep";
    }

    void typeNumbersAndTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(QString, text);
        // A bare model is enough, since only type data and the enabled flag are read. The id is 1
        // for every kind.
        MapModel model;
        std::unique_ptr<Effect> effect;
        switch (kind) {
        case 0: effect = std::make_unique<FixedColorEffect>(&model, 1); break;
        case 1: effect = std::make_unique<CustomRainbowEffect>(&model, 1); break;
        case 2: effect = std::make_unique<MetaEffect>(&model, 1); break;
        case 3: effect = std::make_unique<StreakEffect>(&model, 1); break;
        default: effect = std::make_unique<SweepEffect>(&model, 1); break;
        }
        QCOMPARE(effect->getType(), type);
        QCOMPARE(effect->getTypeText(), text);
        QCOMPARE(effect->property("m_type").toString(), text);
        // Only the meta effect is enabled from construction.
        QCOMPARE(effect->isEnabled(), kind == 2);
    }

    // 424242 is a group uid the installation does not contain. compile still succeeds, and the
    // lights keep their reset output of transparent black, shown as opaque black.
    void missingGroupCompilesAndRendersNothing()
    {
        EffectTestInstallation site(2);
        FixedColorEffect effect(&site.model, 424242);
        QVERIFY(effect.compile());
        effect.setEnabled(true);
        effect.tick(kStart, 0);
        QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0, 0, 0, 0));
        QCOMPARE(colorText(site.light(1)->getDisplayColor()), displayText(0, 0, 0, 1));
    }

    // The expected alpha is the colour's alpha times (1 − transparency), floored at 0. For example
    // 1 × 0.75 = 0.75 and 0.5 × 0.5 = 0.25, and transparency 3 gives 0, not a negative value.
    void fixedColorReachesEveryLight_data()
    {
        QTest::addColumn<ZVColor>("color");
        QTest::addColumn<double>("transparency");
        QTest::addColumn<double>("alpha");
        QTest::newRow("opaque") << ZVColor::fromRgb(255, 0, 0) << 0.0 << 1.0;
        QTest::newRow("transparency 0.25") << ZVColor::fromRgb(255, 0, 0) << 0.25 << 0.75;
        QTest::newRow("alpha 0.5, transparency 0.5") << ZVColor::fromRgbF(0, 0, 1, 0.5) << 0.5 << 0.25;
        QTest::newRow("transparency 1") << ZVColor::fromRgb(0, 255, 0) << 1.0 << 0.0;
        QTest::newRow("transparency above 1") << ZVColor::fromRgb(0, 255, 0) << 3.0 << 0.0;
    }

    void fixedColorReachesEveryLight()
    {
        QFETCH(ZVColor, color);
        QFETCH(double, transparency);
        QFETCH(double, alpha);
        // Three rows of two lights. The rows group covers all six, so every light must carry the
        // colour.
        EffectTestInstallation site(3, 2);
        FixedColorEffect effect(&site.model, EffectTestInstallation::kRowsGroupUid);
        effect.setColor(color);
        QVERIFY(effect.compile());
        effect.setEnabled(true);
        // Transparency is set after compile and still reaches the output, so it is applied at tick
        // time.
        effect.setTransparency(transparency);
        effect.tick(kStart, 0);
        // The display expectation is the swatch form of the colour with the derived alpha,
        // composed over the reset colour like the output.
        QColor display = swatchColor(color);
        display.setAlphaF(alpha);
        for (int r = 0; r < 3; ++r) {
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(colorText(site.light(r, i)->getColor()),
                         overResetOutput(color.redF(), color.greenF(), color.blueF(), alpha));
                QCOMPARE(colorText(site.light(r, i)->getDisplayColor()), overResetDisplay(display));
            }
        }
    }

    // Without a set colour the effect is opaque green with a 1000 ms cycle. The m_color property
    // writes through to getColor.
    void defaultFixedColorIsGreen()
    {
        MapModel model;
        FixedColorEffect effect(&model, 0);
        QCOMPARE(colorText(effect.getColor()), rgbaText(0, 1, 0, 1));
        QCOMPARE(effect.getCycleTime(), 1000u);
        effect.setProperty("m_color", QVariant::fromValue(ZVColor::fromRgb(0, 0, 255)));
        QCOMPARE(colorText(effect.getColor()), rgbaText(0, 0, 1, 1));
    }

    // Both effects target the same light. High has priority 2 and is ticked after low, so its
    // half-transparent blue lands on top.
    void higherPriorityComposesOverLower()
    {
        EffectTestInstallation site(1);
        FixedColorEffect low(&site.model, EffectTestInstallation::kRowsGroupUid);
        FixedColorEffect high(&site.model, EffectTestInstallation::kRowsGroupUid);
        low.setColor(ZVColor::fromRgb(255, 0, 0));
        high.setColor(ZVColor::fromRgbF(0, 0, 1, 0.5));
        high.setPriority(2);
        for (FixedColorEffect *effect : {&low, &high}) {
            effect->compile();
            effect->setEnabled(true);
            effect->tick(kStart, 0);
        }
        // Half blue over red.
        QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0.5, 0, 0.5, 1));
    }
};

// QTEST_MAIN supplies main() and runs every private slot in order.
QTEST_MAIN(TestEffect)
#include "tst_effect.moc"
