// The survival wave generator over parameter documents of the tests' own and
// the nine unit names of ids 0 to 8: the filled templates of the loader's
// call and the waves grown past the last one.

#include "game/waves/cSurvivalWaveGenerator.h"
#include "game/waves/cWave.h"

#include "Conversions.h"
#include "cXML.h"
#include "support/LogCapture.h"
#include "support/ResourceFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// The index is the unit id. Ids 0 to 5 are the ground units, expected on path 0, and 6 to 8 the
// aircraft, expected on path 1, so the order of the names matters to the tests below.
const char* const kNames[9] = {"soldier", "truck",   "car",     "tank_light", "tank_heavy",
                               "troop_carrier", "fighter", "airship", "bomber"};

// Stands in for the level's id-to-name lookup that the generator calls when it draws a random
// type. An id outside 0 to 8 gives an empty name instead of reading past the table.
Engine::cString unitName(int id)
{
    return id >= 0 && id < 9 ? Engine::cString(kNames[id]) : Engine::cString();
}

// The numbers are picked so that each rule shows in a result: the soldier's health of 3 gives
// fractions under the wave factors 1.5 and 0.25, one wave factor is 0, one is absent, and "bomber
// heavy" has a second word that must not become part of its key.
const char* const kParams =
    "<survival_mode_params><enemy_count delta=\"2\"/><enemy_frequece multiplier=\"0.9\"/>"
    "<units_params>"
    "<u enemy_id=\"soldier\" count=\"10\" delta_time=\"1\" factor_health=\"3\"/>"
    "<u enemy_id=\"truck\" count=\"6\" delta_time=\"2\" factor_health=\"1\"/>"
    "<u enemy_id=\"car\" count=\"6\" delta_time=\"2\" factor_health=\"1\"/>"
    "<u enemy_id=\"tank_light\" count=\"3\" delta_time=\"4\" factor_health=\"2\"/>"
    "<u enemy_id=\"tank_heavy\" count=\"2\" delta_time=\"6\" factor_health=\"2\"/>"
    "<u enemy_id=\"troop_carrier\" count=\"2\" delta_time=\"5\" factor_health=\"2\"/>"
    "<u enemy_id=\"fighter\" count=\"4\" delta_time=\"2\" factor_health=\"1\"/>"
    "<u enemy_id=\"airship\" count=\"1\" delta_time=\"6\" factor_health=\"4\"/>"
    "<u enemy_id=\"bomber heavy\" count=\"1\" delta_time=\"7\" factor_health=\"4\"/>"
    "</units_params>"
    "<waves_params><w factor_health=\"1\"/><w factor_health=\"1.5\"/><w factor_health=\"0.25\"/>"
    "<w factor_health=\"0\"/><w/><w factor_health=\"2\"/></waves_params></survival_mode_params>";

// A document that fails to parse is reported with its text but still returned, since EXPECT does
// not stop the test.
std::unique_ptr<Engine::cXML> parse(const std::string& text)
{
    auto xml = std::make_unique<Engine::cXML>(text.c_str(), static_cast<int>(text.size()));
    EXPECT_TRUE(xml->isLoaded()) << text;
    return xml;
}

// A wave element of the given groups ("<e .../>" each).
std::unique_ptr<Engine::cXML> waveOf(const std::string& groups)
{
    return parse("<wave><enemies>" + groups + "</enemies></wave>");
}

// Both pointers start as null, so a wave without an "enemies" element gives null, which
// attribute() turns into a readable marker.
Engine::iXML* group(const Engine::iXML* wave, size_t index)
{
    Engine::iXML* enemies = nullptr;
    Engine::iXML* element = nullptr;
    if (wave->getChild(Engine::cString("enemies"), enemies) && enemies)
        enemies->getChild(index, element);
    return element;
}

// A missing group reads "(no group)" and a missing or emptied attribute reads "", so a failed
// comparison tells the two apart.
std::string attribute(const Engine::iXML* wave, size_t index, const char* name)
{
    const Engine::iXML* element = group(wave, index);
    return element ? std::string(Engine::cString(element->getAttribute(name))) : std::string("(no group)");
}

// The order of the two members matters: the generator is built from the raw pointer of m_params,
// so the document has to be initialised first, and it is destroyed last.
class SurvivalWaveGenerator : public ::testing::Test {
protected:
    std::unique_ptr<Engine::cXML> m_params = parse(kParams);
    cSurvivalWaveGenerator m_generator{m_params.get(), &unitName};
};

