/*
 * Qt Test cases for NChannelPickerWidget, the channel panel. The panel combines a ProfileSelector
 * combo box, DmxSlidersWidget channel sliders, a Tonalock check box and an info button. init()
 * builds, sizes and shows a fresh panel before each test and cleanup() destroys it, so no state
 * carries from one test to the next. chooseProfile picks a profile through the selector's popup,
 * as a user would. Emitted colours are captured by Recorder, because colorChanged passes non-const
 * references. Profiles come from ColorProfileCatalog, and profileWithChannels finds one by its
 * channel count.
 */
#include "colorprofile.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxsliderswidget.h"
#include "nchannelpickerwidget.h"
#include "pickertestsupport.h"
#include "profileselector.h"
#include "scriptedprompter.h"
#include "screenshot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <stdexcept>


using ZVColorPickerLib::DmxSlidersWidget;
using ZVColorPickerLib::NChannelPickerWidget;
using ZVColorPickerLib::ProfileSelector;

namespace {

// Asks the database for the profile's Tonalock variant, using the layout code the catalog gives
// for that index, and returns its channel names.
QStringList channelNamesOf(int profile)
{
    return ColorProfileDatabase::instance()
        ->profile(profile, ColorProfileCatalog::profileLayout(profile), ColorProfileDatabase::kTonalockVariant)
        ->channelNames();
}

// The first profile with `channels` channels that may run with Tonalock.
int profileWithChannels(int channels)
{
    // Walks the catalog's profile indices in order, skips profiles the panel marks plain-only, and
    // returns the first with the wanted channel count. It returns -1 when none matches, which the
    // callers check with QVERIFY.
    for (int index : ColorProfileCatalog::profileIndices(true))
        if (!NChannelPickerWidget::isPlainOnlyProfile(index) && channelNamesOf(index).size() == channels)
            return index;
    return -1;
}

// What the panel emitted (its signal passes references, which a spy cannot
// store).
struct Recorder
{
    // The connection uses the panel as its context, so it lasts as long as the panel rather than
    // the Recorder. The lambda captures this, so the Recorder must stay in scope while the panel
    // can still emit. colours and uids grow together, so the same index refers to one emission in
    // both.
    explicit Recorder(NChannelPickerWidget *panel)
    {
        QObject::connect(panel, &NChannelPickerWidget::colorChanged, panel, [this](ZVColor &colour, QString &uid) {
            colours.append(colour);
            uids.append(uid);
        });
    }
    int count() const { return int(colours.size()); }
    QList<ZVColor> colours;
    QStringList uids;
};

} // namespace

// The channel-control panel: profiles by name, sliders named after the
// profile's channels, Tonalock by profile and by hand, drops, the info box.
class TestNChannelPickerWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_preferences = startPickerTest(); }
    void init();
    void cleanup() { m_panel.reset(); }
    void selectorSortedByName();
    void startsOnProfile0();
    void threeChannelProfile();
    void fiveChannelProfile();
    void sliderEmitsColour_data();
    void sliderEmitsColour();
    void plainOnlyProfiles_data();
    void plainOnlyProfiles();
    void choosing21EmitsOnceOrTwice_data();
    void choosing21EmitsOnceOrTwice();
    void choosingCurrentProfileEmitsNothing();
    void profileFromCodeEmitsNothing();
    void checkingTonalockResolves();
    void goingBackKeepsTheLevels_data();
    void goingBackKeepsTheLevels();
    void infoBox();
    void drops_data();
    void drops();
    void failingCheckBoxIsLoggedCritical();

private:
    // Chooses a profile as the user does: opens the list, moves to its row
    // and presses Return.
    void chooseProfile(int profile);
    ProfileSelector *selector() const { return m_panel->profileSelector(); }
    std::unique_ptr<TestPreferences> m_preferences;
    std::unique_ptr<NChannelPickerWidget> m_panel;
};

// Shown and waited on until the window is active, so the key clicks sent to the popup and the
// sliders reach them.
void TestNChannelPickerWidget::init()
{
    m_panel = std::make_unique<NChannelPickerWidget>();
    m_panel->resize(840, 218);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
}

