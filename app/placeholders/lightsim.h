/*
 * Declares the light simulation window as a QDialog. It takes its title from the constructor,
 * keeps the model pointer, ignores the flags argument, and has update and selection slots that do
 * nothing.
 */
#pragma once
// Stand-in until the light simulation is built; see README.md here.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <utility>

class MapModel;

class LightSim : public QDialog
{
    Q_OBJECT

public:
    LightSim(MapModel *model, QWidget *parent, QString title, int flags)
        : QDialog(parent)
        , m_model(model)
    {
        Q_UNUSED(flags)
        setWindowTitle(title);
    }

public Q_SLOTS:
    void updateLights() {}
    void handleSelectedDevicesChanged(QList<quint64>, QList<std::pair<quint64, int>>, QStringList networks)
    {
        Q_UNUSED(networks)
    }

private:
    MapModel *m_model;
};