// Fills one group many times for each value of "random" and checks the drawn names against the id
// range and the path. 1 draws ground units, 2 aircraft, 3 and above the whole table.
TEST_F(SurvivalWaveGenerator, RandomGroupsDrawTheirIdRangeAndTheMatchingPath)
{
    struct sCase {
        const char* random;
        int low, high;
        const char* path;
    };
    // A null path means that it depends on the id drawn: ids above 5 go to path 1, the others to
    // path 0.
    const sCase cases[] = {{"1", 0, 5, "0"}, {"2", 6, 8, "1"}, {"3", 0, 8, nullptr}, {"7", 0, 8, nullptr}};
    for (const sCase& c : cases) {
        // Reseeding for each case makes its draws independent of the cases and tests that ran
        // before it.
        std::srand(1);
        std::set<std::string> seen;
        // With even draws from nine types the chance that 300 rounds miss a given one is
        // (8/9)^300, about 5e-16, so the check on the set's size does not fail by bad luck.
        for (int round = 0; round < 300; ++round) {
            auto wave = waveOf(std::string("<e random=\"") + c.random + "\" enemy_id=\"%\" path_id=\"%\"/>");
            m_generator.fillWaveTemplate(wave.get(), 0);
            const std::string name = attribute(wave.get(), 0, "enemy_id");
            // A name outside the table leaves -1, which fails the lower bound below, as would a
            // "%" that was not replaced.
            int id = -1;
            for (int k = 0; k < 9; ++k)
                if (name == kNames[k])
                    id = k;
            ASSERT_GE(id, c.low) << c.random << " drew " << name;
            ASSERT_LE(id, c.high) << c.random << " drew " << name;
            EXPECT_EQ(attribute(wave.get(), 0, "path_id"), c.path ? c.path : (id > 5 ? "1" : "0"));
            seen.insert(name);
        }
        // Together with the bounds above, a full count proves that each id of the range came up: 6
        // for 0 to 5, 3 for 6 to 8, 9 for 0 to 8.
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.high - c.low + 1)) << "random " << c.random;
    }
}

// A zero, negative or absent "random" marks a group as fixed, and the filling has to pass over it
// entirely, even where it holds "%".
TEST_F(SurvivalWaveGenerator, GroupsWithoutAPositiveRandomKeepEveryPlaceholder)
{
    for (const char* random : {"random=\"0\"", "random=\"-3\"", ""}) {
        auto wave = waveOf(std::string("<e ") + random +
                           " enemy_id=\"%\" path_id=\"%\" count=\"%\" delta_time=\"%\" factor_health=\"%\"/>");
        m_generator.fillWaveTemplate(wave.get(), 3);
        for (const char* name : {"enemy_id", "path_id", "count", "delta_time", "factor_health"})
            EXPECT_EQ(attribute(wave.get(), 0, name), "%") << random << " " << name;
        // The group was written without a money factor, and none may be added to it.
        EXPECT_EQ(attribute(wave.get(), 0, "factor_money"), "") << random;
    }
    // The group here would be filled if it were found, but its parent has another name. The
    // filling must cope with a wave that has no "enemies" element and must not search other
    // children.
    auto bare = parse("<wave><no_enemies><e random=\"1\" enemy_id=\"%\"/></no_enemies></wave>");
    m_generator.fillWaveTemplate(bare.get(), 0);
    Engine::iXML* other = nullptr;
    ASSERT_TRUE(bare->getChild(Engine::cString("no_enemies"), other) && other);
    Engine::iXML* element = nullptr;
    ASSERT_TRUE(other->getChild(0, element) && element);
    Engine::cString text;
    text << element->getAttribute("enemy_id");
    EXPECT_EQ(text, "%");
}

