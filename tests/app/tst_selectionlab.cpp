// The window's selection is the device tree's, read whole after every
// change, in the main window against the simulated supply, with an edit
// pending on the settings page. A search that hides a selected fixture takes
// it out of the selection as a click would: the question comes once the
// search is applied, and every answer leaves the page, the tree and the
// header on one selection (Escape brings the fixture back into view,
// selected). A search that hides only unselected rows asks nothing. A
// fixture that leaves the model takes the edit with it, with a banner, only
// when the edit was made for it; the same for a network that goes. After
// each, the next Apply writes to the fixtures the tree shows, and only to
// them.
#include "settingspagelab.h"

namespace {

using namespace SettingsPageLab;

// The two fixtures a search starts from, and the one clicked after it.
const QList<quint64> kFirstTwo = {kPortOneFixtures.at(0), kPortOneFixtures.at(1)};
const QList<quint64> kLastTwo = {kPortOneFixtures.at(1), kPortOneFixtures.at(2)};
const quint64 kThirdFixture = kPortOneFixtures.at(2);
// A search that shows the first fixture and hides the second: every text
// typed on the way to it (from two characters on) still shows both.
const QString kHidesTheSecond = QStringLiteral("D0001");
// A search that shows the second and third fixtures and hides the first,
// above them on the same port, and the fixture of the second port: typed as
// its second half, then Home, then its first half, so that every text on
// the way shows both (an empty alternative matches every row).
const QString kHidesTheFirstEnd = QStringLiteral("|0003");
const QString kHidesTheFirstStart = QStringLiteral("0002");

} // namespace

