#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The header strip above the main window's pages: what is selected in the
// device tree (an icon, a name and an identifier such as an IP address or a
// serial number, or a one-line summary) and the "Discover fixtures" and
// "Add fixtures" buttons. It holds no model data: the main window fills it
// and chooses which buttons show.
class DeviceInformation : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(DeviceInformation)

public:
    static inline const QString kDiscoverText = QStringLiteral("Discover fixtures");
    static inline const QString kAddFixturesText = QStringLiteral("Add fixtures");
    static constexpr int kMinimumHeight = 60;
    static constexpr QSize kButtonMinimumSize{150, 30};

    explicit DeviceInformation(QWidget *parent = nullptr);
    ~DeviceInformation() override;

    // The device look: icon, name and identifier, all shown.
    void setDevice(const QPixmap &pixmap, const QString &name, const QString &identifier);
    // The summary look: only the name label, holding `text`.
    void setTitle(const QString &text);
    // The name label's text (a device's name or the summary).
    QString getDeviceName() const;
    // The buttons keep what was set last, whatever look follows.
    void setDiscoverButtonVisible(bool visible);
    void setAddFixturesButtonVisible(bool visible);

public Q_SLOTS:
    void discoverPushButtonClicked();
    void addFixturesClicked();
    void removeDeviceAction();

Q_SIGNALS:
    void signalDiscoverFixturesAction(bool);
    void signalAddFixturesClicked(bool);
    // Declared for the main window's wiring; the header never sends it.
    void signalDiscoverAndReadAction(bool);
    void signalRemoveDeviceAction(bool);

private:
    struct Form
    {
        QHBoxLayout *outerLayout;
        QFrame *frame;
        QHBoxLayout *rowLayout;
        QLabel *labelDeviceIcon;
        QLabel *labelDeviceName;
        QLabel *labelDeviceId;
        QPushButton *pushButtonDiscover;
        QPushButton *pushButtonAddFixtures;
    };
    void setupForm();
    QPushButton *addButton(const QString &objectName, const QString &text);

    std::unique_ptr<Form> m_form;
};
