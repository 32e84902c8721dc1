// The firmware-update dialog as a user meets it, inside the network lab: the
// dialog starts a real firmware task through the task bus, the task's TFTP
// engine uploads an image to the simulated supply (tests/peers/vyrexsim), and
// the dialog follows the bus's reports until its row reads "Update complete"
// (or "Update failed!" for a supply that never answers); Escape is refused
// while the update runs and closes the dialog afterwards.
#include "firmwarelabsupply.h"

#include "datasupply.h"
#include "firmwareupdatedialog.h"
#include "modelconstants.h"
#include "networkactivity.h"
#include "progressbarandlabel.h"
#include "screenshot.h"
#include "taskuiprompt.h"

#include <QHostAddress>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

class tst_FirmwareUpdateDialogLab : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FirmwareLabSupply> m_supply;
    int m_stateTimeoutMs = FirmwareLabSupply::kStateTimeoutMs;

private Q_SLOTS:
    void initTestCase()
    {
        m_supply = std::make_unique<FirmwareLabSupply>();
        const QString problem = m_supply->setUp();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The bus makes real device-control tasks, over the lab supply's services.
        NetworkActivity::instance()->setDeviceControlTaskFactory(
            [this](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
                   DeviceControlTask::DeviceControlType controlType, const QStringList &categories,
                   int propertyListId, const QHash<QString, QString> &properties, const QString &text) {
                auto *task = new DeviceControlTask(addresses, text, deviceType, controlType, categories,
                                                   propertyListId, properties, m_supply->services(m_stateTimeoutMs));
                return NetworkActivity::CreatedTask{task, task->getTaskId()};
            });
    }

    void cleanup()
    {
        TaskUiPrompt::setCriticalHandler({});
        m_supply->stopSimulator();
    }

    void cleanupTestCase() { m_supply.reset(); }

    void updateWithTheDialogOpen_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<int>("stateTimeoutMs");
        QTest::addColumn<int>("idleMs");
        // The answering supply runs at the engine's own schedule: the user
        // interface thread paints the dialog while the transfer runs.
        QTest::newRow("answering supply") << false << QStringLiteral("Update complete ") << 100
                                          << int(TFTPFirmwareUpdateInterface::kStateTimeoutMs) << 5000;
        QTest::newRow("silent supply") << true << QStringLiteral("Update failed! ") << 0
                                       << FirmwareLabSupply::kStateTimeoutMs << FirmwareLabSupply::kIdleMs;
    }

    void updateWithTheDialogOpen()
    {
        QFETCH(bool, silent);
        QFETCH(QString, rowText);
        QFETCH(int, barValue);
        QFETCH(int, stateTimeoutMs);
        QFETCH(int, idleMs);
        m_stateTimeoutMs = stateTimeoutMs;
        QStringList prompts;
        TaskUiPrompt::setCriticalHandler(
            [&prompts](QWidget *, const QString &title, const QString &, QMessageBox::StandardButtons) {
                prompts << title;
                return QMessageBox::Ok;
            });
        const QString address = FirmwareLabSupply::address();
        const QString serial = FirmwareLabSupply::kSupplySerial;
        QVERIFY(m_supply->startSimulator(silent, idleMs));
        DataSupply supply(ModelConstants::kModeVyrexUnicast);
        supply.setIpAddress(QHostAddress(address));
        supply.setSerialNumber(serialNumberFromString(serial));
        QCOMPARE(supply.getSerialNumberText(), serial);

        QPointer<FirmwareUpdateDialog> dialog = new FirmwareUpdateDialog({&supply}, m_supply->imagePath());
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        // The engine's start report shows the dialog with the supply's row.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), Lab::kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->rows().size(), 1);
        ProgressBarAndLabel *row = dialog->rows().first();
        auto *label = row->findChild<QLabel *>(QStringLiteral("firmwareUpdateStatusLabel"));
        QCOMPARE(row->serialNumber(), serial);
        saveShot(dialog, silent ? QStringLiteral("firmware-lab-silent-updating")
                                : QStringLiteral("firmware-lab-updating"));
        if (!dialog->isComplete()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            QCOMPARE(prompts, QStringList{FirmwareUpdateDialog::kInProgressTitle});
            QVERIFY(dialog->isVisible());
        }

        QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), FirmwareLabSupply::kRunTimeoutMs);
        QCOMPARE(label->text(), rowText + serial);
        QCOMPARE(row->isDone(), !silent);
        auto *bar = row->findChild<QProgressBar *>(QStringLiteral("firmwareUpdateProgressBar"));
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), barValue);
        const QString log = dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"))->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("Status: Start")), qPrintable(log));
        saveShot(dialog, silent ? QStringLiteral("firmware-lab-silent-ended") : QStringLiteral("firmware-lab-complete"));

        // The bus frees the update's slot once the task reports its end.
        QTRY_COMPARE_WITH_TIMEOUT(NetworkActivity::instance()->runningFirmwareUpdates(), 0, Lab::kWaitMs);
        const int promptsBefore = prompts.size();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(prompts.size(), promptsBefore);
        QCOMPARE(accepted.count(), 1);
        QTRY_VERIFY(dialog.isNull());
    }
};

QTEST_MAIN(tst_FirmwareUpdateDialogLab)
#include "tst_firmwareupdatedialoglab.moc"
