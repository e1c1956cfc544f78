#include "cPrizeBoxButton.h"

#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "system/drawing/gfxSprite.h"

#include "Platform.h"

cPrizeBoxButton::cPrizeBoxButton(int id, const Engine::iXML* layout) : guiButton(id, layout, "prize_button") {}

void cPrizeBoxButton::place(const Engine::cVector2& mapPoint)
{
    m_mapPoint = mapPoint;
    follow(nullptr);
}

void cPrizeBoxButton::follow(const cPanZoom* camera)
{
    Engine::cVector2 at = m_mapPoint;
    if (camera)
        camera->mapToScreen(at);
    const gfxSprite* sprite = getOutSprite();
    if (sprite) {
        at.x -= static_cast<float>(sprite->getDrawWidth()) * 0.5f;
        at.y -= static_cast<float>(sprite->getDrawHeight()) * 0.5f;
    }
    setPosition(at);
}

void cPrizeBoxButton::collect()
{
    if (m_collected)
        return;
    dismiss();
    Platform::log("(II) cPrizeBoxButton: prize box %d collected", m_id);
    if (cGame* game = cGame::get()) {
        game->notifyPrizeBox();
        game->startSantaClausEffect();
    }
}

void cPrizeBoxButton::dismiss()
{
    m_collected = true;
    m_visible = false;
    m_enabled = false;
}
