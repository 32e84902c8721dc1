/*
 * Declares the test page. The setters store the model pointer and the active flag.
 * initializeChannelGrouping and the selection slot do nothing. The signals cover addressable ports
 * and pausing or resuming device control; no code here emits them.
 */
#pragma once
// Stand-in until the test page is built; see README.md here.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

class MapModel;

class TestPage : public QWidget
{
    Q_OBJECT

public:
    explicit TestPage(QWidget *parent = nullptr) : QWidget(parent) {}

    // Stores the pointer as given, null included, unlike the effects and settings pages.
    void setMapModel(MapModel *model) { m_model = model; }
    void setActive(bool active) { m_active = active; }
    void initializeChannelGrouping() {}

public Q_SLOTS:
    void handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                      QList<std::pair<quint64, int>> selectedDataSupplyPorts,
                                      QStringList selectedNetworks)
    {
        Q_UNUSED(selectedLights) Q_UNUSED(selectedDataSupplyPorts) Q_UNUSED(selectedNetworks)
    }

Q_SIGNALS:
    void signalAddressablePortChanged(quint64 cid, QList<quint8> port);
    void signalClearAddressableState();
    void signalPauseDeviceControl(QStringList ipAddresses);
    void signalResumeDeviceControl(QStringList ipAddressList);

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
};
