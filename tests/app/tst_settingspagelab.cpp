// The settings page in the main window against the simulated supply: what a
// supply's "Default Gateway" field shows is checked once, so the banner and
// Apply agree, and the supply receives a Set only for a whole dotted address,
// carrying the number the supply keeps (its first octet in the least
// significant byte); the field then shows what was written. A value the
// device write would refuse (a dotted "Subnet Mask") is refused by the page
// before anything is sent or stored. Edits pending when the user picks other
// fixtures in the tree: whatever the answer to the question, the page, the
// tree and the header show one selection, and the next Apply writes to those
// fixtures alone. (Selection changes without a click: tst_selectionlab.)
#include "settingspagelab.h"

namespace {

using namespace SettingsPageLab;

// The supply's gateway property: its memory-map token, and the value the
// simulated supply starts with (shown as 0.0.0.0).
constexpr quint16 kGatewayToken = 490;
const QString kGatewayRow = QStringLiteral("Default Gateway");
const QString kMaskRow = QStringLiteral("Subnet Mask");
// 10.0.0.1 as the supply keeps it: 10 in the least significant byte.
constexpr quint32 kGatewayNumber = 1u << 24 | 10u;
const QString kWholeGateway = QStringLiteral("10.0.0.1");
// The Set's body for it.
const QByteArray kWholeGatewayBody = QByteArray::fromHex(
    "ea 01"          // token 490: the gateway
    "00 00"          // unused
    "0a 00 00 01");  // 16777226: 10.0.0.1, first octet in the least significant byte
constexpr quint64 kClickedFixture = 0x000D0002;
// A DMX address no fixture takes: named by the banner, refused by Apply.
const QString kRefusedAddress = QStringLiteral("-");

} // namespace

class TestSettingsPageLab : public SettingsPageLab::Fixture
{
    Q_OBJECT

private:
    QLineEdit *rowEdit(const QString &name) const
    {
        PropertyWidget *row = settingsPage()->controllerRow(name);
        return row && row->isVisible() ? row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty")) : nullptr;
    }

    QLineEdit *gatewayEdit() const { return rowEdit(kGatewayRow); }

    QString refusal(const QString &typed, const QString &row = kGatewayRow) const
    {
        return SettingsPage::kInvalidValueText.arg(row, typed);
    }

    QString storedProperty(const QString &name) const
    {
        const DataSupply *supply = m_window->mapModel()->getDataSupply(kSupplyUid);
        return supply ? supply->getProperty(name) : QString();
    }

    // Watches the supply's record for the time a refused edit is given, then
    // checks that no Set reached it.
    void expectNoSetSent()
    {
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("Set of token %1 to %2 sent")
                                                    .arg(written.value(0).token)
                                                    .arg(written.value(0).value)));
    }

    // Types `typed` into `field` on a settled page, leaves it with Tab and
    // clicks Apply: what the banner said while the field showed the text,
    // and after Apply.
    void typeAndApply(QLineEdit *field, const QString &typed, QString &whileShown, QString &afterApply)
    {
        NotificationBanner *banner = settingsPage()->banner();
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        WindowDriver::clickAndType(field, typed);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), typed);
        whileShown = banner->isVisible() ? banner->text() : QString();
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        afterApply = banner->isVisible() ? banner->text() : QString();
    }

    // Types a DMX address the fixtures cannot take and leaves the field: the
    // banner names it and it stays pending.
    void typeRefusedAddress()
    {
        QSpinBox *spin = dmxSpin();
        WindowDriver::clickAndType(spin, kRefusedAddress);
        QTest::keyClick(spin, Qt::Key_Tab);
        QCOMPARE(spin->text(), kRefusedAddress);
        QCOMPARE(settingsPage()->banner()->text(),
                 SettingsPage::kInvalidValueText.arg(SettingsPage::kDmxAddress, kRefusedAddress));
    }

