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
// How long the question stays open after the deletion, its events running.
constexpr int kOpenMs = 500;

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

    // Each step with a prompter of its own (an answer a failed step left
    // unused is not given to the next), on the settings page.
    void init()
    {
        m_prompter.reset();
        m_prompter = std::make_unique<ScriptedPrompter>();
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
    void theOtherLeavesUnderAClickQuestion_data() { leavingRows(QStringLiteral("click-other")); }
    void theOtherLeavesUnderAClickQuestion() { leaveWhileTheQuestionIsOpen(); }
    void theClickedLeavesUnderAClickQuestion_data() { leavingRows(QStringLiteral("click-clicked")); }
    void theClickedLeavesUnderAClickQuestion() { leaveWhileTheQuestionIsOpen(); }
    void fixturesLeaveUnderAPageQuestion_data() { leavingRows(QStringLiteral("page")); }
    void fixturesLeaveUnderAPageQuestion() { leaveWhileTheQuestionIsOpen(); }

private:
    // The rows whose tags begin with `kind` (the question, and which of
    // the two fixtures leaves): a row, its fixtures deleted while the
    // question is open, the answer, then the fixtures the page, the tree
    // and the window name, whether the edit is still pending, the fixtures
    // written and the page shown.
    static void leavingRows(const QString &kind)
    {
        const quint64 a = kLastTwo.first();
        const quint64 b = kLastTwo.last();
        using Serials = QList<quint64>;
        struct Row
        {
            const char *tag;
            bool pageChange;
            Serials deleted;
            int answer;
            Serials after;
            bool pending;
            Serials written;
            int page;
        };
        const QList<Row> rows = {
            {"click-other-escape", false, {b}, kEscape, {a}, true, {}, 0},
            {"click-other-clear", false, {b}, kClearChanges, {a}, false, {}, 0},
            {"click-other-apply", false, {b}, kApplyChanges, {a}, false, {a}, 0},
            {"click-clicked-escape", false, {a}, kEscape, {b}, true, {}, 0},
            {"click-clicked-clear", false, {a}, kClearChanges, {}, false, {}, 0},
            {"click-clicked-apply", false, {a}, kApplyChanges, {}, false, {b}, 0},
            {"page-other-escape", true, {b}, kEscape, {a}, true, {}, 0},
            {"page-other-clear", true, {b}, kClearChanges, {a}, false, {}, kTestPage},
            {"page-other-apply", true, {b}, kApplyChanges, {a}, false, {a}, kTestPage},
            {"page-both-apply", true, {a, b}, kApplyChanges, {}, false, {}, 0},
        };
        QTest::addColumn<bool>("pageChange");
        QTest::addColumn<Serials>("deleted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<Serials>("after");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<Serials>("written");
        QTest::addColumn<int>("page");
        for (const Row &row : rows) {
            if (QString::fromLatin1(row.tag).startsWith(kind))
                QTest::newRow(row.tag) << row.pageChange << row.deleted << row.answer << row.after << row.pending
                                       << row.written << row.page;
        }
    }

    // One row of those: the edit made for both fixtures, the question, the
    // deletion while it is open, the answer, what follows.
    void leaveWhileTheQuestionIsOpen()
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
        // The box runs the event loop while it is open, as a modal box
        // does: what the deletion queues may run before the answer.
        const auto deleteWhileOpen = [this, deleted, uids] {
            for (quint64 serial : deleted)
                m_window->mapModel()->deleteLight(uids.value(serial));
            QTest::qWait(kOpenMs);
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
        // A kept edit still shows, on the fixture left.
        if (pending)
            QCOMPARE(dimmingCurve()->currentText(), curve);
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