// Checks the arithmetic on one named type over several wave numbers: the count comes from the
// type's row, the health is the base times the wave's factor, and the money factor makes up for
// waves with weak health.
TEST_F(SurvivalWaveGenerator, NamedTypesTakeTheirBaseNumbersAndCountsDoubleFromWave21)
{
    struct sCase {
        int wave;
        const char* count;
        const char* health;
        const char* money;
    };
    // soldier: base count 10, interval 1, health 3; wave factors 1, 1.5,
    // 0.25, 0 (counts as 1 for the money), absent (1.0), 2 and beyond.
    const sCase cases[] = {{0, "10", "3", "1"},  {1, "10", "4", "1"},  {2, "10", "0", "4"},
                           {3, "10", "0", "1"},  {4, "10", "3", "1"},  {5, "10", "6", "1"},
                           {20, "10", "6", "1"}, {21, "20", "6", "1"}, {40, "20", "6", "1"}};
    // Health is cut to a whole number: wave 1 gives 3 x 1.5 = 4.5, written "4", and wave 2 gives 3
    // x 0.25 = 0.75, written "0". Money is the inverse of the wave factor but at least 1: 1 / 0.25
    // = 4 in wave 2, while 1 / 1.5 and 1 / 2 both end at "1". The count doubles once, from 10 to
    // 20, and is still 20 in wave 40.
    for (const sCase& c : cases) {
        // Only the first word of the type is the lookup key, yet the attribute must keep its full
        // text, double space included. The money factor has no "%" but is overwritten all the
        // same, because the health factor is a placeholder.
        auto wave = waveOf("<e random=\"1\" enemy_id=\"soldier  extra\" path_id=\"2\" count=\"%\" delta_time=\"%\" "
                           "factor_health=\"%\" factor_money=\"9\"/>");
        m_generator.fillWaveTemplate(wave.get(), c.wave);
        EXPECT_EQ(attribute(wave.get(), 0, "enemy_id"), "soldier  extra") << c.wave;
        EXPECT_EQ(attribute(wave.get(), 0, "path_id"), "2") << c.wave;
        EXPECT_EQ(attribute(wave.get(), 0, "count"), c.count) << c.wave;
        EXPECT_EQ(attribute(wave.get(), 0, "delta_time"), "1") << c.wave;
        EXPECT_EQ(attribute(wave.get(), 0, "factor_health"), c.health) << c.wave;
        EXPECT_EQ(attribute(wave.get(), 0, "factor_money"), c.money) << c.wave;
    }
    // Without "%" in the health factor the money factor stays as written;
    // a type key is the first word of "units_params" too.
    auto wave = waveOf("<e random=\"2\" enemy_id=\"bomber\" count=\"%\" delta_time=\"%\" factor_health=\"1.2\" "
                       "factor_money=\"9\"/>");
    // Wave 1 has the factor 1.5, which would show in the health or the money if either were
    // recomputed. The count 1 and the interval 7 come from the row written as "bomber heavy".
    m_generator.fillWaveTemplate(wave.get(), 1);
    EXPECT_EQ(attribute(wave.get(), 0, "count"), "1");
    EXPECT_EQ(attribute(wave.get(), 0, "delta_time"), "7");
    EXPECT_EQ(attribute(wave.get(), 0, "factor_health"), "1.2");
    EXPECT_EQ(attribute(wave.get(), 0, "factor_money"), "9");
}

// The groups of a wave are filled in order and share the last drawn id. A named type draws
// nothing, so it neither sets the path nor changes it for later groups.
TEST_F(SurvivalWaveGenerator, APathPlaceholderFollowsTheLastIdDrawnInTheWave)
{
    std::srand(5);
    auto wave = waveOf("<e random=\"1\" enemy_id=\"airship\" path_id=\"%\"/>"
                       "<e random=\"2\" enemy_id=\"%\" path_id=\"%\"/>"
                       "<e random=\"1\" enemy_id=\"soldier\" path_id=\"%\"/>"
                       "<e random=\"1\" enemy_id=\"%\" path_id=\"%\"/>"
                       "<e random=\"3\" enemy_id=\"truck\" path_id=\"%\"/>");
    m_generator.fillWaveTemplate(wave.get(), 0);
    // Nothing drawn yet: the ground path, whatever the named type.
    EXPECT_EQ(attribute(wave.get(), 0, "path_id"), "0");
    // "random" 2 draws from 6 to 8, so this group gets path 1 whatever the seed yields.
    EXPECT_EQ(attribute(wave.get(), 1, "path_id"), "1");
    EXPECT_EQ(attribute(wave.get(), 2, "path_id"), "1") << "the aircraft drawn before";
    // A draw from 0 to 5 replaces the remembered aircraft, and the path returns to 0 for this
    // group and the named truck after it.
    EXPECT_EQ(attribute(wave.get(), 3, "path_id"), "0");
    EXPECT_EQ(attribute(wave.get(), 4, "path_id"), "0") << "the ground unit drawn before";

    // A new wave starts over.
    auto next = waveOf("<e random=\"1\" enemy_id=\"truck\" path_id=\"%\"/>");
    m_generator.fillWaveTemplate(next.get(), 1);
    EXPECT_EQ(attribute(next.get(), 0, "path_id"), "0");
}

