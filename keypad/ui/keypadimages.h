#pragma once

// Makes the keypad button images (":/images/button_<N>_<look>.png") available
// to the program; the control panel calls it, and calling it again is harmless.
int registerKeypadImageResources();
