#include "cSurvivalWaveGenerator.h"

#include "cWave.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "iXML.h"

cSurvivalWaveGenerator::cSurvivalWaveGenerator()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (const Engine::iXML* root = document.get())
        m_countStep << root->getAttribute("count_step");
}

void cSurvivalWaveGenerator::fillWaveTemplate(Engine::iXML* waveElement, int waveIndex) const
{
    // No mission file holds survival templates yet: every wave is taken as written.
    (void)waveElement;
    (void)waveIndex;
}

std::unique_ptr<cWave> cSurvivalWaveGenerator::createWave(const cWave* last, int waveNumber) const
{
    (void)waveNumber;
    if (!last)
        return nullptr;
    auto wave = std::make_unique<cWave>(*last);
    for (cWave::sEnemy& group : wave->m_groups) {
        group.count += m_countStep;
        group.remaining = group.count;
    }
    return wave;
}
