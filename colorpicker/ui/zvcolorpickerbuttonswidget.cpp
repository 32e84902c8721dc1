/*
 * Builds the tool-button row and ties it to one ZVColorPicker. The page buttons and the channel
 * toggle reach the picker only through clicked, which a user press raises but setChecked does not.
 * So the states restored in the constructor and those set by updatePickerButtons switch nothing on
 * their own. Binding with setColorPicker pushes the checked page and the toggle state to the
 * picker; from then on the picker's pickerSetOnSetColor drives the buttons back. Visibility flags
 * are kept apart from the buttons and reapplied together so the divider can follow them.
 */
#include "zvcolorpickerbuttonswidget.h"

#include "zvcolorpicker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>

namespace ZVColorPickerLib {

namespace {
// These settings keys are only read in this file; nothing here writes them.
const QString kRgbDisplayedKey = QStringLiteral("colorPickerRGBPickerDisplayed");
const QString kWhiteDisplayedKey = QStringLiteral("colorPickerWhitePickerDisplayed");
const QString kNChannelDisplayedKey = QStringLiteral("colorPickerNChannelPickerDisplayed");
const QSize kButtonMinimum(33, 32);
const QSize kThumbnailSize(17, 16);
const QSize kHeartSize(17, 15);
constexpr int kDividerMaximumHeight = 30;
} // namespace

ZVColorPickerButtonsWidget::ZVColorPickerButtonsWidget(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    connect(m_rgbButton, &QToolButton::clicked, this, &ZVColorPickerButtonsWidget::updateColorPickerDisplay);
    connect(m_whiteButton, &QToolButton::clicked, this, &ZVColorPickerButtonsWidget::updateColorPickerDisplay);
    connect(m_nChannelButton, &QToolButton::clicked, this, &ZVColorPickerButtonsWidget::updateNChannelWidgetDisplay);
    connect(m_addButton, &QToolButton::clicked, this, &ZVColorPickerButtonsWidget::addToFavoritesButtonClicked);
    // Restored after the connections, yet no slot runs, because setChecked raises toggled and not
    // clicked. RGB and White are auto-exclusive, so if both keys hold true, the White call, coming
    // second, unchecks RGB. If both hold false, neither is checked and showCheckedPage later does
    // nothing.
    const QSettings settings;
    m_rgbButton->setChecked(settings.value(kRgbDisplayedKey, true).toBool());
    m_whiteButton->setChecked(settings.value(kWhiteDisplayedKey, false).toBool());
    m_nChannelButton->setChecked(settings.value(kNChannelDisplayedKey, false).toBool());
}

QToolButton *ZVColorPickerButtonsWidget::newButton(const char *name, const QString &toolTip, const QString &icon,
                                                   const QSize &iconSize)
{
    // Each button starts as a child of this widget and is reparented by whichever layout's widget
    // finally holds it.
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setLayoutDirection(Qt::RightToLeft);
    button->setMinimumSize(kButtonMinimum);
    button->setToolTip(toolTip);
    button->setIcon(QIcon(icon));
    button->setIconSize(iconSize);
    return button;
}

void ZVColorPickerButtonsWidget::buildForm()
{
    setObjectName(QStringLiteral("Form"));
    setWindowTitle(QStringLiteral("Form"));
    resize(172, 37);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("buttonsFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Raised);
    auto *outer = new QHBoxLayout(frame);
    outer->setSpacing(6);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QHBoxLayout;
    inner->setSpacing(0);
    m_rgbButton = newButton("showRgbPickerButton", tr("Display RGB Range"),
                            QStringLiteral(":/images/SpectrumThumbnail.png"), kThumbnailSize);
    m_whiteButton = newButton("showWhitePickerButton", tr("Display White Range"),
                              QStringLiteral(":/images/BlackBodyCurveThumbnail.png"), kThumbnailSize);
    // autoExclusive works only among buttons of one parent. Both page buttons end up in
    // buttonsFrame once inner joins the frame's layout, so checking one unchecks the other. The
    // channel toggle is not exclusive and stays independent.
    for (QToolButton *button : {m_rgbButton, m_whiteButton}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
        inner->addWidget(button);
    }
    outer->addLayout(inner);
    layout->addWidget(frame);
    // With a stretch on each side, the divider sits centred in the free space between the page
    // buttons and the channel and "♥" buttons.
    layout->addStretch();
    m_divider = new QFrame(this);
    m_divider->setObjectName(QStringLiteral("buttonDivider"));
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Sunken);
    m_divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_divider->setMaximumHeight(kDividerMaximumHeight);
    layout->addWidget(m_divider);
    layout->addStretch();
    m_nChannelButton = newButton("showNChannelPickerButton", tr("Display Channel Control"),
                                 QStringLiteral(":/images/NChannelPickerThumbnail.png"), kThumbnailSize);
    m_nChannelButton->setCheckable(true);
    layout->addWidget(m_nChannelButton);
    m_addButton = newButton("addToFavoritesButton", tr("Add to Project Swatches"),
                            QStringLiteral(":/images/AddToFavorites.png"), kHeartSize);
    m_addButton->setText(QStringLiteral("♥"));
    layout->addWidget(m_addButton);
}

void ZVColorPickerButtonsWidget::setColorPicker(ZVColorPicker *picker)
{
    // Binding again follows only the new picker.
    if (m_picker)
        disconnect(m_picker, nullptr, this, nullptr);
    // A null picker leaves the row unbound: every slot then returns early and no signal is
    // connected.
    m_picker = picker;
    if (!m_picker)
        return;
    connect(m_picker, &ZVColorPicker::pickerSetOnSetColor, this, &ZVColorPickerButtonsWidget::updatePickerButtons);
    // Same order as a page click: listeners clear their selection first, then the picker shows the
    // checked page and receives the toggle's state. A fresh binding thus adopts the row's restored
    // states rather than the picker's.
    Q_EMIT clearPreviousSelection();
    showCheckedPage();
    m_picker->setNChannelPickerVisible(m_nChannelButton->isChecked());
}

void ZVColorPickerButtonsWidget::showCheckedPage()
{
    // Precondition: m_picker is set, which both callers check. With neither page button checked,
    // nothing is shown.
    if (m_rgbButton->isChecked())
        m_picker->showRgbPage();
    else if (m_whiteButton->isChecked())
        m_picker->showWhitePage();
}

// Shared by both page buttons: it reads which button is now checked, not which one was clicked.
void ZVColorPickerButtonsWidget::updateColorPickerDisplay()
{
    if (!m_picker)
        return;
    Q_EMIT clearPreviousSelection();
    showCheckedPage();
}

void ZVColorPickerButtonsWidget::updateNChannelWidgetDisplay()
{
    if (m_picker)
        m_picker->setNChannelPickerVisible(m_nChannelButton->isChecked());
}

void ZVColorPickerButtonsWidget::addToFavoritesButtonClicked()
{
    if (m_picker)
        m_picker->addSelectedColorToFavorites();
}

// Answers pickerSetOnSetColor. Index 0 checks RGB, 1 checks White, and any other index leaves both
// as they are. For example, a channel colour placed on page 0 with flag true checks RGB and the
// toggle, and shows the channel panels.
void ZVColorPickerButtonsWidget::updatePickerButtons(int selectedPickerIndex, bool enableSliders)
{
    // Blocks only this widget's own clearPreviousSelection. The buttons' setChecked raises no
    // clicked, so no page switch is fired back at the picker.
    const QSignalBlocker blocker(this);
    if (selectedPickerIndex == 0)
        m_rgbButton->setChecked(true);
    else if (selectedPickerIndex == 1)
        m_whiteButton->setChecked(true);
    m_nChannelButton->setChecked(enableSliders);
    // The toggle's state is pushed explicitly because setChecked alone runs no slot.
    if (m_picker)
        m_picker->setNChannelPickerVisible(m_nChannelButton->isChecked());
}

// flag is compared with single ButtonFlag values. A combined mask such as RgbButton | WhiteButton
// (3) matches no case, changes nothing and only reapplies the current flags.
void ZVColorPickerButtonsWidget::setButtonVisible(int flag, bool visible)
{
    switch (flag) {
    case RgbButton: m_rgbVisible = visible; break;
    case WhiteButton: m_whiteVisible = visible; break;
    case NChannelButton: m_nChannelVisible = visible; break;
    case AddButton: m_addVisible = visible; break;
    default: break;
    }
    applyVisibility();
}

void ZVColorPickerButtonsWidget::applyVisibility()
{
    m_rgbButton->setVisible(m_rgbVisible);
    m_whiteButton->setVisible(m_whiteVisible);
    m_nChannelButton->setVisible(m_nChannelVisible);
    m_addButton->setVisible(m_addVisible);
    const int modeButtons = int(m_rgbVisible) + int(m_whiteVisible) + int(m_nChannelVisible);
    // The divider shows only when the add button and at least two mode buttons are visible. With
    // RGB and White shown and the channel toggle hidden, 1 + 1 + 0 = 2 and it shows; hiding White
    // as well gives 1 and hides it.
    m_divider->setVisible(m_addVisible && modeButtons > 1);
}

} // namespace ZVColorPickerLib
