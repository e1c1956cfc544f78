/*
 * Makes survival waves in two ways from one set of parameters. read collects the count delta, the
 * interval multiplier, base numbers per unit name and health factors per wave. fillWaveTemplate
 * uses those tables to replace placeholders directly in a wave's XML, so it has to run before that
 * XML is loaded as a wave. createWave needs no tables: it derives a new wave from an existing one
 * with the delta and the multiplier alone.
 */
#include "cSurvivalWaveGenerator.h"

#include "cWave.h"
#include "game/units/cEnemyManager.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iXML.h"

#include <cmath>
#include <string>

namespace {

const Engine::cString kPlaceholder("%");

// The first whitespace-delimited word of an attribute.
Engine::cString firstWord(const Engine::iXML* element, const char* name)
{
    Engine::cString text;
    text << element->getAttribute(name);
    // A missing or blank text ends up as an empty string, which is never equal to the placeholder.
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == Engine::cString::npos)
        return Engine::cString();
    const size_t end = text.find_first_of(" \t\r\n", begin);
    return Engine::cString(text.substr(begin, end == Engine::cString::npos ? Engine::cString::npos : end - begin));
}

bool isPlaceholder(const Engine::iXML* element, const char* name)
{
    // Comparing the first word makes " % " match as well, while "50%" does not.
    return firstWord(element, name) == kPlaceholder;
}

void write(Engine::iXML* element, const char* name, long value)
{
    element->setAttributeText(Engine::cString(name), Engine::cString(std::to_string(value)));
}

// Ids drawn for a "random" value: 1 ground units, 2 aircraft, else all.
void idRange(int random, int& low, int& high)
{
    // Both ends belong to the range: 1 gives ids 0 to 5, 2 gives 6 to 8, and 3 or more gives 0 to
    // 8.
    low = random == 2 ? 6 : 0;
    high = random == 1 ? 5 : 8;
}

} // namespace

cSurvivalWaveGenerator::cSurvivalWaveGenerator() : m_names(&cEnemyManager::getUnitName)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    read(document.get());
}

cSurvivalWaveGenerator::cSurvivalWaveGenerator(const Engine::iXML* params, UnitNames names)
    : m_names(std::move(names))
{
    read(params);
}

cSurvivalWaveGenerator::~cSurvivalWaveGenerator() = default;

void cSurvivalWaveGenerator::read(const Engine::iXML* root)
{
    if (!root)
        return;
    Engine::iXML* element = nullptr;
    // A file without the element keeps the defaults of a missing file.
    if (root->getChild(Engine::cString("enemy_count"), element) && element)
        m_enemyCountDelta << element->getAttribute("delta");
    element = nullptr;
    if (root->getChild(Engine::cString("enemy_frequece"), element) && element)
        m_enemyFrequencyMultiplier << element->getAttribute("multiplier");

    Engine::iXML* units = nullptr;
    if (root->getChild(Engine::cString("units_params"), units) && units) {
        for (size_t i = 0;; ++i) {
            Engine::iXML* unit = nullptr;
            if (!units->getChild(i, unit))
                break;
            if (!unit)
                continue;
            const Engine::cString key = firstWord(unit, "enemy_id");
            UnitParams values{0, 0, 0};
            const char* names[3] = {"count", "delta_time", "factor_health"};
            for (size_t k = 0; k < 3; ++k) {
                int value = 0;
                value << unit->getAttribute(names[k]);
                values[k] = value;
            }
            // When an enemy_id occurs twice, the later entry replaces the earlier one.
            m_unitParams[key] = values;
        }
    }

    Engine::iXML* waves = nullptr;
    if (root->getChild(Engine::cString("waves_params"), waves) && waves) {
        for (size_t i = 0;; ++i) {
            Engine::iXML* wave = nullptr;
            if (!waves->getChild(i, wave))
                break;
            if (!wave)
                continue;
            float factor = kDefaultHealthFactor;
            factor << wave->getAttribute("factor_health");
            // Entries are matched to waves by their position in the file, the first one being wave
            // number 0.
            m_waveHealthFactors.push_back(factor);
        }
    }
}

float cSurvivalWaveGenerator::healthFactor(int waveNumber) const
{
    if (m_waveHealthFactors.empty())
        return kDefaultHealthFactor;
    // Has to come before the cast, which would turn -1 into a huge index and so pick the last
    // entry. With a table of 1, 1.5 and 2, wave -1 gets 1, wave 1 gets 1.5 and wave 7 gets 2.
    if (waveNumber < 0)
        return m_waveHealthFactors.front();
    const size_t index = static_cast<size_t>(waveNumber);
    return index < m_waveHealthFactors.size() ? m_waveHealthFactors[index] : m_waveHealthFactors.back();
}

