// The shipped mission files: every world has its own file, every mission
// its own map, road and waves, the waves of a world grow stronger from
// mission to mission, and every unit type of a units file marches somewhere.

#include "Conversions.h"
#include "cXML.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The path is absolute from the source directory macro and ends in a slash, so the tests do not
// depend on the working directory and file names append directly.
const std::string kPack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";

// The caller owns the document and keeps it in a local while it walks raw element pointers taken
// from it. An empty file is reported but does not stop the test here, so later asserts have to
// catch missing elements.
std::unique_ptr<Engine::cXML> readPackXml(const std::string& name)
{
    const std::string text = readWholeFile(kPack + name);
    EXPECT_FALSE(text.empty()) << name;
    return std::make_unique<Engine::cXML>(text.c_str(), static_cast<int>(text.size()));
}

std::string narrow(const Engine::cWString& text)
{
    Engine::cString out;
    out << text;
    return out;
}

// A null element gives an empty list, so children(child(...)) can be chained without checks: a
// missing element just contributes nothing. Tests that must not pass on an empty list assert that
// themselves.
std::vector<const Engine::iXML*> children(const Engine::iXML* element)
{
    std::vector<const Engine::iXML*> out;
    for (size_t i = 0; element && i < element->getChildCount(); ++i) {
        Engine::iXML* child = nullptr;
        if (element->getChild(i, child) && child)
            out.push_back(child);
    }
    return out;
}

// Null when the element is null or has no such child, which lets calls nest.
const Engine::iXML* child(const Engine::iXML* element, const char* tag)
{
    Engine::iXML* out = nullptr;
    return element && element->getChild(Engine::cString(tag), out) ? out : nullptr;
}

// Every attribute of the element and its descendants, tags included, in a
// fixed order.
std::string signature(const Engine::iXML* element)
{
    // Recursion puts each child inside its parent's brackets, so nesting counts as well as
    // content: a pathes element holding one p with point 1,2 becomes "pathes(p(point=1,2;))". Two
    // roads or wave lists are equal here only if every tag, attribute and position in them
    // matches.
    std::string out = element->getTag() + "(";
    for (const auto& attribute : element->getAttributes())
        out += attribute.first + "=" + narrow(attribute.second) + ";";
    for (const Engine::iXML* c : children(element))
        out += signature(c);
    return out + ")";
}

// Both strings are paths relative to the pack folder, ready for readPackXml.
struct sWorld {
    int number;
    std::string missions;
    std::string units;
    // Its waves are templates that the survival wave generator fills.
    bool survival;
};

// A world without a path attribute has no missions to play and is left out. One with a path needs
// a numeric world_number, because std::stoi throws on empty text.
std::vector<sWorld> playedWorlds()
{
    std::vector<sWorld> worlds;
    const auto document = readPackXml("game/worlds.xml");
    for (const Engine::iXML* world : children(child(document.get(), "worlds"))) {
        const std::string path = narrow(world->getAttribute("path"));
        if (!path.empty())
            worlds.push_back({std::stoi(narrow(world->getAttribute("world_number"))), path,
                              narrow(world->getAttribute("units_path")), narrow(world->getAttribute("survival_world")) == "1"});
    }
    return worlds;
}

// Health of one unit of each type of a units file; a troop carrier counts
// the units it carries.
std::map<std::string, float> unitHealth(const std::string& unitsFile)
{
    const auto document = readPackXml(unitsFile);
    std::map<std::string, float> health;
    const std::vector<const Engine::iXML*> units = children(child(document.get(), "units"));
    // The leading "0" turns an empty attribute into 0 instead of an exception and leaves other
    // values alone: "12.5" is read as "012.5", still 12.5.
    for (const Engine::iXML* unit : units)
        health[unit->getTag()] = std::stof("0" + narrow(unit->getAttribute("health")));
    // A second pass, because a carrier may stand in the file before the type it carries. A carrier
    // of 100 health with 5 units of 10 counts 150.
    for (const Engine::iXML* unit : units)
        if (const Engine::iXML* carried = child(unit, "troop_carrier"))
            health[unit->getTag()] += std::stof("0" + narrow(carried->getAttribute("count"))) *
                                      health[narrow(carried->getAttribute("contain_id"))];
    return health;
}

TEST(MissionData, EveryPlayedWorldHasAMissionFileOfItsOwn)
{
    const std::vector<sWorld> worlds = playedWorlds();
    // Without a least count, an empty world list would let the loop below pass with nothing
    // checked.
    ASSERT_GE(worlds.size(), 4u);
    std::map<std::string, int> owner;
    for (const sWorld& world : worlds) {
        // emplace keeps the first entry on a duplicate, so the message can name both worlds.
        const auto taken = owner.emplace(world.missions, world.number);
        EXPECT_TRUE(taken.second) << "worlds " << taken.first->second << " and " << world.number << " share "
                                  << world.missions;
    }
}

