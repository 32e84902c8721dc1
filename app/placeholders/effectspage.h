/*
 * Declares the effects page. The setters record the model, the active flag and the frame rate. The
 * selection and discovery slots accept their arguments without using them. The signals cover
 * compiled properties, addressable ports and pausing or resuming control; no code here emits them.
 */
#pragma once
// Stand-in until the effects page is built; see README.md here.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

class MapModel;

class EffectsPage : public QWidget
{
    Q_OBJECT

public:
    explicit EffectsPage(QWidget *parent = nullptr) : QWidget(parent) {}

    // A null model is ignored and the last non-null one stays, whereas the address and test pages
    // store null as given.
    void setMapModel(MapModel *model)
    {
        if (model)
            m_model = model;
    }
    void setActive(bool active) { m_active = active; }
    // quint8 limits the rate to 0..255 frames per second.
    void setFrameRate(quint8 framesPerSecond) { m_frameRate = framesPerSecond; }
    void stopEffectEngine(bool stop) { Q_UNUSED(stop) }

public Q_SLOTS:
    void handleSelectedDevicesChanged(QList<quint64> lights, QList<std::pair<quint64, int>> controllers,
                                      QStringList networks)
    {
        Q_UNUSED(lights) Q_UNUSED(controllers) Q_UNUSED(networks)
    }
    void refreshCurrentPage() {}
    void handleDiscoveryOnSelectedEnd(bool active) { Q_UNUSED(active) }

Q_SIGNALS:
    void signalPropertiesCompiled();
    void signalAddressablePortChanged(quint64 cid, QList<quint8> port);
    void signalClearAddressableState();
    void signalPauseDeviceControl(QStringList ipAddresses);
    void signalResumeDeviceControl(QStringList ipAddressList);
    void signalPauseLightControl(QStringList ipAddresses);
    void signalResumeLightControl(QStringList ipAddressList);

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
    quint8 m_frameRate = 0;
};
