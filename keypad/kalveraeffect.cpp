#include "kalveraeffect.h"

#include <QDebug>

KalveraEffect::KalveraEffect(QObject *parent, int type) : QObject(parent), m_effectType(type) {}

QString KalveraEffect::effectTypeName(int type)
{
    switch (type) {
    case FixedColor:
        return tr("Fixed Color");
    case VariableColor:
        return tr("Variable Color");
    case ColorWash:
        return tr("Color Wash");
    case RainbowWash:
        return tr("Rainbow Wash");
    case CustomWash:
        return tr("Custom Wash");
    case RandomColor:
        return tr("Random Color");
    default:
        qDebug().nospace().noquote() << Q_FUNC_INFO << ": reached default case in switch. passed value is "
                                     << type;
        return tr("undefined");
    }
}

QString KalveraEffect::effectJsonName(int type)
{
    switch (type) {
    case FixedColor:
        return QStringLiteral("fixed-color");
    case VariableColor:
        return QStringLiteral("variable-color");
    case ColorWash:
        return QStringLiteral("color-wash");
    case RainbowWash:
        return QStringLiteral("chasing-rainbow");
    case CustomWash:
        return QStringLiteral("custom-wash");
    case RandomColor:
        return QStringLiteral("random-color");
    default:
        return {};
    }
}

QJsonObject KalveraEffect::namedObject() const
{
    return QJsonObject{{QStringLiteral("effect_name"), effectJsonName(m_effectType)}};
}
