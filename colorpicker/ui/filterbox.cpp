/*
 * Line edit preset with a translated "Filter" placeholder and clear button.
 */
#include "filterbox.h"

namespace ZVWidgetsLib {

FilterBox::FilterBox(QWidget *parent)
    : QLineEdit(parent)
{
    setPlaceholderText(tr("Filter"));
    setClearButtonEnabled(true);
}

} // namespace ZVWidgetsLib
