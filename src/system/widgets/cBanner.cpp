/*
 * Draws an image, then its caption, then up to two particle effects, all placed from the image's
 * position plus the widget offset. The packed m_color ties them together: sprite and caption take
 * it whole, the particles only its alpha. The emitters are chosen once, in the constructor, so a
 * later change of world does not swap a seasonal effect for the plain one.
 */
#include "cBanner.h"
#include "system/XmlChild.h"

#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/world/cWorld.h"

#include "Conversions.h"
#include "iXML.h"

#include <string>

using Engine::cString;
using Engine::cVector2;

cEmitter* cBanner::createSeasonalEmitter(const cString& name)
{
    cExplodingManager* particles = cApp::m_particles;
    if (!particles || name.empty())
        return nullptr;
    if (cApp::m_gameState) {
        const int holiday = cWorld::getHolidayWorld(cApp::m_gameState->m_lastWorld);
        if (holiday != 0) {
            // For holiday 2 and the name "stars" this tries "feast2_stars"; if that yields no
            // emitter, the plain "stars" is created below.
            const std::string seasonal = "feast" + std::to_string(holiday) + "_" + name.c_str();
            if (cEmitter* emitter = particles->createEmitter(seasonal.c_str(), nullptr, 0))
                return emitter;
        }
    }
    return particles->createEmitter(name.c_str(), nullptr, 0);
}

cBanner::cBanner(int id, const Engine::iXML* parent, const char* tag) : guiImage(id, parent, tag)
{
    // Each child element is optional: a missing one leaves its pointer null, and drawing and
    // resetting skip it.
    if (const Engine::iXML* element = childOf(parent, tag)) {
        if (const Engine::iXML* caption = childOf(element, "caption"))
            m_caption = std::make_unique<gfxFont>(caption);
        if (const Engine::iXML* particle = childOf(element, "particle")) {
            m_delta << particle->getAttribute("delta");
            cString name;
            name << particle->getAttribute("name");
            m_particle.reset(createSeasonalEmitter(name));
        }
        if (const Engine::iXML* particle = childOf(element, "particle2")) {
            m_delta2 << particle->getAttribute("delta");
            cString name;
            name << particle->getAttribute("name");
            m_particle2.reset(createSeasonalEmitter(name));
        }
    }
    m_visible = false;
}

cBanner::~cBanner()
{
    m_caption.reset();
    m_particle.reset();
    m_particle2.reset();
}

void cBanner::reset()
{
    if (m_particle)
        m_particle->reset();
    if (m_particle2)
        m_particle2->reset();
}

void cBanner::drawEmitter(cEmitter* emitter, const cVector2& delta)
{
    if (!emitter)
        return;
    const cVector2 position = getPosition();
    cVector2 p(position.x + m_offset.x + delta.x, position.y + m_offset.y + delta.y);
    // getPosition() returns the sprite's stored position, so the anchor still has to be applied to
    // the summed point. Without a sprite the sum is used unchanged.
    if (m_sprite)
        m_sprite->applyAnchor(p);
    emitter->setPosition(&p);
    // The particles fade with the banner.
    emitter->setColor(1.0f, 1.0f, 1.0f, static_cast<float>(m_color >> 24) / 255.0f);
    emitter->draw(-1);
}

void cBanner::draw()
{
    // Applied on each draw, so m_color wins over a colour set directly on the sprite.
    if (m_sprite)
        m_sprite->setColor(m_color);
    guiImage::draw();
    const cVector2 position = getPosition();
    if (m_caption) {
        cVector2 p(position.x + m_offset.x, position.y + m_offset.y);
        if (m_sprite)
            m_sprite->applyAnchor(p);
        // The caption's own position counts from the banner's anchored point: (100, 50) with a
        // caption at (10, 5) draws at (110, 55).
        const cVector2 own = m_caption->getPosition();
        p.x += own.x;
        p.y += own.y;
        m_caption->setColor(m_color);
        m_caption->drawAt(p);
    }
    // Drawn last, so the particles lie over both image and caption.
    drawEmitter(m_particle.get(), m_delta);
    drawEmitter(m_particle2.get(), m_delta2);
}
