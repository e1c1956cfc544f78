#pragma once
// The number of the wave that starts, one sprite per digit in the middle of
// the screen: it grows with a sine-shaped ease while fading in, holds, and
// fades out.

#include <memory>

namespace Engine { class iXML; }

class gfxSprite;

// The announcement animation: 0 idle, 1 growing and fading in, 2 holding,
// 3 fading out.
struct sAnnounceAnimation {
    int state = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    float alpha = 0.0f;
    float scale = 0.0f;
    float angle = 0.0f;
    float holdTime = 0.0f;
    float scaleFactor = 2.0f;
    float scaleTime = 1.0f;
    float alphaTimeUp = 1.0f;
    float alphaTimeDown = 1.0f;
    float flatTime = 1.0f;

    // The virtual screen size of the renderer now.
    void captureScreen();
    // "prefs" of a document: its timing and scale attributes.
    void readPrefs(const Engine::iXML* prefs);
    // State 1 with alpha, scale, ease and hold at 0.
    void restart();
    // One step of the states 1 to 3; nothing in state 0.
    void step(float frameTime);
};

class cWaveInfoEffect {
public:
    static constexpr const char* kFileName = "game/digits.xml";
    static constexpr int kSlots = 10;

    // Reads "game/digits.xml" through the resource manager.
    cWaveInfoEffect();
    virtual ~cWaveInfoEffect();

    cWaveInfoEffect(const cWaveInfoEffect&) = delete;
    cWaveInfoEffect& operator=(const cWaveInfoEffect&) = delete;

    // Starts the animation for that number. A number the digit set cannot
    // show (negative, or a digit without a sprite) is refused with a log
    // line and the effect stays idle.
    void start(int number);
    void update(float frameTime);
    void draw();

    // 0 means finished (or never started).
    int getState() const { return m_anim.state; }
    float getAlpha() const { return m_anim.alpha; }
    float getScale() const { return m_anim.scale; }
    const char* getText() const { return m_text; }
    int getTextLength() const { return m_length; }
    // The sprite of digit slot i, or null.
    gfxSprite* getDigit(int slot) const;
    int getSlotCount() const { return m_slots; }
    const sAnnounceAnimation& animation() const { return m_anim; }

private:
    // The sprite that shows character c, or null.
    gfxSprite* spriteFor(char c) const;

    sAnnounceAnimation m_anim;
    char m_text[20] = {};
    int m_length = 0;
    int m_slots = 0;
    std::unique_ptr<gfxSprite> m_digits[kSlots];
};
