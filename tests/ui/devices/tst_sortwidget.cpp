// The sort row above the device tree: the texts of its menu button and
// submenus, the (kind, role) pairs it sends, the order box and the result
// label.
#include "programlook.h"
#include "deviceitem.h"
#include "screenshot.h"
#include "sortwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>

namespace {

using Pair = QPair<int, int>;

// Flattens each recorded signalSortRoleChanged emission into a (kind, role) pair from its first
// two arguments as ints, so a whole sequence of emissions can be checked with one QCOMPARE.
QList<Pair> pairs(const QSignalSpy &spy)
{
    QList<Pair> out;
    for (const QList<QVariant> &arguments : spy)
        out << Pair(arguments.at(0).toInt(), arguments.at(1).toInt());
    return out;
}

// Returns the submenu behind the row-th action of the sort button's menu: row 0 is the Ethernet
// menu and row 1 the Fixtures menu, as the title checks below show. The button and its menu are
// used without checks, so a renamed object name crashes the test instead of failing it.
QMenu *submenu(SortWidget &widget, int row)
{
    auto *button = widget.findChild<QPushButton *>(QStringLiteral("pushButtonSortMenu"));
    return button->menu()->actions().at(row)->menu();
}

// Finds a submenu entry by its exact visible text. It returns nullptr when no entry matches, so
// the caller can QVERIFY the result before triggering it.
QAction *entry(SortWidget &widget, int menuRow, const QString &text)
{
    for (QAction *action : submenu(widget, menuRow)->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString buttonText(SortWidget &widget)
{
    return widget.findChild<QPushButton *>(QStringLiteral("pushButtonSortMenu"))->text();
}

} // namespace

class TestSortWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The defaults: the button text joins both submenus' current choices, each submenu title
    // repeats its own choice in parentheses, and the entries keep a fixed order.
    void startsWithAddressAndDmx()
    {
        SortWidget widget;
        QCOMPARE(buttonText(widget), QStringLiteral("Sort by IP Address, DMX"));
        QCOMPARE(submenu(widget, 0)->title(), QStringLiteral("Ethernet (IP Address)"));
        QCOMPARE(submenu(widget, 1)->title(), QStringLiteral("Fixtures (DMX)"));
        QStringList ethernet;
        for (QAction *action : submenu(widget, 0)->actions())
            ethernet << action->text();
        QCOMPARE(ethernet, QStringList({"IP Address", "Name", "Serial", "Type"}));
        QStringList fixtures;
        for (QAction *action : submenu(widget, 1)->actions())
            fixtures << action->text();
        QCOMPARE(fixtures, QStringList({"DMX", "Serial", "Name/Type", "Location"}));
        // A checked order box means ascending, and its tooltip names the current direction.
        auto *order = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxSortOrder"));
        QVERIFY(order->isChecked());
        QCOMPARE(order->toolTip(), QStringLiteral("Sort Ascending"));
        QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("labelResults"))->text(), QString());
        // The row has a fixed height of 24 even before it is shown or resized.
        QCOMPARE(widget.height(), 24);
    }

    // Each row gives the two roles passed to setSortRoles and the texts expected afterwards. In
    // the last row neither role is one the menus list, so every text stays at its default.
    void setSortRoles_data()
    {
        QTest::addColumn<int>("ethernet");
        QTest::addColumn<int>("fixture");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ethernetTitle");
        QTest::addColumn<QString>("fixtureTitle");
        QTest::newRow("name and location") << 0 << 268 << "Sort by Name, Location" << "Ethernet (Name)"
                                           << "Fixtures (Location)";
        QTest::newRow("serial and name") << 266 << 0 << "Sort by Serial, Name/Type" << "Ethernet (Serial)"
                                         << "Fixtures (Name/Type)";
        QTest::newRow("type and serial") << 257 << 266 << "Sort by Type, Serial" << "Ethernet (Type)"
                                         << "Fixtures (Serial)";
        QTest::newRow("unknown roles keep the texts") << 999 << 5 << "Sort by IP Address, DMX"
                                                      << "Ethernet (IP Address)" << "Fixtures (DMX)";
    }

    void setSortRoles()
    {
        QFETCH(int, ethernet);
        QFETCH(int, fixture);
        QFETCH(QString, button);
        QFETCH(QString, ethernetTitle);
        QFETCH(QString, fixtureTitle);
        SortWidget widget;
        // The spy is attached before the call so that both emissions from setSortRoles are
        // recorded.
        QSignalSpy roles(&widget, &SortWidget::signalSortRoleChanged);
        widget.setSortRoles(ethernet, fixture);
        // setSortRoles emits twice: first kind 2 with the Ethernet role, then kind 4 with the
        // Fixture role. Each emission carries the role exactly as passed, even the unknown 999 and
        // 5.
        QCOMPARE(pairs(roles), QList<Pair>({{2, ethernet}, {4, fixture}}));
        QCOMPARE(buttonText(widget), button);
        QCOMPARE(submenu(widget, 0)->title(), ethernetTitle);
        QCOMPARE(submenu(widget, 1)->title(), fixtureTitle);
    }

    // Each row is one submenu entry, the single pair it should emit and the button text
    // afterwards. Choosing in one submenu leaves the other submenu's part of the text at its
    // default, so IP Address or DMX stays in every row.
    void menuEntries_data()
    {
        QTest::addColumn<int>("menuRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("button");
        QTest::newRow("ethernet ip") << 0 << "IP Address" << 2 << 265 << "Sort by IP Address, DMX";
        QTest::newRow("ethernet name") << 0 << "Name" << 2 << 0 << "Sort by Name, DMX";
        QTest::newRow("ethernet serial") << 0 << "Serial" << 2 << 266 << "Sort by Serial, DMX";
        QTest::newRow("ethernet type") << 0 << "Type" << 2 << 257 << "Sort by Type, DMX";
        QTest::newRow("fixtures dmx") << 1 << "DMX" << 4 << 267 << "Sort by IP Address, DMX";
        QTest::newRow("fixtures serial") << 1 << "Serial" << 4 << 266 << "Sort by IP Address, Serial";
        QTest::newRow("fixtures name") << 1 << "Name/Type" << 4 << 0 << "Sort by IP Address, Name/Type";
        QTest::newRow("fixtures location") << 1 << "Location" << 4 << 268 << "Sort by IP Address, Location";
    }

    void menuEntries()
    {
        QFETCH(int, menuRow);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, role);
        QFETCH(QString, button);
        SortWidget widget;
        QSignalSpy roles(&widget, &SortWidget::signalSortRoleChanged);
        QAction *action = entry(widget, menuRow, text);
        QVERIFY(action);
        // trigger() runs the action as a menu choice would, without opening the menu.
        action->trigger();
        QCOMPARE(pairs(roles), QList<Pair>({{kind, role}}));
        QCOMPARE(buttonText(widget), button);
    }

    // A click on the box reports the new state. Setting the order to the state it already has
    // reports nothing, and only a real change does.
    void orderBoxReportsChangesOnly()
    {
        SortWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *order = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxSortOrder"));
        QSignalSpy ascending(&widget, &SortWidget::signalSortOrderChanged);
        // The click lands on the box's centre and unchecks it, so the one emission carries false.
        QTest::mouseClick(order, Qt::LeftButton, {}, order->rect().center());
        QCOMPARE(ascending.count(), 1);
        QCOMPARE(ascending.at(0).at(0).toBool(), false);
        QCOMPARE(order->toolTip(), QStringLiteral("Sort Descending"));
        // The box is already unchecked after the click, so this call must not emit.
        widget.setSortAscending(false);
        QCOMPARE(ascending.count(), 1);
        widget.setSortAscending(true);
        QCOMPARE(ascending.count(), 2);
        QCOMPARE(order->toolTip(), QStringLiteral("Sort Ascending"));
    }

    // Under the program's style sheet: the order indicator has a fixed size, every Ethernet entry
    // is at least 36 pixels tall, and the result label reads "12 results".
    void styledOrderBoxAndMenu()
    {
        QVERIFY(applyProgramLook());
        SortWidget widget;
        widget.resize(376, 24);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *order = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxSortOrder"));
        QStyleOptionButton option;
        // initFrom copies the box's state, rect and palette into the option, so the style measures
        // the indicator as it would for this box.
        option.initFrom(order);
        QCOMPARE(order->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, order).size(), QSize(21, 11));
        QMenu *ethernet = submenu(widget, 0);
        // Polishing applies the style sheet to the menu before it is shown; without it
        // actionGeometry would measure the entries unstyled.
        ethernet->ensurePolished();
        for (QAction *action : ethernet->actions())
            QVERIFY(ethernet->actionGeometry(action).height() >= 36);
        widget.setResultCount(12);
        // Lets queued events run before the label is read and the picture is taken.
        QCoreApplication::processEvents();
        QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("labelResults"))->text(), QStringLiteral("12 results"));
        saveShot(&widget, QStringLiteral("sort-styled"));
        // The style sheet is set on the whole application, so clearing it keeps it from reaching
        // the later test functions that run in the same application.
        qApp->setStyleSheet(QString());
    }

    // Counts and label texts: 0 reads "No results", 1 takes the singular, larger counts take the
    // plural, and -1 leaves the label empty.
    void resultCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "No results";
        QTest::newRow("one") << 1 << "1 result";
        QTest::newRow("two") << 2 << "2 results";
        QTest::newRow("twelve") << 12 << "12 results";
        QTest::newRow("not counted") << -1 << "";
    }

    void resultCount()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        SortWidget widget;
        // Setting 5 first gives the label text before the tested count, so the -1 row checks that
        // the label is cleared, not just left empty.
        widget.setResultCount(5);
        widget.setResultCount(count);
        QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("labelResults"))->text(), text);
        widget.resize(376, 24);
        // The picture name carries the count, so the -1 row is saved as "results--1".
        saveShot(&widget, QStringLiteral("results-") + QString::number(count));
    }
};

QTEST_MAIN(TestSortWidget)
#include "tst_sortwidget.moc"
