#pragma once

// Set-up shared by the colour picker's widget tests: the application's
// names (so QSettings() finds the test's preferences), fresh preferences
// and user folders, the picker images, and the process's colour library
// filled as at start-up (the sample preset "Basics", an empty user file),
// with the swatch icons the main window installs.
#include "pickerimages.h"
#include "swatchhelpers.h"
#include "testpreferences.h"
#include "zvcolorlibrary.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTest>

#include <memory>

inline std::unique_ptr<TestPreferences> startPickerTest()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
    QCoreApplication::setApplicationName(QStringLiteral("Solvane"));
    auto preferences = std::make_unique<TestPreferences>();
    registerPickerImageResources();
    ZVColorLibrary::setPresetFolder(QStringLiteral(SOLVANE_SAMPLE_PRESET_DIR));
    ZVColorLibrary *library = ZVColorLibrary::instance();
    library->setSwatchIconFunction(&swatchIcon);
    library->loadStartupLists({});
    return preferences;
}

// Removes the lists a test made and empties "Project Swatches".
inline void resetLibrary()
{
    ZVColorLibrary *library = ZVColorLibrary::instance();
    const QModelIndex root = library->rootIndex();
    for (int row = library->rowCount(root) - 1; row >= 0; --row) {
        const QModelIndex list = library->index(row, 0, root);
        const QString name = list.data(Qt::EditRole).toString();
        if (name == QLatin1String("Project Swatches")) {
            if (library->rowCount(list) > 0)
                library->removeRows(0, library->rowCount(list), list);
        } else if (name != QLatin1String("Basics") && name != QLatin1String("Explicit Colors")) {
            library->removeRow(row, root);
        }
    }
}

// Colour drag data as another program or widget sends it: one reference.
inline QMimeData *referenceMimeData(const QString &reference)
{
    return colorDragMimeData(reference);
}