void cSurvivalWaveGenerator::fillWaveTemplate(Engine::iXML* waveElement, int waveNumber) const
{
    if (!waveElement)
        return;
    Engine::iXML* enemies = nullptr;
    if (!waveElement->getChild(Engine::cString("enemies"), enemies) || !enemies)
        return;
    const bool doubling = waveNumber > kDoublingAfter;
    // Carried across the groups of this wave; before any draw the ground path.
    int lastDrawn = -1;
    for (size_t i = 0;; ++i) {
        Engine::iXML* group = nullptr;
        if (!enemies->getChild(i, group))
            break;
        if (!group)
            continue;
        int random = -1;
        random << group->getAttribute("random");
        if (random < 1)
            continue;
        int low = 0, high = 0;
        idRange(random, low, high);

        // Holds the unit name from here on, whether drawn or written in the file, and is the key
        // for the parameter lookup below.
        Engine::cString key = firstWord(group, "enemy_id");
        if (key == kPlaceholder) {
            lastDrawn = Engine::randomInt(low, high + 1, 0);
            key = m_names ? m_names(lastDrawn) : Engine::cString();
            group->setAttributeText(Engine::cString("enemy_id"), key);
        }
        // The path follows the most recent draw, even for a group whose own type is fixed: after
        // id 7 it is path 1, after id 3 path 0.
        if (isPlaceholder(group, "path_id"))
            write(group, "path_id", lastDrawn > 5 ? 1 : 0);

        const bool needsParams =
            isPlaceholder(group, "count") || isPlaceholder(group, "delta_time") || isPlaceholder(group, "factor_health");
        // A group with all three numbers written out leaves here, so its type may be absent from
        // the table without the group being dropped.
        if (!needsParams)
            continue;
        const auto found = m_unitParams.find(key);
        if (found == m_unitParams.end()) {
            // insert yields true just for a new name, so a missing type is logged once per
            // generator, however many groups use it. The set is mutable because this method is
            // const.
            if (m_reported.insert(key).second)
                Platform::log("(WW) cSurvivalWaveGenerator: no units_params for '%s'; its groups are left out",
                              key.c_str());
            group->setAttributeText(Engine::cString("enemy_id"), Engine::cString());
            continue;
        }
        const UnitParams& base = found->second;
        // A base count of 10 stays 10 in wave 20 and becomes 20 in wave 21.
        if (isPlaceholder(group, "count"))
            write(group, "count", static_cast<long>(base[0]) * (doubling ? 2 : 1));
        if (isPlaceholder(group, "delta_time"))
            write(group, "delta_time", base[1]);
        if (isPlaceholder(group, "factor_health")) {
            const float factor = healthFactor(waveNumber);
            // The product is cut to a whole number: a factor of 1.5 on a base of 3 gives 4.5 and
            // writes 4.
            write(group, "factor_health", static_cast<long>(factor * static_cast<float>(base[2])));
            // A factor of 0 or less would divide by nothing: it counts as 1.
            const float divisor = factor > 0.0f ? factor : 1.0f;
            // Money runs inverse to health, and the 0.5 rounds to the nearest whole number: a
            // factor of 0.3 gives 3.33 + 0.5 and writes 3, a factor of 1.5 gives 0.67 + 0.5 and
            // writes 1.
            write(group, "factor_money", static_cast<long>(1.0f / divisor + 0.5f));
        }
    }
}

std::unique_ptr<cWave> cSurvivalWaveGenerator::createWave(const cWave* last, int waveNumber) const
{
    (void)waveNumber;
    if (!last)
        return nullptr;
    // Growth builds up when each result is passed back in as the last wave: with a delta of 5, a
    // group of 10 becomes 15, then 20.
    auto wave = std::make_unique<cWave>(*last);
    for (cWave::sEnemy& group : wave->m_groups) {
        // Summed as float so that a negative delta cannot wrap the unsigned count, and limited
        // before the cast back. A NaN also fails the first test and gives 0; fractions are cut, so
        // 10 + 2.5 gives 12.
        const float count = m_enemyCountDelta + static_cast<float>(group.count);
        // A negative delta stops at no units, a runaway one at the cap.
        if (!(count > 0.0f))
            group.count = 0;
        else if (count >= static_cast<float>(kMaxGeneratedCount))
            group.count = kMaxGeneratedCount;
        else
            group.count = static_cast<unsigned>(count);
        // The copied wave may already have spent its units, so the copy is refilled from the new
        // count.
        group.remaining = group.count;
        group.deltaTime *= m_enemyFrequencyMultiplier;
    }
    return wave;
}
