// The settings page in the main window against the simulated supply: what a
// supply's "Default Gateway" field shows is checked once, so the banner and
// Apply agree, and the supply receives a Set only for a whole dotted address,
// carrying the number the supply keeps (its first octet in the least
// significant byte); the field then shows what was written. A value the
// device write would refuse (a dotted "Subnet Mask") is refused by the page
// before anything is sent or stored.
#include "notificationbanner.h"
#include "propertylineedit.h"
#include "datasupply.h"
#include "mapmodel.h"
#include "settingspage.h"
#include "solvane.h"

#include "labpeer.h"
#include "mainwindowlab.h"
#include "windowdriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
// The supply's gateway property: its memory-map token, and the value the
// simulated supply starts with (shown as 0.0.0.0).
constexpr quint16 kGatewayToken = 490;
const QString kGatewayRow = QStringLiteral("Default Gateway");
const QString kMaskRow = QStringLiteral("Subnet Mask");
// The message type of a Set, whose body is the token, an unused 16-bit
// field and the 32-bit value, little-endian, after the 12-byte header.
const QString kSetType = QStringLiteral("Set");
constexpr int kHeaderBytes = 12;
constexpr int kSetBodyBytes = 8;
// 10.0.0.1 as the supply keeps it: 10 in the least significant byte.
constexpr quint32 kGatewayNumber = 1u << 24 | 10u;
const QString kWholeGateway = QStringLiteral("10.0.0.1");
// The Set's body for it.
const QByteArray kWholeGatewayBody = QByteArray::fromHex(
    "ea 01"          // token 490: the gateway
    "00 00"          // unused
    "0a 00 00 01");  // 16777226: 10.0.0.1, first octet in the least significant byte
// How long the record is watched for a Set that must not come: as long as an
// apply waits between its writes.
constexpr int kRefusedWatchMs = 3000;
constexpr int kQuietMs = 1000;

struct SetRecord
{
    quint16 token = 0;
    quint32 value = 0;
    QByteArray body;
};

} // namespace

