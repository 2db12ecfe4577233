// Driver-wide state shared by the entry points.
#pragma once

#include "win/base.h"

// The model-file lock, held while a PDEV opens its model files.
void LockModelFiles();
void UnlockModelFiles();

// Driver-wide set-up and clean-up of the device fonts (glyph-set lock and
// cache). The device-font code fills these in.
BOOL EnableDeviceFonts();
void DisableDeviceFonts();
