#pragma once

#include <QColor>
#include <QWidget>

class QFrame;
class QLabel;

// A foreground and a background swatch side by side, each after its
// caption; a click on a swatch or on its caption makes that swatch the
// active one (the thicker white border) and reports it. Nothing in the
// program places it yet; it is kept complete for forms that need it.
class ColorSelectionsWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ColorSelectionsWidget)

public:
    static inline const QString kActiveStyle = QStringLiteral("border: 2px solid white");
    static inline const QString kInactiveStyle = QStringLiteral("border: 1px solid white");

    explicit ColorSelectionsWidget(QWidget *parent = nullptr);

    bool isForegroundActive() const { return m_foregroundActive; }
    void setForegroundColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    QFrame *foregroundFrame() const { return m_fgColor; }
    QFrame *backgroundFrame() const { return m_bgColor; }
    QLabel *foregroundLabel() const { return m_fgLabel; }
    QLabel *backgroundLabel() const { return m_bgLabel; }

Q_SIGNALS:
    void selectionChanged(bool foregroundActive);

public Q_SLOTS:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void addGroup(const QString &caption, const QString &labelName, const QString &frameName, QLabel **label,
                  QFrame **frame);
    void showActive();

    QLabel *m_fgLabel = nullptr;
    QFrame *m_fgColor = nullptr;
    QLabel *m_bgLabel = nullptr;
    QFrame *m_bgColor = nullptr;
    bool m_foregroundActive = true;
};