// Opens the popup, moves the view to the row whose item data is the profile, and commits it with
// Return, so the selector reacts as to a user choice. Then it checks that the selection took.
void TestNChannelPickerWidget::chooseProfile(int profile)
{
    selector()->showPopup();
    QAbstractItemView *view = selector()->view();
    view->setCurrentIndex(view->model()->index(selector()->findData(profile), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(selector()->profile(), profile);
}

// Item texts must already be in sorted order. The item count equals the number of distinct names
// among the 55 catalog profiles, so profiles sharing a name appear once. Each item's data must map
// back to its own text.
void TestNChannelPickerWidget::selectorSortedByName()
{
    QStringList names;
    for (int i = 0; i < selector()->count(); ++i)
        names << selector()->itemText(i);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    QSet<QString> unique;
    for (int index : ColorProfileCatalog::profileIndices(true))
        unique.insert(ColorProfileCatalog::profileName(index));
    QCOMPARE(selector()->count(), unique.size());
    QCOMPARE(ColorProfileCatalog::profileIndices(true).size(), 55);
    for (int i = 0; i < selector()->count(); ++i)
        QCOMPARE(ColorProfileCatalog::profileName(selector()->itemData(i).toInt()), selector()->itemText(i));
}

// A fresh panel sits on profile 0 with the box unchecked and no valid colour. It shows one slider
// value per channel of profile 0 and uses display spec 1.
void TestNChannelPickerWidget::startsOnProfile0()
{
    QCOMPARE(selector()->profile(), 0);
    QVERIFY(!m_panel->tonalockCheckBox()->isChecked());
    QVERIFY(!m_panel->color().isValid());
    QCOMPARE(m_panel->sliders()->values().size(), channelNamesOf(0).size());
    QCOMPARE(m_panel->displaySpec(), 1);
}

// With a 3-channel profile, only sliders 0 to 2 are visible, each labelled with its channel name.
// An Up key on slider 1 emits dmxChanged once with 3 values.
void TestNChannelPickerWidget::threeChannelProfile()
{
    const int profile = profileWithChannels(3);
    QVERIFY(profile >= 0);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(profile);
    const QStringList names = channelNamesOf(profile);
    DmxSlidersWidget *sliders = m_panel->sliders();
    for (int i = 0; i < DmxSlidersWidget::kSliderCount; ++i) {
        QCOMPARE(sliders->slider(i)->isHidden(), i >= 3);
        if (i < 3)
            QCOMPARE(sliders->slider(i)->label(), names.at(i));
    }
    QSignalSpy spy(sliders, &DmxSlidersWidget::dmxChanged);
    QTest::keyClick(sliders->slider(1)->slider(), Qt::Key_Up);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QList<int>>().size(), 3);
    saveShot(m_panel.get(), QStringLiteral("three-channels"));
}

// A 5-channel profile shows and labels every slider, and values() holds five levels.
void TestNChannelPickerWidget::fiveChannelProfile()
{
    const int profile = profileWithChannels(5);
    QVERIFY(profile >= 0);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(profile);
    for (int i = 0; i < DmxSlidersWidget::kSliderCount; ++i) {
        QVERIFY(!m_panel->sliders()->slider(i)->isHidden());
        QCOMPARE(m_panel->sliders()->slider(i)->label(), channelNamesOf(profile).at(i));
    }
    QCOMPARE(m_panel->sliders()->values().size(), 5);
    saveShot(m_panel.get(), QStringLiteral("five-channels"));
}

// The origin stamped on the emitted colour follows the panel's display spec: 0 on panel 1 and 1 on
// panel 3.
void TestNChannelPickerWidget::sliderEmitsColour_data()
{
    QTest::addColumn<int>("displaySpec");
    QTest::addColumn<bool>("tonalock");
    QTest::addColumn<quint32>("origin");
    QTest::newRow("RGB panel, plain") << 1 << false << quint32(0);
    QTest::newRow("RGB panel, Tonalock") << 1 << true << quint32(0);
    QTest::newRow("White panel, Tonalock") << 3 << true << quint32(1);
}

void TestNChannelPickerWidget::sliderEmitsColour()
{
    QFETCH(int, displaySpec);
    QFETCH(bool, tonalock);
    QFETCH(quint32, origin);
    m_panel->setDisplaySpec(displaySpec);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    // Prefers a 4-channel profile and falls back to a 3-channel one.
    const int profile = profileWithChannels(4) >= 0 ? profileWithChannels(4) : profileWithChannels(3);
    chooseProfile(profile);
    // Clicks the box only when its state differs from the row's, since choosing the profile may
    // already have set it.
    if (m_panel->tonalockCheckBox()->isChecked() != tonalock)
        QTest::mouseClick(m_panel->tonalockCheckBox(), Qt::LeftButton);
    Recorder spy(m_panel.get());
    // PageUp on the first slider must emit exactly one colour. That colour is N-channel, fully
    // opaque, and carries the profile, its layout code, the Tonalock flag and the origin. Its
    // 8-bit levels after the first entry equal the slider values, and it comes with an empty uid.
    QTest::keyClick(m_panel->sliders()->slider(0)->slider(), Qt::Key_PageUp);
    QCOMPARE(spy.count(), 1);
    const auto colour = spy.colours.at(0);
    QCOMPARE(colour.spec(), ZVColor::Nchannel);
    QCOMPARE(colour.alphaF(), 1.0);
    QCOMPARE(colour.profileIndex(), profile);
    QCOMPARE(colour.layoutCode(), ColorProfileCatalog::profileLayout(profile));
    QCOMPARE(colour.tonalockFlag(), tonalock);
    QCOMPARE(colour.origin(), origin);
    QList<int> levels;
    colour.nchannelLevels8(levels);
    QCOMPARE(levels.mid(1), m_panel->sliders()->values());
    QCOMPARE(spy.uids.at(0), QString());
}

void TestNChannelPickerWidget::plainOnlyProfiles_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("allowed");
    // Profiles 0, 1, 21, 22, 25 and 40 leave the box unchecked and disabled. Profiles 2, 5 and 30
    // leave it checked and enabled. In every case the panel's colour moves to the chosen profile.
    for (int profile : {0, 1, 21, 22, 25, 40})
        QTest::addRow("%d", profile) << profile << false;
    for (int profile : {2, 5, 30})
        QTest::addRow("%d", profile) << profile << true;
}

