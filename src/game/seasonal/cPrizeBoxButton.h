#pragma once
// A prize box dropped on the map where its carrier was destroyed: a button
// of the level's "prize_button" element standing at a map point, shown
// until the player taps it. Collecting it tells the running level
// (cGame::notifyPrizeBox, cGame::startSantaClausEffect).

#include "system/buttons/guiButton.h"

#include "cVector2.h"

class cPanZoom;

class cPrizeBoxButton : public guiButton {
public:
    // The "prize_button" child of the level layout.
    cPrizeBoxButton(int id, const Engine::iXML* layout);

    // The map point the box stands on (its sprite centred on it).
    void place(const Engine::cVector2& mapPoint);
    const Engine::cVector2& getMapPoint() const { return m_mapPoint; }
    // The sprite follows the camera: centred on the point's screen position.
    void follow(const cPanZoom* camera);
    bool isCollected() const { return m_collected; }
    // Hides the box and tells the running level; once only.
    void collect();
    // Hidden without telling anybody (the level's reset tells it itself).
    void dismiss();

private:
    Engine::cVector2 m_mapPoint;
    bool m_collected = false;
};