TEST(MissionData, EveryMissionHasItsOwnMapRoadAndWaves)
{
    // Each map leads from a fingerprint to the first mission that had it, across all worlds, so a
    // copy in another world is found too.
    std::map<std::string, std::string> pictures, roads, waves;
    size_t missions = 0;
    for (const sWorld& world : playedWorlds()) {
        const auto document = readPackXml(world.missions);
        const std::vector<const Engine::iXML*> list = children(document.get());
        // The co-op world (numbered below 100) has three.
        EXPECT_GE(list.size(), world.number < 100 ? 3u : 4u) << world.missions;
        for (size_t m = 0; m < list.size(); ++m) {
            ++missions;
            const std::string name = world.missions + " mission " + std::to_string(m);
            const Engine::iXML* background = child(list[m], "background");
            // These asserts end the test, since the elements are dereferenced below.
            ASSERT_NE(background, nullptr) << name;
            const Engine::iXML* pathes = child(background, "pathes");
            const Engine::iXML* wavesElement = child(list[m], "waves");
            ASSERT_NE(pathes, nullptr) << name;
            ASSERT_NE(wavesElement, nullptr) << name;
            // Texture and mask form one key, so two missions may share a texture if their masks
            // differ.
            const std::pair<std::map<std::string, std::string>*, std::string> keys[] = {
                {&pictures, narrow(background->getAttribute("texture")) + narrow(background->getAttribute("mask"))},
                {&roads, signature(pathes)},
                {&waves, signature(wavesElement)}};
            for (const auto& key : keys) {
                const auto taken = key.first->emplace(key.second, name);
                EXPECT_TRUE(taken.second) << name << " repeats " << taken.first->second
                                          << (key.first == &pictures ? " (map)"
                                                                     : key.first == &roads ? " (road)" : " (waves)");
            }
        }
    }
    EXPECT_EQ(pictures.size(), missions);
}

TEST(MissionData, EachMissionOfAWorldSendsAtLeastTheHealthOfThePreviousOne)
{
    for (const sWorld& world : playedWorlds()) {
        // Survival maps are one week's map each, not a sequence.
        if (world.survival)
            continue;
        const std::map<std::string, float> health = unitHealth(world.units);
        const auto document = readPackXml(world.missions);
        // Starts at 0 for each world, so a first mission has nothing to beat and worlds are not
        // compared with each other.
        float previous = 0;
        int index = 0;
        for (const Engine::iXML* mission : children(document.get())) {
            float total = 0;
            for (const Engine::iXML* wave : children(child(mission, "waves")))
                for (const Engine::iXML* group : children(child(wave, "enemies"))) {
                    const std::string type = narrow(group->getAttribute("enemy_id"));
                    // Must come before health.at(), which would throw on an unknown type without
                    // naming the units file.
                    ASSERT_EQ(health.count(type), 1u) << world.units << " has no " << type;
                    const std::string factor = narrow(group->getAttribute("factor_health"));
                    // A missing count sends nobody, but a missing factor_health means 1. Ten units
                    // of 20 health with a factor of 1.5 add 300.
                    total += health.at(type) * std::stof("0" + narrow(group->getAttribute("count"))) *
                             (factor.empty() ? 1.0f : std::stof(factor));
                }
            EXPECT_GE(total, previous) << world.missions << " mission " << index;
            previous = total;
            ++index;
        }
    }
}

TEST(MissionData, EveryUnitTypeMarchesInSomeWorld)
{
    std::set<std::string> types, sent;
    for (const sWorld& world : playedWorlds()) {
        // Types are matched by name over all worlds together, so a type may be listed in one
        // world's units file and march only in another. Survival templates count as well.
        for (const auto& unit : unitHealth(world.units))
            types.insert(unit.first);
        const auto document = readPackXml(world.missions);
        for (const Engine::iXML* mission : children(document.get()))
            for (const Engine::iXML* wave : children(child(mission, "waves")))
                for (const Engine::iXML* group : children(child(wave, "enemies")))
                    sent.insert(narrow(group->getAttribute("enemy_id")));
    }
    // Guards the loop below against passing on an empty set.
    ASSERT_FALSE(types.empty());
    for (const std::string& type : types)
        EXPECT_EQ(sent.count(type), 1u) << type << " is in no wave";
}

} // namespace
