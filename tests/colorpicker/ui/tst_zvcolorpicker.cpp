/*
 * Qt Test cases for the picker frame and its button row, built together in a window by Host. Host
 * fills TestPreferences from a map of preference keys, then stacks a ZVColorPickerButtonsWidget
 * above a ZVColorPicker. Binding the buttons with setColorPicker reads those preferences, so the
 * cases vary the keys and then check checked buttons, pages and panels. init clears the shared
 * swatches before each case so colours from one case never reach the next. initTestCase must run
 * first, because the library's preset folder and icon function have to be set before any picker
 * exists.
 */
#include "colorviewwidget.h"
#include "nchannelpickerwidget.h"
#include "pickerimages.h"
#include "screenshot.h"
#include "swatchhelpers.h"
#include "testpreferences.h"
#include "zvcolorlibrary.h"
#include "zvcolorlibraryroles.h"
#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"
#include "zvcolorpickerwidget.h"

#include <QCoreApplication>
#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using ZVColorPickerLib::ZVColorPicker;
using ZVColorPickerLib::ZVColorPickerButtonsWidget;
using ZVColorPickerLib::ZVColorPickerWidget;

namespace {

// Preference keys read when the buttons are bound; bindingFollowsPreferences sets them per data
// row, and an absent key falls back to the default shown in the "keys absent" row.
const QString kRgbKey = QStringLiteral("colorPickerRGBPickerDisplayed");
const QString kWhiteKey = QStringLiteral("colorPickerWhitePickerDisplayed");
const QString kNChannelKey = QStringLiteral("colorPickerNChannelPickerDisplayed");

// An editor as the hosts build it: the button row above the picker.
struct Host
{
    // Members are built in declaration order, so preferences exists before window and the picker
    // widgets are created, and window and its children are destroyed before preferences.
    explicit Host(const QMap<QString, QVariant> &preferences)
        : preferences(preferences)
    {
        auto *layout = new QVBoxLayout(&window);
        buttons = new ZVColorPickerButtonsWidget(&window);
        picker = new ZVColorPicker(&window);
        layout->addWidget(buttons);
        layout->addWidget(picker);
        // The shots saved in wholePicker capture this window, so they always come out at this
        // size.
        window.resize(849, 760);
        window.show();
    }
    ZVColorPickerWidget *body() const { return picker->body(); }
    // Checks the channel panel of whichever page is current; isVisible is only true once the
    // window is shown, which every caller waits for.
    bool panelsShown() const { return body()->nChannelPanel(body()->currentPage())->isVisible(); }

    TestPreferences preferences;
    QWidget window;
    ZVColorPickerButtonsWidget *buttons = nullptr;
    ZVColorPicker *picker = nullptr;
};

// Returns -1 when no list of that name exists, so an absent list is told apart from an empty one
// with 0 rows.
int listSize(const QString &name)
{
    ZVColorLibrary *library = ZVColorLibrary::instance();
    const QModelIndex list = library->findList(name);
    return list.isValid() ? library->rowCount(list) : -1;
}

} // namespace

// The picker frame and its button row: the built-in list filled once, the
// relayed signals, the preferences, binding and the divider rule.
class TestZVColorPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before every case, so swatch colours set by one case never carry into the next.
    void init() { ZVColorPickerWidget::resetSharedSwatches(); }
    void firstPickerFillsBuiltInListOnce();
    void setColorAndSelectMainPreviewClearsFirst();
    void relaysSignals();
    void bindingFollowsPreferences_data();
    void bindingFollowsPreferences();
    void buttonsSwitchPages();
    void updatePickerButtonsShowsPanels();
    void unboundRowCallsNothing_data();
    void unboundRowCallsNothing();
    void rebindingFollowsOnlyTheNewPicker();
    void dividerRule_data();
    void dividerRule();
    void wholePicker();

private:
    // Kept for the whole run, so every picker built in any case reads the same preference store.
    std::unique_ptr<TestPreferences> m_preferences;
};

void TestZVColorPicker::initTestCase()
{
    // The names are set before m_preferences and the library are first used.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationName(QStringLiteral("Solvane"));
    m_preferences = std::make_unique<TestPreferences>();
    registerPickerImageResources();
    // Must be set before the first picker is built, because building it loads the preset; the
    // first case checks that the "Basics" list exists.
    ZVColorLibrary::setPresetFolder(QStringLiteral(SOLVANE_SAMPLE_PRESET_DIR));
    ZVColorLibrary::instance()->setSwatchIconFunction(&swatchIcon);
}

