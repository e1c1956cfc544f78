#pragma once
// Survival waves: the "%" fields of a mission's wave templates are filled
// while the mission loads (random unit types of a group of ids, the base
// numbers of "game/survival_mode_params.xml" and the wave's health factor),
// and past the last wave every new wave is a copy of the one before with
// more units at a shorter interval.

#include "cString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class cWave;
namespace Engine { class iXML; }

class cSurvivalWaveGenerator {
public:
    static constexpr const char* kFileName = "game/survival_mode_params.xml";
    // Without the file (or its element).
    static constexpr float kDefaultCountDelta = 5.0f;
    static constexpr float kDefaultFrequencyMultiplier = 0.01f;
    // A "waves_params" entry without "factor_health", or no entry at all.
    static constexpr float kDefaultHealthFactor = 1.0f;
    // A generated group's count stays within this range.
    static constexpr unsigned kMaxGeneratedCount = 10000;
    // From wave number 21 on, template counts are doubled.
    static constexpr int kDoublingAfter = 20;

    // The name of the unit type of an internal id (empty when none has it).
    using UnitNames = std::function<Engine::cString(int)>;
    // base count, base spawn interval, base health factor
    using UnitParams = std::array<int32_t, 3>;

    // Reads the parameter file through the resource manager; unit names
    // come from the level's unit table.
    cSurvivalWaveGenerator();
    // Over a parameter document already read (null: the defaults) and a
    // name table of one's own.
    cSurvivalWaveGenerator(const Engine::iXML* params, UnitNames names);
    virtual ~cSurvivalWaveGenerator();

    // Rewrites the "%" fields of the wave element's groups with "random" 1
    // or more. A group whose type has no "units_params" while a field needs
    // them is left out (its "enemy_id" is emptied, so the wave reader skips it).
    void fillWaveTemplate(Engine::iXML* waveElement, int waveNumber) const;
    // A copy of the last wave with enemyCountDelta more units per group and
    // the spawn interval times enemyFrequencyMultiplier; null without a wave.
    std::unique_ptr<cWave> createWave(const cWave* last, int waveNumber) const;

    float enemyCountDelta() const { return m_enemyCountDelta; }
    float enemyFrequencyMultiplier() const { return m_enemyFrequencyMultiplier; }
    const std::map<Engine::cString, UnitParams>& unitParams() const { return m_unitParams; }
    const std::vector<float>& waveHealthFactors() const { return m_waveHealthFactors; }
    // The wave's health factor: past the table its last entry.
    float healthFactor(int waveNumber) const;

private:
    void read(const Engine::iXML* root);

    float m_enemyCountDelta = kDefaultCountDelta;
    float m_enemyFrequencyMultiplier = kDefaultFrequencyMultiplier;
    std::map<Engine::cString, UnitParams> m_unitParams;
    std::vector<float> m_waveHealthFactors;
    UnitNames m_names;
    // Types already reported as missing from "units_params".
    mutable std::set<Engine::cString> m_reported;
};
