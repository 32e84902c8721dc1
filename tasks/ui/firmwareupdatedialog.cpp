/*
 * Runs firmware updates through the shared NetworkActivity and shows their progress. Each
 * constructor starts one or more device-control tasks and keeps their ids, and every handler
 * ignores signals for other ids. A task's start report shows the dialog and adds a progress row
 * for each reported serial, tied to the task in m_rowTasks. A finish report marks matching rows
 * complete, and the task's end marks its remaining rows failed. Status messages are appended to
 * the read-only log, and closing is refused until every started task has ended.
 */
#include "firmwareupdatedialog.h"

#include "datasupply.h"
#include "networkactivity.h"
#include "progressbarandlabel.h"
#include "taskicons.h"
#include "tasksuilog.h"
#include "taskuiprompt.h"
#include "vyrexidentifier.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

FirmwareUpdateDialog::FirmwareUpdateDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
{
    registerTaskIconResources();
    setupForm();
    // A title bar with only a close button, kept above other windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    // The dialog deletes itself once closed, including when reject finishes through accept.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Set after setupForm, which sets a placeholder title of its own, so this is the one shown.
    setWindowTitle(kTitle);

    m_networkActivity = NetworkActivity::instance();
    connect(m_networkActivity, &NetworkActivity::signalFirmwareUpdateStatus, this,
            &FirmwareUpdateDialog::handleFirmwareUpdateStatus);
    connect(m_networkActivity, &NetworkActivity::signalFirmwareTaskState, this,
            &FirmwareUpdateDialog::handleFirmwareTaskState);
    connect(m_networkActivity, &NetworkActivity::signalFirmwareTaskEnded, this,
            &FirmwareUpdateDialog::handleFirmwareTaskEnded);
    // A cancel request from the dialog is re-emitted as NetworkActivity's own signal.
    connect(this, &FirmwareUpdateDialog::signalCancelFirmwareUpdate, m_networkActivity,
            &NetworkActivity::signalCancelFirmwareUpdate);
}

FirmwareUpdateDialog::FirmwareUpdateDialog(const QList<DataSupply *> &supplies, const QString &fileName,
                                           QWidget *parent)
    : FirmwareUpdateDialog(parent)
{
    // One task is started per supply, each addressed to that supply's IP address and serial
    // number.
    for (DataSupply *supply : supplies) {
        const QHash<QString, QStringList> addresses{{supply->getIpAddress(), {supply->getSerialNumberText()}}};
        qCDebug(lcTasksUi) << "FirmwareUpdateDialog" << addresses;
        startUpdate(addresses, DeviceControlTask::NVU, fileName, QString());
    }
    // No task started (no supply, or the bus is quitting): nothing is in
    // progress that closing must wait for.
    m_complete = m_taskIds.isEmpty();
}

