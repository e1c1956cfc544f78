#pragma once
// An extra widget that travels with a notification banner.

#include "cVector2.h"

class cNotificationControl {
public:
    virtual ~cNotificationControl() = default;
    // Moves by the banner's displacement of the frame.
    virtual void move(const Engine::cVector2& offset) = 0;
    // The banner has come to rest.
    virtual void onShown() = 0;
    virtual void draw() = 0;
    // The banner has left the screen.
    virtual void onHidden() = 0;
    virtual void release() = 0;
};
