#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "kalveraeffect.h"

// One keypad scene: the effect its button recalls and the REST path of the
// button document ("/api/v1/button<n>.js"). The scene owns its effect; a
// replaced effect is deleted once control returns to the event loop.
class Scene : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Scene)

public:
    explicit Scene(QObject *parent = nullptr);
    ~Scene() override;

    KalveraEffect *effect() const { return m_effect; }
    void setEffect(KalveraEffect *effect, bool emitChanged = true);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // The effect's button document; an empty object without an effect.
    QJsonObject toJson() const;
    QString toJsonText() const;

public Q_SLOTS:
    void handleEffectParamsChanged();

Q_SIGNALS:
    void effectParamsChanged(Scene *scene);
    void effectChanged(Scene *scene);

private:
    QPointer<KalveraEffect> m_effect;
    QString m_path;
};
