#pragma once
// The worlds of the game and the map of the running level.
//
// As static members, the program-wide world tables that menus, the game
// state and the effects read without a level: the world number of each world
// index, the holiday number (seasonal variants of effects), the weather name
// of each world and the cached mission icons.
//
// As an object, one selected world and one loaded mission of it: the
// background picture, the grid of cells with its mask of tower places, extra
// tower places, the two sides of a co-operative map, the enemy paths, the
// start and finish money, the lives and the mission manager. Mission points
// are authored in a 1024 x 768 frame; a larger background is centred on it.

#include "state/iSerializable.h"

#include "cArray.h"
#include "cColor.h"
#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cGameState;
class cMissionManager;
class cPath;
class cSeparator;
class gfxAnimation2;
class gfxSprite;
namespace Engine {
class cSound;
class iXML;
}

class cWorld : public iSerializable {
public:
    static constexpr const char* kWorldsFile = "game/worlds.xml";
    // The lives of a mission whose "lives" is absent or refused.
    static constexpr int32_t kDefaultLives = 20;

    struct sMissionIconConfig {
        std::shared_ptr<gfxAnimation2> icon;   // null without "mission_icon"
        bool need_show_index = false;
        uint32_t button_anchor = 0;
        Engine::cString next_mission_marker;
        Engine::cVector2 icons_padding{0, 0};
    };

    // ---- world tables ------------------------------------------------------------

    // Builds the tables from "game/worlds.xml" and the game configuration:
    // as many worlds as both name, world numbers from the configuration.
    // Does nothing without the file or its "worlds" element.
    static void loadWorldsInfo(const cGameState* state);
    // A data document of its own (the worlds and mission files), null when
    // it is missing or does not parse; a copy in the documents folder that
    // does not parse is skipped for the packed file.
    static std::unique_ptr<Engine::iXML> openDocument(const Engine::cString& name);
    // The child of "worlds" whose "world_number" is that of the index (an
    // index past the end takes the last world); null when none matches.
    static const Engine::iXML* getWorldXml(const Engine::iXML* document, const int& index);
    // The number of that index (past the end: the last one); 0 without worlds.
    static uint32_t getWorldNumber(const int& index);
    // The first index with that number; -1 when none.
    static int getWorldIndex(const uint32_t& number);
    // The "holiday_world" number of that world; an index past the last world
    // gives the last world's value; 0 without worlds.
    static int getHolidayWorld(int index);
    // Empty past the end.
    static std::string getWeatherName(int index);
    static int getWorldCount() { return m_worldCount; }
    // The missions of every world but 300 and 400.
    static int getTotalMissionCount();
    // A new configuration from the mission's "mission_icon" (empty when the
    // world, its mission file or the mission is missing), kept in the cache.
    static std::shared_ptr<sMissionIconConfig> getMissionIconConfig(const int& worldIndex, const int& missionIndex);
    static void clearMissionIconConfigs();

    static int m_worldCount;
    // One entry per configured world, in world order.
    static std::vector<uint32_t> m_worldNumbers;
    static std::vector<int> m_holidayWorlds;
    static std::vector<std::string> m_weatherNames;
    static std::vector<std::shared_ptr<sMissionIconConfig>> m_missionIcons;

    // ---- the world object --------------------------------------------------------

    // Reads "game/worlds.xml": the colours, the cell picture and size, the
    // path point picture and the units file of every world.
    cWorld();
    ~cWorld() override;
    cWorld(const cWorld&) = delete;
    cWorld& operator=(const cWorld&) = delete;

    // The mission manager's block.
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override;

    // Selects a world and reads its mission file; false for an index at or
    // past the world count. Without force a world already selected is kept.
    bool setWorld(int index, bool force);
    // Reads the game state's last world's mission file afresh.
    bool reloadWorld();
    // Builds the mission of that index; false without a game state, a mission
    // file or such a mission.
    bool loadMission(int index);

    int getMissionCount() const;
    int getMissionCountUncapped() const;
    // The world after this one, past every 300 and 400 that follow; -1 when none.
    int getNextWorldNumber() const;
    // The units file of that world (index clamped); empty without worlds.
    std::string getUnitsPath(const int& index) const;
    // The selected world's mission file, as its world element names it.
    const std::string& getMissionFileName() const { return m_missionsName; }
    int32_t getStartMoney(bool partner) const { return partner ? m_partnerStartMoney : m_ownStartMoney; }
    // Null, with a logged error, for an unknown id.
    cPath* getPath(int id) const;
    const std::vector<std::unique_ptr<cPath>>& getPaths() const { return m_paths; }

    // ---- map queries (map coordinates) ----------------------------------------------

    int getColumnCount() const;
    int getRowCount() const;
    int getMapWidth() const;
    int getMapHeight() const;
    Engine::cVector2 getCellPosition(const int& column, const int& row) const;
    // The cell under the point; -1 when it lies outside the grid.
    int getCellIndex(const Engine::cVector2& point) const;
    // The same without the soft assertion: -1 off the grid.
    int findCellIndex(const Engine::cVector2& point) const;
    bool isTowerPlace(const Engine::cVector2& point) const;
    bool isOwnSide(const Engine::cVector2& point) const;
    // Onto the extra place within half a cell, else onto the centre of its cell.
    void snapToPlace(Engine::cVector2& point) const;
    const std::vector<Engine::cVector2>& getExtraPlaces() const { return m_extraPlaces; }

