/*
 * Turns the XML world tables into a playable mission map and answers questions about it.
 * loadWorldsInfo fills static tables that turn a world index into a world number; lookups by index
 * find nothing until it has run. setWorld then opens the mission document of one world, and
 * loadMission builds from it the money, lives, grid, sides, paths and waves. After that the object
 * is mostly a front for the mission manager: updates, wave control and saving pass through to it,
 * while placing and drawing read the grid, the mask and the extra places. Grid cells are stored
 * row by row, so mask and side tables share one index.
 */
#include "cWorld.h"

#include "game/cGame.h"
#include "game/cooperation/cBotsManager.h"
#include "game/waves/cWave.h"
#include "cBox.h"
#include "cMissionManager.h"
#include "cPath.h"
#include "cSeparator.h"
#include "system/ValueCheck.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "EngineAssert.h"
#include "Platform.h"
#include "external/Spark/Particles/CRandom.h"
#include "shell/cApp.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "cXML.h"
#include "iConstants.h"
#include "iFile.h"
#include "iFileManager.h"
#include "iXML.h"
#include "sound/cSoundManager.h"
#include "system/cGameSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

// The smaller of the entries in the file and the count the game state gives; it bounds setWorld,
// the mission total and the next-world search.
int cWorld::m_worldCount = 0;
// World number by world index. While it is empty getWorldXml returns null, so it must be filled
// before a lookup by index.
std::vector<uint32_t> cWorld::m_worldNumbers;
std::vector<int> cWorld::m_holidayWorlds;
std::vector<std::string> cWorld::m_weatherNames;
// Holds a share of each icon config handed out, so a config stays alive until
// clearMissionIconConfigs even if the caller drops it.
std::vector<std::shared_ptr<cWorld::sMissionIconConfig>> cWorld::m_missionIcons;

namespace {

// Set again after each tinted draw, so the colour of one cell does not carry over to the next
// picture.
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Private copies never dangle when another holder drops the resource
// manager's copy.
std::unique_ptr<Engine::iXML> readDocument(const Engine::cString& name) { return cWorld::openDocument(name); }

// Whether the file of that name holds a whole document (text or binary).
bool parses(Engine::iFileManager& files, const Engine::cString& name)
{
    // A failed open, an exception, an empty file and a short read all count as not parsing; the
    // caller needs only a yes or no.
    std::unique_ptr<Engine::iFile> file;
    try {
        file.reset(files.open(name));
    } catch (...) {
        return false;
    }
    if (!file)
        return false;
    std::vector<char> data(file->getSize());
    // The empty check also guards the look at data[0] further down.
    const bool read = !data.empty() && file->read(data.data(), data.size()) == data.size();
    file->close();
    if (!read)
        return false;
    // The first byte picks the reader: '>' marks the binary form, and anything else goes to the
    // text parser.
    if (data[0] == '>')
        return Engine::cXML::fromBinary(reinterpret_cast<const uint8_t*>(data.data()), data.size())->isLoaded();
    return Engine::cXML(data.data(), static_cast<int>(data.size())).isLoaded();
}

Engine::iXML* childAt(const Engine::iXML* element, int index)
{
    // A negative index must be refused before the cast, since as a size_t it would become a huge
    // position.
    Engine::iXML* child = nullptr;
    if (!element || index < 0 || !element->getChild(static_cast<size_t>(index), child))
        return nullptr;
    return child;
}

Engine::cVector2 readPoint(const Engine::iXML* element, const char* name, const Engine::cVector2& offset)
{
    // Positions in the file are relative to the reference area, so the offset moves them onto the
    // drawn map: (10, 20) with offset (128, 0) gives (138, 20).
    Engine::cVector2 point(0, 0);
    point << element->getAttribute(name);
    return Engine::cVector2(point.x + offset.x, point.y + offset.y);
}

// The "graphics" constant, or def.
int graphicsConstant(const char* key, int def)
{
    // Starts as def so that the answer is still usable when there is no constants object.
    int value = def;
    if (Engine::iConstants* constants = Engine::iConstants::m_this)
        constants->getInt("graphics", key, value, def);
    return value;
}

// These two worlds are left out of the mission total and of the next-world search; setWorld still
// accepts them.
bool isSkippedWorld(uint32_t number) { return number == 300 || number == 400; }

} // namespace

// ---- world tables --------------------------------------------------------------------

std::unique_ptr<Engine::iXML> cWorld::openDocument(const Engine::cString& name)
{
    // Returns null for an empty name, a file that does not exist or a document that does not load,
    // so callers test one thing. The caller owns the result.
    if (name.empty())
        return nullptr;
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(name))
        return nullptr;
    // A copy under the common path takes the place of the packed file, so it is parsed once as a
    // trial. If that fails, the switch to the packed file has to happen before the document is
    // opened below.
    if (files->isCommon(name) && !parses(*files, name)) {
        const Engine::cString override = files->getCommonPath() + name;
        if (files->usePackedFile(name))
            Platform::log("(WW) cWorld: '%s' does not parse and is skipped; the packed '%s' is used",
                          override.c_str(), name.c_str());
    }
    auto document = std::make_unique<Engine::cXML>(name);
    if (!document->isLoaded())
        return nullptr;
    return document;
}

