#pragma once

#include <QColor>
#include <QWidget>

class QFrame;

// A small clickable square that shows one colour and can be marked selected
// (a darker border). The effect editors fill their swatches, mark the chosen
// one and follow signalSelected; a swatch never deselects its neighbours.
// The colour lives in the frame's palette, so it is given back after every
// border change (a new style sheet would otherwise drop the fill).
class ColorSwatchWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ColorSwatchWidget)

public:
    static constexpr int kSide = 31;
    static inline const QString kUnselectedStyle = QStringLiteral("border: 2px solid #EDEDF0");
    static inline const QString kSelectedStyle = QStringLiteral("border: 2px solid #D9D9D9");

    explicit ColorSwatchWidget(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The colour shown (the frame's background).
    QColor color() const;
    QFrame *colorFrame() const { return m_color; }

Q_SIGNALS:
    void signalSelected();

public Q_SLOTS:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFrame *m_color = nullptr;
    bool m_selected = false;
};
