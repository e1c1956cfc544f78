/*
 * Loads a mission's scenery, bases and backdrop from XML, moved by one offset, and runs its waves
 * against a single clock. Loading the objects empties the wave list, so waves are added after it;
 * startWave then picks one and settles the clock, and update advances that clock and hands the
 * wave the absolute time. The methods that act on the running wave get it through a range-checked
 * lookup and do nothing without one.
 */
#include "cMissionManager.h"

#include "game/cGame.h"
#include "game/hud/cEntryPointMarkers.h"
#include "game/units/cEnemyManager.h"
#include "game/waves/cWave.h"
#include "cBox.h"
#include "system/XmlChild.h"
#include "system/particles/cBackground.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iFile.h"
#include "iXML.h"

cMissionManager::cMissionManager() : m_background(std::make_unique<cBackground>()) {}

// Defined here because the header only forward-declares the wave, animation and background
// classes, and unique_ptr needs the complete types to delete them.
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
    // Reads exactly the four bytes that save writes, so whatever follows in the file stays
    // aligned.
    file->read(&ignored, sizeof ignored);
}

void cMissionManager::loadObjects(const Engine::iXML* background, const Engine::cVector2& offset,
                                  const Engine::cVector2& explosionPoint)
{
    m_waves.clear();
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
    loadBases(background, offset, explosionPoint);
}

void cMissionManager::loadBases(const Engine::iXML* background, const Engine::cVector2& offset,
                                const Engine::cVector2& explosionPoint)
{
    if (!background)
        return;
    // Reached only with an element, so a null background keeps the bases already loaded.
    m_bases.clear();
    if (const Engine::iXML* bases = childOf(background, "bases")) {
        for (size_t i = 0;; ++i) {
            Engine::iXML* element = nullptr;
            if (!bases->getChild(i, element))
                break;
            auto base = std::make_shared<cBox>();
            base->load(element, offset);
            m_bases.push_back(std::move(base));
        }
    } else if (const Engine::iXML* element = childOf(background, "base")) {
        auto base = std::make_shared<cBox>();
        // Set before load, because a "box_exploding_pos" in the element is read over it; the other
        // order would lose the element's own point.
        base->setExplosionPoint(explosionPoint);
        base->load(element, offset);
        m_bases.push_back(std::move(base));
    }
}

void cMissionManager::loadBackground(const Engine::iXML* background, const Engine::cVector2& offset)
{
    if (background)
        m_background->load(background, offset, 1);
}

void cMissionManager::addWave(std::unique_ptr<cWave> wave)
{
    if (wave)
        m_waves.push_back(std::move(wave));
}

cWave* cMissionManager::currentWave() const
{
    // Outside mode 0 the index is stored as asked for, so it can be negative or past the end.
    if (m_currentWave < 0 || static_cast<size_t>(m_currentWave) >= m_waves.size())
        return nullptr;
    return m_waves[static_cast<size_t>(m_currentWave)].get();
}

void cMissionManager::startWave(int n)
{
    // Without waves there is nothing to take a modulo of or to copy from.
    if (m_waves.empty())
        return;
    m_currentWave = n;
    const int mode = cApp::m_gameState ? cApp::m_gameState->m_gameMode : 0;
    if (mode == 0) {
        const int count = static_cast<int>(m_waves.size());
        // The second modulo brings negative numbers into range: with 5 waves, n = -1 gives -1 + 5
        // = 4, and n = 7 gives 2.
        m_currentWave = ((n % count) + count) % count;
    } else if (mode == 1 && n >= 0) {
        // Fills the list up to index n + 1: with 3 waves and n = 2 one is added, making 4. Each
        // new wave is made from the last in the list, and a null result ends the loop before an
        // empty pointer can get in.
        while (m_waves.size() <= static_cast<size_t>(n) + 1) {
            std::unique_ptr<cWave> next = m_generator.createWave(m_waves.back().get(), n + 1);
            if (!next)
                break;
            m_waves.push_back(std::move(next));
        }
    }
    cWave* wave = currentWave();
    if (!wave)
        return;
    cGame* game = cGame::get();
    const cEnemyManager* enemies = game ? game->getEnemyManager() : nullptr;
    if (enemies && !enemies->getUnits().empty()) {
        // The new wave's times follow the clock that runs on.
        wave->start(m_waveClock);
    } else {
        // The wave's start and the clock are zeroed together, since update passes the clock to the
        // wave as absolute time.
        wave->start(0);
        m_waveClock = 0;
        m_waveFinished = false;
    }
    if (cEntryPointMarkers* markers = game ? game->getEntryMarkers() : nullptr)
        markers->reset();
}

void cMissionManager::update(float dt)
{
    cWave* wave = currentWave();
    if (!wave)
        return;
    for (auto& base : m_bases)
        base->update(dt);
    for (auto& animation : m_templates)
        animation->update(dt);
    m_waveClock += dt;
    m_waveFinished = wave->update(m_waveClock);
}

bool cMissionManager::nextWaveHas(int kind) const
{
    // A current index of -1 is allowed and asks about wave 0. The next index does not wrap, so the
    // last wave in the list has no successor here.
    if (kind < 0 || kind > 2 || m_currentWave < -1)
        return false;
    const size_t next = static_cast<size_t>(m_currentWave + 1);
    if (next >= m_waves.size())
        return false;
    return m_waves[next]->m_kindsPresent[kind];
}

void cMissionManager::scaleCurrentWave(float health, float speed)
{
    if (cWave* wave = currentWave())
        wave->scale(health, speed);
}

void cMissionManager::scaleCurrentWave(float health, float speed, uint32_t color)
{
    if (cWave* wave = currentWave())
        wave->scale(health, speed, color);
}

void cMissionManager::hitBase(float ratio, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_bases.size())
        return;
    // Comes before setRatio because the blink needs the new ratio to be lower than the stored one;
    // once it is stored there is no drop left to see.
    m_bases[static_cast<size_t>(index)]->startBlink(ratio);
    for (auto& base : m_bases) {
        base->setRatio(ratio);
        base->showHit();
    }
}

void cMissionManager::draw()
{
    m_background->draw();
    for (auto& base : m_bases)
        base->draw();
    if (m_templates.empty())
        return;
    for (const sObjects& object : m_objects) {
        // An id beyond the templates wraps: id 5 with 3 templates draws template 2. Objects that
        // share a template share its animation and show the same frame.
        gfxAnimation2& picture = *m_templates[object.id % m_templates.size()];
        picture.draw(object.position.x, object.position.y);
    }
}

void cMissionManager::setColor(uint32_t color)
{
    for (auto& animation : m_templates)
        animation->setColor(color);
    for (auto& base : m_bases)
        base->setColor(color);
}
