#pragma once

#include <QStringList>

class QComboBox;
class QKeyEvent;

// The zoom box of the pages that show a DMX map: entries "50%" to "200%",
// the scale of an entry, and the Ctrl+"+", Ctrl+"-" and Ctrl+"0" steps. A
// step starts from the entry whose scale equals the scene's exactly; with
// none, it changes nothing.
namespace DmxMapZoom {

inline const QStringList kEntries = {QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                                     QStringLiteral("150%"), QStringLiteral("200%")};
inline constexpr int kDefaultIndex = 2;
inline constexpr int kHundred = 100;

double scaleOf(const QComboBox *box, int index);
// The entry whose scale equals the scale exactly; -1 when none does.
int entryOf(const QComboBox *box, double scale);
void zoomIn(QComboBox *box, double scale);
void zoomOut(QComboBox *box, double scale);
void zoom100(QComboBox *box);
// Ctrl with "+"/"=", "-"/"_" or "0": the step, and true; false for any other key.
bool handleKey(const QKeyEvent *event, QComboBox *box, double scale);

} // namespace DmxMapZoom
