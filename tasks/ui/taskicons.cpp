/*
 * Loads task icons: each lookup registers the resources first, then serves the pixmap from the
 * cache keyed by path; failed loads are not cached.
 */
#include "taskicons.h"

#include "solvaneresources.h"

#include <QPixmapCache>

int registerTaskIconResources()
{
    return registerSolvaneResources();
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