// Rebuilds the static tables in two passes. Without a "worlds" element it returns early and the
// earlier tables stay as they were; with a null state the count is 0 and they end up empty.
void cWorld::loadWorldsInfo(const cGameState* state)
{
    const cXmlHolder document{Engine::cString(kWorldsFile)};
    const Engine::iXML* worlds = childOf(document.get(), "worlds");
    if (!worlds)
        return;
    const int configured = state ? state->getWorldCount() : 0;
    // With 12 entries in the file and 10 worlds in the state, 10 are used.
    m_worldCount = std::min(static_cast<int>(worlds->getChildCount()), configured);
    const size_t count = static_cast<size_t>(m_worldCount);
    m_holidayWorlds.assign(count, 0);
    m_worldNumbers.assign(count, 0);
    // The weather names are one per world index of this load.
    m_weatherNames.assign(count, std::string());
    // The numbers must be complete before the next loop, because getWorldXml finds an element
    // through them.
    const cGameConfig* config = cGameConfig::m_this;
    for (size_t i = 0; i < count; ++i)
        m_worldNumbers[i] = config ? config->getWorldNumber(static_cast<uint32_t>(i)) : 0;
    for (int j = 0; j < m_worldCount; ++j) {
        const Engine::iXML* element = getWorldXml(document.get(), j);
        // A world that is not in the file keeps the defaults set above: holiday 0 and an empty
        // weather name.
        if (!element)
            continue;
        unsigned int holiday = 0;
        holiday << element->getAttribute("holiday_world");
        m_holidayWorlds[static_cast<size_t>(j)] = static_cast<int>(holiday);
        Engine::cString weather;
        weather << element->getAttribute("weather_name");
        m_weatherNames[static_cast<size_t>(j)] = weather;
    }
}

// Finds the element by its "world_number" attribute, not by its position, so the order in the file
// does not matter. The index goes through getWorldNumber, which clamps it, so an index past the
// end yields the last world's element rather than null. The result points into the document and
// lives only as long as it.
const Engine::iXML* cWorld::getWorldXml(const Engine::iXML* document, const int& index)
{
    const Engine::iXML* worlds = childOf(document, "worlds");
    if (!worlds || m_worldNumbers.empty())
        return nullptr;
    const uint32_t number = getWorldNumber(index);
    for (size_t i = 0;; ++i) {
        Engine::iXML* element = nullptr;
        // Running out of children is the normal end of the search when no element carries the
        // number.
        if (!worlds->getChild(i, element))
            return nullptr;
        unsigned int value = 0;
        value << element->getAttribute("world_number");
        if (value == number)
            return element;
    }
}

// Clamps instead of failing: with the numbers {1, 2, 3}, index 7 gives 3 and index -1 gives 1. An
// empty table gives 0.
uint32_t cWorld::getWorldNumber(const int& index)
{
    if (m_worldNumbers.empty())
        return 0;
    const int last = static_cast<int>(m_worldNumbers.size()) - 1;
    return m_worldNumbers[static_cast<size_t>(std::clamp(index, 0, last))];
}

// The reverse of getWorldNumber, but without clamping: an unknown number gives -1, and of
// duplicates the first index wins.
int cWorld::getWorldIndex(const uint32_t& number)
{
    const auto it = std::find(m_worldNumbers.begin(), m_worldNumbers.end(), number);
    return it == m_worldNumbers.end() ? -1 : static_cast<int>(it - m_worldNumbers.begin());
}

// Clamps the index in the way getWorldNumber does; 0 stands for an empty table.
int cWorld::getHolidayWorld(int index)
{
    if (m_holidayWorlds.empty())
        return 0;
    const int last = static_cast<int>(m_holidayWorlds.size()) - 1;
    return m_holidayWorlds[static_cast<size_t>(std::clamp(index, 0, last))];
}

// Unlike its neighbours this one does not clamp, so an index out of range gives an empty name and
// not that of another world.
std::string cWorld::getWeatherName(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_weatherNames.size())
        return std::string();
    return m_weatherNames[static_cast<size_t>(index)];
}

// Opens the mission document of each counted world, so it costs file reads on every call. A
// document that cannot be opened adds nothing, and the total is 0 until loadWorldsInfo has run.
int cWorld::getTotalMissionCount()
{
    const auto document = readDocument(kWorldsFile);
    int total = 0;
    for (int i = 0; i < m_worldCount; ++i) {
        // Tested by number before the element is looked up, so these worlds cost no search.
        if (isSkippedWorld(getWorldNumber(i)))
            continue;
        const Engine::iXML* element = getWorldXml(document.get(), i);
        if (!element)
            continue;
        // The survival maps are never finished.
        int survival = 0;
        survival << element->getAttribute("survival_world");
        if (survival != 0)
            continue;
        Engine::cString path;
        path << element->getAttribute("path");
        if (const auto missions = readDocument(path))
            total += static_cast<int>(missions->getChildCount());
    }
    return total;
}

