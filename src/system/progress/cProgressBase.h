#pragma once
// A horizontal bar: a frame sprite and a progress sprite whose texture
// region is cut to the value (percent).

#include "cRect.h"

#include <memory>

namespace Engine { class iXML; }

class gfxSprite;

class cProgressBase {
public:
    cProgressBase();
    virtual ~cProgressBase();

    cProgressBase(const cProgressBase&) = delete;
    cProgressBase& operator=(const cProgressBase&) = delete;

    // The children "progress" and "frame" (the element itself for a missing
    // one); nothing for a null element.
    virtual void load(const Engine::iXML* element);
    // While shown: the frame, then the progress, each at its own position.
    virtual void draw();

    // Nothing while hidden, or for an unchanged value below 100; above 100 is
    // limited to 100.
    void setValue(float value);
    void setShown(bool shown) { m_shown = shown; }
    // Width of the progress sprite's region now.
    float getBarWidth() const;

    bool isShown() const { return m_shown; }
    bool isLoaded() const { return m_loaded; }
    float getValue() const { return m_value; }
    gfxSprite* getProgressSprite() const { return m_progress.get(); }
    gfxSprite* getFrameSprite() const { return m_frame.get(); }
    const Engine::cRect& getFullRect() const { return m_fullRect; }

protected:
    // The progress region: the full region cut to value percent.
    void applyValue();

    bool m_shown = false;
    bool m_loaded = false;
    float m_value = 0.0f;
    std::unique_ptr<gfxSprite> m_progress;
    std::unique_ptr<gfxSprite> m_frame;
    Engine::cRect m_fullRect;
};
