#pragma once

#include <QJsonObject>
#include <QString>

// Checks a keypad configuration file before any of it is applied or sent.
// The keypad's documents are read leniently: a member holding another kind of
// value than it is read as gives 0, false or an empty text. For a file that
// would put zeros into the settings, the scenes and the keypad ("universe":
// "7" applied as universe 0), so such a file is refused as a whole.
namespace KeypadFileCheck {

// Why the file cannot be applied, naming the member ("config.universe",
// "buttons.4.custom-color-1[2]"); empty when every member the reader takes
// holds the kind of value it is read as. Only what would be applied wrong is
// refused: numbers the reader limits or truncates itself, members read only
// for their presence and members the reader ignores are not looked at.
QString problem(const QJsonObject &file);

} // namespace KeypadFileCheck
