// The interface rows of the device tree in the main window, inside the lab:
// the lab's interfaces in address order and the two fixed rows, refreshes
// that keep selection and expansion, and a vanished address whose row goes
// on the next refresh (the selection of the rows that stay stays), and an interface whose address changes keeps its
// row with the new address. Run once with two lab networks and once with none.
#include "deviceitem.h"
#include "logfile.h"
#include "solvane.h"
#include "solvaneresources.h"
#include "solvaneversion.h"
#include "startup.h"

#include "screenshot.h"
#include "scriptedprompter.h"
#include "testpreferences.h"

#include <QAction>
#include <QDockWidget>
#include <QProcess>
#include <QTest>
#include <QTreeView>

namespace {

// The top-level rows as the tree shows them: interfaces by address, the
// two fixed rows (no address) after them.
QStringList topRows(const QTreeView *tree)
{
    const QAbstractItemModel *model = tree->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

QModelIndex topRow(const QTreeView *tree, const QString &name)
{
    for (int row = 0; row < tree->model()->rowCount(); ++row) {
        const QModelIndex index = tree->model()->index(row, 0);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

int labNets()
{
    return qEnvironmentVariableIntValue("LAB_NETS");
}

} // namespace

class TestNetworkEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(SolvaneVersion::kOrganisationName);
        QCoreApplication::setApplicationName(SolvaneVersion::kProductName);
        loadApplicationFonts(AppResources::kFontFolder);
        QVERIFY(applyStyleSheet(AppResources::kStyleSheet));
    }
    void cleanup() { LogFile::resetForTest(); }
    void rowsFollowInterfaces();
};

void TestNetworkEntries::rowsFollowInterfaces()
{
    TestPreferences preferences;
    ScriptedPrompter prompter;
    Solvane window;
    window.show();
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("treeViewDevices"));
    QVERIFY(tree);
    QWidget *dock = window.findChild<QDockWidget *>(QStringLiteral("dockWidgetDevices"))->widget();
    const QStringList fixed{Solvane::kOfflineMappingEntry, Solvane::kUsbDevicesEntry};
    QAction *refresh = window.findChild<QAction *>(QStringLiteral("actionScanInterfaces"));
    QVERIFY(refresh);
    if (labNets() == 0) {
        QCOMPARE(topRows(tree), fixed);
        refresh->trigger();
        QCOMPARE(topRows(tree), fixed);
        saveShot(dock, QStringLiteral("no-interfaces"));
        return;
    }
    QCOMPARE(labNets(), 2);
    QCOMPARE(topRows(tree), QStringList({QStringLiteral("lab0"), QStringLiteral("lab1")}) + fixed);
    saveShot(dock, QStringLiteral("lab-interfaces"));

    // Two refreshes with nothing changed keep selection and expansion.
    const QModelIndex lab1 = topRow(tree, QStringLiteral("lab1"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(lab1).center());
    tree->setExpanded(topRow(tree, QStringLiteral("lab0")), true);
    const auto selectedNames = [tree] {
        QStringList names;
        for (const QModelIndex &index : tree->selectionModel()->selectedRows())
            names << index.data().toString();
        return names;
    };
    QCOMPARE(selectedNames(), QStringList{QStringLiteral("lab1")});
    refresh->trigger();
    refresh->trigger();
    QCOMPARE(topRows(tree), QStringList({QStringLiteral("lab0"), QStringLiteral("lab1")}) + fixed);
    QCOMPARE(selectedNames(), QStringList{QStringLiteral("lab1")});
    QVERIFY(tree->isExpanded(topRow(tree, QStringLiteral("lab0"))));

    // The second network loses its address: its row goes on the next
    // refresh. The first network's row, selected, stays selected in the tree
    // and in the window, although the view forgets its selection when a row
    // goes.
    const QModelIndex lab0 = topRow(tree, QStringLiteral("lab0"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(lab0).center());
    QCOMPARE(selectedNames(), QStringList{QStringLiteral("lab0")});
    QCOMPARE(window.selectedNetworks(), QStringList{qEnvironmentVariable("LAB_NET0_ADDR")});
    const QString address = qEnvironmentVariable("LAB_NET1_ADDR") + QStringLiteral("/24");
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("del"), address,
                                                      QStringLiteral("dev"), QStringLiteral("lab1")}),
             0);
    refresh->trigger();
    QCOMPARE(topRows(tree), QStringList{QStringLiteral("lab0")} + fixed);
    QCOMPARE(selectedNames(), QStringList{QStringLiteral("lab0")});
    QCOMPARE(window.selectedNetworks(), QStringList{qEnvironmentVariable("LAB_NET0_ADDR")});
    saveShot(dock, QStringLiteral("lab1-removed"));

    // The first network changes its address: its row stays, selected rows
    // and all, and carries the new address.
    const QString oldAddress = qEnvironmentVariable("LAB_NET0_ADDR");
    const QString newAddress = oldAddress.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".200");
    QCOMPARE(topRow(tree, QStringLiteral("lab0")).data(IpAddressRole).toString(), oldAddress);
    const auto ipAddr = [](const QString &verb, const QString &address) {
        return QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), verb, address + QStringLiteral("/24"),
                                                        QStringLiteral("dev"), QStringLiteral("lab0")});
    };
    QCOMPARE(ipAddr(QStringLiteral("del"), oldAddress), 0);
    QCOMPARE(ipAddr(QStringLiteral("add"), newAddress), 0);
    refresh->trigger();
    QCOMPARE(topRows(tree), QStringList{QStringLiteral("lab0")} + fixed);
    QCOMPARE(topRow(tree, QStringLiteral("lab0")).data(IpAddressRole).toString(), newAddress);
}

QTEST_MAIN(TestNetworkEntries)
#include "tst_networkentries.moc"
