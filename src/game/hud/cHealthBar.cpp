/*
 * Draws the small bars over enemy units and towers from sprites that are loaded once and reused.
 * The constructor reads four back and fore pairs and their offsets from one XML document. The two
 * public draw methods pick a pair from the current state of the unit or tower and pass it with a
 * fraction to drawBar, which sets the cut of the fore anew for each bar.
 */
#include "cHealthBar.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/units/cEnemyBase.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>

namespace {

// A section needs both sprites. With only one of them in the file it stays empty, present()
// answers false and drawBar skips it.
void loadSection(const Engine::iXML* root, const char* name, cHealthBar::sSection& section)
{
    const Engine::iXML* element = childOf(root, name);
    if (!element || !childOf(element, "bar_back") || !childOf(element, "bar_fore"))
        return;
    section.back = std::make_unique<gfxSprite>(element, "bar_back");
    section.fore = std::make_unique<gfxSprite>(element, "bar_fore");
    section.fore->getRect(section.foreRect);
}

void readOffset(const Engine::iXML* root, const char* section, const char* name, Engine::cVector2& out)
{
    if (const Engine::iXML* element = childOf(root, section))
        out << element->getAttribute(name);
}

} // namespace

cHealthBar::cHealthBar()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root)
        return;
    loadSection(root, "enemy", m_enemy);
    loadSection(root, "tower", m_tower);
    loadSection(root, "experience", m_experience);
    loadSection(root, "experience_max", m_experienceMax);
    if (const Engine::iXML* tower = childOf(root, "tower"))
        if (childOf(tower, "icon_upgrade"))
            m_upgradeIcon = std::make_unique<gfxSprite>(tower, "icon_upgrade");
    readOffset(root, "tower", "icon_rank_delta", m_iconRankDelta);
    readOffset(root, "tower", "health_delta", m_healthDelta);
    readOffset(root, "experience", "experience_delta", m_experienceDelta);
    readOffset(root, "experience_max", "experience_delta", m_experienceMaxDelta);
}

cHealthBar::~cHealthBar() = default;

void cHealthBar::drawBar(const sSection& section, const Engine::cVector2& p, const Engine::cVector2& offset,
                         float fraction)
{
    if (!section.present())
        return;
    // The half width is a whole number and the result is rounded up, so the bar lands on whole
    // units: a back 41 wide at x 100.3 gives 100.3 - 20 = 80.3, drawn at 81.
    const int half = section.back->getDrawWidth() / 2;
    const float x = std::ceil(p.x + offset.x - static_cast<float>(half));
    const float y = std::ceil(p.y + offset.y);
    section.back->draw(x, y);
    // The cut starts from the stored full rectangle, since the sprite still carries the cut of the
    // last bar. A right edge of 40 at fraction 0.25 becomes 10; fractions outside 0 to 1 are
    // clamped.
    Engine::cRect rect = section.foreRect;
    rect.right = section.foreRect.right * std::min(std::max(fraction, 0.0f), 1.0f);
    section.fore->setRect(rect);
    section.fore->draw(x, y);
}

void cHealthBar::drawEnemy(const cEnemyBase* unit)
{
    if (!unit || !unit->isAlive())
        return;
    const int percent = unit->getHealthPercent();
    if (percent >= 100)
        return;
    drawBar(m_enemy, unit->getPosition(), unit->getHealthDelta(), static_cast<float>(percent) / 100.0f);
}

void cHealthBar::drawTower(const cTowerBase* tower, bool showExperience, bool showHealth)
{
    if (!tower)
        return;
    const Engine::cVector2& p = tower->getPosition();
    const cNode* node = tower->getNode();
    const bool realKind = tower->getKind() != -1;
    if (realKind && node && cApp::m_perks) {
        if (gfxAnimation2* rank = cApp::m_perks->getRankIcon(node->getIconName().c_str(), 0)) {
            rank->setFrame(tower->getLevel());
            rank->draw(p.x + m_iconRankDelta.x, p.y + m_iconRankDelta.y);
        }
    }
    // Collecting hides the upgrade sign and the health bar even when showHealth is set, and brings
    // up the experience bar without showExperience for kinds other than -1.
    const bool collecting = cApp::m_gameState && cApp::m_gameState->m_collectingHeroes;
    if (!collecting && showHealth) {
        if (m_upgradeIcon && tower->isReadyToUpgrade())
            m_upgradeIcon->draw(p.x, p.y);
        const int percent = tower->getHealthPercent();
        if (tower->getRepairCost() >= 1 && percent < 100)
            drawBar(m_tower, p, m_healthDelta, static_cast<float>(percent) / 100.0f);
    }
    if (showExperience || (collecting && realKind)) {
        // Levels 0 and 1 use the ordinary bar. From level 2 on it takes a node with a child; a
        // missing node counts as having none.
        const bool further = tower->getLevel() < 2 || (node && (node->getChild(0) || node->getChild(1)));
        drawBar(further ? m_experience : m_experienceMax, p, further ? m_experienceDelta : m_experienceMaxDelta,
                tower->getExperienceFraction());
    }
}

Engine::cVector2 cHealthBar::getExperienceMaxAnchor() const
{
    // The result is relative to the tower: with a delta of (0, -20) and a fore of 40 by 6 it is
    // (-20, -17).
    const float w = m_experienceMax.foreRect.right, h = m_experienceMax.foreRect.bottom;
    return Engine::cVector2(m_experienceMaxDelta.x - w / 2, m_experienceMaxDelta.y + h / 2);
}
