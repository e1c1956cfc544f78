/*
 * Draws wrecks that fade out and vanish. Each kind is loaded once into a cache that owns its
 * sprite, and the objects only point to that sprite, so the cache must outlive them.
 */
#include "cDissolvingManager.h"

#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include <limits>

using Engine::cString;

cDissolvingManager::cDissolvingManager() : m_document(cString(kFileName))
{
    if (!m_document) {
        Platform::log("(EE) file '%s' not found", kFileName);
        return;
    }
    m_maxCount << m_document->getAttribute("max_count");
}

cDissolvingManager::~cDissolvingManager()
{
    m_objects.clear();
    m_cache.clear();
}

void cDissolvingManager::add(const Engine::cVector2& position, float angle, const cString& kind)
{
    // At the limit a new wreck is dropped without notice; the ones already fading stay.
    if (m_objects.size() >= m_maxCount)
        return;
    auto it = m_cache.find(kind);
    if (it == m_cache.end()) {
        Engine::iXML* element = nullptr;
        if (!m_document || !m_document->getChild(kind, element) || !element)
            return;
        sDissolving dissolving;
        dissolving.sprite = std::make_unique<gfxSprite>(element, nullptr);
        float timeout = 0;
        timeout << element->getAttribute("timeout");
        // Without a positive timeout the wreck goes at the next update.
        dissolving.speed = timeout > 0.0f ? 1.0f / timeout : std::numeric_limits<float>::infinity();
        // Moving the entry into the cache keeps the sprite at the same address, as only its owning
        // pointer moves.
        it = m_cache.emplace(kind, std::move(dissolving)).first;
    }
    sObject object;
    object.sprite = it->second.sprite.get();
    object.speed = it->second.speed;
    object.x = position.x;
    object.y = position.y;
    object.angle = angle;
    m_objects.push_back(object);
}

void cDissolvingManager::update(float frameTime)
{
    for (size_t i = 0; i < m_objects.size();) {
        sObject& object = m_objects[i];
        // A timeout of 2 gives speed 0.5, so a step of 0.1 takes 0.05 off.
        object.alpha -= frameTime * object.speed;
        // Also catches the NaN of an instant fade over a zero step.
        if (!(object.alpha > 0.0f)) {
            // The last object fills the gap, and i stays put so that it is updated too.
            object = m_objects.back();
            m_objects.pop_back();
        } else {
            ++i;
        }
    }
}

void cDissolvingManager::draw()
{
    for (const sObject& object : m_objects) {
        // Objects of one kind share a sprite, so alpha is set right before each draw.
        object.sprite->setAlpha(object.alpha);
        object.sprite->draw(object.x, object.y, object.angle, 1.0f, 1.0f);
    }
}

void cDissolvingManager::clear()
{
    m_objects.clear();
}
