#pragma once

#include <QColor>

class ZVColor;

// The screen colour of a colour, as the lights' display colours show it.
// The one place where the model turns a colour into a display colour.
QColor modelDisplayColor(const ZVColor &color);
