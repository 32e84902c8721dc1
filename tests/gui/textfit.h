#pragma once

// Checks that a window shows its texts whole at its current size: every
// visible label holds its text, plain or rich (on its lines, or wrapped
// within its height when it wraps), no horizontal scroll bar is shown, and every visible widget
// lies inside its parent (a widget scrolled inside a scroll area's viewport
// excepted). Each finding is one readable line, so a test can print them all.
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QtMath>
#include <QWidget>

namespace TextFit {

inline QString describe(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// The size the label's plain text needs: wrapped at the given width when the
// label wraps, else on the lines it has.
inline QSize neededSize(const QLabel *label, int width)
{
    constexpr int kUnbounded = 100000;
    const QFontMetrics metrics(label->font());
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    return metrics.boundingRect(QRect(0, 0, label->wordWrap() ? width : kUnbounded, kUnbounded), flags, label->text())
        .size();
}

// The scroll area a scroll bar belongs to (its container's parent), or the bar.
inline const QWidget *scrollAreaOf(const QScrollBar *bar)
{
    for (const QWidget *widget = bar; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(widget))
            return widget;
    }
    return bar;
}

inline bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The size a rich-text label's document needs, laid out as QLabel lays it
// out (no document margin): wrapped at the given width when the label wraps.
inline QSize neededRichSize(const QLabel *label, int width)
{
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    if (label->wordWrap())
        document.setTextWidth(width);
    else
        document.setTextWidth(document.idealWidth());
    return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
}

inline bool labelShowsWholeText(const QLabel *label)
{
    if (label->text().isEmpty())
        return true;
    const int margin = label->margin();
    // As QLabel does: the indent takes room only beside left- or
    // right-aligned text.
    const bool besideText = label->alignment() & (Qt::AlignLeft | Qt::AlignRight);
    const int indent = besideText && label->indent() > 0 ? label->indent() : 0;
    const QRect area = label->contentsRect().adjusted(margin + indent, margin, -margin, -margin);
    const QSize needed = isRichText(label) ? neededRichSize(label, area.width()) : neededSize(label, area.width());
    return needed.width() <= area.width() && needed.height() <= area.height();
}

inline bool insideParent(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return true;
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        area && area->viewport() == parent)
        return true;
    return parent->rect().contains(widget->geometry());
}

// Every finding in `window`, empty when everything is whole.
inline QStringList findings(const QWidget *window)
{
    QStringList found;
    const auto widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && !labelShowsWholeText(label))
            found << QStringLiteral("%1 cut: \"%2\" in %3 x %4")
                         .arg(describe(label), label->text())
                         .arg(label->width())
                         .arg(label->height());
        if (const auto *bar = qobject_cast<const QScrollBar *>(widget); bar && bar->orientation() == Qt::Horizontal)
            found << QStringLiteral("horizontal scroll bar shown in %1").arg(describe(scrollAreaOf(bar)));
        if (!insideParent(widget))
            found << QStringLiteral("%1 outside %2").arg(describe(widget), describe(widget->parentWidget()));
    }
    return found;
}

} // namespace TextFit
