#pragma once

// Acts as the user on the main window in the window tests: clicks a row of a
// view (the device tree) and presses Alt+key on the window, after making it
// the active window as a user's click would; clicks into a field of a page or
// form and types over it.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QString>
#include <QToolBar>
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

// Makes the widget's window the active one, as the user has it while typing,
// and waits until the system says it is.
inline bool activate(QWidget *widget)
{
    QApplication::setActiveWindow(widget->window());
    return QTest::qWaitForWindowActive(widget);
}

// Clicks into an editor (a line edit or a spin box) and replaces its text by
// typing; an empty text leaves it emptied. The click moves the focus, so the
// window must be the active one.
inline void clickAndType(QWidget *editor, const QString &text)
{
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

// Shows a page as the user does: a click on its action's button in the
// window's tool bar "mainToolBar".
inline void showPage(QWidget *window, const char *actionName)
{
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    QVERIFY(bar);
    QWidget *button = bar->widgetForAction(window->findChild<QAction *>(QString::fromLatin1(actionName)));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The rows two levels below `parent` (the fixtures of a supply's ports).
inline int grandchildCount(const QAbstractItemModel *model, const QModelIndex &parent)
{
    int count = 0;
    for (int row = 0; parent.isValid() && row < model->rowCount(parent); ++row)
        count += model->rowCount(model->index(row, 0, parent));
    return count;
}

} // namespace WindowDriver
