/*
 * Declares the address page widget and the interface the main window uses. The setters store a
 * model pointer and an active flag. The slots for selections, adding to or removing from the map,
 * and programming results take their arguments and do nothing with them. The signals cover dropped
 * devices, map selection, port changes, pausing or resuming control and programming fixture
 * addresses; no code here emits them.
 */
#pragma once
// Stand-in until the address page is built; see README.md here.

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>

class MapModel;

class AddressPage : public QWidget
{
    Q_OBJECT

public:
    explicit AddressPage(QWidget *parent = nullptr) : QWidget(parent) {}

    // Keeps the pointer as given, null included; the page does not own the model.
    void setMapModel(MapModel *model) { m_model = model; }
    void setActive(bool active) { m_active = active; }
    void clearDmxMap() {}

public Q_SLOTS:
    void handleTreeViewSelectedLightsChanged(QList<quint64>) {}
    void handleTreeViewSelectedDataSupplysChanged(quint64, int) {}
    void handleProgramFixtureAddressesCompleted(bool) {}
    void refreshCurrentPage(QString) {}
    void handleAddSelectionToMap() {}
    void handleAddSelectionAtNextAvailable() {}
    void handleRemoveSelectionFromMap() {}

Q_SIGNALS:
    void signalDeviceItemDropped(QSet<quint64> lights, bool onOff);
    void signalDmxMapSceneSelectionChanged(quint64 dataSupplyID, uchar portNumber, QSet<quint64> lids);
    void signalAddressablePortChanged(quint64 previousCID, quint64 cid, QList<quint8> port);
    void signalPauseDeviceControl(QStringList);
    void signalResumeDeviceControl(QStringList);
    void signalPauseLightControl(QStringList);
    void signalResumeLightControl(QStringList);
    void signalProgramFixtureAddresses(QString ipAddress, QHash<quint64, QString> addressList);
    void signalProgramUSBFixtureAddresses(quint64 usbSerial, QHash<quint64, QString> addressList);

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
};
