/*
 * Holds the shared machinery of a property row. buildRow lays out the name label, the editor and
 * an optional undo button, and records the widget that carries the "modified" property. From then
 * on, setModified keeps the button's visibility and that property in step. The virtual setters do
 * nothing here, so each row type overrides only what it uses. A wheel filter swallows wheel turns
 * over the editor.
 */
#include "propertywidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

PropertyWidget::PropertyWidget(QWidget *parent) : QWidget(parent) {}

PropertyWidget::~PropertyWidget() = default;

void PropertyWidget::setPropertyName(const QString &name)
{
    m_propertyName = name;
    if (m_label)
        m_label->setText(name);
}

// The defaults do nothing, and isModified answers false, so a row type that overrides none of
// these never reports an edit.
void PropertyWidget::setRange(int, int, bool) {}
void PropertyWidget::setItems(const QStringList &) {}
void PropertyWidget::setValue(const QString &) {}
void PropertyWidget::setValue(int) {}
bool PropertyWidget::isModified() const { return false; }
void PropertyWidget::setEditorToolTip(const QString &) {}
void PropertyWidget::addPlaceholderItem(const QString &) {}
void PropertyWidget::setReadOnly(bool) {}
void PropertyWidget::setPlaceholder(bool) {}
void PropertyWidget::showWrittenText(const QString &) {}
void PropertyWidget::onReset() {}
void PropertyWidget::onApply() {}

QHBoxLayout *PropertyWidget::buildRow(QWidget *editor, QWidget *modifiedTarget, bool undoable)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // makeLabel stores the label in m_label, so setPropertyName shows a name only once the row is
    // built; before that it keeps the name alone.
    layout->addWidget(makeLabel(this));
    layout->addSpacing(kLabelGap);
    if (editor)
        layout->addWidget(editor);
    // Called even with null, which clears an earlier target, so that setModified then changes only
    // the undo button.
    setModifiedTarget(modifiedTarget);
    if (undoable) {
        layout->addSpacing(kUndoGap);
        layout->addWidget(makeUndoButton(this));
    }
    layout->addStretch(1);
    return layout;
}

QLabel *PropertyWidget::makeLabel(QWidget *parent)
{
    m_label = new QLabel(kInitialLabel, parent);
    m_label->setObjectName(QStringLiteral("labelProperty"));
    m_label->setMinimumSize(kLabelWidth, kLabelHeight);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return m_label;
}

QToolButton *PropertyWidget::makeUndoButton(QWidget *parent)
{
    m_undoButton = new QToolButton(parent);
    m_undoButton->setObjectName(QStringLiteral("toolButtonUndo"));
    m_undoButton->setFixedSize(kUndoSize, kUndoSize);
    m_undoButton->hide();
    // Goes through the virtual onUndo, so the row type's override runs.
    connect(m_undoButton, &QToolButton::clicked, this, [this] { onUndo(); });
    return m_undoButton;
}

void PropertyWidget::setModifiedTarget(QWidget *target)
{
    m_modifiedTarget = target;
    // Set to false at once, so the style sheet sees a clean row from its first polish.
    if (m_modifiedTarget)
        m_modifiedTarget->setProperty(kModifiedProperty.toLatin1().constData(), false);
}

void PropertyWidget::setModified(bool modified)
{
    if (m_undoButton)
        m_undoButton->setVisible(modified);
    if (!m_modifiedTarget)
        return;
    m_modifiedTarget->setProperty(kModifiedProperty.toLatin1().constData(), modified);
    repolish(m_modifiedTarget);
}

void PropertyWidget::hideUndo()
{
    if (m_undoButton)
        m_undoButton->hide();
}

bool PropertyWidget::takeBackNoValue(const QString &shown, bool holdsNoValue)
{
    // A row that holds no value and shows "--" again returns true and reports valueReset; a row
    // that shows "5", or that holds a value, returns false, and its caller reports the edit.
    if (!holdsNoValue || shown != kNoValueText)
        return false;
    setModified(false);
    Q_EMIT valueReset(m_propertyName);
    return true;
}

// The row itself may be hidden by the page: the button's own flag counts.
bool PropertyWidget::undoVisible() const
{
    return m_undoButton && !m_undoButton->isHidden();
}

void PropertyWidget::filterWheel(QWidget *editor)
{
    m_wheelTarget = editor;
    // Only one wheel target is kept: a second call replaces the first, although the filter stays
    // on both editors.
    editor->installEventFilter(this);
}

bool PropertyWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_wheelTarget && event->type() == QEvent::Wheel) {
        // Ignored and consumed: the application passes it on to the parents.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PropertyWidget::repolish(QWidget *widget)
{
    // Unpolish then polish makes the style re-evaluate its dynamic-property selectors, and update
    // repaints the widget with the new look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