std::shared_ptr<cWorld::sMissionIconConfig> cWorld::getMissionIconConfig(const int& worldIndex,
                                                                         const int& missionIndex)
{
    // The config is stored and returned even when a later lookup fails, so the result is never
    // null; its icon is then simply not set. Nothing is reused between calls: asking twice for the
    // same mission adds two entries.
    auto config = std::make_shared<sMissionIconConfig>();
    m_missionIcons.push_back(config);
    const auto document = readDocument(kWorldsFile);
    const Engine::iXML* element = getWorldXml(document.get(), worldIndex);
    if (!element)
        return config;
    Engine::cString path;
    path << element->getAttribute("path");
    const auto missions = readDocument(path);
    const Engine::iXML* icon = childOf(childAt(missions.get(), missionIndex), "mission_icon");
    if (!icon)
        return config;
    config->icon = std::make_shared<gfxAnimation2>(icon);
    int flag = 0;
    flag << icon->getAttribute("need_show_index");
    config->need_show_index = flag != 0;
    unsigned int anchor = 0;
    anchor << icon->getAttribute("button_anchor");
    config->button_anchor = anchor;
    config->next_mission_marker << icon->getAttribute("next_mission_marker");
    config->icons_padding << icon->getAttribute("icons_padding");
    return config;
}

// Drops only the list's share; a config that a caller still holds lives on.
void cWorld::clearMissionIconConfigs()
{
    m_missionIcons.clear();
}

// ---- the world object ------------------------------------------------------------------

cWorld::cWorld()
{
    // The document stays open for the life of the object because setWorld reads its colours and
    // world elements later. loadWorldsInfo must have run before, or the units paths below all stay
    // empty.
    m_worlds = readDocument(kWorldsFile);
    if (!m_worlds)
        return;
    Engine::cColor gameOver(1, 1, 1, 1);
    gameOver << m_worlds->getAttribute("game_over_color");
    m_gameOverColor = gameOver.toABGR();
    m_cooperationBonus << m_worlds->getAttribute("cooperation_bonus");

    if (const Engine::iXML* worlds = childOf(m_worlds.get(), "worlds")) {
        // Uses the same limit as loadWorldsInfo, so positions in m_unitsPaths line up with world
        // indices.
        const int count = std::min(static_cast<int>(worlds->getChildCount()),
                                   cApp::m_gameState ? cApp::m_gameState->getWorldCount() : 0);
        // One entry per world index, empty for a world missing from the file.
        for (int i = 0; i < count; ++i) {
            Engine::cString units;
            if (const Engine::iXML* element = getWorldXml(m_worlds.get(), i))
                units << element->getAttribute("units_path");
            m_unitsPaths.push_back(units);
        }
    }

    if (const Engine::iXML* cell = childOf(m_worlds.get(), "cell")) {
        m_cellAnimation = std::make_unique<gfxAnimation2>(cell);
        Engine::cRect rect;
        // Two units are trimmed from the right and bottom of the frame; setCellFrame repeats the
        // trim after each frame change, and the two must agree because the scale below is worked
        // out from the trimmed size.
        m_cellAnimation->getRect(rect);
        rect.right -= 2;
        rect.bottom -= 2;
        m_cellAnimation->setRect(rect);
        m_cellSize << cell->getAttribute("cell_size");
        const int frameWidth = static_cast<int>(m_cellAnimation->getScaleX() * static_cast<float>(static_cast<int>(rect.right)));
        // Stretches the trimmed frame to the full cell: a cell size of 64 and a trimmed width of
        // 62 at scale 1 give 64 / 62, about 1.03. A width of 0 gives scale 0 instead of a division
        // by zero.
        m_cellScale = frameWidth > 0 ? static_cast<float>(m_cellSize) / static_cast<float>(frameWidth) : 0.0f;
    }
    // Without a cell size there is no grid; only the extra places are places.
    if (m_cellSize < 0)
        m_cellSize = 0;
    // Optional: when present, drawMap marks the base points of the paths with it.
    if (const Engine::iXML* point = childOf(m_worlds.get(), "point"))
        m_pointSprite = std::make_unique<gfxSprite>(point);
}

// The icon list is static, so destroying any world object empties it for all of them.
cWorld::~cWorld()
{
    clearMissionIconConfigs();
}

// Writes nothing until loadMission has made a manager.
void cWorld::save(Engine::iFile* file)
{
    if (file && m_missionManager)
        m_missionManager->save(file);
}

// Restores into the manager that loadMission made, so the mission has to be loaded first.
void cWorld::load(Engine::iFile* file)
{
    if (file && m_missionManager)
        m_missionManager->load(file);
}

// Selects a world and opens its mission document; no mission is loaded yet. Without force, asking
// for the current index returns at once and reads nothing.
bool cWorld::setWorld(int index, bool force)
{
    if (!force && index == m_worldIndex)
        return true;
    // The old document is dropped first, so a failed change cannot leave the missions of the
    // previous world in use.
    m_missions.reset();
    m_missionsName.clear();
    m_worldIndex = index;
    m_worldNumber = static_cast<int32_t>(getWorldNumber(index));
    if (index < 0 || index >= m_worldCount) {
        Platform::log("World index %d not found.", index);
        return false;
    }
    if (m_worlds) {
        m_ourCellColor << m_worlds->getAttribute("our_cell_color");
        m_theirCellColor << m_worlds->getAttribute("their_cell_color");
    }
    // A world that is not in the file still returns true, but m_missions stays empty and
    // loadMission then returns false.
    const Engine::iXML* element = getWorldXml(m_worlds.get(), index);
    if (!element)
        return true;
    Engine::cString path;
    path << element->getAttribute("path");
    // Kept so that loadMission can name the file when it reports a bad value.
    m_missionsName.assign(path.c_str());
    m_missions = readDocument(path);
    if (m_missions) {
        // Reset before reading, so the previous world's value does not carry over.
        m_missionsToOpenNextWorld = -1;
        m_missionsToOpenNextWorld << m_missions->getAttribute("missions_to_open_next_world");
    }
    if (const Engine::iXML* title = childOf(element, "title"))
        m_title = title->getAttribute("string");
    else
        Platform::log("(WW) World title not set.");
    return true;
}

