/*
 * Turns an item model's "about to" and finished structure signals into one nesting depth. The
 * constructor connects every start signal, and a reset start also raises resetStarting. watchEnds
 * connects the matching end signals later, so that they reach this object after the views. start
 * counts up and emits changeStarting only at depth 0. finish counts down and emits changeFinished
 * at depth 0, carrying whether any reset happened inside the change.
 */
#include "treechangewatch.h"

#include <QAbstractItemModel>

TreeChangeWatch::TreeChangeWatch(QAbstractItemModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Every start except the model reset counts as a change that is not a reset.
    const auto rows = [this] { start(false); };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, rows);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, rows);
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, rows);
    connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, rows);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, rows);
    connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, rows);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, rows);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { start(true); });
}

void TreeChangeWatch::watchEnds()
{
    // m_model is a QPointer, so a model already destroyed connects nothing.
    if (!m_model)
        return;
    const auto end = [this] { finish(); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, end);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, end);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, end);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, end);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, end);
    connect(m_model, &QAbstractItemModel::columnsMoved, this, end);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, end);
    connect(m_model, &QAbstractItemModel::modelReset, this, end);
}

void TreeChangeWatch::start(bool reset)
{
    // The post-increment makes only the outermost start clear the reset flag and announce the
    // change.
    if (m_depth++ == 0) {
        m_reset = false;
        Q_EMIT changeStarting();
    }
    // A reset nested in another change still sets the flag, and it stays set until the outermost
    // finish reports it.
    if (reset) {
        m_reset = true;
        Q_EMIT resetStarting();
    }
}

void TreeChangeWatch::finish()
{
    // An end whose start came before the watch existed is not counted.
    if (m_depth == 0 || --m_depth > 0)
        return;
    // For example, depths 2 and 1 give no signal on their finish; the drop to 0 emits once.
    Q_EMIT changeFinished(m_reset);
}
