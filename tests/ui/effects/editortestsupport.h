#pragma once

// Shared by the standard effect editor tests: the editors in a window as the
// page shows them, a slider dragged with the mouse, and typing into a field.
#include "customrainbowwidget.h"
#include "fixedcolorwidget.h"
#include "pickertestsupport.h"
#include "programlook.h"
#include "streakwidget.h"
#include "sweepwidget.h"
#include "zvcolorlibrary.h"
#include "zvcolorlibrarytreeview.h"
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

// The centre of the slider's handle, where a user grabs it.
inline QPoint sliderHandleCenter(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// Presses the slider's handle and moves the mouse one pixel at a time until
// the slider shows `target`; returns false when it never got there.
inline bool dragSliderTo(QSlider *slider, int target)
{
    QPoint at = sliderHandleCenter(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    const int step = target < slider->value() ? -1 : 1;
    for (int i = 0; i < 2000 && slider->value() != target; ++i) {
        at.rx() += step;
        QTest::mouseMove(slider, at);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    return slider->value() == target;
}

// Clicks entry `row` of the library list `listName` in a library tree, as a
// user picks a colour in the panel; returns the entry clicked (invalid when
// the list is missing).
inline QModelIndex clickLibraryColor(ZVColorPickerLib::ZVColorLibraryTreeView *tree, const QString &listName, int row)
{
    ZVColorLibrary *library = ZVColorLibrary::instance();
    const QModelIndex list = library->findList(listName);
    if (!list.isValid())
        return {};
    tree->expandAll();
    const QModelIndex item = library->index(row, 0, list);
    tree->scrollTo(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
    return item;
}

// Replaces a field's text key by key, as a user does after selecting it all.
inline void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}
