#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The firmware version of the selection with the button that starts a
// firmware update. Not an editable row: it holds no value of its own.
class PropertyFirmware : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyFirmware)

public:
    static inline const QString kLabel = QStringLiteral("Firmware Version");
    static inline const QString kButtonText = QStringLiteral("Update firmware");

    explicit PropertyFirmware(QWidget *parent = nullptr);
    ~PropertyFirmware() override;

    void setVersion(const QString &text);
    QString version() const;

public Q_SLOTS:
    void onButtonClicked(bool);

Q_SIGNALS:
    void signalButtonClicked();

private:
    QLabel *m_version;
    QPushButton *m_button;
};
