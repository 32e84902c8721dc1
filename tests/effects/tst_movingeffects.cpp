/*
 * Tests the streak and sweep effects on an installation of rows, reading the colour of each row's
 * light back as text. Moving builds the installation with the requested number of rows, puts the
 * effect on the rows group with a red foreground and a blue background, and renderAt resets the
 * frame and ticks at a given ms from kStart. Data-driven tests give each row as "fg", "bg" or a
 * blend fraction, which expectedRow turns into the expected output text, and they check the
 * position the effect reports as well. Other tests cover defaults, transparency flags, translucent
 * colours, the cycle-time setters and a group uid with no group behind it.
 */
#include "effecttestinstallation.h"
#include "streakeffect.h"
#include "swatchhelpers.h"
#include "sweepeffect.h"

#include <QSignalSpy>
#include <QTest>

// Streak and sweep: head, tails, wrap and reverse, the sweep's moving edge,
// the transparency flags, and the cycle length; checked row by row in the
// lights' mixed output and display colours. Foreground red, background blue,
// so a blend at t reads (1 - t, 0, t).
namespace {

const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
// Foreground and background for every Moving effect. expectedRow blends between them.
const ZVColor kRed = ZVColor::fromRgb(255, 0, 0);
const ZVColor kBlue = ZVColor::fromRgb(0, 0, 255);

// Expected row texts: "fg", "bg", or the blend fraction t.
QString expectedRow(const QString &kind, double alpha = 1.0)
{
    if (kind == "fg")
        return overResetOutput(1, 0, 0, alpha);
    if (kind == "bg")
        return overResetOutput(0, 0, 1, alpha);
    // Any other kind is read as the background fraction t, so "0.3333333" gives (0.6666667, 0,
    // 0.3333333). alpha passes through for the transparency tests.
    const double t = kind.toDouble();
    return overResetOutput(1 - t, 0, t, alpha);
}

// site is declared before effect, so the installation is built before the effect that is given its
// model, and is destroyed after it.
template<typename E>
struct Moving
{
    EffectTestInstallation site;
    E effect;

    explicit Moving(int rows)
        : site(rows)
        , effect(&site.model, EffectTestInstallation::kRowsGroupUid)
    {
        effect.setFgColor(kRed);
        effect.setBgColor(kBlue);
        effect.setEnabled(true);
    }

    // Resets the frame first, so each render starts from a fresh frame rather than the previous
    // tick's colours.
    void renderAt(qint64 ms)
    {
        site.resetFrame();
        tickAt(&effect, kStart, ms);
    }

    // One colour text per row, in row order, for comparison with expectedRows.
    QStringList rows() const
    {
        QStringList texts;
        for (int r = 0; r < site.rows.size(); ++r)
            texts << colorText(site.light(r)->getColor());
        return texts;
    }
};

QStringList expectedRows(const QStringList &kinds)
{
    QStringList texts;
    for (const QString &kind : kinds)
        texts << expectedRow(kind);
    return texts;
}

} // namespace

