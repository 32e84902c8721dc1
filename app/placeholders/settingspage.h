#pragma once
// Stand-in until the settings page is built; see README.md here.

#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

class MapModel;

class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr) : QWidget(parent) {}

    void setMapModel(MapModel *model) { m_model = model; }
    void setActive(bool active) { m_active = active; }
    void hideNotificationBanner() {}

public slots:
    void handleSelectedDevicesChanged(QList<quint64>, QList<std::pair<quint64, int>>, QStringList) {}
    void refreshCurrentPage(QString) {}
    void handleWaitTimer(int, QString) {}
    void handleAddFixturesClicked(bool) {}

private:
    MapModel *m_model = nullptr;
    bool m_active = false;
};
