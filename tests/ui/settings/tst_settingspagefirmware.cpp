/*
 * Drives the settings page's "Update firmware" button against a map model of two supplies and four
 * lights, with a scripted prompter answering the file and message boxes. A task factory installed
 * once into NetworkActivity records each task request as a TaskCall in m_calls and hands back a
 * FakeDeviceTask, tracked by QPointer in m_tasks. Tests then emit firmware task states through the
 * bus to carry the FirmwareUpdateDialog to completion, and read the page's signalUpdateDeviceState
 * with a spy. init rebuilds the model and page for every test and clears m_calls. cleanup must end
 * every live task and wait for the running update count to reach zero before it deletes the page
 * and model.
 */
#include "settingspage.h"

#include "fakedevicetask.h"
#include "firmwareupdatedialog.h"
#include "networkactivity.h"
#include "programlook.h"
#include "propertyfirmware.h"
#include "scriptedprompter.h"
#include "settingspagetestdata.h"
#include "testpreferences.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace SettingsPageTestData;

// "Update firmware" on the settings page: the file kind, which devices go
// to the firmware dialog and through which supply, and which tree rows are
// marked when the dialog is accepted. The task bus makes fake firmware
// tasks; their reports are emitted by the test.

namespace {

// What one factory call received: the address map, keyed by supply IP and holding serial texts,
// plus the device type and text. For lights, the text is the shared "Device Info" value.
struct TaskCall
{
    QHash<QString, QStringList> addresses;
    DeviceControlTask::DeviceType deviceType;
    QString text;
};

} // namespace

