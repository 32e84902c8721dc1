#pragma once

#include "standardeffectwidget.h"

class QPushButton;

// The editor of the fixed-colour effect: one colour (red at first), its
// swatch and Restore button, the intensity and the picker.
class FixedColorWidget : public StandardEffectWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(FixedColorWidget)

public:
    static inline const QString kDefaultColor = QStringLiteral("#ff0000");

    explicit FixedColorWidget(QWidget *parent = nullptr);

    ZVColor color() const { return m_color; }
    ColorSwatchWidget *colorSwatch() const { return m_colorSwatch; }

public Q_SLOTS:
    void setColor(ZVColor color);

private Q_SLOTS:
    void handleRestore();

protected Q_SLOTS:
    void handleMainColorChanged(ZVColor color, QString uid) override;

private:
    ZVColor m_color;
    ColorSwatchWidget *m_colorSwatch = nullptr;
    QPushButton *m_pushButtonRestore = nullptr;
};
