#pragma once
// The start record the program entry fills before it creates the engine.

#include "cString.h"

#include <functional>

namespace Engine {

// The game's initialise and shut-down callbacks; each receives the user word.
using StartCallback = std::function<bool(void* userData)>;

struct sStartParams {
    int reserved1 = 0;
    int reserved2 = 0;
    bool reservedFlag = false;
    StartCallback initCallback;
    StartCallback shutdownCallback;
    void* userData = nullptr;
    cString text;
    bool flag = true;
    int value = 0;
};

// The process-wide copy of the record, overwritten by the engine's
// constructor; the input service and the graphics device receive its address.
extern sStartParams g_startParams;

} // namespace Engine