class TestSettingsPageFirmware : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The factory captures this and stays installed for the whole run. m_calls and m_tasks
    // therefore collect every call and task until init or cleanup clears them.
    void initTestCase()
    {
        QVERIFY(applyProgramLook());
        installNetwork();
        NetworkActivity::instance()->setDeviceControlTaskFactory(
            [this](const QHash<QString, QStringList> &addresses, DeviceControlTask::DeviceType deviceType,
                   DeviceControlTask::DeviceControlType controlType, const QStringList &, int,
                   const QHash<QString, QString> &, const QString &text) {
                m_calls.append({addresses, deviceType, text});
                // The counter is pre-incremented and never reset, so task ids run 701, 702, …
                // across the whole run and no id is reused between tests.
                auto *task = new FakeDeviceTask(++m_nextTaskId, controlType, addresses.keys());
                m_tasks.append(task);
                return NetworkActivity::CreatedTask{task, task->taskId()};
            });
    }

    void init()
    {
        m_model = new MapModel;
        const Properties version = {{QStringLiteral("SFT Version"), QStringLiteral("3.1")}};
        addSupply(*m_model, 1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.20"), version);
        addSupply(*m_model, 2, QStringLiteral("Stairs"), QStringLiteral("10.0.0.21"), version);
        const Properties info = {{QStringLiteral("DMX Address"), QStringLiteral("1")},
                                 {QStringLiteral("Device Info"), QStringLiteral("F.0102")},
                                 {QStringLiteral("Firmware Version"), QStringLiteral("1.2")}};
        addLight(*m_model, 11, 1, info);
        addLight(*m_model, 12, 1, info);
        addLight(*m_model, 13, 2, info);
        Properties other = info;
        // Index 1 is the "Device Info" pair, so light 14 differs from light 11 only in its model
        // code (F.0207 against F.0102).
        other[1].second = QStringLiteral("F.0207");
        addLight(*m_model, 14, 1, other);
        m_page = new SettingsPage;
        m_page->setMapModel(m_model);
        m_page->setActive(true);
        m_page->show();
        // Cleared after the page is set up, so m_calls counts only what the test's own click
        // causes.
        m_calls.clear();
    }

    void cleanup()
    {
        // Ending each live task with success lets NetworkActivity's running-update count fall to
        // zero. Tasks already destroyed are null QPointers and are skipped.
        for (const QPointer<FakeDeviceTask> &task : std::as_const(m_tasks)) {
            if (task)
                Q_EMIT task->signalUpdateEnd(task->taskId(), true);
        }
        QTRY_COMPARE(NetworkActivity::instance()->runningFirmwareUpdates(), 0);
        // QTRY_VERIFY spins the event loop until each task is gone, so no task outlives the page
        // and model deleted below.
        for (const QPointer<FakeDeviceTask> &task : std::as_const(m_tasks))
            QTRY_VERIFY(task.isNull());
        m_tasks.clear();
        delete m_page;
        delete m_model;
    }

    // The extension is matched case-insensitively (IMAGE.HEX is accepted) and only the last suffix
    // counts, so image.hex.txt is refused. A name without a suffix is refused too.
    void fileKinds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("uu") << QStringLiteral("/tmp/image.uu") << true;
        QTest::newRow("HEX") << QStringLiteral("/tmp/IMAGE.HEX") << true;
        QTest::newRow("bin") << QStringLiteral("/tmp/image.bin") << true;
        QTest::newRow("hex then txt") << QStringLiteral("/tmp/image.hex.txt") << false;
        QTest::newRow("none") << QStringLiteral("/tmp/image") << false;
    }

    void fileKinds()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, accepted);
        TestPreferences preferences;
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        ScriptedPrompter prompter;
        // The refusal shows a second prompt, a message box, so an Ok answer is scripted for it.
        // Without that answer the box would show up in unexpected().
        prompter.answerFile(QStringLiteral("open"), fileName);
        if (!accepted)
            prompter.answerMessage(QMessageBox::Ok);
        clickUpdate();
        QCOMPARE(prompter.asked().first().title, QStringLiteral("Select firmware file"));
        QCOMPARE(m_calls.size(), accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Firmware Update failed"));
            QCOMPARE(prompter.asked().at(1).text, QStringLiteral("Incorrect file type provided."));
        } else {
            // The accepted file gives exactly one NVU task for the whole supply, keyed by supply
            // 1's IP.
            QCOMPARE(m_calls.first().addresses,
                     (QHash<QString, QStringList>{{QStringLiteral("10.0.0.20"), {QStringLiteral("00120001")}}}));
            QCOMPARE(m_calls.first().deviceType, DeviceControlTask::NVU);
        }
        QVERIFY(prompter.unexpected().isEmpty());
    }

    void cancelledChoiceDoesNothing()
    {
        TestPreferences preferences;
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({1}), {});
        ScriptedPrompter prompter;
        // An empty file name is a cancelled choice: no task is created and no second prompt
        // appears, so asked() stays at one entry.
        prompter.answerFile(QStringLiteral("open"), QString());
        clickUpdate();
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(prompter.asked().size(), 1);
    }

    void lightsOfOneSupplyGoThroughIt()
    {
        TestPreferences preferences;
        // Lights 11 and 12 share supply 1, so one FIXTURE task is created under that supply's IP.
        // It carries their serials in selection order and their common Device Info as text.
        m_page->handleSelectedDevicesChanged({11, 12}, {}, {});
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), QStringLiteral("/tmp/image.uu"));
        clickUpdate();
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().deviceType, DeviceControlTask::FIXTURE);
        QCOMPARE(m_calls.first().addresses.keys(), QStringList({QStringLiteral("10.0.0.20")}));
        QCOMPARE(m_calls.first().addresses.value(QStringLiteral("10.0.0.20")),
                 QStringList({m_model->getLight(11)->getSerialNumberText(),
                              m_model->getLight(12)->getSerialNumberText()}));
        QCOMPARE(m_calls.first().text, QStringLiteral("F.0102"));
    }

    void lightsBehindTwoSuppliesAreRefused()
    {
        TestPreferences preferences;
        // Lights 11 and 13 are behind supplies 1 and 2. The refusal comes only after the file is
        // chosen, so the error is the second prompt.
        m_page->handleSelectedDevicesChanged({11, 13}, {}, {});
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), QStringLiteral("/tmp/image.uu"));
        prompter.answerMessage(QMessageBox::Ok);
        clickUpdate();
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(prompter.asked().at(1).title, QStringLiteral("Firmware Update failed"));
        QCOMPARE(prompter.asked().at(1).text, SettingsPage::kFirmwareSeveralSupplies);
    }

    void lightsOfTwoModelsAreRefused()
    {
        TestPreferences preferences;
        // Lights 11 and 14 share a supply but differ in Device Info, which is the model check.
        m_page->handleSelectedDevicesChanged({11, 14}, {}, {});
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), QStringLiteral("/tmp/image.uu"));
        prompter.answerMessage(QMessageBox::Ok);
        clickUpdate();
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(prompter.asked().at(1).text, SettingsPage::kFirmwareSeveralModels);
    }

    void suppliesWinOverLights()
    {
        TestPreferences preferences;
        // Lights and supplies selected together: the page shows the
        // lights, but the supplies are updated, each by its own task.
        m_page->handleSelectedDevicesChanged({11, 12}, wholeSupplies({1, 2}), {});
        QCOMPARE(m_page->pageMode(), int(SettingsPage::FixtureMode));
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), QStringLiteral("/tmp/image.bin"));
        clickUpdate();
        // Two calls, one per selected supply, and none for the selected lights.
        QCOMPARE(m_calls.size(), 2);
        for (const TaskCall &call : std::as_const(m_calls))
            QCOMPARE(call.deviceType, DeviceControlTask::NVU);
    }

    void acceptedDialogMarksEveryDevice_data()
    {
        QTest::addColumn<QList<quint64>>("lights");
        QTest::addColumn<QList<quint64>>("supplies");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QList<quint64>>("marks");
        // The supply row uses a .bin image and expects supply uids 1 and 2 to be marked. The light
        // row uses .uu and expects light uids 11 and 12.
        QTest::newRow("supplies") << QList<quint64>{} << QList<quint64>{1, 2} << QStringLiteral("/tmp/image.bin")
                                  << QList<quint64>{1, 2};
        QTest::newRow("lights") << QList<quint64>{11, 12} << QList<quint64>{} << QStringLiteral("/tmp/image.uu")
                                << QList<quint64>{11, 12};
    }

    // Accepting the dialog marks every device of the update as one whose
    // task ended (state 2), by its uid: also those whose update failed.
    // Here only the first device of the first task is reported finished;
    // the first task ends with success, any other with failure.
    void acceptedDialogMarksEveryDevice()
    {
        QFETCH(QList<quint64>, lights);
        QFETCH(QList<quint64>, supplies);
        QFETCH(QString, image);
        QFETCH(QList<quint64>, marks);
        TestPreferences preferences;
        FirmwareUpdateDialog *dialog = openFirmwareDialog(lights, supplies, image);
        QVERIFY(dialog);
        QSignalSpy marked(m_page, &SettingsPage::signalUpdateDeviceState);
        NetworkActivity *bus = NetworkActivity::instance();
        const QList<int> ids = dialog->taskIds();
        // The dialog holds one task id per factory call, in the same order, so index i pairs a
        // task id with that call's serials.
        QCOMPARE(ids.size(), m_calls.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Each call here has a single supply key, so the first value is that call's whole
            // serial list.
            const QStringList serials = m_calls.at(i).addresses.values().value(0);
            QVERIFY(!serials.isEmpty());
            Q_EMIT bus->signalFirmwareTaskState(ids.at(i), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED,
                                                serials);
        }
        // Only the first serial of the first task is reported finished. Every other device is left
        // at started.
        Q_EMIT bus->signalFirmwareTaskState(ids.at(0), VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED,
                                            {m_calls.at(0).addresses.values().value(0).first()});
        for (qsizetype i = 0; i < ids.size(); ++i)
            Q_EMIT bus->signalFirmwareTaskEnded(ids.at(i), i == 0);
        QVERIFY(dialog->isComplete());
        // Nothing is marked while the dialog is open; the marks are emitted only when it is closed
        // by reject().
        QCOMPARE(marked.count(), 0);
        dialog->reject();
        QList<QPair<quint64, int>> expected;
        for (quint64 uid : std::as_const(marks))
            expected.append({uid, 2});
        QCOMPARE(markedDevices(marked), expected);
        delete dialog;
    }

    // The devices marked are those the dialog was started for, also when
    // the selection changed while it ran.
    void selectionChangeWhileUpdatingMarksTheStartedDevices()
    {
        TestPreferences preferences;
        FirmwareUpdateDialog *dialog = openFirmwareDialog({}, {1}, QStringLiteral("/tmp/image.bin"));
        QVERIFY(dialog);
        QSignalSpy marked(m_page, &SettingsPage::signalUpdateDeviceState);
        NetworkActivity *bus = NetworkActivity::instance();
        const int id = dialog->taskIds().at(0);
        const QString serial = m_model->getDataSupply(1)->getSerialNumberText();
        Q_EMIT bus->signalFirmwareTaskState(id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, {serial});
        // The selection moves to supply 2 in the middle of the update. The mark below must still
        // name uid 1.
        m_page->handleSelectedDevicesChanged({}, wholeSupplies({2}), {});
        Q_EMIT bus->signalFirmwareTaskState(id, VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, {serial});
        Q_EMIT bus->signalFirmwareTaskEnded(id, true);
        QVERIFY(dialog->isComplete());
        dialog->reject();
        QCOMPARE(markedDevices(marked), (QList<QPair<quint64, int>>{{1, 2}}));
        delete dialog;
    }

