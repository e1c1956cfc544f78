/*
 * Takes one wave from XML to spawned units. load turns each usable enemy element into a group,
 * with its numbers passed through a range check. start then stamps the groups with absolute clock
 * times and has to come before update, which spawns what is due, shows entry markers and plays
 * sounds. Spent groups stay in the list with nothing remaining, so start can refill them for
 * another run.
 */
#include "cWave.h"

#include "game/cGame.h"
#include "game/hud/cEntryPointMarkers.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"
#include "system/ValueCheck.h"
#include "system/XmlChild.h"
#include "system/cGameSoundManager.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "notifications/cNotification.h"
#include "iXML.h"
#include "sound/cSoundManager.h"

#include <cmath>

namespace {

const int kTribuneWorld = 600;
const int kEscortAchievement = 26;
// Sensible ranges of a group's numbers: a group spawns within an hour and
// its factors scale a unit by at most a hundred either way.
const int64_t kMaxCount = 100000;
const double kMaxSeconds = 3600.0;
const double kMinFactor = 0.01;
const double kMaxFactor = 100.0;

int currentWorldNumber()
{
    const cGameState* state = cApp::m_gameState;
    // Without a game state the result is -1, which is not the tribune world, so its special sounds
    // stay off.
    return state ? static_cast<int>(cWorld::getWorldNumber(state->m_lastWorld)) : -1;
}

void playGameSound(const char* name)
{
    cGame* game = cGame::get();
    if (game && game->m_sounds)
        game->m_sounds->play(Engine::cString(name));
}

void playFile(const char* name)
{
    if (Engine::cSoundManager* sounds = Engine::cSoundManager::m_this)
        sounds->playOnce(Engine::cString(name));
}

void setMarker(unsigned pathId, bool shown)
{
    cGame* game = cGame::get();
    if (cEntryPointMarkers* markers = game ? game->getEntryMarkers() : nullptr)
        markers->setMarker(static_cast<int>(pathId), shown);
}

// Null means no sound; this covers the default boss value 0, so the caller tests the result before
// playing it.
const char* bossSound(unsigned boss)
{
    switch (boss) {
    case 1: return "wave_boss_notification";
    case 2: return "christmas_track_start";
    case 3: return "christmas_mega_boss_start";
    default: return nullptr;
    }
}

} // namespace

cWave::cWave() : m_tribune(currentWorldNumber() == kTribuneWorld) {}

cWave::~cWave() = default;

void cWave::load(const Engine::iXML* waveElement)
{
    const cGameState* state = cApp::m_gameState;
    if (!cGame::get() || !state || !state->notifications())
        return;
    const Engine::iXML* enemies = childOf(waveElement, "enemies");
    if (!enemies)
        return;
    const cWorld* world = cGame::get()->getWorld();
    const char* file = world && !world->getMissionFileName().empty() ? world->getMissionFileName().c_str()
                                                                      : "the mission file";
    const auto& types = cEnemyManager::unitTypes();
    const bool escortDone = cApp::isAchievementCompleted(&kEscortAchievement);
    for (size_t i = 0;; ++i) {
        Engine::iXML* element = nullptr;
        if (!enemies->getChild(i, element))
            break;
        if (!element)
            continue;
        Engine::cString name;
        name << element->getAttribute("enemy_id");
        const auto found = types.find(name);
        if (found == types.end())
            continue;
        sEnemy group;
        group.type = found->second;
        // A group without a colour text keeps the default, opaque white.
        const Engine::cWString& colorText = element->getAttribute("color");
        if (!colorText.empty()) {
            Engine::cColor color(255, 255, 255, 255);
            color << colorText;
            group.color = color.toABGR();
        }
        group.pathId << element->getAttribute("path_id");
        group.boss << element->getAttribute("boss");
        group.order << element->getAttribute("order");
        readChecked(file, element, "count", group.count, 0, kMaxCount);
        readChecked(file, element, "start_time", group.nextTime, -kMaxSeconds, kMaxSeconds);
        readChecked(file, element, "delta_time", group.deltaTime, 0.0, kMaxSeconds);
        // The order has to match the layout of factors, because index 0 is used as move speed and
        // index 3 as health here and in scale.
        const char* factorNames[6] = {"factor_speed_move", "factor_speed_attack", "factor_hit_power",
                                      "factor_health",     "factor_perk",         "factor_money"};
        for (int f = 0; f < 6; ++f)
            readChecked(file, element, factorNames[f], group.factors[f], kMinFactor, kMaxFactor);
        // Whole seconds; a negative start is 0.
        group.startSeconds = group.nextTime > 0 ? static_cast<unsigned>(group.nextTime) : 0u;
        group.remaining = group.count;
        // The state's multipliers are applied after the range check, so the product is not held to
        // its limits.
        group.factors[3] *= state->getHealthFactor();
        group.factors[0] *= state->getSpeedFactor();
        // Eight prize boxes have a bit each; other numbers are always offered.
        if (group.type == kPrizeBoxType && group.order < 8 &&
            (state->m_prizeBoxState[0] & (1 << group.order)) != 0)
            continue;
        if ((group.type == 10 || group.type == 11) && escortDone)
            continue;
        m_groups.push_back(group);
    }
}

