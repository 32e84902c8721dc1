#pragma once

#include <QAbstractListModel>
#include <QList>

class Scene;

// The keypad's scenes as a list model of eight rows holding Scene pointers;
// rows 0 to 5 belong to keypad buttons 1 to 6. The model re-emits every
// scene's effectParamsChanged and effectChanged. activeSceneIndex and
// activeSceneOff are plain members the keypad communication and the effects
// page read and write.
class SceneModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY(SceneModel)

public:
    static SceneModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // The scene of a row; null outside the list.
    Scene *sceneAt(int row) const;

    int activeSceneIndex = 0;     // -1 when no scene is active
    bool activeSceneOff = false;  // the active scene was switched off

Q_SIGNALS:
    void effectParamsChanged(Scene *scene);
    void effectChanged(Scene *scene);

private:
    SceneModel();

    QList<Scene *> m_scenes;
};
