#pragma once
// The banners of the hero-tower collection after a mission: mission over,
// then the management of the hero towers, each fading in, staying and
// fading out; a finger on the screen skips ahead and drops the banner
// still queued. The level keeps here the state it enters afterwards.

#include <cstdint>
#include <deque>
#include <memory>

class guiManager;
namespace Engine { class iXML; }

class cCollectHeroTowers {
public:
    static constexpr const char* kLayoutFile = "game/collect_hero_towers.xml";
    enum eType : int32_t { MissionOver = 0, GameOver = 1, Management = 2 };
    enum eState : int32_t { Idle = 0, FadingIn = 1, Shown = 2, FadingOut = 3 };

    // The layout of kLayoutFile when it exists.
    cCollectHeroTowers();
    // The layout given (null: none); the durations stay 1 s without attributes.
    explicit cCollectHeroTowers(const Engine::iXML* layout);
    virtual ~cCollectHeroTowers();
    cCollectHeroTowers(const cCollectHeroTowers&) = delete;
    cCollectHeroTowers& operator=(const cCollectHeroTowers&) = delete;

    // After a win: mission over, then (outside co-op) management; after a
    // defeat nothing is queued and the panel stays idle.
    void start(bool afterDefeat);
    void showNext();
    void update(float dt);
    void draw();
    void stop();
    bool isIdle() const { return m_state == Idle; }

    int32_t getState() const { return m_state; }
    float getTimer() const { return m_timer; }
    float getAlpha() const { return m_alpha; }
    float getTimeUp() const { return m_timeUp; }
    float getTimeDown() const { return m_timeDown; }
    float getTimeout() const { return m_timeout; }
    const std::deque<int32_t>& getQueue() const { return m_queue; }
    guiManager& widgets() const { return *m_widgets; }
    // The colour word of the banners at that alpha.
    static uint32_t colorWord(float alpha);

    // The level state (4, 7 or 8) entered when the collection ends.
    int32_t m_finalState = 0;

private:
    void readLayout(const Engine::iXML* layout);
    void dropQueued();
    void fadeOut(float dt);

    int32_t m_state = Idle;
    std::deque<int32_t> m_queue;
    float m_timer = 0.0f;
    float m_timeUp = 1.0f;
    float m_timeDown = 1.0f;
    float m_timeout = 1.0f;
    float m_alpha = 0.0f;
    std::unique_ptr<guiManager> m_widgets;
};
