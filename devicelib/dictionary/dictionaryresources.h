#pragma once

// The built-in device descriptions (":/DeviceConfigFiles/...") and property
// maps (":/PropertyMap/...") are compiled into the static device library, so
// each program registers their resource trees once at start-up. Calling a
// function again does nothing more; both return 1.
int registerDeviceDescriptionResources();
int registerPropertyMapResources();
