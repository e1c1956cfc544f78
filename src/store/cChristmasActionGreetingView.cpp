/*
 * Builds a dialog with prize box sprites from a layout, then on each show turns the number of bits
 * set in the game state's box mask into lit sprites. Drawing and input run through cDialog first
 * and add the background, the lit sprites and the shared particle update while the dialog is shown
 * and loaded. load has to come before show, because show sets the visibility of sprites that
 * already exist.
 */
#include "cChristmasActionGreetingView.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"
#include "system/particles/cExplodingManager.h"

#include "iXML.h"

cChristmasActionGreetingView::cChristmasActionGreetingView() = default;
cChristmasActionGreetingView::~cChristmasActionGreetingView() = default;

void cChristmasActionGreetingView::load()
{
    if (m_loaded)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    // Leaving before cDialog::load means a later call tries the file again.
    if (!root)
        return;
    cDialog::load(root);
    setLeftButtonCallback(&cChristmasActionGreetingView::onButton, this);
    setRightButtonCallback(&cChristmasActionGreetingView::onButton, this);
    m_background.load(root, m_position, 0);
    for (auto it = root->childrenBegin(); it != root->childrenEnd() && m_boxes.size() < kMaxBoxes; ++it) {
        if (it->first != "prize_box_add_control" || !it->second)
            continue;
        sBox box;
        box.sprite = std::make_unique<gfxSprite>(it->second, nullptr);
        m_boxes.push_back(std::move(box));
    }
}

void cChristmasActionGreetingView::onButton(void* data) { static_cast<cChristmasActionGreetingView*>(data)->show(false); }

void cChristmasActionGreetingView::show(bool visible)
{
    cDialog::show(visible);
    const uint32_t mask = cApp::m_gameState ? static_cast<uint32_t>(cApp::m_gameState->m_prizeBoxState[0]) : 0u;
    const size_t count = static_cast<size_t>(cGameState::countBits(mask));
    // How many bits are set matters, not which: mask 0b101 has two, so boxes 0 and 1 are lit.
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i].visible = count >= i + 1;
}

bool cChristmasActionGreetingView::processInput(float frameTime)
{
    const bool fired = cDialog::processInput(frameTime);
    if (m_shown && m_loaded && cApp::m_particles)
        cApp::m_particles->update(frameTime);
    return fired;
}

void cChristmasActionGreetingView::draw()
{
    cDialog::draw();
    if (!m_shown || !m_loaded)
        return;
    m_background.draw();
    for (const sBox& box : m_boxes)
        if (box.visible) {
            // Sprite positions are relative to the dialog, so its position is added here.
            const Engine::cVector2 at = box.sprite->getPosition();
            box.sprite->draw(at.x + m_position.x, at.y + m_position.y);
        }
}
