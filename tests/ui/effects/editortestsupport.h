#pragma once

// Shared by the standard effect editor tests: the editors in a window as the
// page shows them, a slider dragged with the mouse, and typing into a field.
#include "customrainbowwidget.h"
#include "fixedcolorwidget.h"
#include "pickertestsupport.h"
#include "programlook.h"
#include "streakwidget.h"
#include "sweepwidget.h"
#include "zvcolorpickerwidget.h"

#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <functional>
#include <memory>

// The process's colour library, preferences and look as the editors need
// them; null when the program's look could not be applied.
inline std::unique_ptr<TestPreferences> startEditorTest()
{
    qRegisterMetaType<ZVColor>();
    auto preferences = startPickerTest();
    return applyProgramLook() ? std::move(preferences) : nullptr;
}

// A fresh editor of type `Editor`, shown, with the pickers' shared swatches
// forgotten; null when it never became visible.
template<typename Editor>
std::unique_ptr<Editor> showEditor()
{
    ZVColorPickerLib::ZVColorPickerWidget::resetSharedSwatches();
    auto editor = std::make_unique<Editor>();
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return nullptr;
    return editor;
}

enum class EditorKind { Fixed, Rainbow, Sweep, Streak };
Q_DECLARE_METATYPE(EditorKind)

inline std::unique_ptr<StandardEffectWidget> makeEditor(EditorKind kind)
{
    switch (kind) {
    case EditorKind::Fixed:
        return std::make_unique<FixedColorWidget>();
    case EditorKind::Rainbow:
        return std::make_unique<CustomRainbowWidget>();
    case EditorKind::Sweep:
        return std::make_unique<SweepWidget>();
    case EditorKind::Streak:
        return std::make_unique<StreakWidget>();
    }
    return {};
}

// Presses the slider's handle and moves the mouse one pixel at a time until
// the slider shows `target`; returns false when it never got there.
inline bool dragSliderTo(QSlider *slider, int target)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QPoint at = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    const int step = target < slider->value() ? -1 : 1;
    for (int i = 0; i < 2000 && slider->value() != target; ++i) {
        at.rx() += step;
        QTest::mouseMove(slider, at);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    return slider->value() == target;
}

// Replaces a field's text key by key, as a user does after selecting it all.
inline void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}
