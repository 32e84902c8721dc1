#pragma once
// Stand-in until CSV exchange is built; see README.md here. Every operation
// reports failure: nothing is exported or imported yet.

#include <QList>
#include <QObject>
#include <QStringList>

#include <utility>

class MapModel;

class CsvHandler : public QObject
{
    Q_OBJECT

public:
    explicit CsvHandler(MapModel *model) : m_model(model) {}

    bool exportCsv(QString fileName) { Q_UNUSED(fileName) return false; }
    bool exportSelectedCsv(QString fileName, QList<quint64> lights, QList<std::pair<quint64, int>> supplies,
                           QStringList interfaces)
    {
        Q_UNUSED(fileName) Q_UNUSED(lights) Q_UNUSED(supplies) Q_UNUSED(interfaces)
        return false;
    }
    bool exportLightingProfile(QString fileName) { Q_UNUSED(fileName) return false; }
    bool importCsv(QString fileName) { Q_UNUSED(fileName) return false; }

Q_SIGNALS:
    void progressStarted(int minimum, int maximum, QString text);
    void progressUpdated(int value);
    void progressTextChanged(QString text);

private:
    MapModel *m_model;
};