void TestNChannelPickerWidget::plainOnlyProfiles()
{
    QFETCH(int, profile);
    QFETCH(bool, allowed);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    if (profile == 0)
        chooseProfile(5); // leave profile 0 first, so that choosing it is a change
    chooseProfile(profile);
    QCOMPARE(m_panel->tonalockCheckBox()->isChecked(), allowed);
    QCOMPARE(m_panel->tonalockCheckBox()->isEnabled(), allowed);
    QCOMPARE(m_panel->color().profileIndex(), profile);
}

void TestNChannelPickerWidget::choosing21EmitsOnceOrTwice_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("emitted");
    // Choosing profile 21 after profile 5, with the box checked, emits twice. Starting from
    // profile 0, with the box unchecked, it emits once. Either way the last colour is on profile
    // 21 without the Tonalock flag.
    QTest::newRow("box checked") << 5 << 2;
    QTest::newRow("box unchecked") << 0 << 1;
}

void TestNChannelPickerWidget::choosing21EmitsOnceOrTwice()
{
    QFETCH(int, from);
    QFETCH(int, emitted);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    if (from != 0)
        chooseProfile(from);
    QCOMPARE(m_panel->tonalockCheckBox()->isChecked(), from != 0);
    Recorder spy(m_panel.get());
    chooseProfile(21);
    QCOMPARE(spy.count(), emitted);
    const auto last = spy.colours.last();
    QCOMPARE(last.profileIndex(), 21);
    QVERIFY(!last.tonalockFlag());
}

// Choosing profile 5 again still makes the selector emit selectedProfile, but the panel emits no
// colour because nothing changed.
void TestNChannelPickerWidget::choosingCurrentProfileEmitsNothing()
{
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(5);
    Recorder spy(m_panel.get());
    QSignalSpy chosen(selector(), &ProfileSelector::selectedProfile);
    chooseProfile(5);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(spy.count(), 0);
}