private:
    // The (uid, state) pairs of signalUpdateDeviceState, in order.
    static QList<QPair<quint64, int>> markedDevices(const QSignalSpy &marked)
    {
        QList<QPair<quint64, int>> devices;
        for (const QList<QVariant> &arguments : marked)
            devices.append({arguments.at(0).toULongLong(), arguments.at(1).toInt()});
        return devices;
    }

    // Selects the lights and whole supplies, answers the file question with
    // `image` and clicks "Update firmware": the dialog the page opened, kept
    // when it is closed (the test deletes it).
    FirmwareUpdateDialog *openFirmwareDialog(const QList<quint64> &lights, const QList<quint64> &supplies,
                                             const QString &image)
    {
        m_page->handleSelectedDevicesChanged(lights, wholeSupplies(supplies), {});
        ScriptedPrompter prompter;
        prompter.answerFile(QStringLiteral("open"), image);
        clickUpdate();
        // The page parents the dialog, so findChild finds it. When the update is refused there is
        // no dialog and this returns null, which callers check with QVERIFY.
        auto *dialog = m_page->findChild<FirmwareUpdateDialog *>();
        if (dialog)
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        return dialog;
    }

    void clickUpdate()
    {
        // A failed QVERIFY in this helper returns only from the helper. The calling test keeps
        // running after the failure is recorded.
        auto *button = m_page->firmwareRow()->findChild<QPushButton *>();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Cleared in init, so after a click its size is the number of tasks the page asked for.
    QList<TaskCall> m_calls;
    // QPointer lets cleanup tell tasks already destroyed from live ones.
    QList<QPointer<FakeDeviceTask>> m_tasks;
    int m_nextTaskId = 700;
    MapModel *m_model = nullptr;
    SettingsPage *m_page = nullptr;
};

// QTEST_MAIN creates a full application object, which the shown page and dialogs need.
QTEST_MAIN(TestSettingsPageFirmware)
#include "tst_settingspagefirmware.moc"
