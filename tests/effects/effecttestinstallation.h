#pragma once

#include "dictionaryresources.h"
#include "effect.h"
#include "group.h"
#include "light.h"
#include "mapmodel.h"
#include "zvcolor.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// A small installation for effect tests: `rows` rows of `perRow` lights.
// Every light has its own single-light group (the model makes it); each row
// is a flat group of them, and the rows group lists the row groups in order,
// so its grid has one row per row. The lights are plain RGB fixtures.
struct EffectTestInstallation
{
    static constexpr quint64 kFirstLightUid = 1000;
    static constexpr quint64 kFirstRowGroupUid = 500000;
    static constexpr quint64 kRowsGroupUid = 900000;

    MapModel model;
    QList<QList<Light *>> rows;

    explicit EffectTestInstallation(int rowCount, int perRow = 1)
    {
        quint64 uid = kFirstLightUid;
        auto *rowsGroup = new Group(1, kRowsGroupUid, QStringLiteral("rows"));
        for (int r = 0; r < rowCount; ++r) {
            auto *rowGroup = new Group(2, kFirstRowGroupUid + quint64(r), QStringLiteral("row %1").arg(r));
            QList<Light *> row;
            for (int i = 0; i < perRow; ++i) {
                auto *light = new Light();
                light->setUid(uid);
                light->updateChannelLayout();
                light->resetFrame();
                model.addLight(light);
                rowGroup->addChild(uid);
                row.append(light);
                ++uid;
            }
            model.addGroup(rowGroup);
            rowsGroup->addChild(rowGroup->getUid());
            rows.append(row);
        }
        model.addGroup(rowsGroup);
    }

    static void registerResources()
    {
        registerDeviceDescriptionResources();
        registerPropertyMapResources();
    }

    Light *light(int row, int i = 0) const { return rows.at(row).at(i); }

    // What the supplies do after writing a frame.
    void resetFrame()
    {
        for (const QList<Light *> &row : std::as_const(rows)) {
            for (Light *light : row)
                light->resetFrame();
        }
    }
};

// Colours as short texts, so that QCOMPARE shows both sides.
inline QString rgbaText(double r, double g, double b, double a)
{
    return QString::asprintf("%.3f %.3f %.3f a%.3f", r, g, b, a);
}

inline QString colorText(const ZVColor &color)
{
    if (!color.isValid())
        return QStringLiteral("invalid");
    double r = 0, g = 0, b = 0, a = 0;
    color.toRgb().getRgbF(&r, &g, &b, &a);
    return rgbaText(r, g, b, a);
}

// Display colours are screen colours: compared in 8-bit steps.
inline QString displayText(double r, double g, double b, double a)
{
    return QStringLiteral("%1 %2 %3 a%4").arg(qRound(r * 255)).arg(qRound(g * 255)).arg(qRound(b * 255)).arg(qRound(a * 255));
}

inline QString colorText(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("invalid");
    return displayText(color.redF(), color.greenF(), color.blueF(), color.alphaF());
}

// What a light that was reset (transparent black) holds after one colour
// was mixed in: the colour weighted by its alpha, with that alpha.
inline QString overResetOutput(double r, double g, double b, double a)
{
    return rgbaText(r * a, g * a, b * a, a);
}

// What a reset light's display colour holds after one display colour was
// mixed in, taken from a reference light that had only that colour.
inline QString overResetDisplay(const QColor &color)
{
    Light reference;
    reference.updateChannelLayout();
    reference.resetFrame();
    reference.mixDisplayColor(color, 0);
    return colorText(reference.getDisplayColor());
}

// Ticks an effect once at start + ms, its clock started at `start`.
inline void tickAt(Effect *effect, const QDateTime &start, qint64 ms, int frame = 0)
{
    effect->setStartTime(start);
    effect->tick(start.addMSecs(ms), frame);
}