// Forces the load because the index is often the current one, which setWorld would otherwise skip.
bool cWorld::reloadWorld()
{
    const int index = cApp::m_gameState ? cApp::m_gameState->m_lastWorld : m_worldIndex;
    return setWorld(index, true);
}

// Needs a game state and a successful setWorld. The order inside matters: money and lives go to
// the state first, then managers, background, grid, sides and paths are built, and the waves come
// last because they are added to the new manager.
bool cWorld::loadMission(int index)
{
    cGameState* state = cApp::m_gameState;
    if (!state || !m_missions)
        return false;

    // The sound is an attribute of the whole mission document, so every mission of a world shares
    // it, and it starts before the mission itself is looked up.
    Engine::cString soundName;
    soundName << m_missions->getAttribute("sound");
    if (!soundName.empty()) {
        m_missionSound.reset();
        if (Engine::cSoundManager* sounds = Engine::cSoundManager::m_this) {
            m_missionSound = sounds->createSound(soundName, false);
            if (m_missionSound)
                sounds->play(m_missionSound.get());
        }
    }

    const Engine::iXML* mission = childAt(m_missions.get(), index);
    if (!mission)
        return false;

    const char* file = m_missionsName.c_str();
    const int32_t kMaxMoney = std::numeric_limits<int32_t>::max();
    // The file stores money by side, while the fields mean own and partner. With money_start 500
    // and money_start_2 300, side 1 owns 300 and its partner 500; otherwise it is the other way
    // round.
    if (state->m_coopSide == 1) {
        readChecked(file, mission, "money_start_2", m_ownStartMoney, 0, kMaxMoney);
        readChecked(file, mission, "money_start", m_partnerStartMoney, 0, kMaxMoney);
    } else {
        readChecked(file, mission, "money_start", m_ownStartMoney, 0, kMaxMoney);
        readChecked(file, mission, "money_start_2", m_partnerStartMoney, 0, kMaxMoney);
    }
    // The flag chooses the purse: false is the own money, true the partner's.
    state->setMoney(m_ownStartMoney, false);
    state->setMoney(m_partnerStartMoney, true);

    // A mission without lives would be lost as its first wave starts.
    m_lives = kDefaultLives;
    // An absent value is logged as such and keeps the default; one that is present is read with a
    // lower limit of 1.
    if (mission->getAttribute("lives").empty())
        logRefusedValue(file, mission, "lives", "absent");
    else
        readChecked(file, mission, "lives", m_lives, 1, std::numeric_limits<int32_t>::max());
    state->setLives(m_lives);
    cGameState::setInt("mission_lives_start", m_lives);

    // Begins with a fresh array so that amounts of the last mission do not carry over.
    m_finishMoney = cArray<int32_t, 3>();
    m_finishMoney << mission->getAttribute("money_finish");

    // The bots manager is built on a raw pointer to the mission manager, so the old one must go
    // before the manager it points to is replaced.
    m_botsManager.reset();
    m_missionManager = std::make_unique<cMissionManager>();
    // Mode 2 is the co-operative game; only there does the split into sides count and are bots
    // created.
    if (state->m_gameMode == 2)
        m_botsManager = std::make_unique<cBotsManager>(m_missionManager.get());
    m_extraPlaces.clear();

    const Engine::iXML* background = childOf(mission, "background");
    if (background) {
        m_background = std::make_unique<gfxSprite>(background, "background");
        const int drawnW = m_background->getDrawWidth();
        const int drawnH = m_background->getDrawHeight();
        // At the standard constant the reference size is fixed and a larger picture is centred
        // around it; otherwise the picture's own size is used. A picture 1280 wide with reference
        // 1024 gives an x offset of 128, while a reference equal to the picture gives 0.
        m_referenceWidth = graphicsConstant("width", 1024) == 1024 ? 1024 : drawnW;
        m_referenceHeight = graphicsConstant("height", 768) == 768 ? 768 : drawnH;
        const int w = m_referenceWidth, h = m_referenceHeight;
        m_mapOffset = Engine::cVector2(static_cast<float>(drawnW - w) * 0.5f, static_cast<float>(drawnH - h) * 0.5f);

        if (const Engine::iXML* places = childOf(background, "extra_tower_places")) {
            for (size_t i = 0;; ++i) {
                Engine::iXML* place = nullptr;
                if (!places->getChild(i, place))
                    break;
                m_extraPlaces.push_back(readPoint(place, "position", m_mapOffset));
            }
        }
        // Falls back to the older single attribute, so a map with a background has at least one
        // extra place.
        if (m_extraPlaces.empty()) {
            Platform::log("(WW) Obsolete attribute, see task #10948 for details!");
            m_extraPlaces.push_back(readPoint(background, "tower_place_on_box", m_mapOffset));
        }

        // Rounds up so that the grid covers the whole reference area: 1024 wide with cells of 60
        // gives (1024 + 59) / 60 = 18 columns.
        m_columns = m_cellSize > 0 ? (w + m_cellSize - 1) / m_cellSize : 0;
        m_rows = m_cellSize > 0 ? (h + m_cellSize - 1) / m_cellSize : 0;
        if (w <= 0 || h <= 0)
            m_columns = m_rows = 0;
        // Centres the grid on the reference area. Since the columns are rounded up it can stick
        // out: 18 cells of 60 are 1080 wide, so the origin lies (1024 - 1080) / 2 = -28 from the
        // offset.
        m_originX = m_mapOffset.x + static_cast<float>((w - m_columns * m_cellSize) / 2);
        m_originY = m_mapOffset.y + static_cast<float>((h - m_rows * m_cellSize) / 2);

        const size_t cells = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
        // Every cell is a place unless a mask says otherwise.
        m_cellMask.assign(cells, true);
        Engine::cString maskName;
        maskName << background->getAttribute("mask");
        Engine::iFileManager* files = Engine::iFileManager::m_this;
        if (!maskName.empty() && files && files->exists(maskName)) {
            std::unique_ptr<Engine::iFile> file;
            try {
                file.reset(files->open(maskName));
            } catch (...) {
                file.reset();
            }
            // The mask holds one byte per cell, row by row, and nonzero means a place. It is used
            // only if its size matches the grid exactly, for example 18 * 13 = 234 bytes; with
            // another size or a short read all cells stay places.
            if (file && file->getSize() == cells) {
                std::vector<uint8_t> bytes(cells);
                if (cells == 0 || file->read(bytes.data(), cells) == cells)
                    for (size_t i = 0; i < cells; ++i)
                        m_cellMask[i] = bytes[i] != 0;
            }
            if (file)
                file->close();
        }

        Engine::cVector2 explosion(0, 0);
        explosion << background->getAttribute("box_exploding_pos");
        m_missionManager->loadObjects(background, m_mapOffset, explosion);
        // This offset is measured from the screen size, not from the reference size, and the
        // whole-number halving drops a remainder: a difference of 5 gives 2.
        m_missionManager->loadBackground(background, Engine::cVector2(static_cast<float>((drawnW - screenWidth) / 2),
                                                                      static_cast<float>((drawnH - screenHeight) / 2)));
        // Must come after the mask, origin and extra places are set and before computeSides, which
        // asks the separator about each place.
        loadSeparator(background);
        computeSides();

        m_paths.clear();
        if (const Engine::iXML* paths = childOf(background, "pathes")) {
            for (size_t i = 0;; ++i) {
                Engine::iXML* element = nullptr;
                if (!paths->getChild(i, element))
                    break;
                const size_t count = element->getChildCount();
                // Every point has to be added before build is called, and only a path that builds
                // is kept; getPath reports the id of a dropped one as not found.
                auto path = std::make_unique<cPath>(static_cast<int>(count));
                path->m_id << element->getAttribute("id");
                path->m_baseIndex = 0;
                path->m_baseIndex << element->getAttribute("base_index");
                for (size_t k = 0; k < count; ++k) {
                    Engine::iXML* point = nullptr;
                    if (element->getChild(k, point))
                        path->addBasePoint(readPoint(point, "point", m_mapOffset));
                }
                if (path->build())
                    m_paths.push_back(std::move(path));
            }
        }
    }

    Engine::iXML* waves = nullptr;
    if (mission->getChild(Engine::cString("waves"), waves) && waves) {
        // A seeded run plays the same waves every time, and the same fights:
        // a dead unit stays in the list while its explosion, drawn by the
        // particle kit's generator, plays out.
        uint32_t seed = 0;
        // Seeding comes before the loop, so random draws made while the waves are built repeat as
        // well. Without a run seed the clock is used and the particle generator is left alone.
        const bool seeded = Platform::getRunSeed(seed);
        std::srand(seeded ? seed : static_cast<unsigned>(std::time(nullptr)));
        if (seeded)
            Engine::GetRandom().Seed(seed);
        for (size_t i = 0;; ++i) {
            Engine::iXML* element = nullptr;
            if (!waves->getChild(i, element))
                break;
            if (!element)
                continue;
            auto wave = std::make_unique<cWave>();
            m_missionManager->getGenerator().fillWaveTemplate(element, static_cast<int>(i));
            wave->load(element);
            // A wave without groups is not handed over, so three elements with an empty one
            // between them give two waves in the manager.
            if (wave->m_groups.empty())
                continue;
            wave->start(0);
            m_missionManager->addWave(std::move(wave));
        }
    }
    return true;
}

