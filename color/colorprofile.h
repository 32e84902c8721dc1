#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QStringList>

// One variant of a fixture colour profile: the CIE XYZ of each emitter at
// full level (relative units; only ratios within the profile matter), the
// channel names shown on the n-channel sliders and the gamut triangle of
// primaries 0, 1 and 2. Owned by the profile database; never freed.
class ColorProfile
{
public:
    explicit ColorProfile(int profileIndex) : m_profileIndex(profileIndex) {}
    Q_DISABLE_COPY(ColorProfile)

    const QList<double> &primariesX() const { return m_primariesX; }
    const QList<double> &primariesY() const { return m_primariesY; }
    const QList<double> &primariesZ() const { return m_primariesZ; }
    void setPrimariesX(const QList<double> &values) { m_primariesX = values; }
    void setPrimariesY(const QList<double> &values) { m_primariesY = values; }
    void setPrimariesZ(const QList<double> &values) { m_primariesZ = values; }

    // Number of primaries that have all of X, Y and Z.
    int primaryCount() const;

    QStringList channelNames() const { return m_channelNames; }
    void setChannelNames(const QStringList &names) { m_channelNames = names; }

    int profileIndex() const { return m_profileIndex; }
    QList<QPointF> gamutPoints() const { return m_gamutPoints; }
    QPolygonF gamut() const { return m_gamut; }

    // Recomputes the gamut from the chromaticities of full red, green and
    // blue converted through this profile index.
    void rebuildGamut();

    // True with the point itself when (x, y) lies inside the gamut; false
    // with the nearest point of its edges otherwise.
    bool clampToGamut(double x, double y, double *outX, double *outY) const;

private:
    QList<double> m_primariesX;
    QList<double> m_primariesY;
    QList<double> m_primariesZ;
    QList<QPointF> m_gamutPoints;
    QPolygonF m_gamut;
    int m_profileIndex = 0;
    QStringList m_channelNames;
};
