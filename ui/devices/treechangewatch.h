#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemModel;

// Follows the structure changes of an item model (rows inserted, removed or
// moved, its layout changed, a reset) as one nesting depth, so that whoever
// reads a view's selection of the model can tell a selection change made
// inside such a change (the view's selection model drops the rows that
// leave, or only moves the rows it holds) from one the user made.
//
// It hears of a change's start before the views of the model do, and of
// its end after them: it is created before a view takes the model, and
// `watchEnds` is called once the views have taken it. At `changeFinished`
// the views and their selection models are done with the change.
class TreeChangeWatch : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TreeChangeWatch)

public:
    explicit TreeChangeWatch(QAbstractItemModel *model, QObject *parent = nullptr);

    // Connects the ends of the changes; call it after the views took the
    // model.
    void watchEnds();
    // True from the start of a change to its end (nested changes count as
    // one).
    bool isChanging() const { return m_depth > 0; }

Q_SIGNALS:
    // The outermost change starts: nothing has moved yet.
    void changeStarting();
    // The model is about to reset (also inside another change): its rows
    // and the views' selection of them are still there.
    void resetStarting();
    // The outermost change has finished; `reset` when a reset was part of
    // it.
    void changeFinished(bool reset);

private:
    void start(bool reset);
    void finish();

    QPointer<QAbstractItemModel> m_model;
    int m_depth = 0;
    bool m_reset = false;
};