// A lookup that fails blanks the group's type and leaves the element in place, so the indices of
// the groups behind it do not shift.
TEST_F(SurvivalWaveGenerator, ATypeWithoutUnitParamsLeavesItsGroupsOutWithOneWarning)
{
    LogCapture log;
    auto wave = waveOf("<e random=\"1\" enemy_id=\"zeppelin\" count=\"%\"/>"
                       "<e random=\"1\" enemy_id=\"zeppelin\" delta_time=\"%\"/>"
                       "<e random=\"1\" enemy_id=\"zeppelin\" count=\"4\" path_id=\"%\"/>"
                       "<e random=\"1\" enemy_id=\"truck\" count=\"%\"/>");
    m_generator.fillWaveTemplate(wave.get(), 0);
    EXPECT_EQ(attribute(wave.get(), 0, "enemy_id"), "");
    // The placeholder survives because the group was given up before any number was written.
    EXPECT_EQ(attribute(wave.get(), 0, "count"), "%");
    EXPECT_EQ(attribute(wave.get(), 1, "enemy_id"), "");
    // Nothing to look up: the group stays.
    EXPECT_EQ(attribute(wave.get(), 2, "enemy_id"), "zeppelin");
    // This group asks only for a path, which needs no row of numbers, so the unknown type does no
    // harm.
    EXPECT_EQ(attribute(wave.get(), 2, "path_id"), "0");
    EXPECT_EQ(attribute(wave.get(), 3, "count"), "6");
    // Two groups failed on the same type, but the warning is given once for the name.
    EXPECT_EQ(log.count("(WW) cSurvivalWaveGenerator: no units_params for 'zeppelin'"), 1) << log.text();

    // An id the level has no name for draws an empty key: left out too.
    cSurvivalWaveGenerator nameless(m_params.get(), [](int) { return Engine::cString(); });
    auto drawn = waveOf("<e random=\"3\" enemy_id=\"%\" count=\"%\"/>");
    nameless.fillWaveTemplate(drawn.get(), 0);
    EXPECT_EQ(attribute(drawn.get(), 0, "enemy_id"), "");
    EXPECT_EQ(attribute(drawn.get(), 0, "count"), "%");
}

// Goes from no document at all to one with a single value, checking that each missing piece falls
// back by itself: 5 more units, an interval multiplier of 0.01, a health factor of 1.
TEST_F(SurvivalWaveGenerator, MissingParametersTakeTheirDefaults)
{
    struct sCase {
        const char* document;
        float delta, multiplier;
        size_t waves;
    };
    // An element without its attribute counts as missing, but an empty "w" still takes a place in
    // the list of factors, hence the 1 in the third case. A negative delta is a legal value and is
    // kept.
    const sCase cases[] = {
        {nullptr, 5.0f, 0.01f, 0},
        {"<survival_mode_params/>", 5.0f, 0.01f, 0},
        {"<survival_mode_params><enemy_count/><enemy_frequece/><waves_params><w/></waves_params>"
         "</survival_mode_params>",
         5.0f, 0.01f, 1},
        {"<survival_mode_params><enemy_count delta=\"-1.5\"/></survival_mode_params>", -1.5f, 0.01f, 0},
    };
    for (const sCase& c : cases) {
        auto document = c.document ? parse(c.document) : nullptr;
        cSurvivalWaveGenerator generator(document.get(), &unitName);
        EXPECT_FLOAT_EQ(generator.enemyCountDelta(), c.delta) << (c.document ? c.document : "no file");
        EXPECT_FLOAT_EQ(generator.enemyFrequencyMultiplier(), c.multiplier);
        EXPECT_EQ(generator.waveHealthFactors().size(), c.waves);
        EXPECT_FLOAT_EQ(generator.healthFactor(0), 1.0f);
        // Far past the end of every list here, so the index must not be used unchecked; with a
        // filled list the last factor would go on instead.
        EXPECT_FLOAT_EQ(generator.healthFactor(12), 1.0f);
        EXPECT_TRUE(generator.unitParams().empty());
    }
}

