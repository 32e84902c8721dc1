/*
 * Exercises ColorSelectionsWidget, a pair of foreground and background swatches with captions.
 * init builds a fresh widget with fixed foreground and background colours and shows it, and
 * cleanup destroys it. Clicks are sent to the container itself at a child's centre, so the
 * container decides from the position which swatch becomes active. selectionChanged carries true
 * for the foreground. The active swatch gets the 2-pixel border style and the other the 1-pixel
 * one, and grabbed pixels confirm that the fill colours never change.
 */
#include "colorselectionswidget.h"
#include "programlook.h"
#include "screenshot.h"

#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The foreground and background pair: swatches and captions choose the
// active swatch, empty space does nothing, colours survive every change.
class TestColorSelectionsWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(applyProgramLook()); }
    void init();
    void cleanup() { m_widget.reset(); }
    void form();
    void clicks_data();
    void clicks();
    void foregroundTwiceReportsTwice();
    void emptySpaceDoesNothing();

private:
    // Centre of a child's geometry, used as a position inside the container for clicks and pixel
    // reads.
    QPoint centreOf(QWidget *child) const { return child->geometry().center(); }
    QString foregroundStyle() const { return m_widget->foregroundFrame()->styleSheet(); }
    QString backgroundStyle() const { return m_widget->backgroundFrame()->styleSheet(); }
    // Grabs the whole container and reads at the child's centre, so the check covers what is
    // actually painted there.
    QColor pixelAt(QWidget *child) const
    {
        return m_widget->grab().toImage().pixelColor(child->geometry().center());
    }

    std::unique_ptr<ColorSelectionsWidget> m_widget;
};

void TestColorSelectionsWidget::init()
{
    m_widget = std::make_unique<ColorSelectionsWidget>();
    m_widget->setForegroundColor(QColor(0, 128, 0));
    m_widget->setBackgroundColor(QColor(0, 0, 160));
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
}

void TestColorSelectionsWidget::form()
{
    QCOMPARE(m_widget->foregroundLabel()->text(), QStringLiteral("Foreground Color"));
    QCOMPARE(m_widget->backgroundLabel()->text(), QStringLiteral("Background Color"));
    QCOMPARE(m_widget->foregroundFrame()->size(), QSize(30, 30));
    // The height is fixed at 42 and the width is capped at 1000.
    QCOMPARE(m_widget->minimumHeight(), 42);
    QCOMPARE(m_widget->maximumSize(), QSize(1000, 42));
    QVERIFY(m_widget->isForegroundActive());
    QCOMPARE(foregroundStyle(), QStringLiteral("border: 2px solid white"));
    QCOMPARE(backgroundStyle(), QStringLiteral("border: 1px solid white"));
    QVERIFY(!saveShot(m_widget.get(), QStringLiteral("selections-foreground-active")).isEmpty());
}

void TestColorSelectionsWidget::clicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("foreground");
    QTest::newRow("background swatch") << QStringLiteral("m_bgColor") << false;
    QTest::newRow("background caption") << QStringLiteral("m_bgLabel") << false;
    QTest::newRow("foreground caption is its own swatch's") << QStringLiteral("m_fgLabel") << true;
    QTest::newRow("foreground swatch") << QStringLiteral("m_fgColor") << true;
}

void TestColorSelectionsWidget::clicks()
{
    QFETCH(QString, target);
    QFETCH(bool, foreground);
    // Start from the opposite choice, so every row shows a change.
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {},
                      centreOf(foreground ? m_widget->backgroundFrame() : m_widget->foregroundFrame()));
    QCOMPARE(m_widget->isForegroundActive(), !foreground);
    QSignalSpy changed(m_widget.get(), &ColorSelectionsWidget::selectionChanged);
    // Looked up by the object name given in the row, so each row depends on that child's name.
    auto *child = m_widget->findChild<QWidget *>(target);
    QVERIFY(child);
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, centreOf(child));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), foreground);
    QCOMPARE(m_widget->isForegroundActive(), foreground);
    // The active style goes to exactly one swatch, and the other gets the inactive one.
    QCOMPARE(foregroundStyle(), foreground ? ColorSelectionsWidget::kActiveStyle : ColorSelectionsWidget::kInactiveStyle);
    QCOMPARE(backgroundStyle(), foreground ? ColorSelectionsWidget::kInactiveStyle : ColorSelectionsWidget::kActiveStyle);
    // The fill colours set in init survive the restyling.
    QCOMPARE(pixelAt(m_widget->foregroundFrame()), QColor(0, 128, 0));
    QCOMPARE(pixelAt(m_widget->backgroundFrame()), QColor(0, 0, 160));
    QVERIFY(!saveShot(m_widget.get(), QStringLiteral("selections-after-") + target).isEmpty());
}

void TestColorSelectionsWidget::foregroundTwiceReportsTwice()
{
    QSignalSpy changed(m_widget.get(), &ColorSelectionsWidget::selectionChanged);
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, centreOf(m_widget->foregroundFrame()));
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, centreOf(m_widget->foregroundFrame()));
    // Clicking the already active foreground emits again, once per click.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
    QCOMPARE(foregroundStyle(), QStringLiteral("border: 2px solid white"));
}

void TestColorSelectionsWidget::emptySpaceDoesNothing()
{
    QSignalSpy changed(m_widget.get(), &ColorSelectionsWidget::selectionChanged);
    // Halfway between the foreground swatch's right edge and the background caption's left edge,
    // at y 21, half of the 42-pixel height, is a gap that belongs to no swatch or caption.
    const int between = (m_widget->foregroundFrame()->geometry().right() + m_widget->backgroundLabel()->geometry().left()) / 2;
    QTest::mouseClick(m_widget.get(), Qt::LeftButton, {}, QPoint(between, 21));
    QCOMPARE(changed.count(), 0);
    QVERIFY(m_widget->isForegroundActive());
}

QTEST_MAIN(TestColorSelectionsWidget)
#include "tst_colorselectionswidget.moc"
