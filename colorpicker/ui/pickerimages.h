#pragma once

#include <QString>

// The colour picker's built-in images under ":/images/". Resources of a
// static library must be registered explicitly: the program calls
// registerPickerImageResources() at start-up, tests before they load one.
namespace PickerImages {
inline const QString kTransparentBackground = QStringLiteral(":/images/TransparentBackground.png");
inline const QString kUserIcon = QStringLiteral(":/images/userIcon.png");
inline const QString kAddColorGroup = QStringLiteral(":/images/addColorGroup.png");
inline const QString kImportColors = QStringLiteral(":/images/importColors.png");
inline const QString kExportIcon = QStringLiteral(":/images/exportIcon.png");
inline const QString kPlusSign = QStringLiteral(":/images/PlusSign.png");
inline const QString kMinusSign = QStringLiteral(":/images/MinusSign.png");
} // namespace PickerImages

// Registers the picker images (once per process; later calls do nothing).
int registerPickerImageResources();
