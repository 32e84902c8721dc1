#pragma once
// Stand-in until the settings page is built; see README.md here. It holds
// no property changes, so it never asks to keep the user on the page.

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class MapModel;

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr) : QWidget(parent) {}

    void setMapModel(MapModel *model)
    {
        if (model)
            m_model = model;
    }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool applyProperties() { return false; }
    void undoProperties() {}
    bool hasModifiedProperties() const { return false; }
    bool checkForUnsavedChanges() { return true; }
    void hideNotificationBanner() {}

public Q_SLOTS:
    void handleSelectedDevicesChanged(QList<quint64> selectedLights,
                                      QList<QPair<quint64, int>> selectedDataSupplyPorts,
                                      QList<QString> selectedNetworks)
    {
        Q_UNUSED(selectedLights) Q_UNUSED(selectedDataSupplyPorts) Q_UNUSED(selectedNetworks)
    }
    void handleCancelButtonPressed() {}
    void handleAddFixturesClicked(bool) {}
    void handleWaitTimer(int msecs, QString message) { Q_UNUSED(msecs) Q_UNUSED(message) }
    void refreshCurrentPage() {}

Q_SIGNALS:
    void signalAddButtonClicked();

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
};
