#pragma once

#include "vyrexfirmwareupdateinterface.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class DataSupply;
class NetworkActivity;
class ProgressBarAndLabel;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

// Starts a firmware update through the task bus and shows its progress: one
// row per device the engines report as started, and the engines' status
// lines as an activity log. It follows only the tasks it started (one per
// supply, several may run at once): each row belongs to the task that
// reported it, finish reports match rows by serial value, and when a task
// ends its rows that got no finish report are marked failed, whatever the
// task's result.
// The dialog stays hidden until the first start report and cannot be closed
// until every task it started has ended; then closing accepts it (and
// deletes it).
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(FirmwareUpdateDialog)

public:
    static inline const QString kTitle = QStringLiteral("Firmware update progress");
    static inline const QString kRowPrefix = QStringLiteral("Updating firmware on");
    static inline const QString kInProgressTitle = QStringLiteral("Firmware Update in Progress");
    static inline const QString kInProgressText =
        QStringLiteral("This window cannot be closed while the firmware update is in progress.");
    static inline const QString kActivityLogText = QStringLiteral("Activity log");
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 400;

    // One firmware task per supply, in list order: {IP address: [serial]}, NVU.
    FirmwareUpdateDialog(const QList<DataSupply *> &supplies, const QString &fileName, QWidget *parent = nullptr);
    // One firmware task for the fixtures behind one supply:
    // {supplyAddress: fixtureSerials}, FIXTURE, with the fixtures' device info.
    FirmwareUpdateDialog(const QString &supplyAddress, const QStringList &fixtureSerials, const QString &fileName,
                         const QString &deviceInfo, QWidget *parent = nullptr);
    ~FirmwareUpdateDialog() override;

    // True once every task the dialog started has ended.
    bool isComplete() const { return m_complete; }
    // The progress rows, in the order they were added.
    QList<ProgressBarAndLabel *> rows() const;
    // The ids of the tasks the dialog started.
    QList<int> taskIds() const { return m_taskIds; }
    // The serial texts (as reported) of the rows whose update completed, in
    // the order they completed; still there after the dialog was accepted
    // (while it exists), for a receiver of accepted.
    QStringList updatedSerialNumbers() const { return m_updatedSerials; }

public Q_SLOTS:
    void handleFirmwareUpdateStatus(const QString &status);
    // A state report of one firmware task; reports of other tasks are ignored.
    void handleFirmwareTaskState(int taskID, VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                 const QStringList &serialNumbers);
    // The end of one firmware task with its own result.
    void handleFirmwareTaskEnded(int taskID, bool success);
    // Refused (with a message box) while the update runs; afterwards the rows
    // are released, the log cleared and the dialog accepted.
    void reject() override;

Q_SIGNALS:
    // Relayed to the bus's signal of the same name; no control emits it.
    void signalCancelFirmwareUpdate();

private:
    struct Form
    {
        QGridLayout *gridLayout;
        QScrollArea *scrollArea;
        QWidget *scrollAreaWidgetContents;
        QGridLayout *gridLayout_2;
        QVBoxLayout *itemContainer;
        QLabel *activityLogLabel;
        QPlainTextEdit *logContainer;
    };

    explicit FirmwareUpdateDialog(QWidget *parent);
    void setupForm();
    void startUpdate(const QHash<QString, QStringList> &addresses, int deviceType, const QString &fileName,
                     const QString &text);

    QList<ProgressBarAndLabel *> rowsOfTask(int taskID) const;
    void markComplete(ProgressBarAndLabel *row);

    std::unique_ptr<Form> m_form;
    NetworkActivity *m_networkActivity;
    bool m_complete = false;
    QList<int> m_taskIds;                           // started, in order
    QSet<int> m_endedTasks;
    QStringList m_updatedSerials;
    QHash<const ProgressBarAndLabel *, int> m_rowTasks;   // row -> its task
};