// Depends on running first. Qt runs slots in declaration order, and init only resets swatches, so
// no picker has filled the library yet.
void TestZVColorPicker::firstPickerFillsBuiltInListOnce()
{
    ZVColorLibrary *library = ZVColorLibrary::instance();
    QVERIFY(!library->builtInListsFilled());
    // -1 here means the built-in list does not exist yet.
    QCOMPARE(listSize(QStringLiteral("OZV Swatches")), -1);
    {
        ZVColorPicker first;
        QVERIFY(library->builtInListsFilled());
        QVERIFY(library->userFileLoaded());
        QVERIFY(library->findList(QStringLiteral("Basics")).isValid()); // the preset
    }
    // The list outlives the picker that filled it, since it lives in the library instance.
    QCOMPARE(listSize(QStringLiteral("OZV Swatches")), ZVColorPicker::kBuiltInSwatchCount);
    const QModelIndex list = library->findList(QStringLiteral("OZV Swatches"));
    const auto nameAt = [&](int row) { return library->index(row, 0, list).data(Qt::DisplayRole).toString(); };
    QCOMPARE(nameAt(0), QStringLiteral("Red"));
    QCOMPARE(nameAt(6), QStringLiteral("Violet"));
    QCOMPARE(nameAt(12), QStringLiteral("2700 K / center of ANSI bin"));
    QCOMPARE(nameAt(31), QStringLiteral("Violet White"));
    const auto colourAt = [&](int row) {
        return library->index(row, 0, list).data(ZVColorLibraryRoles::ColorRole).value<ZVColor>();
    };
    QCOMPARE(colourAt(1), ZVColor::fromRgb(255, 127, 0));
    QCOMPARE(colourAt(12).spec(), ZVColor::Yxy);
    // Row 12 is stored as a Yxy colour, so its chromaticity is compared with a tolerance rather
    // than exactly.
    QVERIFY(std::abs(colourAt(12).cieX() - 0.45766) < 1e-4);
    QVERIFY(std::abs(colourAt(20).cieY() - 0.41520) < 1e-4); // "Candle"
    const int basics = listSize(QStringLiteral("Basics"));
    // Sizes and the user-file write count are recorded so the second picker can be shown to
    // neither refill either list nor write the user file again.
    const int writes = library->userFileWrites();
    ZVColorPicker second;
    QCOMPARE(listSize(QStringLiteral("OZV Swatches")), ZVColorPicker::kBuiltInSwatchCount);
    QCOMPARE(listSize(QStringLiteral("Basics")), basics);
    QCOMPARE(library->userFileWrites(), writes);
}

void TestZVColorPicker::setColorAndSelectMainPreviewClearsFirst()
{
    ZVColorPicker picker;
    // Swatch 2 is selected and swatch 0 is not, so the call has to move the selection back to the
    // main preview.
    picker.body()->swatch(2)->setSelected(true);
    picker.body()->swatch(0)->setSelected(false);
    QStringList order;
    // The lambdas record emission order; clearPreviousSelection must come before mainColorChanged.
    connect(&picker, &ZVColorPicker::clearPreviousSelection, this, [&] { order << QStringLiteral("clear"); });
    connect(&picker, &ZVColorPicker::mainColorChanged, this, [&] { order << QStringLiteral("main"); });
    picker.setColorAndSelectMainPreview(ZVColor::fromRgb(1, 2, 3), QString());
    QCOMPARE(order, QStringList({QStringLiteral("clear"), QStringLiteral("main")}));
    QVERIFY(picker.body()->swatch(0)->isSelected());
    QVERIFY(!picker.body()->swatch(2)->isSelected());
}

void TestZVColorPicker::relaysSignals()
{
    ZVColorPicker picker;
    QSignalSpy main(&picker, &ZVColorPicker::mainColorChanged);
    QSignalSpy placed(&picker, &ZVColorPicker::pickerSetOnSetColor);
    QSignalSpy favourites(&picker, &ZVColorPicker::colorAddedToFavorites);
    picker.setColor(ZVColor::fromxyY(0.40, 0.39, 0.5), QString());
    QCOMPARE(main.count(), 1);
    QCOMPARE(placed.count(), 1);
    // The first argument is the page index; an xyY colour goes to page 1, the White page.
    QCOMPARE(placed.at(0).at(0).toInt(), 1);
    // The colour added to favourites is the one in swatch 0, the main swatch.
    picker.addSelectedColorToFavorites();
    QCOMPARE(favourites.count(), 1);
    QCOMPARE(favourites.at(0).at(0).value<ZVColor>(), picker.body()->swatch(0)->color());
}

