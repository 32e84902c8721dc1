#pragma once

// What the lab tests of the settings page in the main window share, against
// the simulated supply of the window tests' device file: its fixtures, the
// page's rows and the header, the tree's selection, the question about
// unapplied edits and its answers, the Sets and the EEPROM writes the supply
// received, a dimming curve picked and applied.
#include "datasupply.h"
#include "deviceitem.h"
#include "light.h"
#include "mapmodel.h"
#include "notificationbanner.h"
#include "propertylineedit.h"
#include "propertyspinbox.h"
#include "propertytext.h"
#include "selectionsummary.h"
#include "settingspage.h"
#include "solvane.h"

#include "labpeer.h"
#include "mainwindowlab.h"
#include "windowdriver.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <algorithm>

namespace SettingsPageLab {

constexpr quint64 kSupplyUid = 0x00120001;
constexpr int kFixtureCount = 4;
// The message type of a Set, whose body is the token, an unused 16-bit
// field and the 32-bit value, little-endian, after the 12-byte header.
inline const QString kSetType = QStringLiteral("Set");
constexpr int kHeaderBytes = 12;
constexpr int kSetBodyBytes = 8;
// How long the record is watched for a write that must not come: as long as
// an apply waits between its writes.
constexpr int kRefusedWatchMs = 3000;
constexpr int kQuietMs = 1000;

// The fixtures of the supply's first port, at DMX addresses that differ
// (the page's "DMX Address" shows "--" for the three), and the fixture of
// its second port.
inline const QList<quint64> kPortOneFixtures = {0x000D0001, 0x000D0002, 0x000D0003};
constexpr quint64 kPortTwoFixture = 0x000E0001;
inline const QString kDimmingCurveRow = QStringLiteral("Dimming Curve");
// The fixtures keep their dimming curve in EEPROM byte 67, as the curve's
// number in the property map.
constexpr int kCurveEeprom = 67;
inline const QHash<QString, int> kCurveNumbers = {{QStringLiteral("Linear"), 1}, {QStringLiteral("Tungsten"), 3}};
// The answers to the question: its two buttons, and Escape.
constexpr int kClearChanges = 0;
constexpr int kApplyChanges = 1;
constexpr int kEscape = -1;
inline const QString kQuestionText = QStringLiteral(
    "Changes made on devices (#) have not been applied and will be lost. Do you want to apply your changes?");

// What the light output hears of fixtures that left the selection: uids
// by their supply's address.
using ByAddress = QHash<QString, QList<quint64>>;

struct SetRecord
{
    quint16 token = 0;
    quint32 value = 0;
    QByteArray body;
};

// The main window on the simulated supply, and the steps a user takes on
// its settings page.
class Fixture : public MainWindowLab::Fixture
{
protected:
    Fixture() : MainWindowLab::Fixture(kSupplyUid) {}

    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }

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

    QPushButton *button(const char *name) const { return m_window->findChild<QPushButton *>(QString::fromLatin1(name)); }

    QModelIndex fixtureIndex(quint64 serial) const
    {
        const Light *light = m_window->mapModel()->findLightBySerialNumber(serial);
        return light ? MainWindowLab::rowOf(m_window.get(), light->getUid()) : QModelIndex();
    }

    // The fixtures the tree shows selected, by serial, in ascending order.
    QList<quint64> treeSelection() const
    {
        QList<quint64> serials;
        const auto *sorted = m_window->devicePanel()->getProxyModel();
        for (const QModelIndex &row : tree()->selectionModel()->selectedRows()) {
            const QModelIndex source = sorted->mapToSource(row);
            if (source.data(ItemTypeRole).toInt() != DeviceItemType::Fixture)
                continue;
            if (const Light *light = m_window->mapModel()->getLight(source.data(IdRole).toULongLong()))
                serials << light->getSerialNumber();
        }
        std::sort(serials.begin(), serials.end());
        return serials;
    }

    // What the header above the page says: the device's name and its
    // serial (or the count of a selection).
    QString header() const
    {
        return m_window->findChild<QLabel *>(QStringLiteral("labelDeviceName"))->text() + QLatin1Char('|')
            + m_window->findChild<QLabel *>(QStringLiteral("labelDeviceId"))->text();
    }

    QString pageSerial() const { return settingsPage()->fixtureSerialRow()->value(); }

    QSpinBox *dmxSpin() const { return settingsPage()->dmxAddressRow()->findChild<QSpinBox *>(QStringLiteral("spinBoxProperty")); }

    QComboBox *dimmingCurve() const
    {
        PropertyWidget *row = settingsPage()->fixtureRow(kDimmingCurveRow);
        return row && row->isVisible() ? row->findChild<QComboBox *>() : nullptr;
    }

