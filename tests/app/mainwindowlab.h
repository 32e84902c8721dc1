#pragma once

// What the lab tests of the main window share: rows of the device tree by
// device uid, the page shown, and the wait until every device task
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

inline int currentPage(const Solvane *window)
{
    return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex();
}

inline bool waitForTasks(const QSignalSpy &started, const QSignalSpy &ended)
{
    return QTest::qWaitFor([&] { return started.count() > 0 && ended.count() == started.count(); },
                           Lab::kWaitMs * 4);
}

} // namespace MainWindowLab
