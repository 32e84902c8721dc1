/*
 * Shows a colour as the channel levels of the fixture profile chosen in the selector and turns
 * level edits back into a colour. The colour passed in is kept in m_source; showSource converts it
 * to an Nchannel colour for the selected profile, layout and variant, stores the result in m_color
 * and pushes its levels into the sliders. Slider moves build m_color from the levels and make it
 * the new m_source. Changing the profile or toggling Tonalock solves m_source again and emits.
 * Drops are decoded, filtered by the display spec, shown and emitted with their uid.
 */
#include "nchannelpickerwidget.h"

#include "colordrop.h"
#include "colorpickeruilog.h"
#include "colorprofile.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"
#include "dmxsliderswidget.h"
#include "profileselector.h"
#include "prompter.h"
#include "swatchhelpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

namespace ZVColorPickerLib {

namespace {
// Profiles that run only in the plain variant. Choosing one of them unchecks and disables the
// Tonalock box through setTonalockAllowed.
constexpr std::array<int, 6> kPlainOnlyProfiles = {0, 1, 21, 22, 25, 40};
// Profile 1 is always converted in the plain variant.
constexpr int kAlwaysPlainProfile = 1;
// Layout code used only to look up the channel names of profile 0 at construction.
constexpr int kDefaultLayout = 1;
constexpr int kInfoIconSize = 32;
constexpr int kLeadingGap = 60;
constexpr int kBackgroundMinimumHeight = 150;
constexpr int kSlidersMinimumWidth = 80;
// Divisor that turns a 0..255 level into a 0..1 fraction.
constexpr double kFullLevel = 255.0;
} // namespace

NChannelPickerWidget::NChannelPickerWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    m_selector->setProfile(0);
    m_background->setStyleSheet(QStringLiteral("QFrame#backgroundFrame {background-color: rgb(225, 225, 225);}"));
    connect(m_tonalock, &QCheckBox::toggled, this, &NChannelPickerWidget::onTonalockCheckBoxStateChanged);
    connect(m_infoButton, &QToolButton::clicked, this, &NChannelPickerWidget::onInfoButton);
    connect(m_selector, &ProfileSelector::selectedProfile, this, &NChannelPickerWidget::onTonalockProfileChanged);
    connect(m_sliders, &DmxSlidersWidget::dmxChanged, this, &NChannelPickerWidget::onDmxChanged);
    m_infoButton->setIcon(QIcon(QStringLiteral(":/images/information.png")));
    m_infoButton->setIconSize(QSize(kInfoIconSize, kInfoIconSize));
    m_selector->setProfile(0);
    {
        // The blocker keeps this unchecking from reaching onTonalockCheckBoxStateChanged, which
        // would solve and emit during construction.
        const QSignalBlocker blocker(m_tonalock);
        m_tonalock->setChecked(false);
    }
    // The constructor only labels the sliders; m_color stays default-constructed until a colour is
    // shown or a level is moved.
    ColorProfile *profile = ColorProfileDatabase::instance()->profile(0, kDefaultLayout,
                                                                      ColorProfileDatabase::kTonalockVariant);
    m_sliders->setChannelNames(profile->channelNames());
}

