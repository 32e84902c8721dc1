/*
 * Declares the device information header. setDevice and setTitle both write the one name that
 * getDeviceName returns. The pixmap, the third string and the button visibility flags are ignored.
 * Each of the three slots emits its matching signal with true.
 */
#pragma once
// Stand-in until the information header is built; see README.md here.

#include <QPixmap>
#include <QWidget>

class DeviceInformation : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceInformation(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("DeviceInformation"));
    }

    // Only the name is kept, so a later setTitle replaces it, and a later setDevice replaces a
    // title.
    void setDevice(const QPixmap &, const QString &name, const QString &) { m_name = name; }
    void setTitle(const QString &text) { m_name = text; }
    QString getDeviceName() const { return m_name; }
    void setDiscoverButtonVisible(bool) {}
    void setAddFixturesButtonVisible(bool) {}

public Q_SLOTS:
    void discoverPushButtonClicked() { Q_EMIT signalDiscoverFixturesAction(true); }
    void addFixturesClicked() { Q_EMIT signalAddFixturesClicked(true); }
    void removeDeviceAction() { Q_EMIT signalRemoveDeviceAction(true); }

Q_SIGNALS:
    void signalDiscoverFixturesAction(bool);
    void signalAddFixturesClicked(bool);
    void signalDiscoverAndReadAction(bool);
    void signalRemoveDeviceAction(bool);

private:
    QString m_name;
};
