#pragma once
// One attack of a mission: groups of units of one type that enter one path
// one after another at a fixed interval, each from a given second of the
// wave. The mission manager starts a wave and updates it with its clock.

#include "game/units/cEnemyBase.h"

#include <cstdint>
#include <vector>

namespace Engine { class iXML; }

class cWave {
public:
    static constexpr int kPrizeBoxType = 9;
    // Entry markers show this many seconds before a group's next unit.
    static constexpr float kMarkerLead = 5.0f;

    struct sEnemy {
        eEnemyType type = -1;
        uint32_t color = 0xFFFFFFFFu;   // 0xAABBGGRR
        unsigned remaining = 0;
        unsigned pathId = 0;
        // 1 "wave_boss_notification", 2 "christmas_track_start",
        // 3 "christmas_mega_boss_start"; cleared once played.
        unsigned boss = 0;
        float nextTime = 0;
        float deltaTime = 0;
        // speed_move, speed_attack, hit_power, health, perk, money
        float factors[6] = {1, 1, 1, 1, 1, 1};
        unsigned order = 0;             // a prize box's number
        unsigned count = 0;
        unsigned startSeconds = 0;
    };

    cWave();
    virtual ~cWave();
    cWave(const cWave&) = default;
    cWave& operator=(const cWave&) = default;

    // The groups of the element's "enemies" (nothing without a running
    // level, a game state and its notifications). Unknown unit names,
    // collected prize boxes and, once its achievement is done, the escort are
    // left out.
    void load(const Engine::iXML* waveElement);
    // A run from wave-clock time t; records the unit classes present.
    void start(float time);
    // Spawns what is due at wave-clock time t, at most one unit per group;
    // true when no group has units left.
    bool update(float time);
    void scale(float health, float speed);
    void scale(float health, float speed, uint32_t color);

    bool m_kindsPresent[3] = {false, false, false};
    bool m_tribune = false;
    float m_tribuneTime = 0;
    std::vector<sEnemy> m_groups;
};
