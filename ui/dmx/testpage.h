#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>

class DmxMapScene;
class MapModel;
class NetworkActivity;
class NotificationBanner;
class QLabel;
class QSpinBox;

// Page 2 of the main window: drives the 512 channels of one universe by
// hand. The channels stand on a DMX map in test mode, grouped as fixtures of
// 1 to 12 channels; the user selects cells, sets a level per position of a
// group and a common brightness, and every change builds the 512-byte frame
// and hands it to the light-control task, which sends the last frame every
// 25 ms while this page is current. The page follows the device tree's
// selection: the supply ports it drives get their device tasks paused while
// the page is current and are marked addressable in the tree. A selection
// without ports shows a notice instead of the map.
class TestPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TestPage)

public:
    using PortSet = QSet<QPair<quint64, int>>;

    static inline const QString kNoOutputText = QStringLiteral("Selected item(s) have no output channels.");
    static inline const QString kOutputPausedText =
        QStringLiteral("Light output to the devices on the network has been paused: the channels set here are not "
                       "sent. It can be re-enabled from the Network menu (Resume Light Output).");
    static constexpr int kChannelPositions = 12;
    static constexpr int kBrightnessMax = 100;
    static constexpr int kLevelMax = 255;

    explicit TestPage(QWidget *parent = nullptr);
    ~TestPage() override;

    void setMapModel(MapModel *model);
    void setActive(bool active);
    void initializeChannelGrouping();
    virtual void focusMapView(bool focus);

    // State for the main window and tests.
    bool isActive() const { return m_active; }
    PortSet outputPorts() const { return m_outputPorts; }
    QByteArray frame() const { return m_frame; }
    DmxMapScene *scene() const { return m_scene; }
    NotificationBanner *banner() const { return m_banner; }

public Q_SLOTS:
    void handleAllOnButtonClicked();
    void handleAllOffButtonClicked();
    void handleDmxValueSliderValueChanged(int value);
    void handleDmxValueSpinBoxValueChanged(int value);
    void handleZoomComboBoxCurrentIndexChanged(int index);
    void handleChannelsComboBoxCurrentIndexChanged(int index);
    void handleSendUpdate();
    void handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                      QList<std::pair<quint64, int>> selectedDataSupplyPorts,
                                      QStringList selectedNetworks);
    void handleChannelSpinBoxesChanged(int value);
    void handleEnableResetButton(bool enable);
    void handleDmxOutputChanged();
    // Light output switched on or off: while it is off the banner says so
    // above the map, which stays usable.
    void handleLightOutputToggled(bool on);
    void doZoomIn();
    void doZoomOut();
    void doZoom100();

Q_SIGNALS:
    void bufferUpdated(const uchar *dmxValues, int bufferSize);
    void signalChannelSpinBoxChanged(quint32 channel, quint32 value);
    void signalChannelWidthChanged(int width);
    void signalBrightnessChanged(double brightness);
    void signalResetAllChannelsClicked();
    void signalPauseDeviceControl(QStringList ipAddresses);
    void signalResumeDeviceControl(QStringList ipAddressList = {});
    void signalAddressablePortChanged(quint64 cid, QList<quint8> port);
    void signalClearAddressableState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Form;

    void setupForm();
    void connectForm();
    void setupChannelControls();
    void sendFrame();
    void sendFrameUnlessBulk();
    void setAllSelected(bool selected);
    PortSet collectPorts(const QList<quint64> &lights, const QList<std::pair<quint64, int>> &supplyPorts,
                         const QStringList &networks) const;
    void addSupplyPorts(quint64 uid, PortSet &ports) const;
    QStringList addressesOf(const PortSet &ports) const;
    void announceAddressablePorts();
    void showNoOutputNotice(bool show);
    void updateBanner();
    // Shows the level boxes of positions 0..index, hides the others.
    void showChannelControls(int index);
    // The channel grouping of the combo box entry `index`, without moving
    // the keyboard focus.
    void applyChannelWidth(int index);
    QList<QWidget *> noticeHiddenWidgets() const;

    std::unique_ptr<Form> m_form;
    DmxMapScene *m_scene = nullptr;
    bool m_bulk = false;
    QByteArray m_frame;
    MapModel *m_model = nullptr;
    PortSet m_outputPorts;
    QHash<int, QPair<QLabel *, QSpinBox *>> m_channelControls;
    NetworkActivity *m_activity = nullptr;
    bool m_groupingApplied = false;
    bool m_active = false;
    NotificationBanner *m_banner = nullptr;
    bool m_noOutput = false;
};