    // ---- level hooks -----------------------------------------------------------------

    // Runs the mission manager; true once the running wave spawned everything.
    bool update(float dt);
    // Starts wave n; "wave_start_aircraft" when the wave after it holds aircraft.
    void startWave(int n);
    int getWaveCount() const;
    int getCurrentWave() const;
    bool nextWaveHas(int kind) const;
    void scaleCurrentWave(float health, float speed);
    void scaleCurrentWave(float health, float speed, uint32_t color);
    // The explosion point of every base, in base order.
    std::vector<Engine::cVector2> getBasePositions() const;
    void setGameOver(bool lost);
    // A unit got through to the base of that index.
    void hitBase(int baseIndex);
    // Every base shows the new lives; a change of lives rises over each.
    void setLives(int lives);
    // Background, cells and path points.
    void drawMap();
    // Mission objects and effects, then the extra places while places are shown.
    void drawPlaces();

    int32_t getWorldNumberSelected() const { return m_worldNumber; }
    int32_t getWorldIndexSelected() const { return m_worldIndex; }
    int32_t getLives() const { return m_lives; }
    int32_t getMissionsToOpenNextWorld() const { return m_missionsToOpenNextWorld; }
    const cArray<int32_t, 3>& getFinishMoney() const { return m_finishMoney; }
    const Engine::cVector2& getMapOffset() const { return m_mapOffset; }
    Engine::cVector2 getGridOrigin() const { return Engine::cVector2(m_originX, m_originY); }
    int32_t getCellSize() const { return m_cellSize; }
    float getCellScale() const { return m_cellScale; }
    const std::vector<bool>& getCellMask() const { return m_cellMask; }
    const std::vector<int32_t>& getCellSides() const { return m_cellSides; }
    const std::vector<int32_t>& getExtraPlaceSides() const { return m_extraPlaceSides; }
    const cSeparator* getSeparator() const { return m_separator.get(); }
    cMissionManager* getMissionManager() const { return m_missionManager.get(); }
    gfxSprite* getBackground() const { return m_background.get(); }
    const Engine::cWString& getTitle() const { return m_title; }
    uint32_t getGameOverColor() const { return m_gameOverColor; }
    float getCooperationBonus() const { return m_cooperationBonus; }

    // Drawn by the towers manager while a tower is being placed.
    bool m_showPlaces = false;

private:
    void loadSeparator(const Engine::iXML* background);
    void computeSides();
    // 1 own side, 2 partner's side.
    int32_t sideOf(const Engine::cVector2& point) const;
    // The side of the extra place within half a cell, else of the cell; 0: none.
    int32_t sideAt(const Engine::cVector2& point) const;
    // The colour of a place by the side rule.
    uint32_t placeColor(const Engine::cVector2& point) const;
    // Picks a frame of the cell picture, trimmed as at load.
    void setCellFrame(int frame);
    int referenceWidth() const;
    int referenceHeight() const;

    int32_t m_worldNumber = -1;
    int32_t m_worldIndex = -1;
    std::unique_ptr<Engine::iXML> m_worlds;
    std::unique_ptr<Engine::iXML> m_missions;
    std::string m_missionsName;
    uint32_t m_gameOverColor = 0xFFFFFFFFu;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int32_t m_cellSize = 0;
    float m_cellScale = 0;
    int32_t m_lives = 0;
    int32_t m_missionsToOpenNextWorld = -1;
    cArray<int32_t, 3> m_finishMoney;
    int32_t m_ownStartMoney = 0;
    int32_t m_partnerStartMoney = 0;
    std::vector<std::string> m_unitsPaths;
    std::unique_ptr<gfxSprite> m_background;
    std::unique_ptr<cMissionManager> m_missionManager;
    std::vector<Engine::cVector2> m_extraPlaces;
    std::vector<int32_t> m_extraPlaceSides;
    std::unique_ptr<gfxSprite> m_pointSprite;
    std::unique_ptr<gfxAnimation2> m_cellAnimation;
    float m_originX = 0;
    float m_originY = 0;
    std::vector<bool> m_cellMask;
    std::vector<int32_t> m_cellSides;
    std::vector<std::unique_ptr<cPath>> m_paths;
    std::unique_ptr<cSeparator> m_separator;
    Engine::cWString m_title;
    std::unique_ptr<Engine::cSound> m_missionSound;
    Engine::cColor m_ourCellColor{150, 255, 150, 255};
    Engine::cColor m_theirCellColor{0, 0, 0, 0};
    float m_cooperationBonus = 0;
    // The 1024 x 768 frame the mission points are authored in (the "graphics"
    // constants), else the background's drawn size.
    int32_t m_referenceWidth = 1024;
    int32_t m_referenceHeight = 768;
    Engine::cVector2 m_mapOffset{0, 0};
};
