#include "game/world/cMissionManager.h"

#include "system/XmlChild.h"
#include "system/cBackground.h"
#include "system/gfxAnimation2.h"

#include "Conversions.h"
#include "iFile.h"
#include "iXML.h"

cMissionManager::cMissionManager() : m_background(std::make_unique<cBackground>()) {}

cMissionManager::~cMissionManager() = default;

void cMissionManager::save(Engine::iFile* file)
{
    if (!file)
        return;
    const int32_t zero = 0;
    file->write(&zero, sizeof zero);
}

void cMissionManager::load(Engine::iFile* file)
{
    if (!file)
        return;
    int32_t ignored = 0;
    file->read(&ignored, sizeof ignored);
}

void cMissionManager::loadObjects(const Engine::iXML* background, const Engine::cVector2& offset,
                                  const Engine::cVector2& explosionPoint)
{
    m_objects.clear();
    m_templates.clear();
    m_explosionPoint = explosionPoint;
    if (const Engine::iXML* list = childOf(background, "objectslist")) {
        for (size_t i = 0;; ++i) {
            Engine::iXML* element = nullptr;
            if (!list->getChild(i, element))
                break;
            auto animation = std::make_unique<gfxAnimation2>(element);
            const Engine::cVector2 at = animation->getPosition();
            animation->setPosition(Engine::cVector2(at.x + offset.x, at.y + offset.y));
            animation->setPlaying(true);
            m_templates.push_back(std::move(animation));
        }
    }
    if (const Engine::iXML* objects = childOf(background, "objects")) {
        for (size_t i = 0;; ++i) {
            Engine::iXML* element = nullptr;
            if (!objects->getChild(i, element))
                break;
            sObjects object;
            unsigned int id = 0;
            id << element->getAttribute("id");
            object.id = id;
            object.position << element->getAttribute("position");
            object.position = Engine::cVector2(object.position.x + offset.x, object.position.y + offset.y);
            m_objects.push_back(object);
        }
    }
}

void cMissionManager::loadBackground(const Engine::iXML* background, const Engine::cVector2& offset)
{
    if (background)
        m_background->load(background, offset, 1);
}

void cMissionManager::update(float dt)
{
    for (auto& animation : m_templates)
        animation->update(dt);
}

void cMissionManager::draw()
{
    m_background->draw();
    if (m_templates.empty())
        return;
    for (const sObjects& object : m_objects) {
        gfxAnimation2& picture = *m_templates[object.id % m_templates.size()];
        picture.draw(object.position.x, object.position.y);
    }
}

void cMissionManager::setColor(uint32_t color)
{
    for (auto& animation : m_templates)
        animation->setColor(color);
}
