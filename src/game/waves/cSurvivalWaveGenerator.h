#pragma once
// Survival waves beyond the loaded ones: a new wave is a copy of the last
// with more units in every group. Reads "game/survival_mode_params.xml".

#include <memory>

class cWave;
namespace Engine { class iXML; }

class cSurvivalWaveGenerator {
public:
    static constexpr const char* kFileName = "game/survival_mode_params.xml";

    // Reads "count_step" (units added to every group per wave, default 1).
    cSurvivalWaveGenerator();

    // Resolves the "%" fields of a survival wave template; an element
    // without them is left as it is.
    void fillWaveTemplate(Engine::iXML* waveElement, int waveIndex) const;
    // A copy of the last wave with count_step more units per group; null
    // without a last wave.
    std::unique_ptr<cWave> createWave(const cWave* last, int waveNumber) const;

    unsigned getCountStep() const { return m_countStep; }

private:
    unsigned m_countStep = 1;
};