void NChannelPickerWidget::buildForm()
{
    setObjectName(QStringLiteral("NChannelPickerWidget"));
    resize(840, 218);
    setMinimumWidth(600);
    setAcceptDrops(true);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 3, 0, 6);
    m_background = new QFrame(this);
    m_background->setObjectName(QStringLiteral("backgroundFrame"));
    m_background->setFrameShape(QFrame::StyledPanel);
    m_background->setFrameShadow(QFrame::Raised);
    m_background->setMinimumHeight(kBackgroundMinimumHeight);
    outer->addWidget(m_background);

    auto *row = new QHBoxLayout(m_background);
    row->addSpacerItem(new QSpacerItem(kLeadingGap, 0, QSizePolicy::Maximum, QSizePolicy::Minimum));
    auto *column = new QVBoxLayout;
    column->addStretch();
    m_modeLabel = new QLabel(tr("Color Control Mode"), m_background);
    m_modeLabel->setObjectName(QStringLiteral("colorModeLabel"));
    column->addWidget(m_modeLabel);
    auto *choice = new QHBoxLayout;
    m_selector = new ProfileSelector(m_background);
    m_selector->setObjectName(QStringLiteral("tonalockProfileComboBox"));
    // The combo box grows to fit its longest entry, and its sizeHint feeds the panel's minimum
    // width in showSource.
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice->addWidget(m_selector);
    m_tonalock = new QCheckBox(tr("+ Tonalock"), m_background);
    m_tonalock->setObjectName(QStringLiteral("tonalockCheckBox"));
    choice->addWidget(m_tonalock);
    column->addLayout(choice);
    column->addStretch();
    row->addLayout(column);
    m_sliders = new DmxSlidersWidget(m_background);
    m_sliders->setObjectName(QStringLiteral("dmxSlidersWidget"));
    m_sliders->setMinimumWidth(kSlidersMinimumWidth);
    m_sliders->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(m_sliders);
    auto *infoColumn = new QVBoxLayout;
    m_infoButton = new QToolButton(m_background);
    m_infoButton->setObjectName(QStringLiteral("infoButton"));
    infoColumn->addWidget(m_infoButton);
    infoColumn->addStretch();
    row->addLayout(infoColumn);
}

bool NChannelPickerWidget::isPlainOnlyProfile(int profile)
{
    return std::find(kPlainOnlyProfiles.begin(), kPlainOnlyProfiles.end(), profile) != kPlainOnlyProfiles.end();
}

void NChannelPickerWidget::setColor(const ZVColor &color)
{
    showColor(color);
}

void NChannelPickerWidget::setDisplaySpec(int displaySpec)
{
    m_displaySpec = displaySpec;
    // The display spec decides the origin given to edited colours and which dropped colours are
    // accepted.
    update();
}

void NChannelPickerWidget::showColor(const ZVColor &color)
{
    m_source = color;
    showSource();
}

void NChannelPickerWidget::showSource()
{
    const int profile = m_selector->profile();
    const int layout = ColorProfileCatalog::profileLayout(profile);
    // Profile 1 is always solved plain, whatever the box says; any other profile follows the box.
    const bool plain = profile == kAlwaysPlainProfile || !m_tonalock->isChecked();
    const int variant = plain ? ColorProfileDatabase::kPlainVariant : ColorProfileDatabase::kTonalockVariant;
    m_color = m_source.convertTo(ZVColor::Nchannel, layout, profile, variant);
    updateSliders();
    // Minimum width is the sum of selector, info button, shown sliders and Tonalock box, so
    // setChannelNames must have run first; updateSliders sees to that.
    setMinimumWidth(m_selector->sizeHint().width() + m_infoButton->width() + m_sliders->minimumWidth()
                    + m_tonalock->width());
}

void NChannelPickerWidget::updateSliders()
{
    // Channel names come from m_color's own profile and layout, always in the Tonalock variant.
    ColorProfile *profile = ColorProfileDatabase::instance()->profile(m_color.profileIndex(), m_color.layoutCode(),
                                                                      ColorProfileDatabase::kTonalockVariant);
    m_sliders->setChannelNames(profile->channelNames());
    QList<int> levels;
    // The first level is alpha and has no slider. For example, [255, 10, 200, 0] gives the sliders
    // [10, 200, 0].
    m_color.nchannelLevels8(levels);
    if (!levels.isEmpty())
        levels.removeFirst(); // the alpha
    m_sliders->setValues(levels);
    // Tab order is set again each time so focus moves from the selector to the sliders.
    setTabOrder(m_selector, m_sliders);
}

void NChannelPickerWidget::emitColor(const QString &uid)
{
    // The signal takes non-const references, so receivers get copies and cannot change m_color
    // through them.
    ZVColor colour = m_color;
    QString text = uid;
    Q_EMIT colorChanged(colour, text);
}

