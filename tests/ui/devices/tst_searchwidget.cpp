// The search field above the device tree, typed into with real key events:
// the search text it sends, the "Add filter" menu that offers each filter
// once, and the focus property the style sheet draws.
#include "programlook.h"
#include "deviceitem.h"
#include "searchwidget.h"
#include "screenshot.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns the first action in the button's menu whose text matches exactly, or nullptr when none
// does.
QAction *menuAction(QPushButton *button, const QString &text)
{
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Lists the texts of visible menu actions in menu order; an added filter's action is hidden rather
// than removed, so it drops out of this list.
QStringList visibleEntries(QPushButton *button)
{
    QStringList texts;
    for (QAction *action : button->menu()->actions()) {
        if (action->isVisible())
            texts << action->text();
    }
    return texts;
}

} // namespace

class TestSearchWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The hasFocus property reads false before the line edit has ever had focus.
    void formAsDesigned()
    {
        SearchWidget widget;
        auto *edit = widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        auto *button = widget.findChild<QPushButton *>(QStringLiteral("pushButtonAddFilter"));
        QVERIFY(edit);
        QVERIFY(button);
        QCOMPARE(edit->placeholderText(), QStringLiteral("Search"));
        QVERIFY(edit->isClearButtonEnabled());
        QCOMPARE(button->text(), QStringLiteral("Add filter"));
        QCOMPARE(visibleEntries(button), QStringList({"Device type", "Device state", "Firmware version"}));
        QCOMPARE(widget.size(), QSize(396, 41));
        QCOMPARE(widget.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(widget.property("hasFocus").toBool(), false);
    }

    // Five key events give five emissions: after "c" the text sent is empty, "co" and "cov" go out
    // as typed, the first Backspace sends "co" and the second, leaving "c", sends empty again. So
    // a single character searches for nothing.
    void searchStartsWithTheSecondCharacter()
    {
        SearchWidget widget;
        auto *edit = widget.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        QSignalSpy search(&widget, &SearchWidget::signalSearchTextChanged);
        QTest::keyClick(edit, Qt::Key_C);
        QTest::keyClick(edit, Qt::Key_O);
        QTest::keyClick(edit, Qt::Key_V);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QStringList sent;
        // A QSignalSpy is a list of argument lists, one per emission; the first argument is the
        // search text.
        for (const QList<QVariant> &arguments : search)
            sent << arguments.at(0).toString();
        QCOMPARE(sent, QStringList({"", "co", "cov", "co", ""}));
    }

    // Triggering an entry hides it and reports its role as the first argument; once all three are
    // used the button is disabled.
    void eachFilterIsOfferedOnce()
    {
        SearchWidget widget;
        auto *button = widget.findChild<QPushButton *>(QStringLiteral("pushButtonAddFilter"));
        QSignalSpy added(&widget, &SearchWidget::signalFilterAdded);
        menuAction(button, QStringLiteral("Device type"))->trigger();
        QCOMPARE(visibleEntries(button), QStringList({"Device state", "Firmware version"}));
        QVERIFY(button->isEnabled());
        menuAction(button, QStringLiteral("Device state"))->trigger();
        menuAction(button, QStringLiteral("Firmware version"))->trigger();
        QCOMPARE(visibleEntries(button), QStringList());
        QVERIFY(!button->isEnabled());
        QCOMPARE(added.count(), 3);
        QCOMPARE(added.at(0).at(0).toInt(), int(ItemTypeRole));
        QCOMPARE(added.at(1).at(0).toInt(), int(DeviceStateRole));
        QCOMPARE(added.at(2).at(0).toInt(), int(FirmwareVersionRole));

        // Removing a filter row offers its entry again.
        widget.showFilterOption(DeviceStateRole);
        // showFilterOption re-shows only the entry for the given role and re-enables the button; a
        // role with no entry, 12345 here, changes nothing.
        QVERIFY(button->isEnabled());
        QCOMPARE(visibleEntries(button), QStringList({"Device state"}));
        widget.showFilterOption(12345);
        QCOMPARE(visibleEntries(button), QStringList({"Device state"}));
    }

    void styledMenuItemsAreAtLeast36By100()
    {
        QVERIFY(applyProgramLook());
        SearchWidget widget;
        widget.setObjectName(QStringLiteral("widgetSearch"));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QMenu *menu = widget.findChild<QPushButton *>(QStringLiteral("pushButtonAddFilter"))->menu();
        // The menu has not been shown, so ensurePolished applies the style sheet before
        // actionGeometry is measured; without it the sizes would be unstyled.
        menu->ensurePolished();
        for (QAction *action : menu->actions()) {
            QVERIFY(menu->actionGeometry(action).height() >= 36);
            QVERIFY(menu->actionGeometry(action).width() >= 100);
        }
        saveShot(&widget, QStringLiteral("search-styled"));
        // Clears the application-wide style sheet so it does not carry into later tests.
        qApp->setStyleSheet(QString());
    }

    void focusOfTheLineEditIsAProperty()
    {
        QWidget window;
        auto *widget = new SearchWidget(&window);
        // A second line edit below the search widget gives the later click somewhere to move focus
        // to.
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        widget->setObjectName(QStringLiteral("widgetSearch"));
        window.resize(420, 100);
        window.show();
        // Focus changes from clicks need an active window, so the test waits for activation before
        // clicking.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *edit = widget->findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        // Focus arrives through events, so QTRY_VERIFY polls until it does; the property then
        // follows the line edit's focus, not the search widget's own.
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(widget->property("hasFocus").toBool(), true);
        saveShot(&window, QStringLiteral("search-focused"));
        QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(widget->property("hasFocus").toBool(), false);
    }
};

QTEST_MAIN(TestSearchWidget)
#include "tst_searchwidget.moc"
