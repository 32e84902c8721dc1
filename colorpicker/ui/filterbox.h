#pragma once

#include <QLineEdit>

namespace ZVWidgetsLib {

// The filter line of the colour library panel: a line edit with the
// placeholder "Filter" and a clear button.
class FilterBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit FilterBox(QWidget *parent = nullptr);
};

} // namespace ZVWidgetsLib