class TestSettingsPageLab : public MainWindowLab::Fixture
{
    Q_OBJECT

public:
    TestSettingsPageLab() : Fixture(kSupplyUid) {}

private:
    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }

    QLineEdit *rowEdit(const QString &name) const
    {
        PropertyWidget *row = settingsPage()->controllerRow(name);
        return row && row->isVisible() ? row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty")) : nullptr;
    }

    QLineEdit *gatewayEdit() const { return rowEdit(kGatewayRow); }

    // The Sets the supply received, as their bytes say.
    QList<SetRecord> sets() const
    {
        QList<SetRecord> found;
        for (const QJsonObject &record : m_simulator->records()) {
            if (record.value(QStringLiteral("dst")).toString() != supplyAddress()
                || record.value(QStringLiteral("type_name")).toString() != kSetType)
                continue;
            const QByteArray datagram = QByteArray::fromHex(record.value(QStringLiteral("hex")).toString().toLatin1());
            if (datagram.size() < kHeaderBytes + kSetBodyBytes)
                continue;
            SetRecord set;
            set.body = datagram.mid(kHeaderBytes, kSetBodyBytes);
            set.token = qFromLittleEndian<quint16>(set.body.constData());
            set.value = qFromLittleEndian<quint32>(set.body.constData() + 4);
            found.append(set);
        }
        return found;
    }

    // Datagrams still on their way from earlier steps settle before the
    // record is cleared.
    void settleAndClear()
    {
        QVERIFY(QTest::qWaitFor(
            [this] {
                const qsizetype before = m_simulator->records().size();
                QTest::qWait(kQuietMs);
                return m_simulator->records().size() == before;
            },
            Lab::kWaitMs));
        m_simulator->clearRecords();
    }

    QString refusal(const QString &typed, const QString &row = kGatewayRow) const
    {
        return SettingsPage::kInvalidValueText.arg(row, typed);
    }

    QString storedProperty(const QString &name) const
    {
        const DataSupply *supply = m_window->mapModel()->getDataSupply(kSupplyUid);
        return supply ? supply->getProperty(name) : QString();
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
        NotificationBanner *banner = settingsPage()->banner();
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        WindowDriver::clickAndType(gateway, typed);
        QTest::keyClick(gateway, Qt::Key_Tab);
        QCOMPARE(gateway->text(), typed);
        // What the banner said while the field showed the text, and after
        // Apply: checked once the record has been watched, so that the
        // bytes the supply received are told first.
        const QString whileShown = banner->isVisible() ? banner->text() : QString();
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        const QString afterApply = banner->isVisible() ? banner->text() : QString();
        const QString shownAfterApply = gateway->text();
        saveShot(m_window.get(), QStringLiteral("gateway-refused-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("Set of token %1 to %2 sent")
                                                    .arg(written.value(0).token)
                                                    .arg(written.value(0).value)));
        QCOMPARE(whileShown, refusal(typed));
        QCOMPARE(afterApply, refusal(typed));
        QCOMPARE(shownAfterApply, QStringLiteral("0.0.0.0"));
    }

    // A whole address is written as the number the supply keeps.
    void aWholeGatewayIsSentAsTheSuppliesNumber()
    {
        step(QStringLiteral("gateway-whole"));
        QLineEdit *gateway = gatewayEdit();
        QVERIFY(gateway);
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        WindowDriver::clickAndType(gateway, kWholeGateway);
        QTest::keyClick(gateway, Qt::Key_Tab);
        QVERIFY(!settingsPage()->banner()->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([this] { return !sets().isEmpty(); }, Lab::kWaitMs), qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().token, kGatewayToken);
        QCOMPARE(written.first().value, kGatewayNumber);
        QCOMPARE(written.first().body.toHex(' '), kWholeGatewayBody.toHex(' '));
        saveShot(m_window.get(), QStringLiteral("gateway-whole-sent"));
    }

    // A gateway typed with leading zeros is written as the whole address
    // without them, and its field then shows what was written.
    void aGatewayWithLeadingZerosShowsWhatWasWritten()
    {
        step(QStringLiteral("gateway-leading-zeros"));
        QLineEdit *gateway = gatewayEdit();
        QVERIFY(gateway);
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        WindowDriver::clickAndType(gateway, QStringLiteral("010.0.0.2"));
        QTest::keyClick(gateway, Qt::Key_Tab);
        QVERIFY(!settingsPage()->banner()->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([this] { return !sets().isEmpty(); }, Lab::kWaitMs), qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().token, kGatewayToken);
        QCOMPARE(written.first().value, 2u << 24 | 10u);
        QCOMPARE(gateway->text(), QStringLiteral("10.0.0.2"));
        saveShot(m_window.get(), QStringLiteral("gateway-leading-zeros-sent"));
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
        NotificationBanner *banner = settingsPage()->banner();
        auto *apply = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
        settleAndClear();
        const QString typed = QStringLiteral("255.255.0.0");
        WindowDriver::clickAndType(mask, typed);
        QTest::keyClick(mask, Qt::Key_Tab);
        QCOMPARE(mask->text(), typed);
        const QString whileShown = banner->isVisible() ? banner->text() : QString();
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        const QString afterApply = banner->isVisible() ? banner->text() : QString();
        saveShot(m_window.get(), QStringLiteral("mask-refused"));
        QTest::qWait(kRefusedWatchMs);
        QVERIFY(waitForTasks());
        const QList<SetRecord> written = sets();
        QVERIFY2(written.isEmpty(), qPrintable(QStringLiteral("Set of token %1 to %2 sent")
                                                    .arg(written.value(0).token)
                                                    .arg(written.value(0).value)));
        QCOMPARE(storedProperty(kMaskRow), stored);
        QCOMPARE(whileShown, refusal(typed, kMaskRow));
        QCOMPARE(afterApply, refusal(typed, kMaskRow));
        QCOMPARE(mask->text(), shown);
    }
};

QTEST_MAIN(TestSettingsPageLab)
#include "tst_settingspagelab.moc"
