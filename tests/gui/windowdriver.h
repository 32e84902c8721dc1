#pragma once

// Acts as the user on the main window in the window tests: clicks a row of a
// view (the device tree) and presses Alt+key on the window, after making it
// the active window as a user's click would.
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace WindowDriver {

// Clicks the centre of the row, scrolled into sight; fails the test, naming
// `what`, when there is no such row.
inline void clickRow(QAbstractItemView *view, const QModelIndex &index, const QString &what = {},
                     Qt::KeyboardModifiers modifiers = {})
{
    QVERIFY2(index.isValid(), qPrintable(what));
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

// The top-level row whose text is `name` (a network entry of the device
// tree), or an invalid index.
inline QModelIndex topRowNamed(const QAbstractItemModel *model, const QString &name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

inline void pressAlt(QWidget *window, Qt::Key key)
{
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, key, Qt::AltModifier);
}

} // namespace WindowDriver
