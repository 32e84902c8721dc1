#pragma once

#include "propertywidget.h"

#include <QPixmap>

#include <array>

class QCheckBox;
class QLabel;

// The six show buttons of the wall keypad and whether each is enabled. The
// row keeps no value of its own: it reads the keypad settings on every
// set, reset, undo and button-mode change and writes them on apply. In
// button mode 2 buttons 5 and 6 are always on; the last enabled button can
// never be cleared (the click is undone and reported as a warning).
class PropertyKalveraButtons : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyKalveraButtons)

public:
    static inline const QString kPropertyName = QStringLiteral("Buttons Enabled");
    static inline const QString kLabel = QStringLiteral("Enabled Buttons");
    static constexpr int kButtonCount = 6;
    // Buttons 5 and 6 are the keypad's own in this mode.
    static constexpr int kFixedButtonsMode = 2;
    static constexpr int kRowHeightFixed = 134;
    static constexpr int kMaximumWidth = 648;
    static constexpr int kIndent = 224;
    static constexpr QSize kImageSize{35, 25};
    static constexpr QSize kCheckBoxSize{20, 20};

    explicit PropertyKalveraButtons(QWidget *parent = nullptr);
    ~PropertyKalveraButtons() override;

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void loadFromConfiguration();
    bool anyButtonEnabled() const;
    // Button 1..6.
    QCheckBox *checkBox(int button) const { return m_checkBoxes.at(button - 1); }
    bool showsEnabledImage(int button) const;

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onUndo() override;
    void handleButtonModeChanged(int buttonMode);
    void handleButtonCheckBox1Changed(Qt::CheckState state) { handleCheckBoxChanged(1, state); }
    void handleButtonCheckBox2Changed(Qt::CheckState state) { handleCheckBoxChanged(2, state); }
    void handleButtonCheckBox3Changed(Qt::CheckState state) { handleCheckBoxChanged(3, state); }
    void handleButtonCheckBox4Changed(Qt::CheckState state) { handleCheckBoxChanged(4, state); }
    void handleButtonCheckBox5Changed(Qt::CheckState state) { handleCheckBoxChanged(5, state); }
    void handleButtonCheckBox6Changed(Qt::CheckState state) { handleCheckBoxChanged(6, state); }

Q_SIGNALS:
    void signalKalveraButtonWarning();

private:
    void handleCheckBoxChanged(int button, Qt::CheckState state);
    void showState(int button, bool enabled);
    void buildButtonArea();

    std::array<QCheckBox *, kButtonCount> m_checkBoxes{};
    std::array<QLabel *, kButtonCount> m_images{};
    std::array<QPixmap, kButtonCount> m_enabledImages;
    std::array<QPixmap, kButtonCount> m_disabledImages;
};
