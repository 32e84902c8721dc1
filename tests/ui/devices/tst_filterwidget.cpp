// One filter row under the search field: its label by role, the values it
// offers (unknown kinds and states skipped), what choosing a value with the
// keyboard and ticking the remove box report.
#include "programlook.h"
#include "deviceitem.h"
#include "filterwidget.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// Reads the display texts of the value combo in index order, so callers compare both which entries
// appear and their order.
QStringList entries(FilterWidget &widget)
{
    auto *combo = widget.findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestFilterWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a role with the label the row should show; IpAddressRole stands for a role
    // with no filter kind and expects an empty label.
    void labelByRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("type") << int(ItemTypeRole) << "Device type";
        QTest::newRow("state") << int(DeviceStateRole) << "Device state";
        QTest::newRow("firmware") << int(FirmwareVersionRole) << "Firmware version";
        QTest::newRow("other") << int(IpAddressRole) << "";
    }

    // Besides the label, checks that getRole returns the constructor's role and that the remove
    // box exists for every role in the table, the unlabelled one included.
    void labelByRole()
    {
        QFETCH(int, role);
        QFETCH(QString, label);
        FilterWidget widget(nullptr, role);
        QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("labelFilterType"))->text(), label);
        QCOMPARE(widget.getRole(), role);
        QVERIFY(widget.findChild<QCheckBox *>(QStringLiteral("checkBoxRemove")));
    }

    // Columns are the strings passed to setValues, the texts the combo should list and the item
    // data stored per entry. Kind and state strings are read as numbers and shown by name with the
    // number as data, so "2" becomes "Ethernet Devices" with data 2, while a number without a
    // name, such as 7 among kinds, adds no entry. Firmware strings pass through unchanged as both
    // text and data, and a role outside the three adds nothing.
    void values_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QVariantList>("data");
        QTest::newRow("kinds, 7 skipped") << int(ItemTypeRole) << QStringList{"2", "7", "4"}
                                          << QStringList{"Ethernet Devices", "Fixtures"} << QVariantList{2, 4};
        QTest::newRow("all kinds") << int(ItemTypeRole) << QStringList{"1", "2", "3", "4"}
                                   << QStringList{"Networks", "Ethernet Devices", "Ports", "Fixtures"}
                                   << QVariantList{1, 2, 3, 4};
        QTest::newRow("states, 2 skipped") << int(DeviceStateRole) << QStringList{"0", "2", "5"}
                                           << QStringList{"Configurable", "Not configurable"} << QVariantList{0, 5};
        QTest::newRow("firmware texts") << int(FirmwareVersionRole) << QStringList{"2.1.0", "1.4 V12"}
                                        << QStringList{"2.1.0", "1.4 V12"} << QVariantList{"2.1.0", "1.4 V12"};
        QTest::newRow("firmware, none") << int(FirmwareVersionRole) << QStringList{} << QStringList{}
                                        << QVariantList{};
        QTest::newRow("other role") << int(IpAddressRole) << QStringList{"1", "2"} << QStringList{}
                                    << QVariantList{};
    }

    void values()
    {
        QFETCH(int, role);
        QFETCH(QStringList, values);
        QFETCH(QStringList, shown);
        QFETCH(QVariantList, data);
        FilterWidget widget(nullptr, role);
        // The spy exists before setValues, so any emission while filling would be counted and fail
        // the final check.
        QSignalSpy changed(&widget, &FilterWidget::signalFilterChanged);
        widget.setValues(values);
        QCOMPARE(entries(widget), shown);
        auto *combo = widget.findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
        QVariantList stored;
        for (int i = 0; i < combo->count(); ++i)
            stored << combo->itemData(i);
        QCOMPARE(stored, data);
        QCOMPARE(combo->placeholderText(), QStringLiteral("Select option"));
        // Filling selects no entry: index -1 keeps the placeholder showing.
        QCOMPARE(widget.currentIndex(), -1);
        QCOMPARE(changed.count(), 0);
    }

    // From {"2", "7", "4"} the combo holds two entries. From index -1 the first Down selects index
    // 0 and the second index 1, and each change reports the role with that entry's item data, not
    // its text: 2, then 4.
    void choosingWithTheKeyboardReportsTheValue()
    {
        FilterWidget widget(nullptr, ItemTypeRole);
        widget.setValues({"2", "7", "4"});
        // The widget is shown and exposed so the key clicks reach a visible combo.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *combo = widget.findChild<QComboBox *>(QStringLiteral("comboBoxFilterValues"));
        QSignalSpy changed(&widget, &FilterWidget::signalFilterChanged);
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0), QVariantList({int(ItemTypeRole), QVariant(2)}));
        QCOMPARE(changed.at(1), QVariantList({int(ItemTypeRole), QVariant(4)}));
        QCOMPARE(combo->currentText(), QStringLiteral("Fixtures"));
        saveShot(&widget, QStringLiteral("fixtures-chosen"));
        // clearSelection returns to index -1 without reporting a change, so the count stays at
        // two.
        widget.clearSelection();
        QCOMPARE(widget.currentIndex(), -1);
        QCOMPARE(changed.count(), 2);
    }

    // With the program look applied, the remove box's indicator must measure 14 by 14 pixels; the
    // empty value list puts the firmware row on screen with no entries.
    void styledRemoveBox()
    {
        QVERIFY(applyProgramLook());
        FilterWidget widget(nullptr, FirmwareVersionRole);
        widget.setValues({});
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *remove = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxRemove"));
        QStyleOptionButton option;
        option.initFrom(remove);
        QCOMPARE(remove->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, remove).size(), QSize(14, 14));
        saveShot(&widget, QStringLiteral("firmware-empty-styled"));
        // The style sheet is application-wide; clearing it keeps later tests in this process
        // unstyled.
        qApp->setStyleSheet(QString());
    }

    // Ticking and unticking both report removal with the row's role as first argument, so
    // unticking does not undo a removal.
    void everyToggleOfTheRemoveBoxRemoves()
    {
        FilterWidget widget(nullptr, DeviceStateRole);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        auto *remove = widget.findChild<QCheckBox *>(QStringLiteral("checkBoxRemove"));
        QSignalSpy removed(&widget, &FilterWidget::signalFilterRemoved);
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QVERIFY(remove->isChecked());
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        QVERIFY(!remove->isChecked());
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.at(0).at(0).toInt(), int(DeviceStateRole));
        QCOMPARE(removed.at(1).at(0).toInt(), int(DeviceStateRole));
    }
};

QTEST_MAIN(TestFilterWidget)
#include "tst_filterwidget.moc"