// setProfile and the "profile" property both change the selection without emitting
// selectedProfile. An index the selector does not hold, such as 999, leaves profile 5 in place.
void TestNChannelPickerWidget::profileFromCodeEmitsNothing()
{
    QSignalSpy chosen(selector(), &ProfileSelector::selectedProfile);
    selector()->setProfile(21);
    QCOMPARE(selector()->profile(), 21);
    selector()->setProperty("profile", 5);
    QCOMPARE(selector()->profile(), 5);
    selector()->setProfile(999);
    QCOMPARE(selector()->profile(), 5);
    QCOMPARE(chosen.count(), 0);
}

// On profile 5, the box is first cleared and the plain slider levels are read. Checking the box
// again emits one colour with the Tonalock flag set, and the sliders show levels different from
// the plain ones.
void TestNChannelPickerWidget::checkingTonalockResolves()
{
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(5);
    QTest::mouseClick(m_panel->tonalockCheckBox(), Qt::LeftButton);
    QVERIFY(!m_panel->tonalockCheckBox()->isChecked());
    const QList<int> plain = m_panel->sliders()->values();
    Recorder spy(m_panel.get());
    QTest::mouseClick(m_panel->tonalockCheckBox(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    const auto colour = spy.colours.at(0);
    QVERIFY(colour.tonalockFlag());
    QVERIFY(m_panel->sliders()->values() != plain);
}

void TestNChannelPickerWidget::goingBackKeepsTheLevels_data()
{
    QTest::addColumn<int>("other"); // a profile to visit, or -1 to toggle Tonalock
    QTest::addColumn<bool>("byHand");
    // Profiles 5 and 6 have a response curve: a colour solved again from
    // levels already solved for them comes out dimmer each time.
    QTest::newRow("Tonalock off and on") << -1 << false;
    QTest::newRow("Tonalock off and on, levels set by hand") << -1 << true;
    QTest::newRow("another profile and back") << 6 << false;
    QTest::newRow("another profile and back, levels set by hand") << 6 << true;
}

// Toggling Tonalock twice, or choosing another profile and then the first
// one again, shows the levels the panel showed before, however often.
void TestNChannelPickerWidget::goingBackKeepsTheLevels()
{
    QFETCH(int, other);
    QFETCH(bool, byHand);
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(5);
    QVERIFY(m_panel->tonalockCheckBox()->isChecked());
    if (byHand)
        QTest::keyClick(m_panel->sliders()->slider(1)->slider(), Qt::Key_PageUp);
    const QList<int> levels = m_panel->sliders()->values();
    // At least one level must lie strictly between 0 and 255; otherwise the dimming described
    // above could not show.
    QVERIFY(std::any_of(levels.begin(), levels.end(), [](int level) { return level > 0 && level < 255; }));
    // Four rounds make repeated drift visible: the levels must match the first reading after every
    // round, not only the first one.
    for (int round = 0; round < 4; ++round) {
        if (other < 0) {
            QTest::mouseClick(m_panel->tonalockCheckBox(), Qt::LeftButton);
            QVERIFY(!m_panel->tonalockCheckBox()->isChecked());
            QTest::mouseClick(m_panel->tonalockCheckBox(), Qt::LeftButton);
        } else {
            chooseProfile(other);
            chooseProfile(5);
        }
        QVERIFY(m_panel->tonalockCheckBox()->isChecked());
        QCOMPARE(m_panel->sliders()->values(), levels);
        QCOMPARE(m_panel->color().profileIndex(), 5);
    }
}

// The ScriptedPrompter answers the message box with Close. Clicking the info button must raise
// exactly one prompt with this title, this informative text and only a Close button, with no
// unexpected prompts. The button must also carry an icon.
void TestNChannelPickerWidget::infoBox()
{
    ScriptedPrompter prompter;
    prompter.answerMessage(QMessageBox::Close);
    QTest::mouseClick(m_panel->infoButton(), Qt::LeftButton);
    QCOMPARE(prompter.asked().size(), 1);
    const ScriptedPrompter::Asked &asked = prompter.asked().constFirst();
    QCOMPARE(asked.text, QStringLiteral("Target Fixture Settings"));
    QCOMPARE(asked.informativeText,
             QStringLiteral("Select the fixture type and check the \"+ Tonalock\" box if it is enabled on your target "
                            "fixture.  Then select a color or adjust the sliders.\n\nThe channel sliders represent the "
                            "values sent to the fixture to achieve the desired color."));
    QCOMPARE(asked.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    QVERIFY(prompter.unexpected().isEmpty());
    QVERIFY(!m_panel->infoButton()->icon().isNull());
}

void TestNChannelPickerWidget::drops_data()
{
    QTest::addColumn<int>("displaySpec");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("accepted");
    // Same acceptance rule as the swatch: plain RGB only on panel 1 and Yxy only on panel 3.
    QTest::newRow("Rgb on the RGB panel") << 1 << ZVColor::fromRgb(0, 200, 100).toString() << true;
    QTest::newRow("Yxy on the RGB panel") << 1 << ZVColor::fromxyY(0.38, 0.38, 1).toString() << false;
    QTest::newRow("Yxy on the White panel") << 3 << ZVColor::fromxyY(0.38, 0.38, 1).toString() << true;
    QTest::newRow("Rgb on the White panel") << 3 << ZVColor::fromRgb(0, 200, 100).toString() << false;
}

void TestNChannelPickerWidget::drops()
{
    QFETCH(int, displaySpec);
    QFETCH(QString, colour);
    QFETCH(bool, accepted);
    m_panel->setDisplaySpec(displaySpec);
    const QString uid = QUuid::createUuid().toString();
    // The mime text is a fresh uid followed directly by the colour string.
    std::unique_ptr<QMimeData> data(referenceMimeData(uid + colour));
    Recorder spy(m_panel.get());
    // Point (400, 100) lies inside the 840 x 218 panel. The drop is sent even when the enter was
    // refused, to show that a refused drop emits nothing.
    QDragEnterEvent enter(QPoint(400, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_panel.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPoint(400, 100), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_panel.get(), &drop);
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    if (!accepted)
        return;
    // The emitted colour is the dropped one, string for string, with the uid passed through. The
    // panel's own colour is stored as N-channel, with its levels after the first entry matching
    // the sliders.
    const auto emitted = spy.colours.at(0);
    QCOMPARE(emitted.toString(), colour);
    QCOMPARE(spy.uids.at(0), uid);
    QList<int> levels;
    m_panel->color().nchannelLevels8(levels);
    QCOMPARE(levels.mid(1), m_panel->sliders()->values());
    QCOMPARE(m_panel->color().spec(), ZVColor::Nchannel);
}

namespace {
// Makes the check box fail when it is disabled.
class FailOnDisable : public QObject
{
protected:
    // Throws on the first EnabledChange; it returns false for every other event so that event goes
    // on to the box.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            throw std::runtime_error("box stuck");
        return false;
    }
};
} // namespace

// Choosing profile 21 disables the box, which makes the filter throw. The panel must log the error
// as a critical message, and QTest fails if that exact message never appears. The filter is
// removed straight after the choice so that later enable changes do not throw. The panel must
// still end on profile 21 and emit at least once.
void TestNChannelPickerWidget::failingCheckBoxIsLoggedCritical()
{
    m_panel->setColor(ZVColor::fromRgb(200, 120, 40));
    chooseProfile(5);
    FailOnDisable failing;
    m_panel->tonalockCheckBox()->installEventFilter(&failing);
    QTest::ignoreMessage(QtCriticalMsg, "Error box stuck ");
    Recorder spy(m_panel.get());
    chooseProfile(21);
    m_panel->tonalockCheckBox()->removeEventFilter(&failing);
    // The panel goes on: the colour is converted to the new profile and emitted.
    QVERIFY(spy.count() >= 1);
    QCOMPARE(m_panel->color().profileIndex(), 21);
}

QTEST_MAIN(TestNChannelPickerWidget)
#include "tst_nchannelpickerwidget.moc"
