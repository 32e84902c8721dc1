#pragma once

#include <QWidget>

#include <array>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

// The on-screen keypad: six checkable scene buttons laid out like the wall
// keypad's, a brightness slider with its percentage, and Reset and Save for
// the scene being edited.
//
// Presses and releases go to the control-panel state machine; the scene it
// selects is checked here and sent to the keypad through Comm. The slider
// sets the keypad brightness through SystemConfiguration: while dragging in
// button modes 2 and 3 a new value goes out after every move of 5 or more,
// and the final value always goes out on release.
class ControlPanelWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ControlPanelWidget)

public:
    explicit ControlPanelWidget(QWidget *parent = nullptr);
    ~ControlPanelWidget() override;

    int buttonMode() const { return m_buttonMode; }
    int lastSentBrightness() const { return m_lastSentBrightness; }

    // The style sheet of scene button `number` (1..6) with its normal images,
    // and the mode-2 sheets of buttons 5 (dim) and 6 (bright).
    static QString buttonStyleSheet(int number);
    static QString modeTwoStyleSheet(int number);

public Q_SLOTS:
    void handleButtonSelected(int index);
    void handleActivateScene(int index);
    void handleButtonModeSet(int mode);
    void handleButtonStateChanged(bool enabled, int index);
    void handleBrightnessChanged(int value);
    void setResetButtonEnabled(bool enabled);
    void setSaveButtonEnabled(bool enabled);

    void on_pushButton_1_pressed();
    void on_pushButton_1_released();
    void on_pushButton_2_pressed();
    void on_pushButton_2_released();
    void on_pushButton_3_pressed();
    void on_pushButton_3_released();
    void on_pushButton_4_pressed();
    void on_pushButton_4_released();
    void on_pushButton_5_pressed();
    void on_pushButton_5_released();
    void on_pushButton_6_pressed();
    void on_pushButton_6_released();
    void on_dimmingSlider_valueChanged(int value);
    void on_dimmingSlider_sliderReleased();

Q_SIGNALS:
    void buttonPressed(int index);
    void buttonReleased(int index);
    void sceneIndexSelected(int index);
    void signalResetScene();
    void signalSaveScene();

private:
    // The widgets of the form, owned by the widget through their parents.
    struct Form
    {
        QVBoxLayout *verticalLayout = nullptr;
        QLabel *m_labelTitle = nullptr;
        QFrame *line = nullptr;
        QGridLayout *outerGridLayout = nullptr;
        QGridLayout *innerGridLayout = nullptr;
        std::array<QPushButton *, 6> pushButtons{};
        QHBoxLayout *horizontalLayoutBrightness = nullptr;
        QSlider *dimmingSlider = nullptr;
        QLabel *m_labelBrightness = nullptr;
        QHBoxLayout *horizontalLayoutResetSave = nullptr;
        QPushButton *m_pushButtonReset = nullptr;
        QPushButton *m_pushButtonSave = nullptr;
    };

    void setupForm();
    void connectKeypad();
    void checkOnly(int index);
    void showPercentage(int value);

    Form m_form;
    int m_buttonMode = 0;
    int m_lastSentBrightness = 0;
};