void cWave::start(float time)
{
    m_kindsPresent[0] = m_kindsPresent[1] = m_kindsPresent[2] = false;
    cGame* game = cGame::get();
    const cEnemyManager* enemies = game ? game->getEnemyManager() : nullptr;
    for (sEnemy& group : m_groups) {
        // nextTime changes its meaning here, from seconds within the wave to a time on the
        // caller's clock: a start of 12 in a wave begun at 100 is due at 112. Taking it from
        // startSeconds keeps a second start from adding to the advanced value.
        group.nextTime = time + static_cast<float>(group.startSeconds);
        group.remaining = group.count;
        // Without an enemy manager every group counts as kind 0.
        const unsigned kind = enemies ? enemies->getKind(group.type) : 0u;
        if (kind < 3)
            m_kindsPresent[kind] = true;
    }
}

bool cWave::update(float time)
{
    const bool tribuneWorld = currentWorldNumber() == kTribuneWorld;
    // Zero means that no sound is pending. The first spawn in this world sets the time to 1.5
    // seconds after its shot, and clearing it makes the sound play once.
    if (tribuneWorld && m_tribuneTime > 0 && time >= m_tribuneTime) {
        playFile("sounds/tribune.wav");
        m_tribuneTime = 0;
    }
    cGame* game = cGame::get();
    cEnemyManager* enemies = game ? game->getEnemyManager() : nullptr;
    bool done = true;
    for (sEnemy& group : m_groups) {
        if (group.remaining == 0)
            continue;
        // Cleared before spawning, so the call that releases the last unit still returns false and
        // the next call returns true.
        done = false;
        // Repeated on each call within the lead time: a group on the same path that finishes hides
        // the marker, and a group still waiting brings it back. A unit due at 30 has its marker
        // from 25 on.
        if (time + kMarkerLead >= group.nextTime)
            setMarker(group.pathId, true);
        if (time < group.nextTime)
            continue;
        if (tribuneWorld && m_tribune) {
            playFile("sounds/shot.wav");
            m_tribuneTime = time + 1.5f;
            m_tribune = false;
        }
        if (const char* sound = bossSound(group.boss))
            playGameSound(sound);
        group.boss = 0;
        if (enemies) {
            // A null result is accepted: the unit still counts as released below, so failed spawns
            // cannot keep a wave from ending.
            if (cEnemyBase* unit = enemies->spawn(group.type, group.color, static_cast<int>(group.pathId), 0.0f)) {
                unit->setPrizeIndex(static_cast<int>(group.order));
                unit->applyWaveFactors(group.factors);
            }
        }
        // Adding to the due time and not to the current time keeps the rhythm independent of frame
        // length: due at 10 with a delta of 2 and updated at 10.3, the next unit is due at 12.
        // After a long gap the backlog comes out one unit per call.
        group.nextTime += group.deltaTime;
        if (--group.remaining == 0)
            setMarker(group.pathId, false);
    }
    return done;
}

void cWave::scale(float health, float speed)
{
    // Factors are multiplied in place, so repeated calls build up: a health of 1.5 applied twice
    // gives 2.25.
    for (sEnemy& group : m_groups) {
        group.factors[3] *= health;
        group.factors[0] *= speed;
    }
}

void cWave::scale(float health, float speed, uint32_t color)
{
    scale(health, speed);
    for (sEnemy& group : m_groups)
        group.color = color;
}
