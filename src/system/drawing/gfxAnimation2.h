#pragma once
// A sprite playing frames laid out side by side in one image: each frame
// moves the texture rectangle by one frame width, wrapping onto the rows
// below when the image's right edge is reached.
#include "gfxAnimationState.h"
#include "gfxSprite.h"

class gfxAnimation2 : public gfxSprite {
public:
    // Loads the element itself (sprite part, then the animation attributes).
    explicit gfxAnimation2(const Engine::iXML* element);
    // Loads the first child with the tag (the parent when there is none).
    gfxAnimation2(const Engine::iXML* parent, const char* tag);
    gfxAnimation2(const gfxAnimation2& other) = default;

    gfxSprite* clone() const override { return new gfxAnimation2(*this); }

    // Reads "fps", "mode" and "frames"; the current rect becomes the first frame.
    void load(const Engine::iXML* element) override;
    virtual void update(float dt);
    // Only an animation of more than one frame starts playing.
    virtual void setPlaying(bool playing);
    virtual bool isPlaying() const { return m_state.playing; }
    virtual unsigned getMode() const { return m_state.mode; }
    virtual void setMode(unsigned mode) { m_state.setMode(mode); }
    virtual int getFrameCount() const { return m_state.frameCount; }
    virtual int getFrame() const { return m_state.current; }
    virtual void setFrame(int index);

private:
    void loadAnimation(const Engine::iXML* element);

    gfxAnimationState m_state;
    Engine::cRect m_baseRect;
};