// Each generated wave is a changed copy of the wave handed in, so feeding every result back in
// compounds the changes.
TEST_F(SurvivalWaveGenerator, GeneratedWavesCompoundTheDeltaAndTheMultiplier)
{
    cWave last;
    cWave::sEnemy soldiers;
    soldiers.type = 0;
    soldiers.count = 10;
    soldiers.deltaTime = 2.0f;
    soldiers.pathId = 1;
    // Slot 3 holds the health factor. It is set away from 1 to show that the factors are carried
    // over.
    soldiers.factors[3] = 1.5f;
    last.m_groups.push_back(soldiers);
    last.m_tribune = true;

    // Without a file: 5 more units, a hundredth of the interval.
    cSurvivalWaveGenerator defaults(nullptr, &unitName);
    // 10 + 5 = 15 units at 2 x 0.01 = 0.02 s. Path, factors and the tribune flag come over as they
    // are.
    const auto first = defaults.createWave(&last, 7);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->m_groups.size(), 1u);
    EXPECT_EQ(first->m_groups[0].count, 15u);
    // The count still to spawn has to be raised along with the total, or the new wave would send
    // out the old number.
    EXPECT_EQ(first->m_groups[0].remaining, 15u);
    EXPECT_FLOAT_EQ(first->m_groups[0].deltaTime, 0.02f);
    EXPECT_EQ(first->m_groups[0].pathId, 1u);
    EXPECT_FLOAT_EQ(first->m_groups[0].factors[3], 1.5f);
    EXPECT_TRUE(first->m_tribune);
    EXPECT_EQ(last.m_groups[0].count, 10u) << "the last wave is not changed";

    // With delta 2 and multiplier 0.9 the k-th wave has 10 + 2k units at 2 x 0.9^k.
    const cWave* previous = &last;
    // Owns the generated waves for the whole loop, since "previous" is a plain pointer to the one
    // made last.
    std::unique_ptr<cWave> keep[6];
    for (int k = 1; k <= 6; ++k) {
        keep[k - 1] = m_generator.createWave(previous, 0);
        previous = keep[k - 1].get();
        // The first wave has 12 units at 1.8 s, the sixth 22 at about 1.063 s. The interval is
        // compared with a tolerance because float rounding adds up over the steps.
        EXPECT_EQ(previous->m_groups[0].count, static_cast<unsigned>(10 + 2 * k)) << k;
        EXPECT_NEAR(previous->m_groups[0].deltaTime, 2.0 * std::pow(0.9, k), 1e-5) << k;
    }
    // With no wave to grow from the result is null, so a caller has to check it.
    EXPECT_FALSE(m_generator.createWave(nullptr, 0));
}

// The sum is cut to a whole number and held between 0 and 10000. Without the lower bound 3 - 4
// would wrap round in the unsigned count.
TEST_F(SurvivalWaveGenerator, GeneratedCountsStayBetweenNoneAndTenThousand)
{
    struct sCase {
        const char* delta;
        unsigned count, expected;
    };
    // 5 - 4 leaves 1, 2 + 0.7 is cut back to 2, 20 + 9990 = 10010 is held at 10000, and 9994 + 5 =
    // 9999 passes just below the limit.
    const sCase cases[] = {{"-4", 3, 0}, {"-4", 4, 0}, {"-4", 5, 1}, {"0.7", 2, 2},
                           {"1e9", 1, 10000}, {"9990", 20, 10000}, {"5", 9994, 9999}};
    for (const sCase& c : cases) {
        // The root has another name here than in the shipped file; the generator looks at its
        // children and not at its tag.
        auto document = parse(std::string("<p><enemy_count delta=\"") + c.delta + "\"/></p>");
        cSurvivalWaveGenerator generator(document.get(), &unitName);
        cWave last;
        cWave::sEnemy g;
        g.count = c.count;
        last.m_groups.push_back(g);
        EXPECT_EQ(generator.createWave(&last, 0)->m_groups[0].count, c.expected) << c.delta << " + " << c.count;
    }
}

// The constructor reads its file by name through the resource manager.
class SurvivalWaveGeneratorFile : public ResourceFixture {};

// The document is put in place before the stores start, and the generator is built last, as its
// default constructor reads the file at once.
TEST_F(SurvivalWaveGeneratorFile, TheParameterFileIsReadByName)
{
    putDocument("game/survival_mode_params.xml", kParams);
    startStores();
    const cSurvivalWaveGenerator generator;
    EXPECT_FLOAT_EQ(generator.enemyCountDelta(), 2.0f);
    EXPECT_FLOAT_EQ(generator.enemyFrequencyMultiplier(), 0.9f);
    // The key is the first word of "bomber heavy". Slot 1 of its row is the interval, 7.
    ASSERT_EQ(generator.unitParams().count("bomber"), 1u);
    EXPECT_EQ(generator.unitParams().at("bomber")[1], 7);
    EXPECT_EQ(generator.waveHealthFactors().size(), 6u);
}

} // namespace