class TestMovingEffects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { EffectTestInstallation::registerResources(); }

    // Defaults are width 4, no tails, a 10000 ms cycle, and green on black. In an empty model
    // compile still succeeds and counts 0 rows.
    void streakDefaults()
    {
        MapModel model;
        StreakEffect streak(&model, 1);
        QCOMPARE(streak.getWidth(), 4u);
        QCOMPARE(streak.getForwardTail(), 0u);
        QCOMPARE(streak.getReverseTail(), 0u);
        QCOMPARE(streak.getCycleTime(), 10000u);
        QCOMPARE(colorText(streak.getFgColor()), rgbaText(0, 1, 0, 1));
        QCOMPARE(colorText(streak.getBgColor()), rgbaText(0, 0, 0, 1));
        QVERIFY(streak.compile());
        QCOMPARE(streak.getRowCount(), 0.0);
    }

    // Each row gives the layout and a tick time e, and position is where the head is expected. On
    // 10 rows with a 9 s cycle, e = 4000 puts the head at row 4. Width 2 covers rows 4 and 5, the
    // forward tail of 2 blends rows 6 and 7 at 0 and 0.5, the reverse tail of 3 blends rows 3 and
    // 2 at 1/3 and 2/3, and rows 0, 1, 8 and 9 stay background.
    void streak_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<quint32>("width");
        QTest::addColumn<quint32>("forward");
        QTest::addColumn<quint32>("reverse");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<double>("cycle");
        QTest::addColumn<qint64>("e");
        QTest::addColumn<double>("position");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("head at 4 with both tails")
            << 10 << 2u << 2u << 3u << false << false << 9.0 << qint64(4000) << 4.0
            << QStringList{"bg", "bg", "0.6666667", "0.3333333", "fg", "fg", "0", "0.5", "bg", "bg"};
        QTest::newRow("the same, reversed")
            << 10 << 2u << 2u << 3u << false << true << 9.0 << qint64(4000) << 4.0
            << QStringList{"bg", "bg", "0.5", "0", "fg", "fg", "0.3333333", "0.6666667", "bg", "bg"};
        // With wrap, the head at 9 covers rows 9 and 0, and the forward tail goes on into rows 1
        // and 2.
        QTest::newRow("wrap: head at 9 runs into rows 0 to 2")
            << 10 << 2u << 2u << 0u << true << false << 10.0 << qint64(9000) << 9.0
            << QStringList{"fg", "0", "0.5", "bg", "bg", "bg", "bg", "bg", "bg", "fg"};
        // The reverse tail behind a head at row 1 wraps: row 0 is at 1/3 and row 9 at 2/3.
        QTest::newRow("wrap: reverse tail behind a head at 1")
            << 10 << 2u << 0u << 3u << true << false << 10.0 << qint64(1000) << 1.0
            << QStringList{"0.3333333", "fg", "fg", "bg", "bg", "bg", "bg", "bg", "bg", "0.6666667"};
        QTest::newRow("no tails: head and background")
            << 5 << 1u << 0u << 0u << false << false << 5.0 << qint64(2500) << 2.5
            << QStringList{"bg", "bg", "fg", "bg", "bg"};
        // A cycle under 1 ms leaves the head at position 0 whatever e is.
        QTest::newRow("cycle below 1 ms: position 0")
            << 5 << 2u << 0u << 0u << false << false << 0.0004 << qint64(2500) << 0.0
            << QStringList{"fg", "fg", "bg", "bg", "bg"};
        // A head 5 rows wide on 3 rows reports position -0.5 and paints every row foreground.
        QTest::newRow("wider than the rows: all head")
            << 3 << 5u << 0u << 0u << false << false << 10.0 << qint64(5000) << -0.5
            << QStringList{"fg", "fg", "fg"};
    }

    void streak()
    {
        QFETCH(int, rows);
        QFETCH(quint32, width);
        QFETCH(quint32, forward);
        QFETCH(quint32, reverse);
        QFETCH(bool, wrap);
        QFETCH(bool, reversed);
        QFETCH(double, cycle);
        QFETCH(qint64, e);
        QFETCH(double, position);
        QFETCH(QStringList, expected);
        Moving<StreakEffect> streak(rows);
        streak.effect.setWidth(width);
        streak.effect.setForwardTail(forward);
        streak.effect.setReverseTail(reverse);
        streak.effect.setWrap(wrap);
        streak.effect.setReverse(reversed);
        streak.effect.setCycleTime(cycle);
        QVERIFY(streak.effect.compile());
        // The row count after compile equals the number of installation rows in the group.
        QCOMPARE(streak.effect.getRowCount(), double(rows));
        streak.renderAt(e);
        QCOMPARE(streak.effect.getPosition(), position);
        QCOMPARE(streak.rows(), expectedRows(expected));
    }

    // Display colours go through swatchColor. Light 7 is on the forward tail at 0.5 in the worked
    // streak, so it shows the swatch of the half blend.
    void streakDisplayColors()
    {
        Moving<StreakEffect> streak(10);
        streak.effect.setWidth(2);
        streak.effect.setForwardTail(2);
        streak.effect.setCycleTime(9.0);
        streak.renderAt(4000);
        const QColor fg = swatchColor(kRed), bg = swatchColor(kBlue);
        QCOMPARE(colorText(streak.site.light(4)->getDisplayColor()), overResetDisplay(fg));
        QCOMPARE(colorText(streak.site.light(0)->getDisplayColor()), overResetDisplay(bg));
        const QColor half = swatchColor(ZVColor::blend(ZVColor(fg), ZVColor(bg), 0.5));
        QCOMPARE(colorText(streak.site.light(7)->getDisplayColor()), overResetDisplay(half));
    }

    // Row 4 is the head, row 3 the reverse tail at t = 1/3, and row 9 background. The foreground
    // flag clears the head's alpha and the background flag clears the background's. A tail row
    // keeps only the share of the side that stays opaque: 1/3 when the foreground goes, 1 - 1/3 =
    // 2/3 when the background goes.
    void transparencyFlags_data()
    {
        QTest::addColumn<bool>("fgFlag");
        QTest::addColumn<bool>("bgFlag");
        QTest::addColumn<double>("headAlpha");
        QTest::addColumn<double>("tailAlpha"); // the tail row at t = 1/3
        QTest::addColumn<double>("bgAlpha");
        QTest::newRow("neither") << false << false << 1.0 << 1.0 << 1.0;
        QTest::newRow("foreground") << true << false << 0.0 << 1.0 / 3 << 1.0;
        QTest::newRow("background") << false << true << 1.0 << 2.0 / 3 << 0.0;
        QTest::newRow("both") << true << true << 0.0 << 0.0 << 0.0;
    }

    void transparencyFlags()
    {
        QFETCH(bool, fgFlag);
        QFETCH(bool, bgFlag);
        QFETCH(double, headAlpha);
        QFETCH(double, tailAlpha);
        QFETCH(double, bgAlpha);
        Moving<StreakEffect> streak(10);
        streak.effect.setWidth(2);
        streak.effect.setReverseTail(3);
        streak.effect.setCycleTime(9.0);
        // The flags are set through the property system by name.
        streak.effect.setProperty("m_fgTransparency", fgFlag);
        streak.effect.setProperty("m_bgTransparency", bgFlag);
        streak.renderAt(4000);
        QCOMPARE(colorText(streak.site.light(4)->getColor()), expectedRow("fg", headAlpha));
        QCOMPARE(colorText(streak.site.light(3)->getColor()), expectedRow("0.3333333", tailAlpha));
        QCOMPARE(colorText(streak.site.light(9)->getColor()), expectedRow("bg", bgAlpha));
    }

    // The foreground's own alpha of 0.5 and the effect's transparency of 0.5 multiply to 0.25 on
    // the head row.
    void streakKeepsTheColoursOwnAlpha()
    {
        Moving<StreakEffect> streak(4);
        streak.effect.setFgColor(ZVColor::fromRgbF(1, 0, 0, 0.5));
        streak.effect.setWidth(1);
        streak.effect.setTransparency(0.5);
        streak.renderAt(0);
        QCOMPARE(colorText(streak.site.light(0)->getColor()), expectedRow("fg", 0.25));
    }

    void translucentBlends_data()
    {
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<double>("fgAlpha");
        QTest::addColumn<double>("bgAlpha");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("share"); // e = background alpha x t
        QTest::addColumn<double>("alpha"); // (1 - e) x foreground alpha + e
        // The background laid over the foreground by its alpha times t.
        QTest::newRow("sweep edge, half background") << true << 1.0 << 0.5 << 2 << 0.25 << 1.0;
        // Here e = 0.5 x 0.5 = 0.25, and alpha = 0.75 x 0.5 + 0.25 = 0.625.
        QTest::newRow("sweep edge, both half") << true << 0.5 << 0.5 << 2 << 0.25 << 0.625;
        // Row 7 at t = 1/2 gives e = 0.25, and with an opaque foreground the alpha stays 1.
        QTest::newRow("streak tail at 1/2, half background") << false << 1.0 << 0.5 << 7 << 0.25 << 1.0;
        // Row 2 at t = 2/3 gives e = 0.5 x 2/3 = 1/3, and alpha = 2/3 x 0.5 + 1/3 = 2/3.
        QTest::newRow("streak tail at 2/3, both half") << false << 0.5 << 0.5 << 2 << 1.0 / 3 << 2.0 / 3;
    }

    void translucentBlends()
    {
        QFETCH(bool, sweep);
        QFETCH(double, fgAlpha);
        QFETCH(double, bgAlpha);
        QFETCH(int, row);
        QFETCH(double, share);
        QFETCH(double, alpha);
        const ZVColor fg = ZVColor::fromRgbF(1, 0, 0, fgAlpha);
        const ZVColor bg = ZVColor::fromRgbF(0, 0, 1, bgAlpha);
        QString got;
        if (sweep) {
            // N = 4, cycle 5 s, e = 2500: row 2 is the edge, blended at 0.5.
            Moving<SweepEffect> moving(4);
            moving.effect.setFgColor(fg);
            moving.effect.setBgColor(bg);
            moving.effect.setCycleTime(5.0);
            moving.renderAt(2500);
            got = colorText(moving.site.light(row)->getColor());
        } else {
            // The worked streak: row 7 blends at 0.5, row 2 at 2/3.
            Moving<StreakEffect> moving(10);
            moving.effect.setFgColor(fg);
            moving.effect.setBgColor(bg);
            moving.effect.setWidth(2);
            moving.effect.setForwardTail(2);
            moving.effect.setReverseTail(3);
            moving.effect.setCycleTime(9.0);
            moving.renderAt(4000);
            got = colorText(moving.site.light(row)->getColor());
        }
        // The red share is 1 - e and the blue share is e, as the data columns describe.
        QCOMPARE(got, overResetOutput(1 - share, 0, share, alpha));
    }

    // Four rows with a 5 s cycle: e = 2500 puts the edge at position 2.5, so rows 0 and 1 are
    // foreground, row 2 blends at 0.5 and row 3 is background. The reversed direction mirrors
    // this. At e = 0 every row is still background, and at 4500 every row is foreground.
    void sweep_data()
    {
        QTest::addColumn<bool>("direction");
        QTest::addColumn<double>("cycle");
        QTest::addColumn<qint64>("e");
        QTest::addColumn<double>("position");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("half way") << false << 5.0 << qint64(2500) << 2.5 << QStringList{"fg", "fg", "0.5", "bg"};
        QTest::newRow("last second: all foreground")
            << false << 5.0 << qint64(4500) << 4.5 << QStringList{"fg", "fg", "fg", "fg"};
        QTest::newRow("start: the first row still background")
            << false << 5.0 << qint64(0) << 0.0 << QStringList{"bg", "bg", "bg", "bg"};
        QTest::newRow("reversed") << true << 5.0 << qint64(2500) << 2.5 << QStringList{"bg", "0.5", "fg", "fg"};
        QTest::newRow("cycle below 1 ms: position 0")
            << false << 0.0 << qint64(2500) << 0.0 << QStringList{"bg", "bg", "bg", "bg"};
    }

    void sweep()
    {
        QFETCH(bool, direction);
        QFETCH(double, cycle);
        QFETCH(qint64, e);
        QFETCH(double, position);
        QFETCH(QStringList, expected);
        Moving<SweepEffect> sweep(4);
        // Direction and cycle time are set through properties by name. A cycle of 0.0 keeps the
        // position at 0.
        sweep.effect.setProperty("m_direction", direction);
        sweep.effect.setProperty("m_cycleTime", cycle);
        sweep.renderAt(e);
        QCOMPARE(sweep.effect.getPosition(), position);
        QCOMPARE(sweep.rows(), expectedRows(expected));
    }

    // Rows wholly on one side are drawn at full strength: the head keeps alpha 1 although its
    // colour has alpha 0.5. The background flag brings row 3 to alpha 0, and row 0's display
    // colour is the plain red swatch.
    void sweepDrawsPureRowsOpaque()
    {
        Moving<SweepEffect> sweep(4);
        sweep.effect.setFgColor(ZVColor::fromRgbF(1, 0, 0, 0.5));
        sweep.effect.setBgTransparency(true);
        sweep.effect.setCycleTime(5.0);
        sweep.renderAt(2500);
        QCOMPARE(colorText(sweep.site.light(0)->getColor()), expectedRow("fg", 1.0));
        QCOMPARE(colorText(sweep.site.light(3)->getColor()), expectedRow("bg", 0.0));
        QCOMPARE(colorText(sweep.site.light(0)->getDisplayColor()), overResetDisplay(swatchColor(kRed)));
    }

    // Both moving effects take seconds and report whole milliseconds. 2.5 gives 2500 with exactly
    // one cycleTimeChanged, and a negative time gives 0.
    void cycleTimeSetters()
    {
        MapModel model;
        StreakEffect streak(&model, 1);
        SweepEffect sweep(&model, 1);
        for (MovingEffect *effect : {static_cast<MovingEffect *>(&streak), static_cast<MovingEffect *>(&sweep)}) {
            QSignalSpy cycle(effect, &Effect::cycleTimeChanged);
            effect->setCycleTime(2.5);
            QCOMPARE(cycle.count(), 1);
            QCOMPARE(cycle.first().first().toUInt(), 2500u);
            QCOMPARE(effect->getCycleTime(), 2500u);
            effect->setCycleTime(-3.0);
            QCOMPARE(effect->getCycleTime(), 0u);
        }
    }

    // The sweep is given a uid that names no group in the model. compile still succeeds, and the
    // light stays black at zero alpha.
    void missingGroupRendersNothing()
    {
        EffectTestInstallation site(3);
        SweepEffect sweep(&site.model, 31337);
        sweep.setEnabled(true);
        QVERIFY(sweep.compile());
        tickAt(&sweep, kStart, 4000);
        QCOMPARE(colorText(site.light(0)->getColor()), rgbaText(0, 0, 0, 0));
    }
};

QTEST_MAIN(TestMovingEffects)
#include "tst_movingeffects.moc"
