#pragma once

#include "zvcolor.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class KalveraEffect;

// Base of the keypad's effect editors, one per effect kind. An editor shows
// one keypad effect at a time and writes every change the user makes straight
// into it; the effect's parameter signal then carries the change to the
// keypad. Editors never create, delete or own effects: the scene owns the
// effect and replaces it, and the keypad effects page loads the new one.
class KalveraEffectWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraEffectWidget)

public:
    static inline const QString kFavoritesList = QStringLiteral("Project Swatches");

    KalveraEffectWidget(int effectType, QWidget *parent = nullptr);
    ~KalveraEffectWidget() override;

    int effectType() const { return m_effectType; }

public Q_SLOTS:
    // Loads an effect; false (and nothing kept) for an effect of another kind.
    virtual bool setEffect(KalveraEffect *effect) = 0;
    virtual void clearPreviousSelection();
    // A colour clicked in the colour library; editors without colours ignore it.
    virtual void applyLibraryColor(const ZVColor &color, const QString &uid);

Q_SIGNALS:
    void intermediateChange();

protected Q_SLOTS:
    void handleAddToFavorites(ZVColor color);

protected:
    // Whether two colour texts name the same colour: the picker reports a
    // colour in its own text form ("#ff0000" comes back written otherwise),
    // and writing that form back would send an unchanged effect to the keypad.
    static bool sameColor(const QString &first, const QString &second);
    static bool sameColors(const QStringList &first, const QStringList &second);

private:
    const int m_effectType;
};