void cWorld::loadSeparator(const Engine::iXML* background)
{
    // A map without the element must not keep the previous map's separator; with none, sideOf
    // counts every point as inside.
    m_separator.reset();
    const Engine::iXML* element = childOf(background, "separator");
    if (!element)
        return;
    const size_t count = element->getChildCount();
    auto separator = std::make_unique<cSeparator>(static_cast<unsigned>(count));
    for (size_t k = 0; k < count; ++k) {
        Engine::iXML* point = nullptr;
        if (element->getChild(k, point))
            separator->addBasePoint(readPoint(point, "point", m_mapOffset));
    }
    // The member is set only after a successful build, so the other methods never see a half-made
    // curve.
    if (!separator->build()) {
        ENGINE_SOFT_ASSERT(false, "Separation was not created.");
        return;
    }
    m_separator = std::move(separator);
}

int32_t cWorld::sideOf(const Engine::cVector2& point) const
{
    // Inside the curve, or with no curve, is side 0 and outside is side 1. The result is relative
    // to the player: 1 for the own side, 2 for the partner's. A player on side 1 gets 2 for a
    // point inside.
    const int32_t s = (m_separator && !m_separator->isInside(point)) ? 1 : 0;
    const int32_t own = cApp::m_gameState ? cApp::m_gameState->m_coopSide : 0;
    return s == own ? 1 : 2;
}

