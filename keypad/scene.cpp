/*
 * Keeps a scene's current effect and turns the effect's parameter signal into the scene's own
 * effectParamsChanged. It serializes the effect as compact JSON text.
 */
#include "scene.h"

#include "kalveraeffect.h"

#include <QJsonDocument>

Scene::Scene(QObject *parent) : QObject(parent) {}

Scene::~Scene()
{
    // An effect parented to the scene is deleted with its children; any other effect is deleted
    // here.
    if (m_effect && m_effect->parent() != this)
        m_effect->deleteLater();
}

void Scene::setEffect(KalveraEffect *effect, bool emitChanged)
{
    if (m_effect && m_effect != effect) {
        // Disconnecting first keeps the old effect, which lives until its deferred delete, from
        // signalling this scene.
        disconnect(m_effect, nullptr, this, nullptr);
        m_effect->deleteLater();
    }
    m_effect = effect;
    // Setting the same effect again skips deletion, and UniqueConnection prevents a second
    // connection.
    if (effect)
        connect(effect, &KalveraEffect::effectParamsChanged, this, &Scene::handleEffectParamsChanged,
                Qt::UniqueConnection);
    if (emitChanged)
        Q_EMIT effectChanged(this);
}

void Scene::handleEffectParamsChanged() { Q_EMIT effectParamsChanged(this); }

QJsonObject Scene::toJson() const { return m_effect ? m_effect->toJson() : QJsonObject(); }

QString Scene::toJsonText() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}
