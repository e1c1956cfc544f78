#pragma once
// A prize box dropped on the map where its carrier was destroyed (the
// "prize_button" element of the level layout): it waits its delay on the
// map point, rocks, then flies to the top centre of the screen, where it
// tells the running level (cGame::notifyPrizeBox, cGame::startSantaClausEffect).
// A tap sends it off at once.

#include "SeasonalParts.h"

#include "system/buttons/guiButton.h"

#include "cString.h"
#include "cVector2.h"

class cPanZoom;

class cPrizeBoxButton : public guiButton {
public:
    // The "prize_button" child of the level layout; plays the drop sound.
    cPrizeBoxButton(int id, const Engine::iXML* layout);
    ~cPrizeBoxButton() override;

    // Delay, rocking, flight and arrival; only while visible.
    int update(float frameTime) override;
    void draw() override;
    // The sprite centred on the point (screen units).
    void setPosition(const Engine::cVector2& position) override;
    // A completed tap sends the box off at once.
    int onClick(bool down) override;
    // Straight to the top centre: no more waiting or rocking.
    void sendOff();
    // Reads the box's timings from its element.
    void readAttributes(const Engine::iXML* element);

    // The map point the box landed on; it follows the camera until it flies.
    void place(const Engine::cVector2& mapPoint);
    const Engine::cVector2& getMapPoint() const { return m_mapPoint; }
    void follow(const cPanZoom* camera);
    bool isCollected() const { return !m_visible; }
    // Hidden without telling anybody (the level's reset tells it itself).
    void dismiss();

    bool isFlying() const { return !m_rocking.isRocking() && m_delay < 0 && m_flyTime > 0; }
    float getDelay() const { return m_delay; }
    float getFlyTime() const { return m_flyTime; }
    const seasonal::sRocking& getRocking() const { return m_rocking; }
    seasonal::sRocking& rocking() { return m_rocking; }
    const Engine::cVector2& getCurrent() const { return m_current; }
    const Engine::cVector2& getTarget() const { return m_target; }
    const Engine::cVector2& getLanding() const { return m_landing; }
    const Engine::cString& getDropSound() const { return m_dropSound; }
    cEmitter* getFlyParticle() const { return m_flyParticle.get(); }

private:
    static Engine::cVector2 topCentre();
    void arrive();

    Engine::cVector2 m_mapPoint;
    Engine::cVector2 m_target;
    Engine::cVector2 m_current;
    Engine::cVector2 m_landing;
    float m_delay = 0;
    seasonal::sRocking m_rocking;
    Engine::cVector2 m_rockLeftUp;
    Engine::cVector2 m_rockRightDown;
    float m_flyTime = 0;
    Engine::cString m_dropSound;
    cFreeEmitterPtr m_flyParticle;
    bool m_sentOff = false;
};
