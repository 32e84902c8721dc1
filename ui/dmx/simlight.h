#pragma once

#include "light.h"

#include <QColor>
#include <QObject>
#include <QPointer>

class QGraphicsEllipseItem;
class QGraphicsScene;

// One light of the light simulation: a small ellipse in the simulation's
// scene whose top-left corner stands 10 units right of and below the light's
// map position, filled with the light's current colour on each recolouring.
// The light is watched rather than owned: when it is destroyed the pointer
// is cleared and the mark keeps its last colour until the simulation drops
// it. The mark leaves the scene with this object.
class SimLight : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SimLight)

public:
    // The mark's offset from the light's position.
    static constexpr double kMarkOffset = 10.0;

    SimLight(Light *light, QGraphicsScene *scene, double width, double height);
    ~SimLight() override;

    Light *light() const { return m_light; }
    QGraphicsEllipseItem *mark() const { return m_mark; }

    // Fills the mark with the colour the light shows now.
    void updateColor();
    // Asks the processor to fetch the light's fields that updateColor reads;
    // the recolouring of many marks calls it a few marks ahead.
    void prefetch() const;

    // What of a light's layout and calibration decides how it is drawn.
    struct Calibration
    {
        int colorChannels = 0;
        int ioMode = 0;
        int profileId = 0;
        int ledChemistry = 0;
    };

    // The colour a light is drawn in: its display colour, drawn as a grey
    // level for single-colour-channel lights and for the calibration modes
    // and profiles whose display colour is no true colour; else the swatch
    // colour of its output colour; else an invalid colour.
    static QColor simulatedColor(const QColor &display, const ZVColor &output, const Calibration &calibration);
    static QColor simulatedColor(const Light &light);

public Q_SLOTS:
    void handleUpdatedLightPosition(quint64 uid);

private:
    void placeMark();

    // Cleared by the light's destroyed(); a plain pointer keeps the per-frame
    // recolouring free of the weak-reference look-up.
    Light *m_light = nullptr;
    double m_width;
    double m_height;
    QGraphicsEllipseItem *m_mark = nullptr;
    QPointer<QGraphicsScene> m_scene;
};
