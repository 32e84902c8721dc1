#include "taskicons.h"

#include <QPixmapCache>
#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initTaskIcons()
{
    Q_INIT_RESOURCE(taskicons);
}

int registerTaskIconResources()
{
    static std::once_flag once;
    std::call_once(once, initTaskIcons);
    return 1;
}

QPixmap loadTaskIcon(const QString &path)
{
    registerTaskIconResources();
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap = QPixmap(path);
        if (!pixmap.isNull())
            QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}
