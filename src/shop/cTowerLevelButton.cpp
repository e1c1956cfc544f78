/*
 * Draws one tree node as a button with icon, arrow, rank stars and level count, and keeps the
 * node's shop level in step with the button's. The level drives the look: below 0 the node is
 * locked, 0 to 3 shows that many stars, and above 3 a count is added. onShow() and onHide() only
 * choose a fade, update() advances it and draw() applies the resulting alpha. Root buttons skip
 * the fades, so their page has to hide them by other means.
 */
#include "cTowerLevelButton.h"

#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "cColor.h"
#include "iXML.h"

#include <algorithm>

namespace {

// The layout element is named after the node's tower. A null node gives null, which lets the
// constructor call this in its initializer list, before any check.
const Engine::iXML* elementOf(const Engine::iXML* towers, const cNode* node)
{
    return node ? childOf(towers, node->getTowerName().c_str()) : nullptr;
}

Engine::cVector2 plus(const Engine::cVector2& a, const Engine::cVector2& b) { return {a.x + b.x, a.y + b.y}; }

// Scales the alpha in the top byte and keeps the other three: 0x80 at 0.5 gives 128 * 0.5 = 64, or
// 0x40. The clamp keeps the product within 0 to 255, so it fits the byte again.
uint32_t withAlpha(uint32_t color, float alpha)
{
    const float a = static_cast<float>(color >> 24) * std::clamp(alpha, 0.0f, 1.0f);
    return (color & 0x00ffffffu) | (static_cast<uint32_t>(a) << 24);
}

} // namespace

cTowerLevelButton::cTowerLevelButton(int id, const Engine::iXML* towers, cNode* node, bool root)
    : guiButton(id, elementOf(towers, node)), m_node(node), m_root(root)
{
    const Engine::iXML* element = elementOf(towers, node);
    if (node && !m_out)
        Platform::log("(EE) Tower icon '%s' can't be loaded", node->getTowerName().c_str());
    // Without an element the extra sprites and perk icons stay unset too; draw() tests each of
    // them for null.
    if (!element)
        return;
    m_title = element->getAttribute("title");
    m_description[0] = element->getAttribute("description");
    m_description[1] = element->getAttribute("description_1");
    m_description[2] = element->getAttribute("description_2");
    m_descriptionEndless = element->getAttribute("description_endless");
    if (const Engine::iXML* button = childOf(element, "button"))
        if (const Engine::iXML* grayed = childOf(button, "grayed"))
            m_grayed = std::make_unique<gfxSprite>(grayed);
    if (const Engine::iXML* arrow = childOf(element, "arrow")) {
        m_arrow = std::make_unique<gfxSprite>(arrow);
        m_arrowColor = m_arrow->getColor();
        // Read only when given; otherwise m_arrowColorDisabled keeps its initial value.
        if (!arrow->getAttribute("color_disabled").empty()) {
            Engine::cColor color(1, 1, 1, 1);
            color << arrow->getAttribute("color_disabled");
            m_arrowColorDisabled = color.toABGR();
        }
    }
    if (const Engine::iXML* count = childOf(element, "level_count")) {
        m_levelCount = std::make_unique<gfxSprite>(count);
        m_levelCountOffset << count->getAttribute("offset");
        if (const Engine::iXML* text = childOf(count, "level_count_text")) {
            m_levelCountText = std::make_unique<guiText>(0, text);
            m_levelCountTextOffset << text->getAttribute("offset");
        }
    }
    if (cApp::m_perks && node) {
        m_shopIcon = cApp::m_perks->getShopIcon(node->getIconName().c_str());
        m_rankIcon = cApp::m_perks->getRankIcon(node->getIconName().c_str(), 1);
    }
}

cTowerLevelButton::~cTowerLevelButton() = default;

// Takes the settings that stand on the page rather than on one tower's element, so it is a
// separate step after construction. Each button makes its own selection sprite.
void cTowerLevelButton::loadExtras(const Engine::iXML* page)
{
    if (!page)
        return;
    if (const Engine::iXML* selection = childOf(page, "selection"))
        m_selection = std::make_unique<gfxSprite>(selection);
    m_rankDelta << page->getAttribute("rank_delta");
    if (const Engine::iXML* particles = childOf(page, "particles")) {
        m_starsEffect << particles->getAttribute("stars");
        m_iconsEffect << particles->getAttribute("icons");
    }
}

void cTowerLevelButton::setSelected(bool selected) { m_selected = selected; }

// One name serves both as particle effect and as sound; either half is skipped when its manager
// does not exist.
void cTowerLevelButton::playEffect(const Engine::cString& name, const Engine::cVector2& at)
{
    if (name.empty())
        return;
    if (cApp::m_particles)
        cApp::m_particles->spawn(name.c_str(), &at);
    if (cApp::m_gameSounds)
        cApp::m_gameSounds->play(name);
}

void cTowerLevelButton::unlock()
{
    // Changes only the button and its node; cPageTowerSub::buySelected() stores the new level.
    playEffect(m_iconsEffect, drawPoint());
    setLevel(0, false);
}