// Caches sideOf for each place so that sideAt needs no polygon test. Cells that are not places
// keep 0, meaning no side.
void cWorld::computeSides()
{
    if (!cApp::m_gameState)
        return;
    m_cellSides.assign(m_cellMask.size(), 0);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(m_columns);
            // The cell's top left corner is tested, not its centre, so a cell cut by the curve
            // belongs wholly to the side that holds that corner.
            if (m_cellMask[i])
                m_cellSides[i] = sideOf(getCellPosition(c, r));
        }
    // Kept parallel to m_extraPlaces, since sideAt uses one index for both.
    m_extraPlaceSides.resize(m_extraPlaces.size());
    for (size_t i = 0; i < m_extraPlaces.size(); ++i)
        m_extraPlaceSides[i] = sideOf(m_extraPlaces[i]);
}

int cWorld::getMissionCount() const
{
    // The state may lower the count through the reference; getMissionCountUncapped gives the plain
    // number of entries.
    if (!m_missions)
        return 0;
    int32_t count = static_cast<int32_t>(m_missions->getChildCount());
    if (cApp::m_gameState)
        cApp::m_gameState->capMissionCount(static_cast<uint32_t>(m_worldNumber), count);
    return count;
}

int cWorld::getMissionCountUncapped() const
{
    return m_missions ? static_cast<int>(m_missions->getChildCount()) : 0;
}

int cWorld::getNextWorldNumber() const
{
    // If the current number is not in the table the index is -1, so the search starts at the first
    // world. With the numbers {1, 300, 2} and current world 1, it passes over 300 and returns 2;
    // -1 means there is no further world.
    const int current = getWorldIndex(static_cast<uint32_t>(m_worldNumber));
    for (int i = current + 1; i < m_worldCount && i < static_cast<int>(m_worldNumbers.size()); ++i)
        if (!isSkippedWorld(m_worldNumbers[static_cast<size_t>(i)]))
            return static_cast<int>(m_worldNumbers[static_cast<size_t>(i)]);
    return -1;
}

std::string cWorld::getUnitsPath(const int& index) const
{
    // Clamps like getWorldNumber, and the path found may be empty for a world that is not in the
    // file.
    if (m_unitsPaths.empty())
        return std::string();
    const int last = static_cast<int>(m_unitsPaths.size()) - 1;
    return m_unitsPaths[static_cast<size_t>(std::clamp(index, 0, last))];
}

cPath* cWorld::getPath(int id) const
{
    // The first path with the id wins. The pointer stays owned by m_paths and is invalid once
    // another map clears the list.
    for (const auto& path : m_paths)
        if (path->m_id == id)
            return path.get();
    Platform::log("(EE) Path id %d not found.", id);
    return nullptr;
}

// ---- map queries -----------------------------------------------------------------------------

int cWorld::referenceWidth() const { return m_referenceWidth; }
int cWorld::referenceHeight() const { return m_referenceHeight; }

int cWorld::getColumnCount() const { return m_columns; }
int cWorld::getRowCount() const { return m_rows; }

// The drawn size, which can be larger than the reference size that the grid covers; 0 before a
// background is loaded.
int cWorld::getMapWidth() const { return m_background ? m_background->getDrawWidth() : 0; }
int cWorld::getMapHeight() const { return m_background ? m_background->getDrawHeight() : 0; }

// Gives the top left corner of the cell and does not check the range. With origin 100 and cell
// size 60, column 2 starts at 220.
Engine::cVector2 cWorld::getCellPosition(const int& column, const int& row) const
{
    return Engine::cVector2(m_originX + static_cast<float>(m_cellSize * column),
                            m_originY + static_cast<float>(m_cellSize * row));
}

int cWorld::getCellIndex(const Engine::cVector2& point) const
{
    // For callers that expect the point to be on the grid; findCellIndex does the same lookup
    // without the assertion.
    const int index = findCellIndex(point);
    // Off the grid is no cell at all, never cell (0, 0).
    ENGINE_SOFT_ASSERT(index >= 0, "Index not found.");
    return index;
}

int cWorld::findCellIndex(const Engine::cVector2& point) const
{
    const float dx = point.x - m_originX, dy = point.y - m_originY;
    const float w = static_cast<float>(m_columns * m_cellSize), h = static_cast<float>(m_rows * m_cellSize);
    // The bounds are tested before the casts, because a cast cuts towards zero and would put -0.5
    // in column 0. The right and bottom edges are outside.
    if (m_cellSize > 0 && dx >= 0 && dx < w && dy >= 0 && dy < h) {
        // With cells of 60 and 18 columns, an offset of (130, 65) gives column 2, row 1 and index
        // 2 + 18 = 20.
        const int c = static_cast<int>(dx / static_cast<float>(m_cellSize));
        const int r = static_cast<int>(dy / static_cast<float>(m_cellSize));
        const size_t index = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(m_columns);
        // Repeats the limit on whole numbers, in case the division rounds up at the far edge, and
        // protects reads of the mask.
        if (c < m_columns && r < m_rows && index < m_cellMask.size())
            return static_cast<int>(index);
    }
    return -1;
}