FirmwareUpdateDialog::FirmwareUpdateDialog(const QString &supplyAddress, const QStringList &fixtureSerials,
                                           const QString &fileName, const QString &deviceInfo, QWidget *parent)
    : FirmwareUpdateDialog(parent)
{
    // A single task covers all the fixture serials behind one supply address.
    startUpdate({{supplyAddress, fixtureSerials}}, DeviceControlTask::FIXTURE, fileName, deviceInfo);
    m_complete = m_taskIds.isEmpty();
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

void FirmwareUpdateDialog::setupForm()
{
    setObjectName(QStringLiteral("FirmwareUpdateDialog"));
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Dialog"));

    Form &form = *m_form;
    form.gridLayout = new QGridLayout(this);
    form.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    form.scrollArea = new QScrollArea(this);
    form.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    form.scrollArea->setWidgetResizable(true);
    form.scrollAreaWidgetContents = new QWidget();
    form.scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    form.scrollAreaWidgetContents->setGeometry(QRect(0, 0, 776, 376));
    form.gridLayout_2 = new QGridLayout(form.scrollAreaWidgetContents);
    form.gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // The progress rows are added to this layout, and rows() reads them back from it.
    form.itemContainer = new QVBoxLayout();
    form.itemContainer->setObjectName(QStringLiteral("itemContainer"));
    form.gridLayout_2->addLayout(form.itemContainer, 0, 0);
    form.activityLogLabel = new QLabel(form.scrollAreaWidgetContents);
    form.activityLogLabel->setObjectName(QStringLiteral("activityLogLabel"));
    form.activityLogLabel->setTextFormat(Qt::AutoText);
    form.activityLogLabel->setScaledContents(false);
    form.activityLogLabel->setText(kActivityLogText);
    form.gridLayout_2->addWidget(form.activityLogLabel, 1, 0);
    form.logContainer = new QPlainTextEdit(form.scrollAreaWidgetContents);
    form.logContainer->setObjectName(QStringLiteral("logContainer"));
    form.logContainer->setReadOnly(true);
    form.gridLayout_2->addWidget(form.logContainer, 2, 0);
    form.scrollArea->setWidget(form.scrollAreaWidgetContents);
    form.gridLayout->addWidget(form.scrollArea, 0, 0);
}

void FirmwareUpdateDialog::startUpdate(const QHash<QString, QStringList> &addresses, int deviceType,
                                       const QString &fileName, const QString &text)
{
    const int id = m_networkActivity->addDeviceControlTask(
        addresses, static_cast<DeviceControlTask::DeviceType>(deviceType), DeviceControlTask::FIRMWARE_UPDATE,
        {fileName}, 0, {}, text);
    // A bus that is quitting starts no task: there is no end to wait for.
    if (id != NetworkActivity::kNoTask)
        m_taskIds.append(id);
}

QList<ProgressBarAndLabel *> FirmwareUpdateDialog::rows() const
{
    QList<ProgressBarAndLabel *> result;
    // Layout items whose widget is not a progress row, or which have no widget, are skipped.
    for (int i = 0; i < m_form->itemContainer->count(); ++i) {
        if (auto *row = qobject_cast<ProgressBarAndLabel *>(m_form->itemContainer->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void FirmwareUpdateDialog::handleFirmwareUpdateStatus(const QString &status)
{
    qCInfo(lcTasksUi).noquote() << status;
    m_form->logContainer->appendPlainText(status);
}

QList<ProgressBarAndLabel *> FirmwareUpdateDialog::rowsOfTask(int taskID) const
{
    QList<ProgressBarAndLabel *> result;
    for (ProgressBarAndLabel *row : rows()) {
        // Rows missing from the map get -1, which matches no task id.
        if (m_rowTasks.value(row, -1) == taskID)
            result.append(row);
    }
    return result;
}

void FirmwareUpdateDialog::markComplete(ProgressBarAndLabel *row)
{
    // A row that is already done is left alone, so its serial is added to m_updatedSerials at most
    // once through this method.
    if (row->isDone())
        return;
    row->setComplete();
    m_updatedSerials.append(row->serialNumber());
}

void FirmwareUpdateDialog::handleFirmwareTaskState(int taskID, VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                                   const QStringList &serialNumbers)
{
    // NetworkActivity is shared, so reports about other tasks also arrive here and are dropped.
    if (!m_taskIds.contains(taskID))
        return;
    if (state == VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED) {
        // The dialog first becomes visible when a task reports that its update has started.
        show();
        for (const QString &serial : serialNumbers) {
            auto *row = new ProgressBarAndLabel();
            row->setup(kRowPrefix, serial);
            m_form->itemContainer->addWidget(row);
            m_rowTasks.insert(row, taskID);
            row->setUpdating();
        }
    } else if (state == VyrexFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED) {
        // Serials by value: the engines may leave out the colons of the
        // 48-bit form, leading zeros or the letter case of the row's text.
        for (ProgressBarAndLabel *row : rowsOfTask(taskID)) {
            for (const QString &serial : serialNumbers) {
                // A row is marked from its first matching serial, and the inner loop then stops.
                if (isSameSerialNumber(row->serialNumber(), serial)) {
                    markComplete(row);
                    break;
                }
            }
        }
    }
}

void FirmwareUpdateDialog::handleFirmwareTaskEnded(int taskID, bool success)
{
    // Repeated end reports are ignored, so m_endedTasks counts each task once.
    if (!m_taskIds.contains(taskID) || m_endedTasks.contains(taskID))
        return;
    m_endedTasks.insert(taskID);
    // A failure is never left unseen: the log says why, even when no device
    // was reported as started.
    if (!success && isHidden())
        show();
    // Only a finish report confirms a device: whatever the task's result,
    // its rows that never got one have failed.
    for (ProgressBarAndLabel *row : rowsOfTask(taskID)) {
        if (!row->isDone())
            row->setFailed();
    }
    // Example: with three tasks started and two ended this is false, and the third end makes it
    // true.
    m_complete = m_endedTasks.size() == m_taskIds.size();
}

void FirmwareUpdateDialog::reject()
{
    // QDialog sends both the close button and Escape here, so neither can close the dialog while
    // tasks are running.
    if (!m_complete) {
        TaskUiPrompt::critical(this, kInProgressTitle, kInProgressText, QMessageBox::Ok);
        return;
    }
    // Rows are taken out of the layout and deleted later, so a signal still being handled cannot
    // reach a deleted row.
    for (ProgressBarAndLabel *row : rows()) {
        m_form->itemContainer->removeWidget(row);
        row->deleteLater();
    }
    m_rowTasks.clear();
    m_form->logContainer->clear();
    // Finishes through accept, so the dialog closes with an accepted result.
    accept();
}
