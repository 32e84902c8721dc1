#pragma once

#include "colorprofilecatalogentry.h"

#include <QList>
#include <QMap>

namespace ColorUtils {
using TonalockProfileID = int;
}

// The fixed list of the 55 fixture colour profiles: display name, channel
// layout, response curve and mode codes per profile index. Created on first
// use together with the profile database, never changed afterwards, so
// lookups may run on any thread. A missing index reads as index 0.
class ColorProfileCatalog
{
public:
    static ColorProfileCatalog *instance();

    static const ColorProfileCatalogEntry *entry(int index);
    static QList<int> profileIndices(bool includeSpecial);
    static QString profileName(int index);
    static int profileLayout(int index);
    static int defaultModeCode(int index);
    static bool modeFlag(int index, int code);
    static int responseCurve(int index);

private:
    ColorProfileCatalog() = default;
    Q_DISABLE_COPY(ColorProfileCatalog)
    void fill();

    QMap<int, ColorProfileCatalogEntry *> m_entries;
};
