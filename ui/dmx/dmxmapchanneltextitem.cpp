/*
 * Shows one cell's output value as text that becomes editable on request and turns a committed
 * entry into a user value or a request to clear it. startEditing opens the text for typing with
 * all of it selected. finishEditing commits through commitText once, from Return, Enter or a lost
 * focus, and then locks the text again. m_text holds the value last shown and accepted, and
 * refused entries fall back to it. m_userValueText holds the user value that userValue parses.
 * While the text is not editable, mouse presses and releases pass to the item beneath.
 */
#include "dmxmapchanneltextitem.h"

#include "dmxmapconstants.h"

#include <QCursor>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>

// The item starts read-only; being selectable and focusable lets startEditing select it and give
// it the keyboard.
DmxMapChannelTextItem::DmxMapChannelTextItem(const QString &text, QGraphicsItem *parent)
    : QGraphicsTextItem(text, parent), m_text(text)
{
    setFlags(ItemIsSelectable | ItemIsFocusable);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

void DmxMapChannelTextItem::startEditing()
{
    setSelected(true);
    setCursor(Qt::IBeamCursor);
    // Selecting from 0 to the end of the accepted text makes the first typed key replace the whole
    // value.
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    cursor.setPosition(int(m_text.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    setFocus(Qt::OtherFocusReason);
}

void DmxMapChannelTextItem::finishEditing()
{
    // Editing ends once: the focus leaving after a Return does not commit again.
    if (!(textInteractionFlags() & Qt::TextEditable))
        return;
    commitText();
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
    setCursor(Qt::ArrowCursor);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSelected(false);
}

// Worked cases: "42" while "17" is shown becomes the user value and is emitted; "+12" parses but
// fails digitsOnly; "300" exceeds kMaxValue; "4a" fails to parse. Each refused entry puts the
// accepted text back without emitting.
void DmxMapChannelTextItem::commitText()
{
    const QString typed = toPlainText().trimmed();
    // An empty entry is emitted as an empty string, and m_text and the user flag stay unchanged
    // here.
    if (typed.isEmpty()) {
        Q_EMIT signalUserInputChanged(typed);
        return;
    }
    bool isNumber = false;
    const uint value = typed.toUInt(&isNumber, 10);
    // toUInt takes a leading "+"; a value is digits only.
    const bool digitsOnly = std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); });
    if (!isNumber || !digitsOnly || value > kMaxValue) {
        showText(m_text);
        return;
    }
    // Re-entering the shown value sets no user flag and emits nothing.
    if (typed == m_text) {
        showText(m_text);
        return;
    }
    // The flag is set first so the colour and weight already apply when the new text is shown.
    setHasUserValue(true);
    m_text = typed;
    m_userValueText = typed;
    showText(typed);
    Q_EMIT signalUserInputChanged(typed);
}

// The user flag drives the look: user-value colour at weight 700, or black at weight 400.
void DmxMapChannelTextItem::setHasUserValue(bool hasUserValue)
{
    m_hasUserValue = hasUserValue;
    setDefaultTextColor(hasUserValue ? DmxMap::kUserValueText : QColor(Qt::black));
    QFont f = font();
    f.setWeight(QFont::Weight(hasUserValue ? kUserWeight : kPlainWeight));
    setFont(f);
}

// This changes the accepted text without touching the user flag or emitting, so level updates can
// refresh the cell silently.
void DmxMapChannelTextItem::setDisplayValue(uint value)
{
    m_text = QString::number(value);
    showText(m_text);
}

void DmxMapChannelTextItem::setUserValueText(uint value)
{
    m_userValueText = QString::number(value);
}

// Returns 0 when no user value text is set or it does not parse.
uint DmxMapChannelTextItem::userValue() const
{
    bool ok = false;
    const uint value = m_userValueText.toUInt(&ok);
    return ok ? value : 0;
}

void DmxMapChannelTextItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finishEditing();
        event->accept();
        return;
    }
    // Other keys reach the base item, which edits only while TextEditable is set.
    QGraphicsTextItem::keyPressEvent(event);
}

void DmxMapChannelTextItem::focusOutEvent(QFocusEvent *event)
{
    // The base handler runs first, then the commit, so a click elsewhere ends editing like Return
    // does.
    QGraphicsTextItem::focusOutEvent(event);
    finishEditing();
}

void DmxMapChannelTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // While editing, the text takes its clicks; otherwise the cell below does.
    if (textInteractionFlags() & Qt::TextEditable) {
        QGraphicsTextItem::mousePressEvent(event);
        return;
    }
    // A Ctrl-click toggles the cell below; selecting here first would undo it.
    if (!(event->modifiers() & Qt::ControlModifier))
        Q_EMIT signalTextItemSelected();
    // Ignoring the press lets it propagate to the cell underneath.
    event->ignore();
}

void DmxMapChannelTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (textInteractionFlags() & Qt::TextEditable) {
        QGraphicsTextItem::mouseReleaseEvent(event);
        return;
    }
    event->ignore();
}

// setPlainText replaces the whole document, so an equal text is left alone.
void DmxMapChannelTextItem::showText(const QString &text)
{
    if (toPlainText() != text)
        setPlainText(text);
}
