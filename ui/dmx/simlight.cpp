#include "simlight.h"

#include "light.h"
#include "swatchhelpers.h"

#include <QBrush>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>

namespace {

// Weights of red, green and blue in the grey level, out of kGreyDivisor.
constexpr int kRedWeight = 11;
constexpr int kGreenWeight = 16;
constexpr int kBlueWeight = 5;
constexpr int kGreyDivisor = 32;
constexpr int kOpaque = 255;
// Calibration input/output modes whose grey level uses half the green.
constexpr int kHalfGreenModeA = 16;
constexpr int kHalfGreenModeB = 20;
// The calibration profile and LED chemistry drawn as plain grey.
constexpr int kGreyProfileId = 26;
constexpr int kGreyChemistry = 15;

QColor greyLevel(int level)
{
    return QColor(level, level, level, kOpaque);
}

QColor grey(const QColor &c)
{
    return greyLevel((kRedWeight * c.red() + kGreenWeight * c.green() + kBlueWeight * c.blue()) / kGreyDivisor);
}

QColor halfGreenGrey(const QColor &c)
{
    const int h = c.green() / 2;
    return greyLevel((kGreenWeight * h + kBlueWeight * std::max(c.blue(), h) + kRedWeight * std::max(c.red(), h))
                     / kGreyDivisor);
}

QColor displayedColor(const QColor &c, const ZVColor &output, const SimLight::Calibration &calibration)
{
    if (calibration.colorChannels == 1)
        return grey(c);
    if (calibration.ioMode == kHalfGreenModeA || calibration.ioMode == kHalfGreenModeB)
        return output.spec() == ZVColor::Yxy ? c : halfGreenGrey(c);
    if (calibration.profileId == kGreyProfileId || calibration.ledChemistry == kGreyChemistry)
        return output.spec() == ZVColor::Yxy ? c : grey(c);
    return c;
}

} // namespace

SimLight::SimLight(Light *light, QGraphicsScene *scene, double width, double height)
    : m_light(light)
    , m_width(width)
    , m_height(height)
    , m_scene(scene)
{
    connect(light, &Light::updatedLightPosition, this, &SimLight::handleUpdatedLightPosition);
    connect(light, &QObject::destroyed, this, [this] { m_light = nullptr; });
    m_mark = new QGraphicsEllipseItem(0, 0, int(width), int(height));
    // A one-pixel outline at every zoom: a pen scaled with the view would
    // grow past the fitted scene and cut the outer marks off.
    QPen outline(Qt::black);
    outline.setCosmetic(true);
    m_mark->setPen(outline);
    m_mark->setBrush(QBrush(Qt::black, Qt::SolidPattern));
    placeMark();
    scene->addItem(m_mark);
    m_mark->setVisible(true);
}

SimLight::~SimLight()
{
    // A scene that went first took the mark with it.
    if (m_scene)
        delete m_mark;
}

void SimLight::placeMark()
{
    if (!m_light)
        return;
    const LightPosition position = m_light->getPosition();
    m_mark->setPos(position.x + kMarkOffset, position.y + kMarkOffset);
}

void SimLight::handleUpdatedLightPosition(quint64)
{
    placeMark();
}

QColor SimLight::simulatedColor(const QColor &display, const ZVColor &output, const Calibration &calibration)
{
    if (display.isValid())
        return displayedColor(display, output, calibration);
    if (output.isValid())
        return swatchColor(output);
    return {};
}

QColor SimLight::simulatedColor(const Light &light)
{
    // A light that gets no data (channels outside the universe, a supply
    // whose frames leave it out) is shown dark, as the fixture stays.
    if (light.darkReason() != Light::DarkReason::None)
        return QColor(Qt::black);
    const Calibration calibration{light.getColorChannelCount(), light.getTonalockIoMode(),
                                  light.getTonalockProfileId(), light.getLedChemistry()};
    return simulatedColor(light.getDisplayColor(), light.getColor(), calibration);
}

void SimLight::prefetch() const
{
    __builtin_prefetch(m_mark);
    if (!m_light)
        return;
    // The colour and the layout fields lie apart in the light: fetch all of it.
    constexpr size_t kCacheLine = 64;
    const char *bytes = reinterpret_cast<const char *>(m_light);
    for (size_t offset = 0; offset < sizeof(Light); offset += kCacheLine)
        __builtin_prefetch(bytes + offset);
}

void SimLight::updateColor()
{
    if (!m_light)
        return;
    // The pen is black and the mark visible from construction on, and
    // nothing else changes them: setting them again would touch every mark's
    // scene data on every recolouring. (setBrush itself skips a colour that
    // stayed.)
    m_mark->setBrush(QBrush(simulatedColor(*m_light), Qt::SolidPattern));
}
