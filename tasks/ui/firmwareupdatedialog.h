#pragma once

#include "vyrexfirmwareupdateinterface.h"

#include <QDialog>
#include <QList>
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
// lines as an activity log. The dialog stays hidden until the first start
// report and cannot be closed until the bus reports the update complete;
// then closing accepts it (and deletes it).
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

    // True once the bus reported the update complete (until a new start).
    bool isComplete() const { return m_complete; }
    // The progress rows, in the order they were added.
    QList<ProgressBarAndLabel *> rows() const;

public Q_SLOTS:
    void handleFirmwareUpdateStatus(const QString &status);
    void handleFirmwareUpdateComplete();
    void handleUpdateFirmwareState(VyrexFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumber);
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

    std::unique_ptr<Form> m_form;
    NetworkActivity *m_networkActivity;
    bool m_complete = false;
};
