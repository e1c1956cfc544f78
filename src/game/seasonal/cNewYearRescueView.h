#pragma once
// The finale of Santa's flight ("game/new_year_rescue_view.xml"): one after
// another it reveals four supply gifts, unlocks the locked ones and counts
// them into the supply counters, then shows a banner with the star offer.
// Its star button opens the star-buying dialog; its result callback and
// right button let the level close it.

#include "system/dialogs/cDialog.h"
#include "system/particles/cBackground.h"
#include "system/particles/cParticleEffect.h"

#include "cString.h"
#include "cVector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class cAnimatedText;
class cSuppliesButton;
class guiButtonEx;
class guiImage;
class guiText;

class cNewYearRescueView : public cDialog {
public:
    static constexpr const char* kFileName = "game/new_year_rescue_view.xml";
    static constexpr int kGiftCount = 4;
    enum : int {
        ID_BUY_STARS = 100,
        ID_DISCOUNT_1 = 101,
        ID_ICON = 104,
        ID_BANNER = 105,
        ID_FIRST_TEXT = 106,
        ID_FIRST_BUTTON = 110,
        ID_FIRST_LOCK = 114,
    };

    // A gift's supply button.
    struct sSuppliesButton {
        cSuppliesButton* button = nullptr;
        guiImage* lock = nullptr;
        cAnimatedText* text = nullptr;
        float unlockTime = 0;
        float unlockEffectTime = 0;
        float idleTime = 0;
        unsigned amount = 0;
    };

    cNewYearRescueView();
    ~cNewYearRescueView() override;

    void draw() override;
    bool processInput(float frameTime) override;
    void show(bool visible) override;
    // Drops the widgets, hides the view and saves the game state.
    virtual void close();

    // Called with its user word when the star button was pressed.
    void setResultCallback(ButtonCallback callback, void* data);

    int getState() const { return m_state; }
    bool isBannerPhase() const { return m_bannerPhase; }
    float getBannerTime() const { return m_bannerTime; }
    const sSuppliesButton& getGift(int i) const { return m_gifts[static_cast<size_t>(i & 3)]; }
    // The amount of a supply kind: the first when it was unlocked, the second when the view unlocks it.
    unsigned getAmount(int kind, bool second) const;
    size_t getEmitterCount() const { return m_emitters.size(); }
    const std::vector<Engine::cString>& getSpawned() const { return m_spawned; }

private:
    struct sBannerParticle {
        Engine::cString name;
        Engine::cVector2 position;
        int anchor = 0;
    };

    void runGifts(float dt);
    void runGift(int s, float dt);
    // Through the supplies control: unlocked first when the view unlocks it.
    void credit(int kind, unsigned amount, bool unlock);
    void showBanner();
    void spawn(const Engine::cString& name, const Engine::cVector2& at);

    int m_state = 0;
    std::array<unsigned, 8> m_amounts{};
    std::array<sSuppliesButton, kGiftCount> m_gifts{};
    int m_lastCounted = -1;
    std::vector<sBannerParticle> m_bannerParticles;
    Engine::cString m_appearingEffect;
    Engine::cString m_unlockEffect;
    Engine::cString m_countingSound;
    Engine::cString m_bannerSound;
    bool m_bannerPhase = false;
    float m_bannerTime = 0;
    cBackground m_background;
    std::vector<cFreeEmitterPtr> m_emitters;
    std::vector<Engine::cString> m_spawned;
    ButtonCallback m_resultCallback = nullptr;
    void* m_resultData = nullptr;
};
