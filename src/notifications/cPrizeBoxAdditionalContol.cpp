/*
 * Moves and draws a set of prize boxes that travels with a notification banner. load() takes the
 * sprites from the layout and lights as many boxes as the game state has bits set; the banner then
 * drives move(), onShown() and onHidden(). m_count ties these together, as the number of boxes
 * counted so far and the index of the next one to light.
 */
#include "cPrizeBoxAdditionalContol.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxSprite.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include <algorithm>

namespace {

Engine::cVector2 plus(const Engine::cVector2& a, const Engine::cVector2& b) { return Engine::cVector2(a.x + b.x, a.y + b.y); }

} // namespace

cPrizeBoxAdditionalContol::cPrizeBoxAdditionalContol() = default;
cPrizeBoxAdditionalContol::~cPrizeBoxAdditionalContol() = default;

void cPrizeBoxAdditionalContol::load(const Engine::iXML* layout)
{
    if (m_loaded)
        return;
    const Engine::iXML* control = childOf(layout, "prize_box_control");
    // m_loaded is still false here, so a layout without the section leaves a later call free to
    // load one.
    if (!control)
        return;
    m_loaded = true;
    size_t n = 0;
    for (auto it = control->childrenBegin(); it != control->childrenEnd(); ++it) {
        const Engine::iXML* child = it->second;
        if (!child)
            continue;
        if (it->first == "prize_box_add_control" && n < kBoxes) {
            sBox& box = m_boxes[n++];
            box.sprite = std::make_unique<gfxSprite>(child, nullptr);
            // Kept because move() changes the sprite's own position and onHidden() has to undo
            // that.
            box.position = box.sprite->getPosition();
        } else if (it->first == "prize_box_add_control_back") {
            m_back = std::make_unique<gfxSprite>(child, nullptr);
            m_backPosition = m_back->getPosition();
        } else if (it->first == "prize_effect" && cApp::m_particles) {
            Engine::cString name;
            name << child->getAttribute("name");
            if (!name.empty()) {
                m_prizeEffect.reset(cApp::m_particles->createEmitter(name.c_str(), nullptr));
                // draw() skips an emitter in state 2, which keeps the effect unseen after loading.
                if (m_prizeEffect)
                    m_prizeEffect->m_state = 2;
            }
        }
    }
    const uint32_t mask = cApp::m_gameState ? static_cast<uint32_t>(cApp::m_gameState->m_prizeBoxState[0]) : 0u;
    // How many bits are set matters, not which: binary 1011 gives 3 and lights boxes 0 to 2.
    m_count = static_cast<unsigned>(cGameState::countBits(mask));
    for (size_t i = 0; i < kBoxes; ++i)
        m_boxes[i].visible = m_count > i;
    onHidden();
}

void cPrizeBoxAdditionalContol::move(const Engine::cVector2& offset)
{
    for (sBox& box : m_boxes)
        if (box.sprite)
            box.sprite->setPosition(plus(box.sprite->getPosition(), offset));
    if (m_back)
        m_back->setPosition(plus(m_back->getPosition(), offset));
}

void cPrizeBoxAdditionalContol::onShown()
{
    // With 3 counted this picks box 3, the fourth. From 8 on it stays at box 7 while m_count keeps
    // rising.
    const size_t i = std::min<size_t>(m_count, kBoxes - 1);
    sBox& box = m_boxes[i];
    box.visible = true;
    if (box.sprite && m_prizeEffect) {
        Engine::cVector2 at = box.sprite->getPosition();
        box.sprite->applyAnchor(at);
        if (const gfxSprite* sprite = box.sprite.get()) {
            at.x += static_cast<float>(sprite->getDrawWidth()) * 0.5f;
            at.y += static_cast<float>(sprite->getDrawHeight()) * 0.5f;
        }
        // The middle of the box: a sprite drawn 64 by 64 adds 32 each way. move() does not shift
        // this point.
        m_effectPoint = at;
        m_prizeEffect->reset();
        m_prizeEffect->setLocalPosition(m_effectPoint);
    }
    ++m_count;
    Platform::log("(II) cPrizeBoxAdditionalContol: %u prize boxes shown", m_count);
}

void cPrizeBoxAdditionalContol::draw()
{
    if (m_back)
        m_back->draw();
    // Drawn after the back and before the boxes, so lit boxes lie over the effect.
    if (m_prizeEffect && m_prizeEffect->m_state != 2)
        m_prizeEffect->draw(-1);
    for (const sBox& box : m_boxes)
        if (box.visible && box.sprite)
            box.sprite->draw();
}

void cPrizeBoxAdditionalContol::onHidden()
{
    for (sBox& box : m_boxes)
        if (box.sprite)
            box.sprite->setPosition(box.position);
    if (m_back)
        m_back->setPosition(m_backPosition);
}
