#include "displaycolor.h"

#include "swatchhelpers.h"

// The display colour of the chromaticity renderer, as every colour widget
// shows the colour.
QColor modelDisplayColor(const ZVColor &color)
{
    return swatchColor(color);
}
