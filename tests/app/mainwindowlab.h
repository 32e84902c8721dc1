#pragma once

// What the lab tests of the main window share: rows of the device tree by
// device uid or network name, the page shown, a page shown as the user
// shows it (its toolbar button), and the wait until every device task
// started so far has ended.
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "labpeer.h"
#include "solvane.h"

#include <QAction>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

namespace MainWindowLab {

// The tree row of a supply or fixture, through the panel's proxy.
inline QModelIndex rowOf(const Solvane *window, quint64 uid)
{
    return window->devicePanel()->getProxyModel()->mapFromSource(
        window->devicePanel()->getDeviceModel()->findIndexById(uid));
}

inline QModelIndex networkRow(const Solvane *window, const QString &name)
{
    const QAbstractItemModel *proxy = window->devicePanel()->getTreeView()->model();
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

inline int currentPage(const Solvane *window)
{
    return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
}

inline void showPage(const Solvane *window, const char *actionName)
{
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    QWidget *button = bar->widgetForAction(window->findChild<QAction *>(QString::fromLatin1(actionName)));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline bool waitForTasks(const QSignalSpy &started, const QSignalSpy &ended)
{
    return QTest::qWaitFor([&] { return started.count() > 0 && ended.count() == started.count(); },
                           Lab::kWaitMs * 4);
}

} // namespace MainWindowLab