class TestSelectionLab : public SettingsPageLab::Fixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        openWindow(e2eConfiguration());
        discoverSupplyAndFixtures(kFixtureCount);
    }

    void init()
    {
        // A step that failed leaves no search behind for the next.
        if (searchEdit() && !searchEdit()->text().isEmpty())
            typeSearch(QString());
    }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    // A search hides one of two selected fixtures while an edit is pending:
    // the hidden fixture leaves the selection as a click would, and the
    // question is asked once the search is applied. "Clear changes" drops
    // the edit and "Apply changes" writes it to both fixtures it was made
    // for; the page, the tree and the header then follow the search's one
    // fixture. Escape clears the search, so the fixture comes back into view
    // selected with its edit pending. Whatever the answer, with the search
    // cleared, a click on another fixture, an edit and Apply write to that
    // fixture alone.
    void searchHidingASelectedFixtureAsksOnceApplied_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("clear") << kClearChanges;
        QTest::newRow("apply") << kApplyChanges;
        QTest::newRow("escape") << kEscape;
    }

    void searchHidingASelectedFixtureAsksOnceApplied()
    {
        QFETCH(int, answer);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        selectAndRead(kFirstTwo);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("search-edit-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString curve = pickOtherDimmingCurve();
        QVERIFY(!curve.isEmpty());

        step(QStringLiteral("search-hides-") + tag);
        if (answer == kEscape)
            m_prompter->answerMessage(QMessageBox::Abort);
        else
            m_prompter->answerCustom(answer);
        const qsizetype asked = m_prompter->asked().size();
        typeSearch(kHidesTheSecond);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return m_prompter->asked().size() > asked; }, Lab::kWaitMs));
        QTest::qWait(kQuietMs);
        QCOMPARE(m_prompter->asked().size(), asked + 1);
        QCOMPARE(m_prompter->asked().last().text, kQuestionText);
        QVERIFY(m_prompter->unexpected().isEmpty());
        saveShot(m_window.get(), QStringLiteral("search-answered-") + tag);
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        // Only "Apply changes" writes, to the two fixtures the edit was made
        // for.
        expectCurveWrites(answer == kApplyChanges ? kFirstTwo : QList<quint64>(), curve);
        if (QTest::currentTestFailed())
            return;
        const bool kept = answer == kEscape;
        QCOMPARE(searchEdit()->text(), kept ? QString() : kHidesTheSecond);
        expectOneSelection(kept ? kFirstTwo : QList<quint64>{kFirstTwo.first()}, kept);
        if (QTest::currentTestFailed())
            return;

        step(QStringLiteral("search-cleared-") + tag);
        typeSearch(QString());
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(kQuietMs);
        expectOneSelection(kept ? kFirstTwo : QList<quint64>{kFirstTwo.first()}, kept);
        if (QTest::currentTestFailed())
            return;
        // The click on another fixture asks about the edit Escape kept.
        if (kept)
            m_prompter->answerCustom(kClearChanges);
        const qsizetype before = m_prompter->asked().size();
        readRow(fixtureIndex(kThirdFixture));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_prompter->asked().size(), before + (kept ? 1 : 0));
        QVERIFY(m_prompter->unexpected().isEmpty());
        QVERIFY(QTest::qWaitFor([this] { return dimmingCurve() != nullptr; }, Lab::kWaitMs));
        expectOneSelection({kThirdFixture}, false);
        if (QTest::currentTestFailed())
            return;

        step(QStringLiteral("search-next-apply-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString next = pickOtherDimmingCurve();
        QVERIFY(!next.isEmpty());
        applyAndWait();
        if (QTest::currentTestFailed())
            return;
        saveShot(m_window.get(), QStringLiteral("search-next-apply-") + tag);
        expectOneSelection({kThirdFixture}, false);
        expectCurveWrites({kThirdFixture}, next);
    }

    // A search that hides only unselected rows (one above the selection on
    // its port, so the rows the tree selects move up) changes nothing
    // selected: no question, the edit stays pending, and Apply, once the
    // search is cleared, writes it to the two fixtures it was made for.
    void searchHidingOnlyUnselectedRowsAsksNothing()
    {
        const QList<quint64> lastTwo = kLastTwo;
        selectAndRead(lastTwo);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("search-unselected-edit"));
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString curve = pickOtherDimmingCurve();
        QVERIFY(!curve.isEmpty());
        const qsizetype asked = m_prompter->asked().size();

        step(QStringLiteral("search-unselected"));
        typeSearch(kHidesTheFirstEnd);
        QTest::keyClick(searchEdit(), Qt::Key_Home);
        QTest::keyClicks(searchEdit(), kHidesTheFirstStart);
        QCOMPARE(searchEdit()->text(), kHidesTheFirstStart + kHidesTheFirstEnd);
        QTest::qWait(kQuietMs);
        QVERIFY(!fixtureIndex(kPortOneFixtures.first()).isValid());
        QVERIFY(!fixtureIndex(kPortTwoFixture).isValid());
        saveShot(m_window.get(), QStringLiteral("search-unselected"));
        QCOMPARE(m_prompter->asked().size(), asked);
        QVERIFY(m_prompter->unexpected().isEmpty());
        expectOneSelection(lastTwo, true);
        if (QTest::currentTestFailed())
            return;

        typeSearch(QString());
        QTest::qWait(kQuietMs);
        QCOMPARE(m_prompter->asked().size(), asked);
        expectOneSelection(lastTwo, true);
        if (QTest::currentTestFailed())
            return;
        applyAndWait();
        if (QTest::currentTestFailed())
            return;
        expectOneSelection(lastTwo, false);
        expectCurveWrites(lastTwo, curve);
    }

    // A fixture leaves the model (deleted from the map) while an edit is
    // pending for two selected fixtures. An unselected one, above them on
    // their port: no question, no banner, the edit stays pending and Apply
    // writes it to the two. One of the two: it goes from the page, the
    // banner names it, nothing is written, the light output hears that it
    // left, and the page, the tree and the header hold the one left, which
    // keeps the edit: Apply writes it there alone.
    void aFixtureLeavingTheModel_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("unselected") << false;
        QTest::newRow("selected") << true;
    }

    void aFixtureLeavingTheModel()
    {
        QFETCH(bool, selected);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        discoverMissingFixtures();
        if (QTest::currentTestFailed())
            return;
        const QList<quint64> lastTwo = kLastTwo;
        selectAndRead(lastTwo);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("leave-edit-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        const QString curve = pickOtherDimmingCurve();
        QVERIFY(!curve.isEmpty());
        const qsizetype asked = m_prompter->asked().size();

        step(QStringLiteral("leave-") + tag);
        const quint64 leaving = selected ? kThirdFixture : kPortOneFixtures.first();
        const Light *light = m_window->mapModel()->findLightBySerialNumber(leaving);
        QVERIFY(light);
        const QString label = deviceLabel(leaving);
        const quint64 leavingUid = light->getUid();
        QSignalSpy deselected(NetworkActivity::instance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
        m_window->mapModel()->deleteLight(leavingUid);
        QVERIFY(!fixtureIndex(leaving).isValid());
        const QList<quint64> left = selected ? QList<quint64>{lastTwo.first()} : lastTwo;
        QVERIFY(QTest::qWaitFor([&] { return m_window->selectedLights().size() == left.size(); }, Lab::kWaitMs));
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        saveShot(m_window.get(), QStringLiteral("left-") + tag);
        QCOMPARE(m_prompter->asked().size(), asked);
        QVERIFY(m_prompter->unexpected().isEmpty());
        QCOMPARE(writesReceived(), QString());
        NotificationBanner *banner = settingsPage()->banner();
        const bool named = banner->isVisible() && banner->text() == SettingsPage::kEditsDroppedForOneText.arg(label);
        QCOMPARE(named, selected);
        const ByAddress heard = selected ? ByAddress{{supplyAddress(), {leavingUid}}} : ByAddress();
        QCOMPARE(heardLeaving(deselected), heard);
        expectOneSelection(left, true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(dimmingCurve()->currentText(), curve);

        step(QStringLiteral("leave-apply-") + tag);
        settleAndClear();
        applyAndWait();
        if (QTest::currentTestFailed())
            return;
        expectOneSelection(left, false);
        expectCurveWrites(left, curve);
    }

    // The selected fixtures leave the tree while an edit is pending (their
    // network went away, as the interface scan removes it): no question is
    // asked inside the tree's change, the edit goes with its devices and the
    // banner says so, the page, the tree and the window's selection hold
    // nothing, and nothing is written. Runs last: the network row is gone
    // afterwards.
    void rowsLeavingTheTreeTakeTheirEdits()
    {
        discoverMissingFixtures();
        if (QTest::currentTestFailed())
            return;
        selectPortOneFixtures();
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("rows-leave"));
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        QVERIFY(!pickOtherDimmingCurve().isEmpty());
        QVERIFY(settingsPage()->hasModifiedProperties());
        const qsizetype asked = m_prompter->asked().size();
        QModelIndex top = fixtureIndex(kPortOneFixtures.at(1));
        while (top.parent().isValid())
            top = top.parent();
        const QString network = top.data(Qt::DisplayRole).toString();
        // The interface goes as the interface scan removes it: its row, with
        // every row below it, leaves the device model.
        QVERIFY(m_window->devicePanel()->getDeviceModel()->removeNetworkInterface(network));
        QVERIFY(!fixtureIndex(kPortOneFixtures.at(1)).isValid());
        QVERIFY(QTest::qWaitFor([this] { return m_window->selectedLights().isEmpty(); }, Lab::kWaitMs));
        QTest::qWait(kQuietMs);
        saveShot(m_window.get(), QStringLiteral("rows-left"));
        QCOMPARE(m_prompter->asked().size(), asked);
        QVERIFY(m_prompter->unexpected().isEmpty());
        QVERIFY(!settingsPage()->hasModifiedProperties());
        QVERIFY(settingsPage()->banner()->isVisible());
        QCOMPARE(settingsPage()->banner()->text(), SettingsPage::kEditsDroppedText);
        QVERIFY(tree()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(m_window->selectedDataSupplyPorts().isEmpty());
        QVERIFY(m_window->selectedNetworks().isEmpty());
        QCOMPARE(settingsPage()->pageMode(), int(SettingsPage::EmptyMode));
        QVERIFY(!button("pushButtonApply")->isVisible());
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        QCOMPARE(writesReceived(), QString());
    }
};

QTEST_MAIN(TestSelectionLab)
#include "tst_selectionlab.moc"