void TestZVColorPicker::bindingFollowsPreferences_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<bool>("rgbChecked");
    QTest::addColumn<bool>("whiteChecked");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("panels");
    // With keys absent, RGB is checked on page 0. With both keys true, White wins. With both
    // false, neither button is checked and the page stays at 1, where the xyY starting colour put
    // it.
    QTest::newRow("keys absent") << QVariantMap() << true << false << 0 << false;
    QTest::newRow("both true: White wins") << QVariantMap({{kRgbKey, true}, {kWhiteKey, true}}) << false << true << 1
                                           << false;
    QTest::newRow("both false: page kept") << QVariantMap({{kRgbKey, false}, {kWhiteKey, false}}) << false << false
                                           << 1 << false;
    QTest::newRow("channel control on") << QVariantMap({{kNChannelKey, true}}) << true << false << 0 << true;
}

void TestZVColorPicker::bindingFollowsPreferences()
{
    QFETCH(QVariantMap, values);
    QFETCH(bool, rgbChecked);
    QFETCH(bool, whiteChecked);
    QFETCH(int, page);
    QFETCH(bool, panels);
    Host host(values);
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // Set before binding, so the body is already on page 1; that is why the "both false" row
    // expects page 1.
    host.picker->setColor(ZVColor::fromxyY(0.40, 0.39, 1.0), QString()); // the host's starting colour
    QSignalSpy cleared(host.buttons, &ZVColorPickerButtonsWidget::clearPreviousSelection);
    host.buttons->setColorPicker(host.picker);
    // Binding emits clearPreviousSelection exactly once.
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(host.buttons->rgbButton()->isChecked(), rgbChecked);
    QCOMPARE(host.buttons->whiteButton()->isChecked(), whiteChecked);
    QCOMPARE(host.body()->currentPage(), page);
    QCOMPARE(host.panelsShown(), panels);
}

void TestZVColorPicker::buttonsSwitchPages()
{
    // Empty preferences leave every key absent, giving the default RGB page with panels hidden.
    Host host({});
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.buttons->setColorPicker(host.picker);
    QTest::mouseClick(host.buttons->whiteButton(), Qt::LeftButton);
    QCOMPARE(host.body()->currentPage(), 1);
    QVERIFY(!host.buttons->rgbButton()->isChecked());
    QTest::mouseClick(host.buttons->nChannelButton(), Qt::LeftButton);
    QVERIFY(host.panelsShown());
    QTest::mouseClick(host.buttons->rgbButton(), Qt::LeftButton);
    QCOMPARE(host.body()->currentPage(), 0);
    QSignalSpy favourites(host.picker, &ZVColorPicker::colorAddedToFavorites);
    // The Add button reaches the bound picker, which emits colorAddedToFavorites once.
    QTest::mouseClick(host.buttons->addButton(), Qt::LeftButton);
    QCOMPARE(favourites.count(), 1);
}

void TestZVColorPicker::updatePickerButtonsShowsPanels()
{
    Host host({});
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.buttons->setColorPicker(host.picker);
    QVERIFY(!host.panelsShown());
    // A channel colour of the White page set by the host.
    ZVColor colour = ZVColor::fromNchannelF({1.0, 0.9, 0.8, 0.5}, 1, 0, false);
    colour.setOrigin(1);
    host.picker->setColor(colour, QString());
    QVERIFY(host.buttons->whiteButton()->isChecked());
    QVERIFY(host.buttons->nChannelButton()->isChecked());
    QVERIFY(host.panelsShown());
    // Page 0 with panels off; the bound picker follows, hiding the panels again.
    host.buttons->updatePickerButtons(0, false);
    QVERIFY(host.buttons->rgbButton()->isChecked());
    QVERIFY(!host.panelsShown());
}

void TestZVColorPicker::unboundRowCallsNothing_data()
{
    QTest::addColumn<bool>("boundThenDeleted");
    QTest::newRow("never bound") << false;
    QTest::newRow("bound picker deleted") << true;
}