private Q_SLOTS:
    void initTestCase() { openWindow(e2eConfiguration()); }

    void cleanup() { saveShotOnFailure(); }

    void cleanupTestCase() { closeWindow(); }

    void readTheSupply()
    {
        discoverSupplyAndFixtures(kFixtureCount);
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("read-supply"));
        readRow(supplyIndex());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([this] { return gatewayEdit() != nullptr; }, Lab::kWaitMs));
        QCOMPARE(gatewayEdit()->text(), QStringLiteral("0.0.0.0"));
    }

    // A text that is no whole dotted address (a gateway on its way to
    // 10.0.0.1, a number past an octet, an address cut short, an emptied
    // field) is named by the banner while the field shows it and refused by
    // Apply: the supply receives no Set.
    void aGatewayThatIsNoWholeAddressIsNeverSent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("10") << QStringLiteral("10");
        QTest::newRow("600") << QStringLiteral("600");
        QTest::newRow("10.0.0.") << QStringLiteral("10.0.0.");
        QTest::newRow("emptied") << QString();
    }

    void aGatewayThatIsNoWholeAddressIsNeverSent()
    {
        QFETCH(QString, typed);
        step(QStringLiteral("gateway-refused-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QLineEdit *gateway = gatewayEdit();
        QVERIFY(gateway);
        // What the banner said while the field showed the text, and after
        // Apply: checked once the record has been watched, so that the
        // bytes the supply received are told first.
        QString whileShown;
        QString afterApply;
        typeAndApply(gateway, typed, whileShown, afterApply);
        if (QTest::currentTestFailed())
            return;
        const QString shownAfterApply = gateway->text();
        saveShot(m_window.get(), QStringLiteral("gateway-refused-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        expectNoSetSent();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(whileShown, refusal(typed));
        QCOMPARE(afterApply, refusal(typed));
        QCOMPARE(shownAfterApply, QStringLiteral("0.0.0.0"));
    }

    // A whole address is written as the number the supply keeps, and its
    // field then shows what was written (an address typed with leading zeros
    // without them).
    void aWholeGatewayIsSentAsTheSuppliesNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << kWholeGateway << kGatewayNumber << kWholeGatewayBody << kWholeGateway;
        QTest::newRow("leading zeros") << QStringLiteral("010.0.0.2") << (2u << 24 | 10u)
                                       << QByteArray::fromHex("ea 01 00 00 0a 00 00 02") << QStringLiteral("10.0.0.2");
    }

    void aWholeGatewayIsSentAsTheSuppliesNumber()
    {
        QFETCH(QString, typed);
        QFETCH(quint32, number);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        step(QStringLiteral("gateway-") + tag);
        QLineEdit *gateway = gatewayEdit();
        QVERIFY(gateway);
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        WindowDriver::clickAndType(gateway, typed);
        QTest::keyClick(gateway, Qt::Key_Tab);
        QVERIFY(!settingsPage()->banner()->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([this] { return !sets().isEmpty(); }, Lab::kWaitMs), qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().token, kGatewayToken);
        QCOMPARE(written.first().value, number);
        QCOMPARE(written.first().body.toHex(' '), body.toHex(' '));
        QCOMPARE(gateway->text(), shown);
        saveShot(m_window.get(), QStringLiteral("gateway-%1-sent").arg(tag));
    }

    // A port of the supply chosen in the tree while an edit of the supply is
    // pending still names the device the edit was made for: no question, the
    // page keeps the edit, and Apply writes it to the supply.
    void aPortOfTheEditedSupplyKeepsTheEdit()
    {
        step(QStringLiteral("port-of-edited-supply"));
        click(supplyIndex());
        QVERIFY(QTest::qWaitFor([this] { return gatewayEdit() != nullptr; }, Lab::kWaitMs));
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        QLineEdit *gateway = gatewayEdit();
        const QString typed = QStringLiteral("10.0.0.3");
        WindowDriver::clickAndType(gateway, typed);
        QTest::keyClick(gateway, Qt::Key_Tab);
        QVERIFY(settingsPage()->hasModifiedProperties());
        const qsizetype asked = m_prompter->asked().size();
        QModelIndex port;
        for (int row = 0; row < proxy()->rowCount(supplyIndex()); ++row) {
            if (proxy()->index(row, 0, supplyIndex()).data(IdRole).toInt() == 0)
                port = proxy()->index(row, 0, supplyIndex());
        }
        click(port);
        QCOMPARE(m_window->selectedDataSupplyPorts(), (QList<std::pair<quint64, int>>{{kSupplyUid, 0}}));
        QTest::qWait(kQuietMs);
        QCOMPARE(m_prompter->asked().size(), asked);
        QVERIFY(m_prompter->unexpected().isEmpty());
        QVERIFY(settingsPage()->hasModifiedProperties());
        QCOMPARE(gatewayEdit(), gateway);
        QCOMPARE(gateway->text(), typed);
        QVERIFY(button("pushButtonApply")->isVisible());
        saveShot(m_window.get(), QStringLiteral("port-of-edited-supply"));
        QTest::mouseClick(button("pushButtonApply"), Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([this] { return !sets().isEmpty(); }, Lab::kWaitMs), qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().token, kGatewayToken);
        QCOMPARE(written.first().value, 3u << 24 | 10u);
        QVERIFY(!settingsPage()->hasModifiedProperties());
        // The supply row again, for the tests that follow.
        click(supplyIndex());
        QVERIFY(QTest::qWaitFor([this] { return gatewayEdit() != nullptr; }, Lab::kWaitMs));
    }

    // The supply keeps its mask as a number: a dotted mask, which the write
    // would refuse, is named by the banner while the field shows it and
    // refused by Apply; the supply receives no Set and the map keeps the
    // mask it had.
    void aMaskTheWriteRefusesIsNeverSentNorKept()
    {
        step(QStringLiteral("mask-refused"));
        QLineEdit *mask = rowEdit(kMaskRow);
        QVERIFY(mask);
        const QString shown = mask->text();
        const QString stored = storedProperty(kMaskRow);
        const QString typed = QStringLiteral("255.255.0.0");
        QString whileShown;
        QString afterApply;
        typeAndApply(mask, typed, whileShown, afterApply);
        if (QTest::currentTestFailed())
            return;
        saveShot(m_window.get(), QStringLiteral("mask-refused"));
        expectNoSetSent();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedProperty(kMaskRow), stored);
        QCOMPARE(whileShown, refusal(typed, kMaskRow));
        QCOMPARE(afterApply, refusal(typed, kMaskRow));
        QCOMPARE(mask->text(), shown);
    }

    // Three fixtures with pending edits; the user clicks one of them in the
    // tree and answers the question. Every answer ends with the page, the
    // tree and the header on one selection, the button bar offering Apply
    // and Clear changes exactly while an edit is pending, and the next
    // Apply (a new dimming curve) writing to the fixtures the tree shows.
    void everyAnswerLeavesOneSelection_data()
    {
        QTest::addColumn<int>("answer");
        // The pending edit: the refused DMX address, or a dimming curve.
        QTest::addColumn<bool>("refusedEdit");
        // Whether the page follows the click to the one fixture.
        QTest::addColumn<bool>("follows");
        // Refused with nothing left pending: the click goes ahead.
        QTest::newRow("apply-refused") << kApplyChanges << true << true;
        QTest::newRow("escape-refused") << kEscape << true << false;
        QTest::newRow("escape-curve") << kEscape << false << false;
        QTest::newRow("apply-curve") << kApplyChanges << false << true;
        QTest::newRow("clear-refused") << kClearChanges << true << true;
    }

    void everyAnswerLeavesOneSelection()
    {
        QFETCH(int, answer);
        QFETCH(bool, refusedEdit);
        QFETCH(bool, follows);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        selectPortOneFixtures();
        if (QTest::currentTestFailed())
            return;
        const QString threeHeader = header();

        step(QStringLiteral("edit-") + tag);
        QVERIFY(WindowDriver::activate(m_window.get()));
        settleAndClear();
        QString pendingCurve;
        if (refusedEdit) {
            typeRefusedAddress();
        } else {
            pendingCurve = pickOtherDimmingCurve();
            QVERIFY(!pendingCurve.isEmpty());
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(button("pushButtonApply")->isVisible());

        step(QStringLiteral("answer-") + tag);
        if (answer == kEscape)
            m_prompter->answerMessage(QMessageBox::Abort);
        else
            m_prompter->answerCustom(answer);
        const qsizetype asked = m_prompter->asked().size();
        click(fixtureIndex(kClickedFixture));
        QCOMPARE(m_prompter->asked().size(), asked + 1);
        QCOMPARE(m_prompter->asked().last().text, kQuestionText);
        QVERIFY(m_prompter->unexpected().isEmpty());
        saveShot(m_window.get(), QStringLiteral("answered-") + tag);
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        // An edit is written only for "Apply changes" of a value the
        // fixtures take, to the three it was made for.
        expectCurveWrites(answer == kApplyChanges && !refusedEdit ? kPortOneFixtures : QList<quint64>(),
                          pendingCurve);
        if (QTest::currentTestFailed())
            return;

        // One selection: the page's, the tree's and the header's.
        const QList<quint64> shown = follows ? QList<quint64>{kClickedFixture} : kPortOneFixtures;
        QCOMPARE(treeSelection(), shown);
        const Light *clicked = m_window->mapModel()->findLightBySerialNumber(kClickedFixture);
        QVERIFY(clicked);
        QCOMPARE(pageSerial(), follows ? clicked->getSerialNumberText() : SettingsPage::kMultiple);
        if (follows)
            QVERIFY(header() != threeHeader);
        else
            QCOMPARE(header(), threeHeader);
        // A refused apply takes the value back; the fixture clicked shows
        // its own address.
        if (answer == kApplyChanges && refusedEdit)
            QCOMPARE(dmxSpin()->text(), clicked->getProperty(SettingsPage::kDmxAddress));
        // The edit still pending after Escape stays with its mark, and the
        // button bar offers Apply and Clear changes for it.
        const bool pending = answer == kEscape;
        QCOMPARE(settingsPage()->hasModifiedProperties(), pending);
        QCOMPARE(button("pushButtonApply")->isVisible(), pending);
        QCOMPARE(button("pushButtonUndo")->isVisible(), pending);
        QCOMPARE(button("scanSelectedButton")->isVisible(), !pending);
        if (pending && refusedEdit) {
            QCOMPARE(dmxSpin()->text(), kRefusedAddress);
            QCOMPARE(settingsPage()->banner()->text(),
                     SettingsPage::kInvalidValueText.arg(SettingsPage::kDmxAddress, kRefusedAddress));
            // Taken back with the row's own undo button, so the next Apply
            // writes.
            auto *undo = settingsPage()->dmxAddressRow()->findChild<QToolButton *>(QStringLiteral("toolButtonUndo"));
            QVERIFY(undo && undo->isVisible());
            QTest::mouseClick(undo, Qt::LeftButton);
        }

        step(QStringLiteral("next-apply-") + tag);
        settleAndClear();
        if (pendingCurve.isEmpty() || !pending) {
            pendingCurve = pickOtherDimmingCurve();
            QVERIFY(!pendingCurve.isEmpty());
        }
        applyAndWait();
        if (QTest::currentTestFailed())
            return;
        saveShot(m_window.get(), QStringLiteral("next-apply-") + tag);
        QCOMPARE(treeSelection(), shown);
        expectCurveWrites(shown, pendingCurve);
        QVERIFY(!settingsPage()->hasModifiedProperties());
    }

    // The supply selected with its fixtures (Ctrl+click in the tree) shows
    // the fixtures' values. A new dimming curve cannot be written to them
    // together (the write takes no supply and fixtures in one table, and the
    // supply's own curve was never shown): the banner says so while the
    // field shows it and after Apply, nothing is stored on any device, no
    // write task starts and no datagram reaches the supply. The fixtures
    // alone are then written, the supply's curve untouched.
    void aSupplyWithItsFixturesIsNotWrittenTogether()
    {
        selectPortOneFixtures();
        if (QTest::currentTestFailed())
            return;
        step(QStringLiteral("supply-and-fixtures"));
        QVERIFY(WindowDriver::activate(m_window.get()));
        click(supplyIndex(), Qt::ControlModifier);
        QVERIFY(tree()->selectionModel()->isRowSelected(supplyIndex().row(), supplyIndex().parent()));
        QCOMPARE(treeSelection(), kPortOneFixtures);
        QCOMPARE(settingsPage()->pageMode(), int(SettingsPage::FixtureMode));
        QCOMPARE(pageSerial(), SettingsPage::kMultiple);
        const auto curves = [this] {
            QStringList held{storedProperty(kDimmingCurveRow)};
            for (quint64 serial : kPortOneFixtures) {
                const Light *light = m_window->mapModel()->findLightBySerialNumber(serial);
                held << (light ? light->getProperty(kDimmingCurveRow) : QStringLiteral("no fixture"));
            }
            return held;
        };
        const QStringList before = curves();
        settleAndClear();
        const qsizetype tasks = m_started.count();
        const QString curve = pickOtherDimmingCurve();
        QVERIFY(!curve.isEmpty());
        NotificationBanner *banner = settingsPage()->banner();
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), SettingsPage::kNotWrittenTogetherText);
        QTest::mouseClick(button("pushButtonApply"), Qt::LeftButton);
        saveShot(m_window.get(), QStringLiteral("supply-and-fixtures-refused"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), SettingsPage::kNotWrittenTogetherText);
        QVERIFY(!settingsPage()->hasModifiedProperties());
        QVERIFY(dimmingCurve()->currentText() != curve);
        QTest::qWait(kRefusedWatchMs);
        QCOMPARE(m_started.count(), tasks);
        QCOMPARE(curves(), before);
        QVERIFY2(m_simulator->records().isEmpty(), qPrintable(describeRecords()));

        step(QStringLiteral("fixtures-alone"));
        click(supplyIndex(), Qt::ControlModifier);
        QCOMPARE(treeSelection(), kPortOneFixtures);
        QVERIFY(!tree()->selectionModel()->isRowSelected(supplyIndex().row(), supplyIndex().parent()));
        QVERIFY(m_prompter->unexpected().isEmpty());
        settleAndClear();
        const QString alone = pickOtherDimmingCurve();
        QVERIFY(!alone.isEmpty());
        QVERIFY(!banner->isVisible() || banner->text() != SettingsPage::kNotWrittenTogetherText);
        applyAndWait();
        if (QTest::currentTestFailed())
            return;
        saveShot(m_window.get(), QStringLiteral("fixtures-alone-written"));
        expectCurveWrites(kPortOneFixtures, alone);
        QCOMPARE(curves(), QStringList({before.first(), alone, alone, alone}));
    }
};

QTEST_MAIN(TestSettingsPageLab)
#include "tst_settingspagelab.moc"
