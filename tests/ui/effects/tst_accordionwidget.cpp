/*
 * Builds an AccordionWidget that holds one label, then drives it with real mouse clicks on its
 * header. It opens closed, showing only the 48-pixel "Title" header. The first click checks the
 * header and shows the contents group, and the second unchecks it and hides the group again. Both
 * children are looked up by object name, so renaming them in the widget breaks the lookups. Shots
 * of the closed and open states must both save with a non-empty result.
 */
#include "accordionwidget.h"
#include "programlook.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

// The collapsible section: only the header at first; checking the header
// with the mouse shows the contents, unchecking hides them again.
class TestAccordionWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyProgramLook()); }
    void headerShowsAndHidesContents();
};

void TestAccordionWidget::headerShowsAndHidesContents()
{
    AccordionWidget accordion;
    accordion.contentsLayout()->addWidget(new QLabel(QStringLiteral("Section contents")));
    accordion.show();
    QVERIFY(QTest::qWaitForWindowExposed(&accordion));
    auto *header = accordion.findChild<QCheckBox *>(QStringLiteral("headerAccordion"));
    auto *contents = accordion.findChild<QGroupBox *>(QStringLiteral("contentsAccordion"));
    QVERIFY(header && contents);
    QCOMPARE(header->text(), QStringLiteral("Title"));
    QCOMPARE(header->height(), 48);
    QVERIFY(!header->isChecked());
    QVERIFY(!contents->isVisible());
    QVERIFY(!saveShot(&accordion, QStringLiteral("accordion-closed")).isEmpty());

    // The click lands 10 pixels in and at half the header height, 24 for a 48-pixel header, so it
    // stays inside the check box whatever its width.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    QVERIFY(header->isChecked());
    QVERIFY(contents->isVisible());
    QVERIFY(!saveShot(&accordion, QStringLiteral("accordion-open")).isEmpty());

    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    QVERIFY(!header->isChecked());
    QVERIFY(!contents->isVisible());
}

QTEST_MAIN(TestAccordionWidget)
#include "tst_accordionwidget.moc"
