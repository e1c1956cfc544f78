#pragma once
// Brings the platform layer up from the run options.

#include "cCommandLine.h"

// Sets the folders, the device and the headless mode, seeds the random
// generators and logs the start-up lines. False when the run cannot start.
bool startPlatform(sRunOptions& options);
