#pragma once
// The tile of a pack or offer: out, pressed and disabled looks each with an
// inner picture, a back plate with a radial progress, captions, a click
// sound, a particle effect, effects shown while disabled, plus and lock
// icons and a glow.

#include "system/widgets/guiObject.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Engine { class iXML; class cSoundResource; }

class cEmitter;
class cGlow;
class cRadialProgressBar;
class gfxSprite;
class guiText;

class cPackButton : public guiObject {
public:
    // Depth from the parent's child of that tag, loaded from it.
    cPackButton(int id, const Engine::iXML* parent, const char* tag);
    // Loaded from the element itself, depth 0.
    cPackButton(int id, const Engine::iXML* element);
    ~cPackButton() override;

    void draw() override;
    // Also advances the glow's pulse; answers the id.
    int update(float frameTime) override;
    // Restarts the particle; drops pressed and hovered.
    void reset() override;
    bool hitTest(const Engine::cVector2& point) override;
    int onClick(bool down) override;
    void setHovered(bool hovered) override;
    // The out sprite's, else the pressed one's, else the disabled one's.
    Engine::cVector2 getPosition() override;
    // Moves the out, pressed and disabled sprites.
    void setPosition(const Engine::cVector2& position) override;
    void reloadTextures() override {}

    virtual void emptyHook(int) {}
    virtual void setCaptionText(const Engine::cWString& text, size_t index);
    // Shows the back plate and the radial progress.
    virtual void setProgressVisible(bool visible) { m_progressVisible = visible; }
    virtual void setProgress(float value);
    virtual void setPlusVisible(bool visible) { m_plusVisible = visible; }
    virtual void setLockVisible(bool visible) { m_lockVisible = visible; }
    // Chooses the look from the enabled, hovered and pressed flags.
    virtual void updateVisual();

    gfxSprite* getCurrentSprite() const { return m_current; }
    gfxSprite* getCurrentInner() const { return m_currentInner; }
    gfxSprite* getOutSprite() const { return m_out.get(); }
    gfxSprite* getPressedSprite() const { return m_pressedSprite.get(); }
    gfxSprite* getDisabledSprite() const { return m_disabled.get(); }
    gfxSprite* getBackSprite() const { return m_back.get(); }
    cRadialProgressBar* getRadialProgress() const { return m_radial.get(); }
    cEmitter* getParticle() const { return m_particle.get(); }
    size_t getEffectCount() const { return m_effects.size(); }
    size_t getCaptionCount() const { return m_captions.size(); }
    guiText* getCaption(size_t index) const;
    Engine::cSoundResource* getClickSound() const { return m_clickSound; }
    uint32_t getCaptionColor() const { return m_captionColor; }
    uint32_t getCaptionAddColor() const { return m_captionAddColor; }
    bool isPressed() const { return m_pressed; }
    bool isProgressVisible() const { return m_progressVisible; }
    bool isPlusVisible() const { return m_plusVisible; }
    bool isLockVisible() const { return m_lockVisible; }
    cGlow* getGlow() const { return m_glow.get(); }

protected:
    void load(const Engine::iXML* element);
    void releaseClickSound();

    uint32_t m_captionColor = 0xFFFFFFFFu;
    uint32_t m_captionAddColor = 0xFFFFFFFFu;
    Engine::cSoundResource* m_clickSound = nullptr;
    // Point into the sets below.
    gfxSprite* m_current = nullptr;
    gfxSprite* m_currentInner = nullptr;
    std::unique_ptr<gfxSprite> m_out;
    std::unique_ptr<gfxSprite> m_outInner;
    std::unique_ptr<gfxSprite> m_pressedSprite;
    std::unique_ptr<gfxSprite> m_pressedInner;
    std::unique_ptr<gfxSprite> m_disabled;
    std::unique_ptr<gfxSprite> m_disabledInner;
    std::unique_ptr<gfxSprite> m_back;
    std::unique_ptr<gfxSprite> m_plus;
    std::unique_ptr<gfxSprite> m_lock;
    std::unique_ptr<cEmitter> m_particle;
    Engine::cVector2 m_particleDelta{0, 0};
    std::vector<std::pair<std::unique_ptr<cEmitter>, Engine::cVector2>> m_effects;
    std::unique_ptr<cRadialProgressBar> m_radial;
    std::unique_ptr<cGlow> m_glow;
    std::vector<std::unique_ptr<guiText>> m_captions;
    bool m_pressed = false;
    bool m_progressVisible = false;
    bool m_plusVisible = false;
    bool m_lockVisible = false;
};