namespace {

// Reads from the source tree through a path fixed at build time, so the result does not depend on
// the working directory.
std::string readPack(const std::string& name)
{
    return readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/" + name);
}

// The shipped survival world fills every template with the shipped
// parameters and the unit table of its units file.
TEST(SurvivalWaveGeneratorContent, TheSurvivalMissionsFillEveryPlaceholder)
{
    const auto units = parse(readPack("game/units_100.xml"));
    std::map<int, std::string> names;
    Engine::iXML* section = nullptr;
    ASSERT_TRUE(units->getChild(Engine::cString("units"), section) && section);
    for (size_t i = 0; i < section->getChildCount(); ++i) {
        Engine::iXML* unit = nullptr;
        Engine::cString tag;
        // Children without an internal id are skipped, so "names" holds just the elements that can
        // be drawn or named as units.
        if (section->getChild(i, unit, &tag) && unit && !unit->getAttribute("internal_id").empty()) {
            int id = -1;
            id << unit->getAttribute("internal_id");
            names[id] = tag;
        }
    }
    // The generator draws from 0 to 8, so a gap in the table would give an empty name and leave a
    // group out.
    for (int id = 0; id <= 8; ++id)
        ASSERT_EQ(names.count(id), 1u) << id;
    const auto params = parse(readPack("game/survival_mode_params.xml"));
    LogCapture log;
    // The lookup holds "names" by reference, so the map has to outlive the generator. Indexing
    // would add an empty entry for an unknown id, which the check above rules out for 0 to 8.
    const cSurvivalWaveGenerator generator(params.get(), [&](int id) { return Engine::cString(names[id]); });
    EXPECT_FLOAT_EQ(generator.enemyCountDelta(), 2.0f);
    EXPECT_FLOAT_EQ(generator.enemyFrequencyMultiplier(), 0.9f);
    EXPECT_EQ(generator.unitParams().size(), 9u);

    const auto missions = parse(readPack("game/missions/world_800.xml"));
    ASSERT_EQ(missions->getChildCount(), 9u);
    std::srand(1);
    for (size_t m = 0; m < 9; ++m) {
        Engine::iXML* mission = nullptr;
        Engine::iXML* waves = nullptr;
        ASSERT_TRUE(missions->getChild(m, mission) && mission->getChild(Engine::cString("waves"), waves));
        EXPECT_GE(waves->getChildCount(), 3u) << m;
        EXPECT_LE(waves->getChildCount(), 4u) << m;
        for (size_t w = 0; w < waves->getChildCount(); ++w) {
            Engine::iXML* wave = nullptr;
            ASSERT_TRUE(waves->getChild(w, wave));
            // Fills the shipped element in place, with the wave's position in its mission as the
            // number that picks the health factor.
            generator.fillWaveTemplate(wave, static_cast<int>(w));
            Engine::iXML* enemies = nullptr;
            ASSERT_TRUE(wave->getChild(Engine::cString("enemies"), enemies));
            for (size_t g = 0; g < enemies->getChildCount(); ++g) {
                const std::string where = "mission " + std::to_string(m) + " wave " + std::to_string(w) +
                                          " group " + std::to_string(g);
                const std::string type = attribute(wave, g, "enemy_id");
                // Finds the id back from the filled name. An emptied type or a leftover "%"
                // matches no unit and stops the test with the place named.
                int id = -1;
                for (const auto& entry : names)
                    if (entry.second == type)
                        id = entry.first;
                ASSERT_GE(id, 0) << where << ": " << type;
                EXPECT_EQ(attribute(wave, g, "path_id"), id > 5 ? "1" : "0") << where;
                // An attribute that is absent reads as empty, so this demands that all four
                // numbers are present as well as filled.
                for (const char* name : {"count", "delta_time", "factor_health", "factor_money"}) {
                    const std::string value = attribute(wave, g, name);
                    EXPECT_FALSE(value.empty() || value == "%") << where << " " << name;
                }
            }
        }
    }
    // Any type without a row of parameters would have logged a warning, even if its group went
    // unnoticed above.
    EXPECT_FALSE(log.contains("(WW)")) << log.text();
}

} // namespace