    // The EEPROM bytes the supply was told to write into fixtures, by the
    // fixture's serial, as "address=value".
    QMap<quint64, QStringList> eepromWrites() const
    {
        QMap<quint64, QStringList> writes;
        for (const EepromWrite &write : eepromWriteRecords())
            writes[write.serial] << QStringLiteral("%1=%2").arg(write.address).arg(write.value);
        return writes;
    }

    // Every device property write that reached the supply: Sets and EEPROM
    // writes, told by kind.
    QString writesReceived() const
    {
        QStringList texts;
        const QMap<quint64, QStringList> eeprom = eepromWrites();
        for (auto it = eeprom.cbegin(); it != eeprom.cend(); ++it)
            texts << QStringLiteral("%1: %2").arg(it.key(), 8, 16, QLatin1Char('0')).arg(it.value().join(u' '));
        for (const SetRecord &set : sets())
            texts << QStringLiteral("Set %1=%2").arg(set.token).arg(set.value);
        return texts.join(QStringLiteral("; "));
    }

    // The three fixtures of the first port selected in the tree (a click,
    // then Ctrl+clicks), their properties read (Alt+D), the page clean.
    void selectPortOneFixtures()
    {
        step(QStringLiteral("select-three"));
        click(fixtureIndex(kPortOneFixtures.at(0)));
        for (qsizetype i = 1; i < kPortOneFixtures.size(); ++i)
            click(fixtureIndex(kPortOneFixtures.at(i)), Qt::ControlModifier);
        QCOMPARE(treeSelection(), kPortOneFixtures);
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
        QVERIFY(waitForTasks());
        QVERIFY(QTest::qWaitFor([this] { return dimmingCurve() != nullptr; }, Lab::kWaitMs));
        QCOMPARE(pageSerial(), SettingsPage::kMultiple);
        QCOMPARE(dmxSpin()->text(), SettingsPage::kNoValue);
        QVERIFY(!settingsPage()->hasModifiedProperties());
    }

    // Picks a dimming curve other than the one shown with the arrow keys on
    // the combo box; the name picked.
    QString pickOtherDimmingCurve()
    {
        QComboBox *combo = dimmingCurve();
        if (!combo)
            return {};
        const QString name = combo->currentText() == QLatin1String("Tungsten") ? QStringLiteral("Linear")
                                                                               : QStringLiteral("Tungsten");
        const Qt::Key key = combo->findText(name) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
        for (int i = 0; i < combo->count() && combo->currentText() != name; ++i)
            QTest::keyClick(combo, key);
        return combo->currentText() == name ? name : QString();
    }

    // The supply was told to write `curve` into the fixtures `serials` (its
    // one EEPROM byte each) and nothing else: no other byte, fixture or Set.
    void expectCurveWrites(const QList<quint64> &serials, const QString &curve) const
    {
        QMap<quint64, QStringList> expected;
        for (quint64 serial : serials)
            expected.insert(serial, {QStringLiteral("%1=%2").arg(kCurveEeprom).arg(kCurveNumbers.value(curve))});
        QVERIFY2(eepromWrites() == expected && sets().isEmpty(), qPrintable(writesReceived()));
    }

