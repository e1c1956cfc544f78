/*
 * Keeps the table of named effects and the emitters running them. A request looks up a definition,
 * loads its file on first use, builds an effect from that file's first emitter and files the new
 * cEmitter in the managed or the free list. Each update steps both lists, deleting managed
 * emitters that have finished, while draw covers the managed ones alone. Emitters leave through
 * forget, which keeps the lists and each definition's count right and may unload a file. Teardown
 * runs in dependency order: emitters, files, library, then loader and device.
 */
#include "cExplodingManager.h"

#include "cEmitter.h"
#include "system/cXmlHolder.h"
#include "system/gfxparticle/CGraphics_OGL.h"
#include "system/gfxparticle/SparkBitmapsFileLoader.h"
#include "system/gfxparticle/cSparkFile.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/world/cWorld.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include "SparkParticles/SparkParticles.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

float particleTimeScale = 1.0f;

namespace {

// Vertices without w (24 bytes), the form the game draws.
constexpr uint32_t kLibraryFlags = SparkParticles::SPARK_FLAG_VERTEX_WITHOUT_W;

const char* const kTableName = "particles/particles.xml";

// Reads the attribute as a number, so any value other than 0 counts as set.
bool flagOf(const Engine::iXML* element, const char* name)
{
    int value = 0;
    value << element->getAttribute(name);
    return value != 0;
}

// Removes the first match and keeps the order of the rest; an emitter that is not in the list is
// no error.
void erase(std::vector<cEmitter*>& list, cEmitter* emitter)
{
    auto it = std::find(list.begin(), list.end(), emitter);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// The order matters: the library comes first because its particle limit sizes the quad index
// buffer, the loader needs the device, and Init needs both. The batch is registered last, when
// flush has a complete library to work with.
cExplodingManager::cExplodingManager()
{
    m_library.reset(SparkParticles::createParticleLibrary(SparkParticles::SPARK_SDK_VERSION, kLibraryFlags));
    m_device = std::make_unique<CGraphics_OGL>();
    m_device->createQuadIndexBuffer(static_cast<uint32_t>(m_library->GetMaxParticles()));
    m_loader = std::make_unique<SparkBitmapsFileLoader>(m_device.get());
    m_library->Init(m_device.get(), m_loader.get());
    readTable();
    gfxRenderer::getInstance()->setParticleBatch(this);
}

cExplodingManager::~cExplodingManager()
{
    // Only this manager's own registration is withdrawn; a batch that someone else has set since
    // then stays in place.
    if (gfxRenderer::hasInstance() && gfxRenderer::getInstance()->getParticleBatch() == this)
        gfxRenderer::getInstance()->setParticleBatch(nullptr);

    clear();
    // Free emitters belong to their callers: they lose their effects here,
    // while the files and the library still exist, and stay safe to delete.
    while (!m_freeEmitters.empty())
        m_freeEmitters.back()->strip();
    // Each strip must take the emitter off its list through forget, otherwise these loops would
    // not end.
    while (!m_unregistered.empty())
        m_unregistered.back()->strip();

    Platform::log("~cExplodingManager() %d", static_cast<int>(m_particles.size()));
    for (auto& entry : m_particles) {
        if (!entry.second.file)
            continue;
        Platform::log("Deleting %s", entry.second.name.c_str());
        // By now no emitter holds an effect made from these files, and the library that loaded
        // them still exists. Files that rolled out earlier have a null pointer and were skipped
        // above.
        unload(entry.second);
    }
    m_particles.clear();
    if (m_library)
        m_library->Done();
    m_library.reset();
    m_loader.reset();
    m_device.reset();
}

// Fills the multimap from the children of the root element. If the document can't be opened, the
// table stays as it was and m_maxParticles keeps its -1.
void cExplodingManager::readTable()
{
    cXmlHolder document{Engine::cString(kTableName)};
    if (!document)
        return;
    // Emitters keep plain pointers to these entries, so the table may only be rebuilt while no
    // emitter refers to it. Adding entries is harmless, since a multimap never moves its nodes.
    m_particles.clear();
    const Engine::iXML* root = document.get();
    m_maxParticles << root->getAttribute("max_particles");
    for (size_t i = 0; i < root->getChildCount(); ++i) {
        Engine::iXML* element = nullptr;
        if (!root->getChild(i, element) || !element)
            continue;
        sParticle definition;
        Engine::cString text;
        text << element->getAttribute("name");
        definition.name = text;
        text.clear();
        text << element->getAttribute("filename");
        definition.filename = text;
        definition.position << element->getAttribute("position");
        definition.offset << element->getAttribute("offset");
        definition.loop << element->getAttribute("loop");
        definition.period << element->getAttribute("period");
        definition.random = flagOf(element, "random");
        definition.without_acceleration = flagOf(element, "without_acceleration");
        definition.ignore_game_pause = flagOf(element, "ignore_game_pause");
        definition.roll_out = flagOf(element, "roll_out");
        // Counted before insertion, so the first "fire" gets 0 and the second 1. Equal keys keep
        // their insertion order, which makes this number the same as the position findParticle
        // advances to.
        definition.index = static_cast<int>(m_particles.count(definition.name));
        // Copied first, so that the key does not depend on the definition being moved from in the
        // same call.
        const std::string key = definition.name;
        m_particles.emplace(key, std::move(definition));
    }
}

// Tries the holiday name before the plain one: in holiday world 2, "smoke" becomes "feast2_smoke"
// if the table has it. The index then counts within the chosen name only, so a variant replaces
// all plain definitions instead of joining them.
cExplodingManager::sParticle* cExplodingManager::findParticle(const char* name, int index)
{
    if (!name)
        return nullptr;
    std::string key = name;
    if (cApp::m_gameState) {
        const int holiday = cWorld::getHolidayWorld(cApp::m_gameState->m_lastWorld);
        if (holiday != 0) {
            const std::string seasonal = "feast" + std::to_string(holiday) + "_" + key;
            if (m_particles.count(seasonal) != 0)
                key = seasonal;
        }
    }
    const auto range = m_particles.equal_range(key);
    const int n = static_cast<int>(std::distance(range.first, range.second));
    if (n == 0)
        return nullptr;
    // With three definitions of one name, n is 3 and the pick is 0, 1 or 2. Any other index must
    // lie in that range, or the answer is null.
    if (index == -1)
        index = std::rand() % n;
    if (index < 0 || index >= n)
        return nullptr;
    auto it = range.first;
    std::advance(it, index);
    return &it->second;
}

// Returns at once when the file is already there, so all emitters of a definition share one file.
// The pointer is stored only after every check has passed; a failure leaves it null and the next
// request tries again.
bool cExplodingManager::load(sParticle& definition)
{
    if (definition.file)
        return true;
    cSparkFile input(definition.filename.c_str());
    if (!input.IsOpen())
        return false;
    std::unique_ptr<SparkParticles::ISparkFile> file;
    try {
        file.reset(m_library->LoadSparkFile(&input));
        if (file)
            file->CreateTextures();
    } catch (const std::exception& e) {
        // The exception may come from CreateTextures, with some textures already made; they are
        // released before the unique_ptr deletes the file.
        if (file)
            file->DestroyTextures();
        Platform::log("** Particle '%s' can't be loaded: %s.", definition.name.c_str(), e.what());
        return false;
    }
    if (!file)
        return false;
    // create takes emitter 0 of the file, so a file without one is refused here.
    if (file->GetNumEmitters() < 1) {
        file->DestroyTextures();
        Platform::log("** Particle '%s' can't be loaded: %s.", definition.name.c_str(), "the file holds no emitter");
        return false;
    }
    definition.file = file.release();
    return true;
}

// Textures go before the file that made them. The null pointer afterwards lets load read the file
// again, and makes a second call do nothing.
void cExplodingManager::unload(sParticle& definition)
{
    if (!definition.file)
        return;
    definition.file->DestroyTextures();
    delete definition.file;
    definition.file = nullptr;
}

// Shared path of spawn and createEmitter; free decides which list takes the emitter and who
// deletes it. Nothing is listed or counted until the effect exists, so a failure needs no more
// undoing than the file.
cEmitter* cExplodingManager::create(const char* name, const Engine::cVector2* point, bool free)
{
    sParticle* definition = findParticle(name, -1);
    if (!definition || !load(*definition))
        return nullptr;

    std::unique_ptr<SparkParticles::ISparkParticleEmitter> effect;
    try {
        SparkParticles::ISparkParticleEmitterPrototype* first = definition->file->GetEmitter(0);
        if (first)
            effect.reset(definition->file->CreateEmitter(first->GetName()));
    } catch (const std::exception& e) {
        Platform::log("** Particle '%s' can't be loaded: %s.", definition->name.c_str(), e.what());
    }
    // This request has not been counted yet, so a count of 0 means that nobody else uses the file.
    if (!effect) {
        // The file stays loaded only while emitters use it, when it rolls out.
        if (definition->roll_out && definition->count == 0)
            unload(*definition);
        return nullptr;
    }

    cEmitter* emitter = new cEmitter(this, definition, std::move(effect), free);
    emitter->m_index = definition->index;
    emitter->m_name = definition->name;
    emitter->m_accelerated = !definition->without_acceleration;
    emitter->m_ignoreGamePause = definition->ignore_game_pause;
    emitter->m_loops = definition->loop;
    // The cast drops the fraction: a period of 2.7 becomes 2 seconds.
    emitter->m_period = static_cast<int>(definition->period);
    emitter->m_random = definition->random;
    emitter->setPosition(point ? point : &definition->position);
    // A random effect starts in its pause rather than in a run, so several created together need
    // not start at the same moment. The period and the random flag must be set before pauseLength
    // is asked.
    if (definition->random) {
        emitter->m_state = 1;
        emitter->m_remaining = emitter->pauseLength();
    }
    (free ? m_freeEmitters : m_emitters).push_back(emitter);
    // m_list must match the list just pushed to, because forget searches only the list it names.
    emitter->m_list = free ? cEmitter::eList::kFree : cEmitter::eList::kManaged;
    ++definition->count;
    emitter->getEffect()->SetOffset(definition->offset.x, definition->offset.y, 0.0f);
    return emitter;
}

cEmitter* cExplodingManager::spawn(const char* name, const Engine::cVector2* point, bool)
{
    return create(name, point, false);
}

cEmitter* cExplodingManager::createEmitter(const char* name, const Engine::cVector2* point, int)
{
    return create(name, point, true);
}

// Pause is tested before speed-up. A paused emitter gets 0 unless it ignores the pause, in which
// case speed-up still applies: with a factor of 2, a frame of 0.016 s becomes 0.032 s. Without a
// game state the frame time passes unchanged.
float cExplodingManager::stepOf(const cEmitter& emitter, float frameTime) const
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return frameTime;
    if (state->m_paused && !emitter.m_ignoreGamePause)
        return 0.0f;
    if (emitter.m_accelerated && state->isSpeedUp())
        return frameTime * static_cast<float>(state->getSpeedUpFactor());
    return frameTime;
}

void cExplodingManager::update(float frameTime)
{
    if (frameTime == 0.0f)
        return;
    // Reset only after the zero check, so a frame of no length keeps the previous count.
    m_liveParticles = 0;
    for (size_t i = 0; i < m_emitters.size();) {
        cEmitter* emitter = m_emitters[i];
        // The emitters, their effects, layers and particles lie anywhere in
        // the heap: what the next ones read is fetched in stages while this
        // one runs, each stage once the one before has arrived.
        prefetchAhead(i);
        if (emitter->update(stepOf(*emitter, frameTime))) {
            if (emitter->getEffect())
                m_liveParticles += emitter->getEffect()->GetNumParticles();
            ++i;
            continue;
        }
        // The last emitter takes the finished one's place and is updated next.
        m_emitters[i] = m_emitters.back();
        // With A, B, C and A finished, C moves to slot 0 and i stays 0, so C still gets its step
        // this frame. The order of the list, and with it the drawing order, may change.
        m_emitters.pop_back();
        // The emitter is already off the list; kNone spares forget a search when the destructor
        // calls it.
        emitter->m_list = cEmitter::eList::kNone;
        delete emitter;
    }
    // The result is ignored: a finished free emitter stays until its owner deletes it, and its
    // particles are not in the live count.
    for (size_t i = 0; i < m_freeEmitters.size(); ++i)
        m_freeEmitters[i]->update(stepOf(*m_freeEmitters[i], frameTime));
}

// Emitter 12, for example, has its own memory fetched at i = 0, its effect at i = 3, and stages 1
// to 3 at i = 6, 8 and 10, before its update at i = 12. These are hints only, so a list reordered
// in between costs time but changes no result.
void cExplodingManager::prefetchAhead(size_t i) const
{
    const size_t n = m_emitters.size();
    const auto lines = [](const void* at, int count) {
        const char* bytes = static_cast<const char*>(at);
        for (int k = 0; k < count; ++k)
            __builtin_prefetch(bytes + 64 * k);
    };
    if (i + 12 < n)
        lines(m_emitters[i + 12], 3);
    // The effect itself before any call on it: a call would wait for its
    // table pointer.
    if (i + 9 < n)
        if (const SparkParticles::ISparkParticleEmitter* effect = m_emitters[i + 9]->getEffect())
            lines(effect, 8);
    // Then its layers, their particle lists and their newest particles,
    // nearer emitters a stage further on.
    static constexpr size_t kDistance[] = {6, 4, 2};
    for (int stage = 1; stage <= 3; ++stage) {
        const size_t at = i + kDistance[stage - 1];
        if (at < n)
            if (SparkParticles::ISparkParticleEmitter* effect = m_emitters[at]->getEffect())
                effect->Prefetch(stage);
    }
}

void cExplodingManager::draw()
{
    for (cEmitter* emitter : m_emitters)
        emitter->draw(-1);
}

void cExplodingManager::flush()
{
    if (m_library)
        m_library->Flush();
}

void cExplodingManager::clear()
{
    std::vector<cEmitter*> emitters;
    // The member list is emptied first, so nothing reached from the destructors below sees a
    // half-deleted list.
    emitters.swap(m_emitters);
    for (cEmitter* emitter : emitters) {
        emitter->m_list = cEmitter::eList::kNone;
        delete emitter;
    }
}

void cExplodingManager::removeEmitter(cEmitter* emitter)
{
    if (!emitter)
        return;
    // Compares addresses without reading the emitter, and turns away free ones, which belong to
    // their callers.
    if (std::find(m_emitters.begin(), m_emitters.end(), emitter) == m_emitters.end())
        return;
    // The destructor calls forget, which takes the emitter off m_emitters; erasing it here as well
    // is not needed.
    delete emitter;
}

void cExplodingManager::reloadTextures()
{
    for (auto& entry : m_particles) {
        sParticle& definition = entry.second;
        if (!definition.file)
            continue;
        definition.file->DestroyTextures();
        // The try sits inside the loop, so one file that fails is logged and the others still get
        // their textures.
        try {
            definition.file->CreateTextures();
        } catch (const std::exception& e) {
            Platform::log("** Particle '%s' can't be loaded: %s.", definition.name.c_str(), e.what());
        }
    }
}

void cExplodingManager::unregisterFreeEmitter(cEmitter* emitter)
{
    if (!emitter)
        return;
    auto it = std::find(m_freeEmitters.begin(), m_freeEmitters.end(), emitter);
    if (it == m_freeEmitters.end())
        return;
    m_freeEmitters.erase(it);
    // The emitter stays known here although it is no longer advanced, so the destructor can still
    // strip it if its owner keeps it longer than the manager lives.
    m_unregistered.push_back(emitter);
    emitter->m_list = cEmitter::eList::kUnregistered;
}

// Cuts the links both ways. With m_manager null, the emitter can outlive the manager.
void cExplodingManager::forget(cEmitter* emitter)
{
    switch (emitter->m_list) {
    case cEmitter::eList::kManaged:
        erase(m_emitters, emitter);
        break;
    case cEmitter::eList::kFree:
        erase(m_freeEmitters, emitter);
        break;
    case cEmitter::eList::kUnregistered:
        erase(m_unregistered, emitter);
        break;
    case cEmitter::eList::kNone:
        break;
    }
    emitter->m_list = cEmitter::eList::kNone;
    emitter->m_manager = nullptr;
    sParticle* definition = emitter->m_definition;
    emitter->m_definition = nullptr;
    if (!definition)
        return;
    if (definition->count > 0)
        --definition->count;
    // The count has just dropped, so the last emitter of a roll-out definition releases the file.
    // Its effect must be gone by then, since it was made from that file.
    if (definition->roll_out && definition->count == 0)
        unload(*definition);
}
