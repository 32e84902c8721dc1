/*
 * Builds the on-screen keypad form in code and ties it to the keypad's state machine, Comm and
 * SystemConfiguration. The constructor must register the button images, build the form, style it,
 * show the stored brightness and only then connect signals, since the connections need the form's
 * buttons. Presses and releases go to ControlPanelSM, the scene it picks is checked here and
 * requested from the keypad through Comm, and brightness, button mode and enabled flags flow back
 * into the form. The last applied button mode in m_buttonMode decides button looks, whether the
 * slider is enabled and whether drags send brightness; m_lastSentBrightness is shared by the two
 * slider slots.
 */
#include "controlpanelwidget.h"

#include "comm.h"
#include "controlpanelsm.h"
#include "keypadconstants.h"
#include "keypadimages.h"
#include "systemconfiguration.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

using namespace KeypadConstants;

namespace {

// Button modes (see ControlPanelSM).
constexpr int kSixScenesOnReleaseMode = 1;
// Mode 2 turns buttons 5 and 6 into dim and bright buttons; mode 3 is the six-scene mode in which
// slider drags also send.
constexpr int kFourScenesMode = 2;
constexpr int kSixScenesOnPressMode = 3;

// While the slider is dragged, a value goes to the keypad only when it is
// more than this far from the one sent last.
constexpr int kSliderSendThreshold = 4;

// The form has a fixed layout: every widget gets a fixed size from these.
constexpr int kWidgetWidth = 346;
constexpr int kWidgetHeight = 480;
constexpr int kSceneButtonWidth = 140;
constexpr int kSceneButtonHeight = 102;
constexpr int kSceneButtonFontPt = 15;
constexpr int kSliderWidth = 266;
constexpr int kSliderHeight = 33;
constexpr int kActionButtonWidth = 113;
constexpr int kActionButtonHeight = 36;

// The texts of the scene buttons: the left column's start with two blanks,
// the right column's end with two.
QString sceneButtonText(int number)
{
    // Odd numbers sit in the left column (index 0 goes to column 0), so 1 gives "  Show 1" and 2
    // gives "Show 2  ", padding each text toward the gap between the columns.
    return number % 2 ? QStringLiteral("  Show %1").arg(number) : QStringLiteral("Show %1  ").arg(number);
}

// One scene button's sheet: the normal, pressed, disabled and checked images.
QString styleSheetWith(int number, const QString &off, const QString &down, const QString &disabled,
                       const QString &on)
{
    // The selector must match the object name setupForm gives each button, or the sheet would
    // style nothing.
    const QString name = QStringLiteral("QPushButton#pushButton_%1").arg(number);
    // The checked image applies only while the button is enabled, so a disabled button shows its
    // disabled image even when checked.
    return QStringLiteral("%1 { font-size: 15pt; background-color: rgba(0,0,0,0); color: white; border: none; "
                          "border-image: url(:/images/%2.png); }     "
                          "%1:pressed { border-image: url(:/images/%3.png); }     "
                          "%1:disabled { border-image: url(:/images/%4.png); }     "
                          "%1:on:!disabled { border-image: url(:/images/%5.png); }")
        .arg(name, off, down, disabled, on);
}

QSpacerItem *expandingSpacer(int width, int height)
{
    // Expanding horizontally, minimum vertically; the layout that receives the item takes
    // ownership of it.
    return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

ControlPanelWidget::ControlPanelWidget(QWidget *parent)
    : QWidget(parent)
{
    // Registered first because the sheets set just below name files under :/images.
    registerKeypadImageResources();
    setupForm();
    for (int number = 1; number <= kSceneButtons; ++number)
        m_form.pushButtons[number - 1]->setStyleSheet(buttonStyleSheet(number));
    m_form.m_labelTitle->setText(tr("Keypad"));
    m_form.m_pushButtonReset->setText(tr("Reset"));
    m_form.m_pushButtonSave->setText(tr("Save"));
    // Only the label takes the stored brightness here; the slider keeps its starting value until
    // handleBrightnessChanged moves it.
    showPercentage(SystemConfiguration::instance()->brightness());
    // Runs after setupForm because it connects to the form's Reset and Save buttons.
    connectKeypad();
}

ControlPanelWidget::~ControlPanelWidget() = default;

QString ControlPanelWidget::buttonStyleSheet(int number)
{
    const QString base = QStringLiteral("button_%1_").arg(number);
    // Number 3, for example, gives button_3_off, button_3_down, button_3_disabled and button_3_on.
    return styleSheetWith(number, base + "off", base + "down", base + "disabled", base + "on");
}

QString ControlPanelWidget::modeTwoStyleSheet(int number)
{
    // Any number other than 5 gets the bright base. The off image is used for the normal, pressed
    // and checked looks, so in mode 2 these buttons show no pressed or checked state.
    const QString base = number == 5 ? QStringLiteral("button_5_dim_") : QStringLiteral("button_6_bright_");
    return styleSheetWith(number, base + "off", base + "off", base + "disabled", base + "off");
}

void ControlPanelWidget::setupForm()
{
    setObjectName(QStringLiteral("ControlPanelWidget"));
    setFixedSize(kWidgetWidth, kWidgetHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_form.verticalLayout = new QVBoxLayout(this);
    m_form.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_form.verticalLayout->setSpacing(10);
    m_form.verticalLayout->setContentsMargins(0, 10, 0, 10);

    m_form.m_labelTitle = new QLabel(this);
    m_form.m_labelTitle->setObjectName(QStringLiteral("m_labelTitle"));
    m_form.m_labelTitle->setAlignment(Qt::AlignCenter);
    m_form.verticalLayout->addWidget(m_form.m_labelTitle);

    m_form.line = new QFrame(this);
    m_form.line->setObjectName(QStringLiteral("line"));
    m_form.line->setFrameShape(QFrame::HLine);
    m_form.line->setFrameShadow(QFrame::Sunken);
    m_form.verticalLayout->addWidget(m_form.line);

    m_form.outerGridLayout = new QGridLayout;
    m_form.outerGridLayout->setObjectName(QStringLiteral("outerGridLayout"));
    m_form.outerGridLayout->setSpacing(0);
    m_form.innerGridLayout = new QGridLayout;
    m_form.innerGridLayout->setObjectName(QStringLiteral("innerGridLayout"));
    m_form.innerGridLayout->setSpacing(7);
    QFont sceneFont = font();
    sceneFont.setPointSize(kSceneButtonFontPt);
    // Buttons 1..6 fill a three-row, two-column grid: indices 0 and 1 in row 0, 2 and 3 in row 1,
    // 4 and 5 in row 2.
    for (int i = 0; i < kSceneButtons; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("pushButton_%1").arg(i + 1));
        button->setFixedSize(kSceneButtonWidth, kSceneButtonHeight);
        button->setFont(sceneFont);
        button->setCheckable(true);
        button->setFlat(true);
        button->setText(sceneButtonText(i + 1));
        m_form.innerGridLayout->addWidget(button, i / 2, i % 2);
        m_form.pushButtons[i] = button;
    }
    // Spacers on both sides keep the button grid centred in the fixed-width widget.
    m_form.outerGridLayout->addItem(expandingSpacer(10, 20), 0, 0);
    m_form.outerGridLayout->addLayout(m_form.innerGridLayout, 0, 1);
    m_form.outerGridLayout->addItem(expandingSpacer(10, 20), 0, 2);
    m_form.verticalLayout->addLayout(m_form.outerGridLayout);

    m_form.horizontalLayoutBrightness = new QHBoxLayout;
    m_form.horizontalLayoutBrightness->setObjectName(QStringLiteral("horizontalLayoutBrightness"));
    m_form.horizontalLayoutBrightness->setSpacing(0);
    m_form.horizontalLayoutBrightness->setContentsMargins(10, 0, 10, 0);
    m_form.dimmingSlider = new QSlider(Qt::Horizontal, this);
    m_form.dimmingSlider->setObjectName(QStringLiteral("dimmingSlider"));
    m_form.dimmingSlider->setFixedSize(kSliderWidth, kSliderHeight);
    m_form.dimmingSlider->setRange(kBrightnessMin, kBrightnessMax);
    m_form.dimmingSlider->setSingleStep(1);
    // Starts at the maximum, matching the label's initial "100%".
    m_form.dimmingSlider->setValue(kBrightnessMax);
    m_form.horizontalLayoutBrightness->addWidget(m_form.dimmingSlider);
    m_form.horizontalLayoutBrightness->addItem(expandingSpacer(0, 20));
    m_form.m_labelBrightness = new QLabel(QStringLiteral("100%"), this);
    m_form.m_labelBrightness->setObjectName(QStringLiteral("m_labelBrightness"));
    m_form.m_labelBrightness->setMinimumWidth(40);
    m_form.m_labelBrightness->setMaximumWidth(60);
    m_form.m_labelBrightness->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_form.horizontalLayoutBrightness->addWidget(m_form.m_labelBrightness);
    m_form.verticalLayout->addLayout(m_form.horizontalLayoutBrightness);

    m_form.horizontalLayoutResetSave = new QHBoxLayout;
    m_form.horizontalLayoutResetSave->setObjectName(QStringLiteral("horizontalLayoutResetSave"));
    m_form.horizontalLayoutResetSave->setSpacing(0);
    m_form.horizontalLayoutResetSave->setContentsMargins(10, 0, 10, 0);
    m_form.m_pushButtonReset = new QPushButton(this);
    m_form.m_pushButtonReset->setObjectName(QStringLiteral("m_pushButtonReset"));
    m_form.m_pushButtonReset->setFixedSize(kActionButtonWidth, kActionButtonHeight);
    m_form.m_pushButtonSave = new QPushButton(this);
    m_form.m_pushButtonSave->setObjectName(QStringLiteral("m_pushButtonSave"));
    m_form.m_pushButtonSave->setFixedSize(kActionButtonWidth, kActionButtonHeight);
    m_form.horizontalLayoutResetSave->addItem(expandingSpacer(0, 20));
    m_form.horizontalLayoutResetSave->addWidget(m_form.m_pushButtonReset);
    m_form.horizontalLayoutResetSave->addItem(expandingSpacer(50, 20));
    m_form.horizontalLayoutResetSave->addWidget(m_form.m_pushButtonSave);
    m_form.horizontalLayoutResetSave->addItem(expandingSpacer(0, 20));
    m_form.verticalLayout->addLayout(m_form.horizontalLayoutResetSave);

    // Connects the on_<objectName>_<signal> slots, so it must run after every child has its object
    // name; renaming a child silently breaks its slot.
    QMetaObject::connectSlotsByName(this);
}

void ControlPanelWidget::connectKeypad()
{
    // The state machine lives on a thread of its own: these are queued calls.
    ControlPanelSM *machine = ControlPanelSM::instance();
    Comm *comm = Comm::instance();
    SystemConfiguration *settings = SystemConfiguration::instance();

    // Both the state machine and the settings report the button mode; handleButtonModeSet ignores
    // a repeat, so a second report of the same mode does nothing.
    connect(machine, &ControlPanelSM::buttonModeChanged, this, &ControlPanelWidget::handleButtonModeSet);
    // activateScene checks the button and asks the keypad for the scene, while forceButtonChecked
    // only checks it.
    connect(machine, &ControlPanelSM::activateScene, this, &ControlPanelWidget::handleButtonSelected);
    connect(machine, &ControlPanelSM::forceButtonChecked, this, &ControlPanelWidget::handleActivateScene);
    connect(this, &ControlPanelWidget::buttonPressed, machine, &ControlPanelSM::handleScenePressed);
    connect(this, &ControlPanelWidget::buttonReleased, machine, &ControlPanelSM::handleSceneReleased);
    connect(comm, &Comm::sceneRestored, machine, &ControlPanelSM::handleSceneRestored);
    // With comm as the context object, the lambda runs in comm's thread; the active button is set
    // before the scene is requested.
    connect(this, &ControlPanelWidget::sceneIndexSelected, comm, [comm](int index) {
        comm->setActiveButton(index);
        comm->getScene(index);
    });
    connect(settings, &SystemConfiguration::brightnessChangedInternal, this,
            &ControlPanelWidget::handleBrightnessChanged);
    connect(settings, &SystemConfiguration::sceneCheckBoxStateChanged, this,
            &ControlPanelWidget::handleButtonStateChanged);
    connect(settings, &SystemConfiguration::buttonModeChanged, this, &ControlPanelWidget::handleButtonModeSet);
    connect(comm, &Comm::brightnessChangedExternal, this, &ControlPanelWidget::handleBrightnessChanged);
    connect(comm, &Comm::activeSceneIndexChanged, this, &ControlPanelWidget::handleActivateScene);
    // clicked carries a bool that the argument-less signals drop.
    connect(m_form.m_pushButtonReset, &QPushButton::clicked, this, &ControlPanelWidget::signalResetScene);
    connect(m_form.m_pushButtonSave, &QPushButton::clicked, this, &ControlPanelWidget::signalSaveScene);
}

void ControlPanelWidget::checkOnly(int index)
{
    // An index outside 0..5, such as -1, leaves every button unchecked.
    for (int i = 0; i < kSceneButtons; ++i)
        m_form.pushButtons[i]->setChecked(i == index);
}

void ControlPanelWidget::handleButtonSelected(int index)
{
    checkOnly(index);
    Q_EMIT sceneIndexSelected(index);
}

void ControlPanelWidget::handleActivateScene(int index) { checkOnly(index); }

void ControlPanelWidget::handleButtonModeSet(int mode)
{
    if (mode == m_buttonMode)
        return;
    // Every button is enabled and unchecked first; the loop at the end then sets each one's
    // enabled state for the new mode.
    for (QPushButton *button : m_form.pushButtons) {
        button->setEnabled(true);
        button->setChecked(false);
    }
    QPushButton *five = m_form.pushButtons[4];
    QPushButton *six = m_form.pushButtons[5];
    if (mode == kFourScenesMode) {
        five->setStyleSheet(modeTwoStyleSheet(5));
        six->setStyleSheet(modeTwoStyleSheet(6));
        five->setText(QString());
        six->setText(QString());
        m_form.dimmingSlider->setEnabled(true);
    } else {
        five->setStyleSheet(buttonStyleSheet(5));
        six->setStyleSheet(buttonStyleSheet(6));
        // Texts are put back only for modes 1 and 3; the slider is disabled only in mode 1, so in
        // mode 1 the slider cannot be moved.
        if (mode == kSixScenesOnReleaseMode || mode == kSixScenesOnPressMode) {
            five->setText(sceneButtonText(5));
            six->setText(sceneButtonText(6));
        }
        m_form.dimmingSlider->setEnabled(mode != kSixScenesOnReleaseMode);
    }
    m_buttonMode = mode;
    const SystemConfiguration *settings = SystemConfiguration::instance();
    for (int i = 0; i < kSceneButtons; ++i) {
        const bool dimButton = i == kDownButtonIndex || i == kUpButtonIndex;
        // In mode 2 the down and up buttons stay enabled even when their settings flags are off;
        // every other button follows isSceneEnabled.
        m_form.pushButtons[i]->setEnabled((mode == kFourScenesMode && dimButton) || settings->isSceneEnabled(i));
    }
}

void ControlPanelWidget::handleButtonStateChanged(bool enabled, int index)
{
    // Indices outside 0..5 are ignored.
    if (index < 0 || index >= kSceneButtons)
        return;
    m_form.pushButtons[index]->setEnabled(enabled);
}

void ControlPanelWidget::handleBrightnessChanged(int value)
{
    {
        // Blocking the slider's signals keeps a value that came from the keypad or the settings
        // from being sent straight back through on_dimmingSlider_valueChanged.
        const QSignalBlocker blocker(m_form.dimmingSlider);
        m_form.dimmingSlider->setValue(value);
    }
    showPercentage(value);
}

void ControlPanelWidget::showPercentage(int value)
{
    // Integer division cuts fractions: kBrightnessMax gives 100%, and half of it gives 50%.
    m_form.m_labelBrightness->setText(QStringLiteral("%1%").arg(value * 100 / kBrightnessMax));
}

void ControlPanelWidget::on_dimmingSlider_valueChanged(int value)
{
    // Sends only in modes 2 and 3, and only when the value is 5 or more from the last one sent:
    // after sending 0, moving to 4 sends nothing and moving to 5 sends 5; the next send then needs
    // 10 or 0. The label follows every move.
    if ((m_buttonMode == kFourScenesMode || m_buttonMode == kSixScenesOnPressMode)
        && qAbs(value - m_lastSentBrightness) > kSliderSendThreshold) {
        m_lastSentBrightness = value;
        // The internal-announcement flag is false, so the widget's own brightnessChangedInternal
        // handler is not asked to move the slider it is dragging.
        SystemConfiguration::instance()->setBrightness(value, true, false);
    }
    showPercentage(value);
}

void ControlPanelWidget::on_dimmingSlider_sliderReleased()
{
    const int value = m_form.dimmingSlider->value();
    // The final value is sent on release in any mode, whatever the threshold.
    SystemConfiguration::instance()->setBrightness(value, true, false);
    // Reset to 0, so the next drag's first send is measured from 0: starting at 200 and moving to
    // 201 sends at once.
    m_lastSentBrightness = 0;
    showPercentage(value);
}

void ControlPanelWidget::setResetButtonEnabled(bool enabled) { m_form.m_pushButtonReset->setEnabled(enabled); }

void ControlPanelWidget::setSaveButtonEnabled(bool enabled) { m_form.m_pushButtonSave->setEnabled(enabled); }

// Buttons are numbered 1..6 on screen but reported to the state machine as indices 0..5.
void ControlPanelWidget::on_pushButton_1_pressed() { Q_EMIT buttonPressed(0); }
void ControlPanelWidget::on_pushButton_1_released() { Q_EMIT buttonReleased(0); }
void ControlPanelWidget::on_pushButton_2_pressed() { Q_EMIT buttonPressed(1); }
void ControlPanelWidget::on_pushButton_2_released() { Q_EMIT buttonReleased(1); }
void ControlPanelWidget::on_pushButton_3_pressed() { Q_EMIT buttonPressed(2); }
void ControlPanelWidget::on_pushButton_3_released() { Q_EMIT buttonReleased(2); }
void ControlPanelWidget::on_pushButton_4_pressed() { Q_EMIT buttonPressed(3); }
void ControlPanelWidget::on_pushButton_4_released() { Q_EMIT buttonReleased(3); }
void ControlPanelWidget::on_pushButton_5_pressed() { Q_EMIT buttonPressed(4); }
void ControlPanelWidget::on_pushButton_5_released() { Q_EMIT buttonReleased(4); }
void ControlPanelWidget::on_pushButton_6_pressed() { Q_EMIT buttonPressed(5); }
void ControlPanelWidget::on_pushButton_6_released() { Q_EMIT buttonReleased(5); }
