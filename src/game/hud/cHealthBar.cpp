#include "game/hud/cHealthBar.h"

#include "game/units/cEnemyBase.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/gfxSprite.h"

#include "Conversions.h"
#include "iXML.h"

#include <cmath>

namespace {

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

void cHealthBar::drawEnemy(const cEnemyBase* unit)
{
    if (!unit || !unit->isAlive() || !m_enemy.present())
        return;
    const int percent = unit->getHealthPercent();
    if (percent >= 100)
        return;
    const Engine::cVector2& p = unit->getPosition();
    const Engine::cVector2 o = unit->getHealthDelta();
    const int half = m_enemy.back->getDrawWidth() / 2;
    const float x = std::ceil(p.x + o.x - static_cast<float>(half));
    const float y = std::ceil(p.y + o.y);
    m_enemy.back->draw(x, y);
    Engine::cRect rect;
    rect = m_enemy.foreRect;
    rect.right = m_enemy.foreRect.right * static_cast<float>(percent > 0 ? percent : 0) / 100.0f;
    m_enemy.fore->setRect(rect);
    m_enemy.fore->draw(x, y);
}
