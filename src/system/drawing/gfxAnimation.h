#pragma once
// A sprite playing a list of frames, each frame a full sprite description
// (texture, rect, colour, flips...) of its own.
#include "gfxAnimationState.h"
#include "gfxSprite.h"

#include <vector>

// A snapshot of a loaded sprite: what a frame of gfxAnimation puts back.
struct gfxSpriteFrame {
    Engine::cTexture* texture = nullptr;   // the frame owns one use
    gfxQuad quad;
    Engine::cRect rect;
    Engine::cVector2 position;
    Engine::cPoint hotspot;
};

class gfxAnimation : public gfxSprite {
public:
    // The sprite part loads from the parent itself, the frames from its
    // first child with the tag.
    gfxAnimation(const Engine::iXML* parent, const char* tag);
    // Every frame's texture gains one use.
    gfxAnimation(const gfxAnimation& other);
    ~gfxAnimation() override;

    gfxSprite* clone() const override { return new gfxAnimation(*this); }

    // Reads "fps", "mode", "position", "hotspot" and one frame per child.
    void load(const Engine::iXML* element) override;
    virtual void update(float dt);
    virtual void setPlaying(bool playing) { m_state.playing = playing; }
    virtual bool isPlaying() const { return m_state.playing; }
    virtual unsigned getMode() const { return m_state.mode; }
    virtual void setMode(unsigned mode) { m_state.setMode(mode); }
    virtual int getFrameCount() const { return m_state.frameCount; }
    virtual int getFrame() const { return m_state.current; }
    virtual void setFrame(int index);
    virtual void setFrameFilter(bool filter) { m_frameFilter = filter; }
    virtual bool getFrameFilter() const { return m_frameFilter; }

private:
    void releaseFrames();
    // The sprite holds its own use of the texture it shows.
    void showTexture(Engine::cTexture* texture);

    gfxAnimationState m_state;
    bool m_frameFilter = false;
    Engine::cVector2 m_animationPosition;
    Engine::cPoint m_animationHotspot;
    std::vector<gfxSpriteFrame> m_frames;
};
