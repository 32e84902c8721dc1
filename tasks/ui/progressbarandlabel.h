#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QProgressBar;

// One device's row in the firmware-update dialog: a status line with the
// device's serial number, a status icon and a progress bar that is busy
// while the update runs and full (or empty) when it has ended.
class ProgressBarAndLabel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ProgressBarAndLabel)

public:
    static inline const QString kUpdatingText = QStringLiteral("Updating firmware");
    static inline const QString kCompleteText = QStringLiteral("Update complete");
    static inline const QString kFailedText = QStringLiteral("Update failed!");
    static constexpr int kStatusIconSize = 20;

    explicit ProgressBarAndLabel(QWidget *parent = nullptr);
    ~ProgressBarAndLabel() override;

    // Status line prefix + " " + serialNumber; keeps serialNumber.
    void setup(const QString &prefix, const QString &serialNumber);
    // Busy bar, "Updating firmware <serial>".
    void setUpdating();
    // Done; full bar, "Update complete <serial>" and the ok icon.
    void setComplete();
    // Empty bar, "Update failed! <serial>" and the failure icon; the done
    // flag stays as it was.
    void setFailed();

    bool isDone() const { return m_done; }
    QString serialNumber() const { return m_serialNumber; }

private:
    struct Form
    {
        QGridLayout *gridLayout;
        QLabel *firmwareUpdateStatusLabel;
        QLabel *iconStatus;
        QProgressBar *firmwareUpdateProgressBar;
    };
    void setupForm();
    void setStatus(const QString &text, const QString &iconPath);

    std::unique_ptr<Form> m_form;
    QString m_serialNumber;
    bool m_done = false;
};
