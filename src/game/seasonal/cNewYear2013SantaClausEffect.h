#pragma once
// Santa's flight once all eight prize boxes are found
// ("effects/santa_claus_effect.xml"): Santa and his reindeer cross the
// screen from "start_pos" to "hide_pos" and drop their gifts one per drop
// period; a gift falls in an arc, lands, rocks and bursts, and its burst
// opens the level's rescue view. A tapped gift skips its wait and rocking.

#include "SeasonalParts.h"

#include "system/buttons/guiButton.h"

#include "cString.h"
#include "cVector2.h"

#include <memory>
#include <vector>

class gfxAnimation2;
class guiManager;

class cNewYear2013SantaClausEffect {
public:
    static constexpr const char* kFileName = "effects/santa_claus_effect.xml";

    struct sPrize : public guiButton {
        // A child of "prizes"; id = its index + 1.
        sPrize(int id, const Engine::iXML* element);
        ~sPrize() override;

        void draw() override;
        int onClick(bool down) override;
        // Moves the sprite (and so the particles) by the displacement.
        void moveBy(const Engine::cVector2& delta);
        Engine::cVector2 getCentre();

        Engine::cVector2 aim;
        Engine::cVector2 arc;
        float flyTime = 0;
        float elapsed = 0;
        Engine::cVector2 start;
        Engine::cVector2 hidePos;
        Engine::cVector2 landing;
        float delay = 0;
        seasonal::sRocking rocking;
        Engine::cVector2 rockLeftUp;
        Engine::cVector2 rockRightDown;
        float burstTime = 0;
        bool dropped = false;
        Engine::cVector2 particlePoint;
        cFreeEmitterPtr flyParticle;
        cFreeEmitterPtr idleParticle;
        cFreeEmitterPtr explosionParticle;
        Engine::cString dropSound;
        Engine::cString explosionSound;
    };

    cNewYear2013SantaClausEffect();
    ~cNewYear2013SantaClausEffect();
    cNewYear2013SantaClausEffect(const cNewYear2013SantaClausEffect&) = delete;
    cNewYear2013SantaClausEffect& operator=(const cNewYear2013SantaClausEffect&) = delete;

    void update(float frameTime);
    void draw();
    // The flight is over and every dropped gift has burst.
    bool isFinished() const;

    const std::vector<std::unique_ptr<sPrize>>& getPrizes() const { return m_prizes; }
    const Engine::cVector2& getPosition() const { return m_position; }
    const Engine::cVector2& getHidePosition() const { return m_hidePos; }
    float getFlyTime() const { return m_flyTime; }
    float getDelay() const { return m_delay; }
    gfxAnimation2* getSanta() const { return m_santa.get(); }
    size_t getReindeerCount() const { return m_reindeer.size(); }
    gfxAnimation2* getReindeer(size_t i) const { return i < m_reindeer.size() ? m_reindeer[i].get() : nullptr; }
    // Gifts dropped so far, in the order they fell (their ids).
    const std::vector<int>& getDropOrder() const { return m_dropOrder; }
    int getBursts() const { return m_bursts; }

private:
    void load(const Engine::iXML* root);
    void fly(float dt);
    void dropNext();
    void flyGift(sPrize& prize, float dt);
    void landGift(sPrize& prize, float dt);

    std::vector<std::unique_ptr<sPrize>> m_prizes;
    std::unique_ptr<gfxAnimation2> m_santa;
    // At most eight; only those the file has.
    std::vector<std::unique_ptr<gfxAnimation2>> m_reindeer;
    Engine::cVector2 m_hidePos;
    Engine::cVector2 m_position;
    float m_delay = 0;
    float m_flyTime = 0;
    float m_dropAccumulator = 0;
    float m_dropPeriod = 1;
    std::unique_ptr<guiManager> m_gifts;
    cFreeEmitterPtr m_flyParticle;
    cFreeEmitterPtr m_firecracker;
    Engine::cString m_lostGiftSound;
    std::vector<int> m_dropOrder;
    int m_bursts = 0;
};
