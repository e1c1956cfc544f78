#pragma once
// A damage effect on a sprite, chosen by the owner's health. Owners hold it
// through a shared pointer, feed it the health and the position and draw it.

#include "cVector2.h"

class iBurn {
public:
    virtual void draw() = 0;
    virtual void update(float frameTime) = 0;
    // The owner's health as a fraction, 1.0 = full.
    virtual void setHealth(float ratio) = 0;
    virtual void setPosition(const Engine::cVector2& point) = 0;
    virtual ~iBurn();
};
