#pragma once
// A push button drawn from state groups of sprites (out, pressed, disabled),
// with captions, a click sound, a following particle effect, a pulsing glow
// and press/release/unhover listeners.

#include "system/widgets/guiObject.h"

#include "cString.h"
#include "cVector2.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Engine { class iXML; class cSoundResource; }

class gfxSprite;
class guiText;
class cEmitter;
class cGlow;

class guiButton : public guiObject {
public:
    using SpritePtr = std::shared_ptr<gfxSprite>;
    using SpriteList = std::list<SpritePtr>;

    struct sGroup {
        unsigned int id = 0;
        SpritePtr out;
        SpritePtr pressed;
        SpritePtr disabled;
    };

    // Loads the parent's child of that tag (warns and stays empty without one).
    guiButton(int id, const Engine::iXML* parent, const char* tag);
    // Loads the element itself when it is not null.
    guiButton(int id, const Engine::iXML* element);
    ~guiButton() override;

    void draw() override;
    int update(float frameTime) override;
    void reset() override;
    bool hitTest(const Engine::cVector2& point) override;
    int onClick(bool down) override;
    void setHovered(bool hovered) override;
    Engine::cVector2 getPosition() override;
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override;
    void setAnchor(unsigned int anchor) override;
    bool getAnchorRelativeParent() override;
    void setAnchorRelativeParent(bool relative) override;
    // Types "release", "press" and "unhover"; one entry per callback and type.
    void addActionListener(const Engine::cString& type, guiListener callback, void* data) override;
    void removeActionListener(const Engine::cString& type, guiListener callback) override;
    void* getData(const Engine::cString& type, guiListener callback) override;
    void reloadTextures() override;

    virtual void emptyHook(int) {}
    virtual void setCaptionText(const Engine::cWString& text, size_t index);
    virtual void setState(unsigned int state);
    virtual void setAngle(float angle) { m_angle = angle; }
    virtual float getAngle() { return m_angle; }
    // Chooses the sprite drawn from the disabled, hovered and pressed flags.
    virtual void updateVisual();
    virtual void load(const Engine::iXML* element);
    virtual void loadGroup(const Engine::iXML* group);

    unsigned int getState() const { return m_state; }
    bool isPressed() const { return m_pressed; }
    gfxSprite* getCurrentSprite() const { return m_current.get(); }
    gfxSprite* getOutSprite() const { return m_out.get(); }
    gfxSprite* getPressedSprite() const { return m_pressedSprite.get(); }
    gfxSprite* getDisabledSprite() const { return m_disabled.get(); }
    cEmitter* getParticle() const { return m_particle.get(); }
    size_t getCaptionCount() const { return m_captions.size(); }
    guiText* getCaption(size_t index) const;
    Engine::cSoundResource* getClickSound() const { return m_clickSound; }
    const Engine::cVector2& getPressedOffset() const { return m_pressedOffset; }

    static constexpr unsigned int kNoState = static_cast<unsigned int>(-1);

protected:
    using Listeners = std::map<guiListener, void*>;

    // Glow, current sprite, particle, the given layers, captions.
    void drawParts(const SpriteList* layers);
    void callListeners(const Listeners& listeners);
    Listeners* listenersOf(const Engine::cString& type);
    // Every sprite of every group, once each.
    std::vector<gfxSprite*> allGroupSprites() const;
    void releaseClickSound();

    bool m_pressed = false;
    Engine::cSoundResource* m_clickSound = nullptr;
    SpritePtr m_current;
    SpritePtr m_out;
    SpritePtr m_pressedSprite;
    SpritePtr m_disabled;
    std::unique_ptr<cEmitter> m_particle;
    Engine::cVector2 m_particleDelta{0, 0};
    std::vector<std::unique_ptr<guiText>> m_captions;
    unsigned int m_state = kNoState;
    Engine::cVector2 m_pressedOffset{0, 2};

public:
    // Pulsing highlight; owners switch it with setEnabled.
    std::unique_ptr<cGlow> m_glow;

protected:
    Listeners m_releaseListeners;
    Listeners m_pressListeners;
    Listeners m_unhoverListeners;
    std::map<unsigned int, sGroup> m_groups;
    float m_angle = 0.0f;
};
