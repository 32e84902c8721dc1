#pragma once

#include "zvcolorpicker.h"
#include "zvcolorpickerbuttonswidget.h"

#include <QBoxLayout>

// The mode button row (fixed 149 × 40) above a colour picker, as every
// effect editor with colours lays them out; the caller sets both up.
struct PickerRow
{
    ZVColorPickerLib::ZVColorPickerButtonsWidget *buttons = nullptr;
    ZVColorPickerLib::ZVColorPicker *picker = nullptr;
};

inline PickerRow addPickerRow(QWidget *owner, QBoxLayout *layout)
{
    constexpr QSize kPickerButtonsSize {149, 40};
    PickerRow row;
    row.buttons = new ZVColorPickerLib::ZVColorPickerButtonsWidget(owner);
    row.buttons->setObjectName(QStringLiteral("m_colorPickerButtons"));
    row.buttons->setFixedSize(kPickerButtonsSize);
    row.picker = new ZVColorPickerLib::ZVColorPicker(owner);
    row.picker->setObjectName(QStringLiteral("m_colorPicker"));
    layout->addWidget(row.buttons);
    layout->addWidget(row.picker);
    return row;
}
