#include "displaycolor.h"

#include "zvcolor.h"

// Interim until the chromaticity renderer's swatch colour is merged: the
// colour's own RGB form. Replaced by one call of swatchColor.
QColor modelDisplayColor(const ZVColor &color)
{
    return color.toQColor();
}