    // Applies with the window's Apply button and waits until the writes
    // have reached the supply.
    void applyAndWait()
    {
        QPushButton *apply = button("pushButtonApply");
        QVERIFY(apply->isVisible());
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([this] { return !eepromWrites().isEmpty(); }, Lab::kWaitMs * 2),
                 qPrintable(describeRecords()));
        QVERIFY(waitForTasks());
        QTest::qWait(kQuietMs);
    }

    QLineEdit *searchEdit() const { return m_window->findChild<QLineEdit *>(QStringLiteral("lineEditSearch")); }

    // Types `text` into the search field above the tree over what it
    // showed; an empty text clears it.
    void typeSearch(const QString &text)
    {
        QVERIFY(WindowDriver::activate(m_window.get()));
        WindowDriver::clickAndType(searchEdit(), text);
        QCOMPARE(searchEdit()->text(), text);
    }

    // What the header names for a selection of the lab's fixtures (by
    // serial), as shownHeader() reads it.
    QString expectedHeader(const QList<quint64> &serials) const
    {
        if (serials.size() > 1)
            return SelectionSummary::kFixturesSelected.arg(serials.size());
        const Light *light = serials.isEmpty() ? nullptr : m_window->mapModel()->findLightBySerialNumber(serials.first());
        return light ? light->getName() + QLatin1Char('|') + light->getSerialNumberText() : QString();
    }

    // The header as shown: the name, and the serial when it shows one.
    QString shownHeader() const
    {
        const auto *id = m_window->findChild<QLabel *>(QStringLiteral("labelDeviceId"));
        const QString name = m_window->findChild<QLabel *>(QStringLiteral("labelDeviceName"))->text();
        return id->isHidden() ? name : name + QLatin1Char('|') + id->text();
    }

    // What the page's serial row shows for a selection of fixtures.
    QString expectedSerial(const QList<quint64> &serials) const
    {
        if (serials.size() > 1)
            return SettingsPage::kMultiple;
        const Light *light = serials.isEmpty() ? nullptr : m_window->mapModel()->findLightBySerialNumber(serials.first());
        return light ? light->getSerialNumberText() : QString();
    }

    // The fixtures selected in the tree (a click, then Ctrl+clicks) and
    // read (Alt+D); the page shows them, clean.
    void selectAndRead(const QList<quint64> &serials)
    {
        step(QStringLiteral("select-%1").arg(serials.size()));
        click(fixtureIndex(serials.first()));
        for (qsizetype i = 1; i < serials.size(); ++i)
            click(fixtureIndex(serials.at(i)), Qt::ControlModifier);
        QCOMPARE(treeSelection(), serials);
        const qsizetype before = m_started.count();
        press(Qt::Key_D);
        QVERIFY(QTest::qWaitFor([&] { return m_started.count() > before; }, Lab::kWaitMs));
        QVERIFY(waitForTasks());
        QVERIFY(QTest::qWaitFor([this] { return dimmingCurve() != nullptr; }, Lab::kWaitMs));
        QCOMPARE(pageSerial(), expectedSerial(serials));
        QCOMPARE(shownHeader(), expectedHeader(serials));
        QVERIFY(!settingsPage()->hasModifiedProperties());
    }

    // The page, the tree and the header name `serials`, and the button bar
    // offers Apply and Clear changes exactly while an edit is pending.
    void expectOneSelection(const QList<quint64> &serials, bool pending)
    {
        QCOMPARE(treeSelection(), serials);
        QCOMPARE(shownHeader(), expectedHeader(serials));
        QCOMPARE(pageSerial(), expectedSerial(serials));
        QList<quint64> windowLights;
        for (quint64 uid : m_window->selectedLights()) {
            if (const Light *light = m_window->mapModel()->getLight(uid))
                windowLights << light->getSerialNumber();
        }
        std::sort(windowLights.begin(), windowLights.end());
        QCOMPARE(windowLights, serials);
        QCOMPARE(settingsPage()->hasModifiedProperties(), pending);
        QCOMPARE(button("pushButtonApply")->isVisible(), pending);
        QCOMPARE(button("pushButtonUndo")->isVisible(), pending);
    }

    // A fixture as the banner names it: its name and serial.
    QString deviceLabel(quint64 serial) const
    {
        const Light *light = m_window->mapModel()->findLightBySerialNumber(serial);
        return light ? QStringLiteral("%1 (%2)").arg(light->getName(), light->getSerialNumberText()) : QString();
    }

    // Every fixture the light output was told had left the selection, by
    // address, each once, in ascending order.
    static ByAddress heardLeaving(const QSignalSpy &deselected)
    {
        QHash<QString, QSet<quint64>> heard;
        for (const QList<QVariant> &call : deselected) {
            const ByAddress byAddress = call.first().value<ByAddress>();
            for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it) {
                if (!it.value().isEmpty())
                    heard[it.key()].unite(QSet<quint64>(it.value().cbegin(), it.value().cend()));
            }
        }
        ByAddress sorted;
        for (auto it = heard.cbegin(); it != heard.cend(); ++it) {
            QList<quint64> uids(it.value().cbegin(), it.value().cend());
            std::sort(uids.begin(), uids.end());
            sorted.insert(it.key(), uids);
        }
        return sorted;
    }

    // The page, the tree and the window name `serials` (nothing: the page
    // is empty and shows no pending edit).
    void expectSettled(const QList<quint64> &serials, bool pending)
    {
        if (!serials.isEmpty()) {
            expectOneSelection(serials, pending);
            return;
        }
        QCOMPARE(treeSelection(), serials);
        QVERIFY(m_window->selectedLights().isEmpty());
        QCOMPARE(settingsPage()->hasModifiedProperties(), pending);
        QCOMPARE(settingsPage()->pageMode(), int(SettingsPage::EmptyMode));
        QVERIFY(!button("pushButtonApply")->isVisible());
    }

    // The fixtures the supply has, discovered again when one left the
    // model (Alt+L on the supply).
    void discoverMissingFixtures()
    {
        const auto present = [this] {
            return std::all_of(kPortOneFixtures.cbegin(), kPortOneFixtures.cend(),
                               [this](quint64 serial) { return fixtureIndex(serial).isValid(); })
                   && fixtureIndex(kPortTwoFixture).isValid();
        };
        if (present())
            return;
        step(QStringLiteral("discover-again"));
        click(supplyIndex());
        press(Qt::Key_L);
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_window->devicePanel()->expandAll();
                return present();
            },
            Lab::kWaitMs * 2));
        QVERIFY(waitForTasks());
    }
};

} // namespace SettingsPageLab
