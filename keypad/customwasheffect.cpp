/*
 * A colour wash whose colours are a list of colour texts, converted to and from the keypad's
 * numbered colour arrays through KalveraColor, while the base ColorWashEffect handles the shared
 * wash fields.
 */
#include "customwasheffect.h"

#include "kalveracolor.h"
#include "keypadconstants.h"

#include <QJsonArray>

using namespace KeypadConstants;

namespace {
const QString kCount = QStringLiteral("num-custom-colors");
const QString kWidth = QStringLiteral("width");

// Keys run custom-color-0, custom-color-1 and so on.
QString colorKey(int i) { return QStringLiteral("custom-color-%1").arg(i); }

// One custom colour: [h, s, v, x, y] or [h, s, v]; any other form is an
// invalid colour (empty text).
QString colorText(const QJsonArray &values)
{
    if (values.size() == 5)
        return KalveraColor::toColor(values.at(0), values.at(1), values.at(2), values.at(3), values.at(4))
            .toString();
    if (values.size() == 3)
        return KalveraColor::toColor(values.at(0), values.at(1), values.at(2)).toString();
    // A value that is not an array reads as an empty array and ends up here.
    return ZVColor().toString();
}
} // namespace

CustomWashEffect::CustomWashEffect(QObject *parent)
    : ColorWashEffect(parent, CustomWash), m_colors{QStringLiteral("#ff0000"), QStringLiteral("#00ff00")}
{
}

void CustomWashEffect::setColorList(const QStringList &colors)
{
    // An equal list emits nothing.
    if (colors == m_colors)
        return;
    m_colors = colors;
    Q_EMIT colorListChanged();
    Q_EMIT effectParamsChanged();
}

void CustomWashEffect::fromJson(const QJsonObject &object)
{
    ColorWashEffect::fromJson(object);
    // A document without the count leaves the list empty rather than holding the two defaults.
    m_colors.clear();
    if (!object.contains(kCount))
        return;
    const int count = KalveraColor::clampedInt(object.value(kCount), 0, kMaxCustomColors);
    for (int i = 0; i < count; ++i) {
        const QString key = colorKey(i);
        // Missing keys are skipped, so the list may hold fewer colours than the count.
        if (object.contains(key))
            m_colors.append(colorText(object.value(key).toArray()));
    }
}

QJsonObject CustomWashEffect::toJson() const
{
    QJsonObject object = washJson();
    object.insert(kWidth, qBound(kWidthMin, width(), kWidthMax));
    // Colours past kMaxCustomColors are not written: eight colours with a limit of six give keys
    // 0..5 and a count of 6.
    const int count = qBound(0, int(m_colors.size()), kMaxCustomColors);
    object.insert(kCount, count);
    for (int i = 0; i < count; ++i)
        object.insert(colorKey(i), KalveraColor::toArray(m_colors.at(i)));
    return object;
}
