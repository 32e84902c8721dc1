// The settings page's question about a pending edit, in the main window
// against the simulated supply, while the device model changes under it: a
// fixture the edit was made for is deleted while the question is open. Once
// it is answered, the page, the tree and the window name the same fixtures,
// none that left; the light output hears of every fixture that left the
// selection; "Apply changes" writes to the fixtures still there; and a
// later change of the selection with an edit pending asks again.
#include "settingspagelab.h"

namespace {

using namespace SettingsPageLab;

// The two fixtures the edit is made for.
const QList<quint64> kLastTwo = {kPortOneFixtures.at(1), kPortOneFixtures.at(2)};
constexpr int kTestPage = 2;

} // namespace

class TestQuestionLab : public SettingsPageLab::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        openWindow(e2eConfiguration());
        discoverSupplyAndFixtures(kFixtureCount);
    }

    // A step that failed on another page leaves the next on the settings
    // page.
    void init()
    {
        if (currentPage() != 0)
            showPage("actionSettings");
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    // A fixture leaves the model while the question about the pending edit
    // for two fixtures is open: asked for a click on the first alone, or for
    // the Test page chosen. Whatever the answer, one question is asked, the
    // page, the tree and the window then name the same fixtures, none that
    // left; the light output hears of every fixture that left the
    // selection; "Apply changes" writes the edit to the fixture still there,
    // and with none there writes nothing and keeps the user on the page,
    // whose banner says why. Where a fixture is left, the next Ctrl+click
    // with an edit pending asks again, and "Apply changes" writes the edit
    // to the fixtures the page shows.
    void aFixtureLeavingWhileTheQuestionIsOpen_data()
    {
        const quint64 a = kLastTwo.first();
        const quint64 b = kLastTwo.last();
        using Serials = QList<quint64>;
        QTest::addColumn<bool>("pageChange");
        QTest::addColumn<Serials>("deleted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<Serials>("after");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<Serials>("written");
        QTest::addColumn<int>("page");
        QTest::newRow("click-other-escape") << false << Serials{b} << kEscape << Serials{a} << true << Serials{} << 0;
        QTest::newRow("click-other-clear") << false << Serials{b} << kClearChanges << Serials{a} << false << Serials{}
                                           << 0;
        QTest::newRow("click-other-apply") << false << Serials{b} << kApplyChanges << Serials{a} << false << Serials{a}
                                           << 0;
        QTest::newRow("click-clicked-escape") << false << Serials{a} << kEscape << Serials{b} << true << Serials{}
                                              << 0;
        QTest::newRow("click-clicked-clear") << false << Serials{a} << kClearChanges << Serials{} << false
                                             << Serials{} << 0;
        QTest::newRow("click-clicked-apply") << false << Serials{a} << kApplyChanges << Serials{} << false
                                             << Serials{b} << 0;
        QTest::newRow("page-other-escape") << true << Serials{b} << kEscape << Serials{a} << true << Serials{} << 0;
        QTest::newRow("page-other-clear") << true << Serials{b} << kClearChanges << Serials{a} << false << Serials{}
                                          << kTestPage;
        QTest::newRow("page-other-apply") << true << Serials{b} << kApplyChanges << Serials{a} << false << Serials{a}
                                          << kTestPage;
        QTest::newRow("page-both-apply") << true << Serials{a, b} << kApplyChanges << Serials{} << false << Serials{}
                                         << 0;
    }

    void aFixtureLeavingWhileTheQuestionIsOpen()
    {
        QFETCH(bool, pageChange);
        QFETCH(QList<quint64>, deleted);
        QFETCH(int, answer);
        QFETCH(QList<quint64>, after);
        QFETCH(bool, pending);
        QFETCH(QList<quint64>, written);
        QFETCH(int, page);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        discoverMissingFixtures();
        if (QTest::currentTestFailed())
            return;
        selectAndRead(kLastTwo);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("open-edit-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString curve = pickOtherDimmingCurve();
        QVERIFY(!curve.isEmpty());
        QHash<quint64, quint64> uids;
        QStringList labels;
        for (quint64 serial : kLastTwo)
            uids.insert(serial, m_window->mapModel()->findLightBySerialNumber(serial)->getUid());
        for (quint64 serial : deleted)
            labels << deviceLabel(serial);

        step(QStringLiteral("open-question-") + tag);
        const auto deleteWhileOpen = [this, deleted, uids] {
            for (quint64 serial : deleted)
                m_window->mapModel()->deleteLight(uids.value(serial));
        };
        if (answer == kEscape)
            m_prompter->answerMessage(QMessageBox::Abort, deleteWhileOpen);
        else
            m_prompter->answerCustom(answer, deleteWhileOpen);
        const qsizetype asked = m_prompter->asked().size();
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        QSignalSpy selected(NetworkActivity::instance(), &NetworkActivity::forwardSelectedFixturesForLightOutput);
        if (pageChange)
            showPage("actionTest");
        else
            click(fixtureIndex(kLastTwo.first()));
        QVERIFY(QTest::qWaitFor([&] { return m_prompter->asked().size() > asked; }, Lab::kWaitMs));
        for (quint64 serial : deleted)
            QVERIFY(!fixtureIndex(serial).isValid());
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        saveShot(m_window.get(), QStringLiteral("open-answered-") + tag);
        QCOMPARE(m_prompter->asked().size(), asked + 1);
        QCOMPARE(m_prompter->asked().last().text, kQuestionText);
        QVERIFY(m_prompter->unexpected().isEmpty());
        expectCurveWrites(written, curve);
        QCOMPARE(currentPage(), page);
        if (page == 0) {
            const QString why = deleted.size() == kLastTwo.size()
                                    ? SettingsPage::kEditsDroppedText
                                    : SettingsPage::kEditsDroppedForOneText.arg(labels.join(QStringLiteral(", ")));
            QVERIFY(settingsPage()->banner()->isVisible());
            QCOMPARE(settingsPage()->banner()->text(), why);
        } else {
            // The page, the tree and the header are compared on the settings
            // page: the test page's header names the supply of its port.
            QCOMPARE(treeSelection(), after);
            showPage("actionSettings");
            QCOMPARE(currentPage(), 0);
            QVERIFY(QTest::qWaitFor([this] { return dimmingCurve() != nullptr; }, Lab::kWaitMs));
        }
        expectSettled(after, pending);
        if (QTest::currentTestFailed())
            return;
        // The light output was last told of both fixtures: it hears of each
        // that is no longer selected, by the supply's address, and is told
        // the fixtures the tree shows.
        QList<quint64> left;
        for (quint64 serial : kLastTwo) {
            if (!after.contains(serial))
                left << uids.value(serial);
        }
        std::sort(left.begin(), left.end());
        const ByAddress heard{{supplyAddress(), left}};
        QCOMPARE(heardLeaving(deselected), heard);
        QVERIFY(!selected.isEmpty());
        QList<quint64> told = selected.last().first().value<QList<quint64>>();
        std::sort(told.begin(), told.end());
        QList<quint64> shown;
        for (quint64 serial : after)
            shown << uids.value(serial);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(told, shown);
        if (after.isEmpty())
            return;

        step(QStringLiteral("open-next-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString next = pending ? curve : pickOtherDimmingCurve();
        QVERIFY(!next.isEmpty());
        QVERIFY(settingsPage()->hasModifiedProperties());
        m_prompter->answerCustom(kApplyChanges);
        const qsizetype before = m_prompter->asked().size();
        const quint64 added = kPortOneFixtures.first();
        click(fixtureIndex(added), Qt::ControlModifier);
        QVERIFY2(QTest::qWaitFor([&] { return !eepromWrites().isEmpty(); }, Lab::kWaitMs * 2),
                 qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        QTest::qWait(kQuietMs);
        QCOMPARE(m_prompter->asked().size(), before + 1);
        QVERIFY(m_prompter->unexpected().isEmpty());
        expectCurveWrites(after, next);
        QList<quint64> now = after;
        now << added;
        std::sort(now.begin(), now.end());
        expectOneSelection(now, false);
    }
};

QTEST_MAIN(TestQuestionLab)
#include "tst_questionlab.moc"
