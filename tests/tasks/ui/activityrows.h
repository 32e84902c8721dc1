#pragma once

// What a row of the activity monitor shows, as text a test compares whole:
// the file name of an icon, and a task row's phase rows as
// "title:state:status icon".
#include "activitymonitoritem.h"
#include "taskicons.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace ActivityRows {

// The file name of the activity icon `icon` shows ("spinner.svg"), "" for
// none, "unknown" for a picture that is none of them.
inline QString iconName(const QPixmap &icon)
{
    if (icon.isNull())
        return {};
    const QImage image = icon.toImage();
    for (const QString &path : TaskIcons::all()) {
        if (image == loadTaskIcon(path).toImage())
            return path.section(QLatin1Char('/'), -1);
    }
    return QStringLiteral("unknown");
}

inline QStringList phaseLines(const ActivityMonitorItem *task)
{
    QStringList lines;
    for (int i = 0; task && i < task->childCount(); ++i) {
        const ActivityMonitorItem *phase = task->child(i);
        lines << QStringLiteral("%1:%2:%3").arg(phase->getText()).arg(phase->getState()).arg(
            iconName(phase->getStatusIcon()));
    }
    return lines;
}

// The status icon a row shows as the view paints it: a phase row always, a
// task row only in the error state, the header unless it has ended.
inline QPixmap shownStatusIcon(const ActivityMonitorItem *item)
{
    const int type = item->getItemType();
    const int state = item->getState();
    const bool shown = type == ActivityMonitorItem::PhaseItem
                       || (type == ActivityMonitorItem::TaskItem && state == ActivityMonitorItem::Failed)
                       || (type == ActivityMonitorItem::HeaderItem && state != ActivityMonitorItem::Ended);
    return shown ? item->getStatusIcon() : QPixmap();
}

// Rows below `item` (the item itself included) that show a turning
// spinner, running or paused. Each as its text.
inline QStringList spinningRows(const ActivityMonitorItem *item)
{
    QStringList rows;
    if (!item)
        return rows;
    const QString icon = iconName(shownStatusIcon(item));
    if (icon == QLatin1String("spinner.svg") || icon == QLatin1String("spinner-pause.svg"))
        rows << item->getText();
    for (int i = 0; i < item->childCount(); ++i)
        rows << spinningRows(item->child(i));
    return rows;
}

} // namespace ActivityRows