void cTowerLevelButton::setLevel(int level, bool animated)
{
    m_level = level;
    if (m_node)
        m_node->setShopLevel(level);
    // Levels 1 to 3 each add a star, and the effect plays where the new one appears: level 2 uses
    // star index 1. Level 0 and levels from 4 up add no star and stay silent.
    if (animated && level > 0 && level < 4)
        playEffect(m_starsEffect, getRankStarPosition(level - 1));
}

const Engine::cWString& cTowerLevelButton::getDescription(int level)
{
    // A locked node at -1 reads the first text, and level 2 and above read the third.
    return m_description[std::clamp(level, 0, 2)];
}

Engine::cVector2 cTowerLevelButton::drawPoint() { return plus(getPosition(), m_offset); }

Engine::cVector2 cTowerLevelButton::getRankStarPosition(int index)
{
    const float width = m_rankIcon ? static_cast<float>(m_rankIcon->getDrawWidth()) : 0.0f;
    const Engine::cVector2 p = drawPoint();
    // The row is centred on the middle star: with a width of 20, indexes 0, 1 and 2 lie at -20, 0
    // and +20 from the rank_delta point. Without an icon the width is 0 and the three points
    // coincide.
    return {p.x + m_rankDelta.x + static_cast<float>(index - 1) * width, p.y + m_rankDelta.y};
}

int cTowerLevelButton::onClick(bool down)
{
    guiButton::onClick(down);
    // Gives 1 for both values of down, whatever the base class returned.
    return 1;
}

void cTowerLevelButton::onShow()
{
    m_shown = true;
    if (m_root)
        return;
    if (m_instant) {
        m_fadeState = 0;
        m_alpha = 1.0f;
        return;
    }
    m_fadeState = 1;
    m_alpha = 0.0f;
}

void cTowerLevelButton::onHide()
{
    m_shown = false;
    if (m_root)
        return;
    if (m_instant) {
        m_fadeState = 0;
        m_alpha = 0.0f;
        return;
    }
    // The fade-out starts from full alpha even when a fade-in was still running.
    m_fadeState = 2;
    m_alpha = 1.0f;
}

int cTowerLevelButton::update(float frameTime)
{
    if (m_fadeState == 1) {
        m_alpha += kFadeSpeed * frameTime;
        // At a speed of 5, a frame of 0.05 s adds 0.25, so a fade takes about four such frames.
        // Overshoot is cut to the end value.
        if (m_alpha >= 1.0f) {
            m_alpha = 1.0f;
            m_fadeState = 0;
        }
    } else if (m_fadeState == 2) {
        m_alpha -= kFadeSpeed * frameTime;
        if (m_alpha <= 0.0f) {
            m_alpha = 0.0f;
            m_fadeState = 0;
        }
    }
    return guiButton::update(frameTime);
}

void cTowerLevelButton::draw()
{
    if (m_alpha <= 0.0f)
        return;
    const int level = m_level;
    const Engine::cVector2 p = drawPoint();
    if (m_selected && m_selection)
        m_selection->draw(p.x + m_selection->getPosition().x, p.y + m_selection->getPosition().y);
    if (m_arrow) {
        // Level 3 is also where buySelected() unlocks the children, so the arrow takes its normal
        // color in the same step.
        m_arrow->setColor(withAlpha(level >= 3 ? m_arrowColor : m_arrowColorDisabled, m_alpha));
        // The arrow and the grayed sprite have positions on the page, so only m_offset is added;
        // the selection above is placed relative to the button.
        const Engine::cVector2 at = plus(m_arrow->getPosition(), m_offset);
        m_arrow->draw(at.x, at.y);
    }
    if (m_shopIcon) {
        m_shopIcon->setFrame(level < 0 ? 1 : 0);
        m_shopIcon->setAlpha(m_alpha);
        m_shopIcon->draw(p.x, p.y);
    }
    // The base button is drawn only from level 0 up; a locked node shows the grayed sprite in its
    // place, if the layout has one.
    if (level < 0 && m_grayed) {
        m_grayed->setAlpha(m_alpha);
        const Engine::cVector2 at = plus(m_grayed->getPosition(), m_offset);
        m_grayed->draw(at.x, at.y);
    } else if (level >= 0) {
        // guiButton::draw() takes no alpha, so it is set beforehand on the current sprite.
        if (gfxSprite* current = getCurrentSprite())
            current->setAlpha(m_alpha);
        guiButton::draw();
    }
    if (level > 3 && m_levelCount) {
        m_levelCount->setAlpha(m_alpha);
        m_levelCount->draw(p.x + m_levelCountOffset.x, p.y + m_levelCountOffset.y);
        if (m_levelCountText) {
            // Counts the levels beyond the three ranks: level 5 shows 2.
            m_levelCountText->setText(Engine::cWString(level - 3));
            m_levelCountText->drawAt(plus(p, m_levelCountTextOffset));
        }
    }
    if (m_rankIcon) {
        m_rankIcon->setAlpha(m_alpha);
        // At -1 or 0 the loop does not run, and level 7 still draws three stars. One sprite serves
        // them all, so its frame is set before each draw.
        for (int i = 0; i < std::min(level, 3); ++i) {
            m_rankIcon->setFrame(i);
            const Engine::cVector2 at = getRankStarPosition(i);
            m_rankIcon->draw(at.x, at.y);
        }
    }
}