bool cWorld::isTowerPlace(const Engine::cVector2& point) const
{
    // An extra place covers a square of one cell around its centre, edges excluded: at x 200 with
    // cells of 60 it reaches from 170 to 230. These squares are tested before the grid, so a place
    // counts even where the mask forbids building.
    const float half = static_cast<float>(m_cellSize) / 2;
    for (const Engine::cVector2& place : m_extraPlaces)
        if (std::fabs(point.x - place.x) < half && std::fabs(point.y - place.y) < half)
            return true;
    if (m_cellSize <= 0 || m_cellMask.empty())
        return false;
    const int index = findCellIndex(point);
    return index >= 0 && m_cellMask[static_cast<size_t>(index)];
}

int32_t cWorld::sideAt(const Engine::cVector2& point) const
{
    // Searches in the same order as isTowerPlace, so an extra place lying over a grid cell answers
    // with its own side. Returns 1 for own, 2 for the partner and 0 where there is no place.
    const float half = static_cast<float>(m_cellSize) / 2;
    for (size_t i = 0; i < m_extraPlaces.size(); ++i) {
        const Engine::cVector2& place = m_extraPlaces[i];
        if (std::fabs(point.x - place.x) < half && std::fabs(point.y - place.y) < half)
            return i < m_extraPlaceSides.size() ? m_extraPlaceSides[i] : 0;
    }
    if (m_cellSides.empty() || m_cellSize <= 0)
        return 0;
    const int index = findCellIndex(point);
    if (index < 0 || static_cast<size_t>(index) >= m_cellSides.size())
        return 0;
    return m_cellSides[static_cast<size_t>(index)];
}

bool cWorld::isOwnSide(const Engine::cVector2& point) const
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return false;
    // Outside the co-operative mode the whole map is one's own, even off the grid. In that mode a
    // cell that is no place has side 0 and so is not own.
    if (state->m_gameMode != 2)
        return true;
    return sideAt(point) == 1;
}

void cWorld::snapToPlace(Engine::cVector2& point) const
{
    // Moves the point to the centre of the extra place or cell it lies in. Neither the mask nor
    // the grid limits are checked; isTowerPlace answers that question.
    const float half = static_cast<float>(m_cellSize) / 2;
    for (const Engine::cVector2& place : m_extraPlaces)
        if (std::fabs(point.x - place.x) < half && std::fabs(point.y - place.y) < half) {
            point = place;
            return;
        }
    if (m_cellSize <= 0)
        return;
    const float size = static_cast<float>(m_cellSize);
    const float centre = static_cast<float>(m_cellSize / 2);
    // With origin 100 and cells of 60, x 230 is 130 in, so column 2, and becomes 100 + 120 + 30 =
    // 250. Dropping the fraction works towards zero, so a point slightly left of the origin also
    // lands in column 0.
    point.x = m_originX + size * std::trunc((point.x - m_originX) / size) + centre;
    point.y = m_originY + size * std::trunc((point.y - m_originY) / size) + centre;
}

// ---- level hooks -----------------------------------------------------------------------------

bool cWorld::update(float dt)
{
    if (!m_missionManager)
        return false;
    // The manager moves first, so the bots act on the positions of this frame. The result says
    // whether the wave is finished.
    m_missionManager->update(dt);
    if (m_botsManager)
        m_botsManager->update(dt);
    return m_missionManager->isWaveFinished();
}

void cWorld::setGameOver(bool lost)
{
    // Passing false puts back plain white, so the same call also undoes the tint.
    const uint32_t color = lost ? m_gameOverColor : kOpaqueWhite;
    if (m_background)
        m_background->setColor(color);
    if (m_missionManager)
        m_missionManager->setColor(color);
}

uint32_t cWorld::placeColor(const Engine::cVector2& point) const
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return m_theirCellColor.toABGR();
    // In the co-operative mode a point without a side gets their colour too, since only side 1
    // counts as own.
    if (state->m_gameMode != 2 || sideAt(point) == 1)
        return m_ourCellColor.toABGR();
    return m_theirCellColor.toABGR();
}

void cWorld::setCellFrame(int frame)
{
    // The animation must exist; drawMap and drawPlaces both check that before they call.
    m_cellAnimation->setFrame(frame);
    // Choosing a frame restores the loaded size; trim it again.
    Engine::cRect rect;
    m_cellAnimation->getRect(rect);
    // A frame of 2 units or less is left alone, as trimming would leave nothing of it; one of 64
    // becomes 62.
    if (rect.right > 2 && rect.bottom > 2) {
        Engine::cRect base;
        base = rect;
        base.right -= 2;
        base.bottom -= 2;
        m_cellAnimation->setRect(base);
    }
}

