#include "cEvilView.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/cGame.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButton.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "Random.h"
#include "cString.h"
#include "iXML.h"

cEvilView::cEvilView() : m_widgets(std::make_unique<guiManager>())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    const Engine::iXML* model = childOf(root, "model");
    if (const Engine::iXML* appearing = childOf(model, "appearing"))
        m_probability << appearing->getAttribute("probability");
    if (const Engine::iXML* complexities = childOf(model, "complexities")) {
        m_easyStars << complexities->getAttribute("easy_stars");
        m_hardStars << complexities->getAttribute("hard_stars");
    }
    const Engine::iXML* view = childOf(root, "view");
    if (!view)
        return;
    m_position << view->getAttribute("position");
    if (const Engine::iXML* figure = childOf(view, "figure"))
        m_figure = std::make_unique<gfxSprite>(figure);
    if (childOf(view, "btn_easy"))
        m_widgets->addObject(new guiButton(kEasyId, view, "btn_easy"));
    if (childOf(view, "btn_hard"))
        m_widgets->addObject(new guiButton(kHardId, view, "btn_hard"));
    m_widgets->setOffset(m_position);
}

cEvilView::~cEvilView() = default;

bool cEvilView::tryShow(int wave)
{
    if (wave == -1)
        m_active = true;
    else if (wave == 0)
        m_active = false;
    else
        m_active = Engine::randomFloat(0.0f, 1.0f) < m_probability;
    if (m_active)
        if (cGame* game = cGame::get())
            game->setPaused(true);
    return m_active;
}

void cEvilView::update(float dt)
{
    if (!m_active)
        return;
    const int id = m_widgets->processInput(dt);
    if (id == kEasyId || id == kHardId)
        choose(id == kHardId);
}

void cEvilView::choose(bool hard)
{
    if (!m_active)
        return;
    m_active = false;
    cGameState::addStars(hard ? m_hardStars : m_easyStars);
    cGame* game = cGame::get();
    if (!game)
        return;
    game->setPaused(false);
    if (hard)
        game->applyHalloweenNasties();
    else
        game->applyHalloweenAmenities();
}

void cEvilView::draw()
{
    if (!m_active)
        return;
    if (m_figure)
        m_figure->draw(m_position.x + m_figure->getPosition().x, m_position.y + m_figure->getPosition().y);
    m_widgets->draw();
}
