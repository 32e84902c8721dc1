#include "kalveraeffectwidget.h"

#include "zvcolorlibrary.h"

KalveraEffectWidget::KalveraEffectWidget(int effectType, QWidget *parent)
    : QWidget(parent)
    , m_effectType(effectType)
{
}

// The child controls outlive this part of the object while QWidget deletes
// them, and some report on the way out (a focused field's editingFinished):
// they must not reach slots of an editor that is already half destroyed.
KalveraEffectWidget::~KalveraEffectWidget()
{
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void KalveraEffectWidget::clearPreviousSelection() {}

void KalveraEffectWidget::applyLibraryColor(const ZVColor &, const QString &) {}

void KalveraEffectWidget::handleAddToFavorites(ZVColor color)
{
    ZVColorLibrary::instance()->addColorToList(color, QString(), kFavoritesList, QString(), QString());
}

bool KalveraEffectWidget::sameColor(const QString &first, const QString &second)
{
    if (first == second)
        return true;
    const ZVColor a(first);
    const ZVColor b(second);
    return a.isValid() && b.isValid() && (a == b || a.toString() == b.toString());
}

bool KalveraEffectWidget::sameColors(const QStringList &first, const QStringList &second)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (!sameColor(first.at(i), second.at(i)))
            return false;
    }
    return true;
}