// With no live bound picker, clicks and updatePickerButtons only toggle the buttons' own check
// state and emit nothing.
void TestZVColorPicker::unboundRowCallsNothing()
{
    QFETCH(bool, boundThenDeleted);
    TestPreferences preferences;
    ZVColorPickerButtonsWidget buttons;
    buttons.show();
    QVERIFY(QTest::qWaitForWindowExposed(&buttons));
    if (boundThenDeleted) {
        // The picker is destroyed at the end of this block while still bound, which is the "bound
        // picker deleted" row.
        auto picker = std::make_unique<ZVColorPicker>();
        buttons.setColorPicker(picker.get());
    }
    QSignalSpy cleared(&buttons, &ZVColorPickerButtonsWidget::clearPreviousSelection);
    QTest::mouseClick(buttons.whiteButton(), Qt::LeftButton);
    QTest::mouseClick(buttons.nChannelButton(), Qt::LeftButton);
    QTest::mouseClick(buttons.addButton(), Qt::LeftButton);
    // Page 1 with panels on, which is why White and the channel button end up checked.
    buttons.updatePickerButtons(1, true);
    QCOMPARE(cleared.count(), 0);
    QVERIFY(buttons.whiteButton()->isChecked());
    QVERIFY(buttons.nChannelButton()->isChecked());
}

void TestZVColorPicker::rebindingFollowsOnlyTheNewPicker()
{
    Host host({});
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.buttons->setColorPicker(host.picker);
    ZVColorPicker other;
    host.buttons->setColorPicker(&other);
    // After rebinding, colours set on the first picker no longer move the buttons, so RGB stays
    // checked despite the xyY colour.
    host.picker->setColor(ZVColor::fromxyY(0.40, 0.39, 1.0), QString());
    QVERIFY(host.buttons->rgbButton()->isChecked());
    other.setColor(ZVColor::fromxyY(0.40, 0.39, 1.0), QString());
    QVERIFY(host.buttons->whiteButton()->isChecked());
}

void TestZVColorPicker::dividerRule_data()
{
    // Flags as the assertions use them: 1 is RGB, 2 is White, 8 is Add; 16 matches no button.
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<bool>("divider");
    // The divider is hidden when both RGB and White are hidden or when Add is hidden; RGB alone or
    // an unknown flag leaves it shown.
    QTest::newRow("all shown") << QList<int>() << true;
    QTest::newRow("RGB and White hidden") << QList<int>({1, 2}) << false;
    QTest::newRow("RGB hidden") << QList<int>({1}) << true;
    QTest::newRow("Add hidden") << QList<int>({8}) << false;
    QTest::newRow("unknown flag") << QList<int>({16}) << true;
}

void TestZVColorPicker::dividerRule()
{
    QFETCH(QList<int>, hidden);
    QFETCH(bool, divider);
    TestPreferences preferences;
    ZVColorPickerButtonsWidget buttons;
    for (int flag : hidden)
        buttons.setButtonVisible(flag, false);
    // isHidden is used because this row of buttons is never shown, so isVisible would be false for
    // every widget.
    QCOMPARE(!buttons.divider()->isHidden(), divider);
    QCOMPARE(buttons.rgbButton()->isHidden(), hidden.contains(1));
    QCOMPARE(buttons.addButton()->isHidden(), hidden.contains(8));
}

void TestZVColorPicker::wholePicker()
{
    // The channel key is on, so the panels are shown from the start.
    Host host({{kNChannelKey, true}});
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    host.picker->setColor(ZVColor::fromRgb(230, 120, 30), QString());
    host.buttons->setColorPicker(host.picker);
    host.body()->swatch(1)->setColor(ZVColor::fromRgb(40, 90, 200), QString());
    // Alpha 128 gives the shot a translucent swatch.
    host.body()->swatch(2)->setColor(ZVColor::fromRgb(20, 160, 90, 128), QString());
    QVERIFY(host.panelsShown());
    // Saves an image of the whole window under this name.
    saveShot(&host.window, QStringLiteral("rgb-page-channels"));
    QTest::mouseClick(host.buttons->whiteButton(), Qt::LeftButton);
    QVERIFY(host.panelsShown());
    saveShot(&host.window, QStringLiteral("white-page-channels"));
}

QTEST_MAIN(TestZVColorPicker)
#include "tst_zvcolorpicker.moc"
