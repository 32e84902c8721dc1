#pragma once

#include "propertywidget.h"

class QPushButton;

// A row whose push button starts a command of the main window (open, save
// or reset the keypad configuration); it carries the command's id and holds
// no value.
class PropertyButton : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyButton)

public:
    static constexpr int kButtonWidth = 123;
    static constexpr int kMaximumHeight = 58;

    explicit PropertyButton(QWidget *parent = nullptr);
    ~PropertyButton() override;

    void setPropertyName(const QString &name) override;
    void setEditorToolTip(const QString &text) override;
    void setButtonId(int id) { m_buttonId = id; }
    int buttonId() const { return m_buttonId; }
    void setButtonText(const QString &text);

public Q_SLOTS:
    void handleButtonClicked(bool checked);

Q_SIGNALS:
    void signalButtonClicked(int buttonID);

private:
    QPushButton *m_button;
    int m_buttonId = -1;
};
