/*
 * Provides a process-wide list model whose rows hold Scene pointers. The constructor creates one
 * Scene per row, parents it to the model and wires its two signals to the model's signals of the
 * same names. data returns the row's pointer for any role. setData, insertRows and removeRows
 * change only the pointer list, never the scenes' connections.
 */
#include "scenemodel.h"

#include "keypadconstants.h"
#include "scene.h"

SceneModel *SceneModel::instance()
{
    // Created on the first call and never deleted.
    static SceneModel *const model = new SceneModel;
    return model;
}

SceneModel::SceneModel()
{
    for (int i = 0; i < KeypadConstants::kSceneRows; ++i) {
        auto *scene = new Scene(this);
        connect(scene, &Scene::effectParamsChanged, this, &SceneModel::effectParamsChanged);
        connect(scene, &Scene::effectChanged, this, &SceneModel::effectChanged);
        m_scenes.append(scene);
    }
}

int SceneModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_scenes.size());
}

QVariant SceneModel::data(const QModelIndex &index, int role) const
{
    Q_UNUSED(role)
    if (!index.isValid() || index.row() < 0 || index.row() >= m_scenes.size())
        return {};
    return QVariant::fromValue(m_scenes.at(index.row()));
}

QVariant SceneModel::headerData(int, Qt::Orientation, int) const { return {}; }

bool SceneModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_scenes.size())
        return false;
    // Only the pointer is swapped; the previous scene stays alive and connected, and the new one
    // gets no connection to the model's signals.
    m_scenes[index.row()] = value.value<Scene *>();
    Q_EMIT dataChanged(index, index);
    return true;
}

bool SceneModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Out-of-range rows or a count below 1 change nothing, and the result is true only for count
    // 0: insertRows(3, 0) returns true, insertRows(-1, 2) false.
    if (row < 0 || row > m_scenes.size() || count < 1)
        return count == 0;
    beginInsertRows(parent, row, row + count - 1);
    // New rows hold null pointers until setData fills them, so sceneAt returns null for them.
    m_scenes.insert(row, count, nullptr);
    endInsertRows();
    return true;
}

bool SceneModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // With 8 rows, removeRows(6, 2) removes rows 6 and 7, while removeRows(7, 2) fails because 7 +
    // 2 exceeds 8.
    if (row < 0 || count < 1 || row + count > m_scenes.size())
        return count == 0;
    beginRemoveRows(parent, row, row + count - 1);
    m_scenes.remove(row, count);
    endRemoveRows();
    return true;
}

Scene *SceneModel::sceneAt(int row) const
{
    return row >= 0 && row < m_scenes.size() ? m_scenes.at(row) : nullptr;
}