void cWorld::drawMap()
{
    // Drawn first, so that cells and path marks lie on top of it.
    if (m_background)
        m_background->draw();
    if (m_cellAnimation && m_cellSize > 0) {
        for (int r = 0; r < m_rows; ++r)
            for (int c = 0; c < m_columns; ++c) {
                const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(m_columns);
                const bool place = i < m_cellMask.size() && m_cellMask[i];
                if (!m_showPlaces && !place)
                    continue;
                const Engine::cVector2 p = getCellPosition(c, r);
                // While places are shown, frame 0 marks a place and frame 1 a blocked cell;
                // otherwise only places are drawn, with frame 2.
                setCellFrame(m_showPlaces ? (place ? 0 : 1) : 2);
                m_cellAnimation->setColor(placeColor(p));
                m_cellAnimation->draw(p.x, p.y, 0.0f, m_cellScale, 0.0f);
                m_cellAnimation->setColor(kOpaqueWhite);
            }
    }
    if (m_pointSprite)
        for (const auto& path : m_paths)
            for (const Engine::cVector2& point : path->getBasePoints())
                m_pointSprite->draw(point.x, point.y);
}

void cWorld::drawPlaces()
{
    // The mission's objects are drawn before the early return, so they appear whether or not
    // places are shown, and extra places lie above them.
    if (m_missionManager)
        m_missionManager->draw();
    if (!m_showPlaces || m_extraPlaces.empty() || !m_cellAnimation)
        return;
    setCellFrame(0);
    // Extra places are stored by their centre while the picture is drawn from its corner, so half
    // a cell is taken off.
    const float half = static_cast<float>(m_cellSize / 2);
    for (const Engine::cVector2& place : m_extraPlaces) {
        // The frame is narrowed by one unit on each side for these draws only; the kept rectangle
        // has to be put back, or the next place would shrink further.
        Engine::cRect kept;
        m_cellAnimation->getRect(kept);
        Engine::cRect inset = kept;
        inset.left += 1;
        inset.top += 1;
        inset.right -= 1;
        inset.bottom -= 1;
        m_cellAnimation->setRect(inset);
        m_cellAnimation->setColor(placeColor(place));
        // Three draws on the same spot add up: under alpha blending, a half-opaque pixel ends up
        // 87.5 percent covered.
        for (int k = 0; k < 3; ++k)
            m_cellAnimation->draw(place.x - half, place.y - half, 0.0f, m_cellScale, 0.0f);
        m_cellAnimation->setColor(kOpaqueWhite);
        m_cellAnimation->setRect(kept);
    }
}

void cWorld::hitBase(int baseIndex)
{
    const cGameState* state = cApp::m_gameState;
    if (!m_missionManager || !state)
        return;
    // A mission without lives has none left to lose.
    const float ratio = m_lives > 0 ? static_cast<float>(state->getLives()) / static_cast<float>(m_lives) : 0.0f;
    m_missionManager->hitBase(ratio, baseIndex);
}

void cWorld::setLives(int lives)
{
    const cGameState* state = cApp::m_gameState;
    if (!m_missionManager)
        return;
    // The ratio comes from the argument, not from the state, and is not limited to 1: 25 lives on
    // a start of 20 give 1.25.
    const float ratio = m_lives > 0 ? static_cast<float>(lives) / static_cast<float>(m_lives) : 0.0f;
    // The difference to the state's count is what the bases show: 25 against 20 shows +5, and
    // equal counts show nothing. Without a state the two are equal.
    const int plain = state ? state->getLives() : lives;
    for (const auto& base : m_missionManager->getBases()) {
        base->setRatio(ratio);
        if (lives != plain)
            base->showDelta(lives - plain);
    }
}

void cWorld::startWave(int n)
{
    if (!m_missionManager)
        return;
    m_missionManager->startWave(n);
    // Asked after the start, so the answer reflects a manager that has already moved on to wave n;
    // kind 2 triggers the aircraft sound.
    if (m_missionManager->nextWaveHas(2)) {
        cGame* game = cGame::get();
        if (game && game->m_sounds)
            game->m_sounds->play(Engine::cString("wave_start_aircraft"));
    }
}

int cWorld::getWaveCount() const
{
    // Waves exist only once loadMission has made the manager; before that the count is 0.
    return m_missionManager ? static_cast<int>(m_missionManager->getWaveCount()) : 0;
}

int cWorld::getCurrentWave() const
{
    return m_missionManager ? m_missionManager->getCurrentWave() : 0;
}

bool cWorld::nextWaveHas(int kind) const
{
    return m_missionManager && m_missionManager->nextWaveHas(kind);
}

void cWorld::scaleCurrentWave(float health, float speed)
{
    // Leaves the colour out; the overload below passes one on as well. Both do nothing without a
    // mission.
    if (m_missionManager)
        m_missionManager->scaleCurrentWave(health, speed);
}

void cWorld::scaleCurrentWave(float health, float speed, uint32_t color)
{
    if (m_missionManager)
        m_missionManager->scaleCurrentWave(health, speed, color);
}

std::vector<Engine::cVector2> cWorld::getBasePositions() const
{
    // Returns copies of the bases' explosion points, so the list does not follow later changes; it
    // is empty before a mission is loaded.
    std::vector<Engine::cVector2> points;
    if (m_missionManager)
        for (const auto& base : m_missionManager->getBases())
            points.push_back(base->getExplosionPoint());
    return points;
}
