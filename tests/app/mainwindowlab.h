#pragma once

// What the lab tests of the main window share: the program's look, rows of
// the device tree by device uid, the page shown, the wait until every device
// task started so far has ended, and discovering the lab's supply with its
// fixtures.
#include "devicemanagementwidget.h"
#include "devicemodel.h"
#include "devicesortfilterproxymodel.h"
#include "labpeer.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "startup.h"
#include "windowdriver.h"

#include <QAction>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

namespace MainWindowLab {

// The program's fonts and style sheet, as it applies them at start, so the
// screenshots show what a user sees.
inline bool applyProgramLook()
{
    loadApplicationFonts(AppResources::kFontFolder);
    return applyStyleSheet(AppResources::kStyleSheet);
}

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

// Discovers the supply on the lab's first network and then its fixtures as a
// user does (Alt+E on the network's row, Alt+L on the supply) and waits until
// the tree lists `fixtures` fixtures under the supply and every task started
// has ended. `step` names the step for a failure screenshot; a failed check
// returns early, so the caller tests QTest::currentTestFailed().
inline void discoverSupplyAndFixtures(Solvane *window, QString &step, quint64 supplyUid, int fixtures,
                                      const QSignalSpy &started, const QSignalSpy &ended)
{
    QTreeView *tree = window->devicePanel()->getTreeView();
    const auto supply = [&] { return rowOf(window, supplyUid); };
    const auto fixtureCount = [&] { return WindowDriver::grandchildCount(tree->model(), supply()); };
    const auto enter = [&](const char *name) {
        step = QString::fromLatin1(name);
        qInfo("step: %s", name);
    };

    enter("discover");
    WindowDriver::clickRow(tree, WindowDriver::topRowNamed(tree->model(), Lab::env(QStringLiteral("NET0_IFACE"))),
                           step);
    WindowDriver::pressAlt(window, Qt::Key_E);
    QVERIFY(QTest::qWaitFor([&] { return supply().isValid(); }, Lab::kWaitMs * 2));
    QVERIFY(waitForTasks(started, ended));

    enter("discover-fixtures");
    WindowDriver::clickRow(tree, supply(), step);
    WindowDriver::pressAlt(window, Qt::Key_L);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     window->devicePanel()->expandAll();
                     return fixtureCount() == fixtures;
                 },
                 Lab::kWaitMs * 2),
             qPrintable(QStringLiteral("fixtures %1").arg(fixtureCount())));
    QVERIFY(waitForTasks(started, ended));
}

} // namespace MainWindowLab
