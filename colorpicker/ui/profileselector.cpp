/*
 * Fills a combo box with colour profiles sorted by name, each item holding its profile index as
 * data. Only the user's choice is reported: QComboBox emits activated for user interaction alone,
 * and that calls handleIndexChanged, which emits selectedProfile with the current item's data.
 */
#include "profileselector.h"

#include "colorprofilecatalog.h"

#include <QMap>

namespace ZVColorPickerLib {

ProfileSelector::ProfileSelector(QWidget *parent, const QList<int> &profiles)
    : QComboBox(parent)
{
    const QList<int> indices = profiles.isEmpty() ? ColorProfileCatalog::profileIndices(true) : profiles;
    // A name that occurs twice keeps its last index; QMap sorts the names
    // case-sensitively.
    QMap<QString, int> byName;
    for (int index : indices)
        byName.insert(ColorProfileCatalog::profileName(index), index);
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        addItem(it.key(), it.value());
    connect(this, &QComboBox::activated, this, &ProfileSelector::handleIndexChanged);
}

int ProfileSelector::profile() const
{
    // With no item selected, or an empty list, currentData is an invalid QVariant and toInt gives
    // 0.
    return currentData().toInt();
}

void ProfileSelector::setProfile(int profile)
{
    const int index = findData(profile);
    if (index >= 0)
        setCurrentIndex(index);
}

void ProfileSelector::handleIndexChanged(int)
{
    Q_EMIT selectedProfile(profile());
}

} // namespace ZVColorPickerLib
