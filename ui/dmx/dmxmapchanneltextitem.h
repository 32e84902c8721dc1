#pragma once

#include <QGraphicsTextItem>
#include <QString>

// The editable output value of a test-mode cell. A double-click on the cell
// starts editing; Return, Enter or losing the focus commits: a number
// 0..255 other than the one shown becomes the cell's user value (drawn bold
// in the user-value colour), an empty entry asks for the user value to be
// cleared, anything else is refused by showing the previous text again.
class DmxMapChannelTextItem : public QGraphicsTextItem
{
    Q_OBJECT
    Q_DISABLE_COPY(DmxMapChannelTextItem)

public:
    static constexpr uint kMaxValue = 255;
    static constexpr int kUserWeight = 700;
    static constexpr int kPlainWeight = 400;

    DmxMapChannelTextItem(const QString &text, QGraphicsItem *parent);

    void startEditing();
    void finishEditing();
    void commitText();
    void setHasUserValue(bool hasUserValue);
    bool hasUserValue() const { return m_hasUserValue; }
    void setDisplayValue(uint value);
    void setUserValueText(uint value);
    uint userValue() const;
    // The value last shown and accepted.
    QString acceptedText() const { return m_text; }

Q_SIGNALS:
    void signalUserInputChanged(QString valueString);
    void signalTextItemSelected();
    void signalResetUserValue();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void showText(const QString &text);

    QString m_text;
    QString m_userValueText;
    bool m_hasUserValue = false;
};
