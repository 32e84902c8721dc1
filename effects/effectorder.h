#pragma once

#include <QList>

class Effect;

// Sorts effects ascending by priority (unsigned), so that effects of higher
// priority render later and compose over lower ones. Effects of equal
// priority keep the order in which they were added. Null entries are
// dropped. Used by the engine and by the meta effect for their lists.
void sortEffectsByPriority(QList<Effect *> &effects);