void NChannelPickerWidget::onDmxChanged(QList<int> dmx)
{
    // The leading 1.0 is full alpha, matching the alpha level updateSliders drops. For example,
    // dmx [0, 128, 255] gives [1.0, 0, 0.502, 1.0].
    QList<double> fractions{1.0};
    for (int level : dmx)
        fractions.append(level / kFullLevel);
    const int profile = m_selector->profile();
    // Here the Tonalock flag is the box's state.
    m_color = ZVColor::fromNchannelF(fractions, ColorProfileCatalog::profileLayout(profile), profile,
                                     m_tonalock->isChecked());
    // Origin 0 under the RGB display, 1 under any other.
    m_color.setOrigin(m_displaySpec == kRgbDisplay ? 0 : 1);
    // Levels set by hand become the source, so a later toggle or profile change solves from them.
    m_source = m_color;
    emitColor();
}

void NChannelPickerWidget::onTonalockCheckBoxStateChanged(bool checked)
{
    // The panel's levels were solved for the state before the change; the
    // colour they were solved from is solved again for the new variant.
    // Solving the shown levels instead would apply a response curve once
    // more on every toggle, and toggling back would not give them back.
    Q_UNUSED(checked)
    showSource();
    emitColor();
}

void NChannelPickerWidget::setTonalockAllowed(bool allowed)
{
    // A slot of the box's signals may fail; the panel goes on with the
    // box as it is (the program's handler would abort on a fatal message).
    try {
        // setChecked fires toggled whenever the state changes, which runs showSource and emitColor
        // before the box is enabled or disabled.
        m_tonalock->setChecked(allowed);
        m_tonalock->setEnabled(allowed);
    } catch (const std::exception &error) {
        qCCritical(lcColorPickerUi, "Error %s ", error.what());
    } catch (...) {
        qCCritical(lcColorPickerUi, "Unknown error in setting the state of tonalock enabled/disabled checkbox");
    }
}

void NChannelPickerWidget::onTonalockProfileChanged(ColorUtils::TonalockProfileID tonalockProfileID)
{
    // Choosing the profile the current colour already uses does nothing.
    if (tonalockProfileID == m_color.profileIndex())
        return;
    // Plain-only profiles uncheck and disable the box; every other profile checks and enables it.
    // Either way, the colour is solved again and emitted below.
    setTonalockAllowed(!isPlainOnlyProfile(tonalockProfileID));
    showSource();
    emitColor();
}

void NChannelPickerWidget::onInfoButton()
{
    PromptMessage message;
    message.icon = QMessageBox::Information;
    message.title = tr("Target Fixture Settings");
    message.text = tr("Target Fixture Settings");
    message.informativeText =
        tr("Select the fixture type and check the \"+ Tonalock\" box if it is enabled on your target fixture.  "
           "Then select a color or adjust the sliders.")
        + QStringLiteral("\n\n") + tr("The channel sliders represent the values sent to the fixture to achieve "
                                      "the desired color.");
    message.buttons = QMessageBox::Close;
    Prompter::current()->message(this, message);
}

bool NChannelPickerWidget::acceptsDrag(QDropEvent *event) const
{
    const QMimeData *data = event->mimeData();
    // A drag is taken only if it carries a decodable colour that belongs to the current display
    // spec.
    return canDecodeColor(data) && colorFitsDisplaySpec(decodeColor(data), m_displaySpec);
}

void NChannelPickerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The event is accepted or ignored according to acceptsDrag.
    acceptColorDropIf(event, this, acceptsDrag(event));
}

void NChannelPickerWidget::dropEvent(QDropEvent *event)
{
    // Colours of the other page are refused on the drop too, not only on
    // entering.
    if (!acceptColorDropIf(event, this, acceptsDrag(event)))
        return;
    // The dropped colour becomes the new source and is emitted with the uid carried by the drag.
    ZVColor colour = decodeColor(event->mimeData());
    QString uid = decodeColorUid(event->mimeData());
    showColor(colour);
    Q_EMIT colorChanged(colour, uid);
}

} // namespace ZVColorPickerLib
