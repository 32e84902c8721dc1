/*
 * Orders effect lists by ascending priority after dropping nulls: an insertion sort for short
 * lists and std::stable_sort above the limit, both keeping equal priorities in their existing
 * order.
 */
#include "effectorder.h"

#include "effect.h"
#include "effectconstants.h"

#include <algorithm>

namespace {

bool lowerPriority(const Effect *a, const Effect *b)
{
    return a->getPriority() < b->getPriority();
}

} // namespace

void sortEffectsByPriority(QList<Effect *> &effects)
{
    effects.removeAll(nullptr);
    if (effects.size() > EffectConstants::kInsertionSortLimit) {
        std::stable_sort(effects.begin(), effects.end(), lowerPriority);
        return;
    }
    // Insertion sort: the lists are short and mostly sorted already.
    for (qsizetype i = 1; i < effects.size(); ++i) {
        Effect *effect = effects[i];
        qsizetype j = i;
        // The strict comparison stops before an equal priority, which is what keeps the insertion
        // sort stable.
        while (j > 0 && lowerPriority(effect, effects[j - 1])) {
            effects[j] = effects[j - 1];
            --j;
        }
        effects[j] = effect;
    }
}
