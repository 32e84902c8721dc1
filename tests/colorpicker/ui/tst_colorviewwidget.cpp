/*
 * Qt Test cases for ColorViewWidget, a single colour swatch. Each test builds a swatch on the
 * stack and drives it with synthetic drag-enter and drop events sent through
 * QApplication::sendEvent, with mouse clicks, or with entries of its context menu. Each test then
 * checks color(), uidText() and the selected, colorChanged and addToFavorites signals through
 * QSignalSpy. initTestCase runs first and keeps the preferences from startPickerTest() alive for
 * the whole run. The data-driven cases pair displaySpec 1 (called the RGB page in the row names)
 * or 3 (the White page) with the colours that page should accept or reset to.
 */
#include "chromaticityrenderer.h"
#include "colorviewwidget.h"
#include "pickertestsupport.h"
#include "screenshot.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QSignalSpy>

using ZVColorPickerLib::ColorViewWidget;

namespace {

// Builds one N-channel colour from fixed float levels and stamps it with an origin. The rows treat
// origin 0 as coming from the RGB page and origin 1 as coming from the White page, so the same
// levels can be offered to either page.
ZVColor channelColour(quint32 origin)
{
    ZVColor colour = ZVColor::fromNchannelF({1.0, 0.25, 0.5, 0.75}, 1, 0, true);
    colour.setOrigin(origin);
    return colour;
}

// A two-argument ZVColor, which the rows name and test as a Yxy colour.
ZVColor yxyColour()
{
    return ZVColor(0.40, 0.39);
}

// Sends only the drag-enter, never a drop, so the swatch's colour stays as it was. Returns whether
// the widget accepted the event. The event lives on the stack and the caller keeps ownership of
// the mime data.
bool enterAccepted(QWidget *target, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// Sends the enter before the drop, in the same order a real drag delivers them. The drop is sent
// even when the enter was refused.
void drop(QWidget *target, QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

} // namespace

class TestColorViewWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void startsWhite();
    void dragEnterByDisplayForm_data();
    void dragEnterByDisplayForm();
    void dropOnComparisonSwatchEmitsNothing();
    void dropOnMainSwatchEmitsSelected();
    void dropKeepsLibraryUid();
    void unknownUidIsDropped();
    void opacity();
    void opaqueOnly();
    void clickEmitsSelected();
    void contextMenus();
    void reset_data();
    void reset();
    void disabledSwatchIsDarker();
    void checkerboardShows();

private:
    // Held for the life of the test object, so the test preferences stay in place across every
    // test function.
    std::unique_ptr<TestPreferences> m_preferences;
};

// A default swatch shows ChromaticityRenderer's default RGB colour, has no uid, uses the RGB
// display form and accepts drops.
void TestColorViewWidget::startsWhite()
{
    ColorViewWidget swatch;
    QCOMPARE(swatch.color(), ChromaticityRenderer::defaultRgbColor());
    QCOMPARE(swatch.uidText(), QString());
    QCOMPARE(swatch.displaySpec(), int(ZVColor::Rgb));
    QVERIFY(swatch.acceptDrops());
}

void TestColorViewWidget::dragEnterByDisplayForm_data()
{
    QTest::addColumn<int>("displaySpec");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("accepted");
    // Expected rule: a colour is accepted only when its form matches the page. Yxy is accepted
    // only on page 3 and plain RGB only on page 1. N-channel colours are accepted only when their
    // origin matches the page, origin 0 for page 1 and origin 1 for page 3.
    QTest::newRow("Yxy on RGB page") << 1 << yxyColour().toString() << false;
    QTest::newRow("Rgb on RGB page") << 1 << ZVColor(QColor(10, 200, 30)).toString() << true;
    QTest::newRow("channels of RGB page on RGB page") << 1 << channelColour(0).toString() << true;
    QTest::newRow("channels of White page on RGB page") << 1 << channelColour(1).toString() << false;
    QTest::newRow("Yxy on White page") << 3 << yxyColour().toString() << true;
    QTest::newRow("Rgb on White page") << 3 << ZVColor(QColor(10, 200, 30)).toString() << false;
    QTest::newRow("channels of White page on White page") << 3 << channelColour(1).toString() << true;
}

void TestColorViewWidget::dragEnterByDisplayForm()
{
    QFETCH(int, displaySpec);
    QFETCH(QString, reference);
    QFETCH(bool, accepted);
    ColorViewWidget swatch;
    swatch.setDisplaySpec(displaySpec);
    std::unique_ptr<QMimeData> data(referenceMimeData(reference));
    QCOMPARE(enterAccepted(&swatch, data.get()), accepted);
}

// A default swatch is not the main one: a drop still replaces its colour, but neither selected nor
// colorChanged fires.
void TestColorViewWidget::dropOnComparisonSwatchEmitsNothing()
{
    ColorViewWidget swatch;
    QSignalSpy selected(&swatch, &ColorViewWidget::selected);
    QSignalSpy changed(&swatch, &ColorViewWidget::colorChanged);
    const ZVColor green(QColor(0, 255, 0));
    std::unique_ptr<QMimeData> data(referenceMimeData(green.toString()));
    drop(&swatch, data.get());
    QCOMPARE(swatch.color(), green);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(changed.count(), 0);
}

// After setMainSwatch(true), the same kind of drop also emits selected exactly once.
void TestColorViewWidget::dropOnMainSwatchEmitsSelected()
{
    ColorViewWidget swatch;
    swatch.setMainSwatch(true);
    QSignalSpy selected(&swatch, &ColorViewWidget::selected);
    const ZVColor blue(QColor(0, 0, 255));
    std::unique_ptr<QMimeData> data(referenceMimeData(blue.toString()));
    drop(&swatch, data.get());
    QCOMPARE(swatch.color(), blue);
    QCOMPARE(selected.count(), 1);
}

// Takes the first row of the library's "Basics" list and drops it as library mime data. The swatch
// must keep both the uid and the colour stored in that row.
void TestColorViewWidget::dropKeepsLibraryUid()
{
    const QModelIndex basics = ZVColorLibrary::instance()->findList(QStringLiteral("Basics"));
    const QModelIndex red = ZVColorLibrary::instance()->index(0, 0, basics);
    std::unique_ptr<QMimeData> data(ZVColorLibrary::instance()->mimeData({red}));
    ColorViewWidget swatch;
    drop(&swatch, data.get());
    QCOMPARE(swatch.uidText(), red.data(ZVColorLibraryRoles::UidRole).toString());
    QCOMPARE(swatch.color(), red.data(ZVColorLibraryRoles::ColorRole).value<ZVColor>());
}

// A uid handed to setColor is not kept here: the colour is stored, but uidText() comes back empty.
void TestColorViewWidget::unknownUidIsDropped()
{
    ColorViewWidget swatch;
    const ZVColor amber(QColor(255, 191, 0));
    swatch.setColor(amber, QStringLiteral("{00000000-0000-4000-8000-00000000abcd}"));
    QCOMPARE(swatch.color(), amber);
    QCOMPARE(swatch.uidText(), QString());
}

// setOpacity(128) changes only the alpha value. Afterwards uidText() equals the colour's own
// string form, and colorChanged stays silent.
void TestColorViewWidget::opacity()
{
    ColorViewWidget swatch;
    QSignalSpy changed(&swatch, &ColorViewWidget::colorChanged);
    swatch.setColor(ZVColor(QColor(255, 0, 0)), QString());
    swatch.setOpacity(128);
    QCOMPARE(swatch.color().alpha(), 128);
    QCOMPARE(swatch.uidText(), swatch.color().toString());
    QCOMPARE(changed.count(), 0);
}

// With opaque-only set, alpha is forced to 255 both by setColor and by a drop, while the other
// channels pass through unchanged (blue stays 255 after the drop).
void TestColorViewWidget::opaqueOnly()
{
    ColorViewWidget swatch;
    swatch.setOpaqueOnly(true);
    swatch.setColor(ZVColor(QColor(255, 0, 0, 128)), QString());
    QCOMPARE(swatch.color().alpha(), 255);
    std::unique_ptr<QMimeData> data(referenceMimeData(ZVColor(QColor(0, 0, 255, 100)).toString()));
    drop(&swatch, data.get());
    QCOMPARE(swatch.color().alpha(), 255);
    QCOMPARE(swatch.color().blue(), 255);
}

// Sized so that QTest's default click position, the widget centre, lands inside the swatch. Only
// the left button emits selected; the right click leaves the count at 1.
void TestColorViewWidget::clickEmitsSelected()
{
    ColorViewWidget swatch;
    swatch.resize(40, 40);
    QSignalSpy selected(&swatch, &ColorViewWidget::selected);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QTest::mouseClick(&swatch, Qt::RightButton);
    QCOMPARE(selected.count(), 1);
}

// The main swatch's menu holds a single "Add to Project Swatches" entry. A comparison swatch has
// two entries: the first emits addToFavorites with the current colour, and the second is "Reset".
void TestColorViewWidget::contextMenus()
{
    ColorViewWidget main;
    main.setMainSwatch(true);
    std::unique_ptr<QMenu> mainMenu(main.createContextMenu());
    QCOMPARE(mainMenu->actions().size(), 1);
    QCOMPARE(mainMenu->actions().at(0)->text(), QStringLiteral("Add to Project Swatches"));
    ColorViewWidget comparison;
    const ZVColor orange(QColor(255, 128, 0));
    comparison.setColor(orange, QString());
    QSignalSpy favourites(&comparison, &ColorViewWidget::addToFavorites);
    std::unique_ptr<QMenu> menu(comparison.createContextMenu());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Reset"));
    clickMenuEntry(menu.get(), menu->actions().at(0));
    QCOMPARE(favourites.count(), 1);
    QCOMPARE(favourites.at(0).at(0).value<ZVColor>(), orange);
}

// Reset target per page: page 3 goes back to defaultWhite (4000 K in the row name) and page 1 goes
// back to defaultRgbColor.
void TestColorViewWidget::reset_data()
{
    QTest::addColumn<int>("displaySpec");
    QTest::addColumn<ZVColor>("expected");
    QTest::newRow("White page: 4000 K white") << 3 << ChromaticityRenderer::defaultWhite();
    QTest::newRow("RGB page: white") << 1 << ChromaticityRenderer::defaultRgbColor();
}

void TestColorViewWidget::reset()
{
    QFETCH(int, displaySpec);
    QFETCH(ZVColor, expected);
    ColorViewWidget swatch;
    swatch.setDisplaySpec(displaySpec);
    swatch.setColor(ZVColor(QColor(20, 40, 60)), QString());
    // The spy is attached after setColor, so only the signal fired by Reset is counted.
    QSignalSpy changed(&swatch, &ColorViewWidget::colorChanged);
    std::unique_ptr<QMenu> menu(swatch.createContextMenu());
    clickMenuEntry(menu.get(), menu->actions().at(1));
    // Reset emits colorChanged exactly once, carrying the page default and an empty uid as its
    // second argument.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ZVColor>(), expected);
    QCOMPARE(changed.at(0).at(1).toString(), QString());
    QCOMPARE(swatch.color(), expected);
}

// A disabled swatch keeps its hue and full alpha, but its HSV value is scaled by 0.4 and
// truncated. For pure red, 255 * 0.4 = 102.0 gives 102.
void TestColorViewWidget::disabledSwatchIsDarker()
{
    ColorViewWidget swatch;
    swatch.setColor(ZVColor(QColor(255, 0, 0)), QString());
    const QColor enabled = swatch.screenColor();
    swatch.setEnabled(false);
    const QColor disabled = swatch.screenColor();
    QCOMPARE(disabled.hsvHue(), enabled.hsvHue());
    QCOMPARE(disabled.value(), int(enabled.value() * 0.4));
    QCOMPARE(disabled.alpha(), 255);
}

// At alpha 0 the grabbed image shows the checkerboard: pixel (3, 3) is white and pixel 8 px to its
// right has red 204. Once the colour is opaque red, the centre pixel matches screenColor().
void TestColorViewWidget::checkerboardShows()
{
    ColorViewWidget swatch;
    swatch.resize(40, 40);
    swatch.setColor(ZVColor(QColor(255, 0, 0, 0)), QString()); // fully transparent: the tile shows
    const QImage image = swatch.grab().toImage();
    QCOMPARE(image.pixelColor(3, 3), QColor(255, 255, 255));
    QCOMPARE(image.pixelColor(3 + 8, 3).red(), 204);
    saveShot(&swatch, QStringLiteral("transparent-swatch"));
    swatch.setColor(ZVColor(QColor(255, 0, 0)), QString());
    QCOMPARE(swatch.grab().toImage().pixelColor(20, 20), swatch.screenColor());
}

QTEST_MAIN(TestColorViewWidget)
#include "tst_colorviewwidget.moc"
