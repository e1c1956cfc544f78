#pragma once
// The towers of a level: the living towers, the wrecks, the tower in the
// player's hand and the partner's tower waiting to be placed. Turns
// touches and the info panel's buttons into building, upgrading, repairing,
// selling and resurrecting, runs the towers' frame, draws them and writes
// the towers block of the resume file.

#include "state/iSerializable.h"

#include "cVector2.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class cFloatedTower;
class cGlow;
class cHealthBar;
class cHeroTowerProperties;
class cNode;
class cPanZoom;
class cTowerBase;
class cTowerInfo;
class cWorld;
class gfxSprite;
struct sShakeParameters;
namespace Engine { class iXML; }

// Told the former list index of a tower that left the living list.
class iTowerRemovedListener {
public:
    virtual ~iTowerRemovedListener() = default;
    virtual void onTowerRemoved(int index) = 0;
    virtual void draw() {}
};

class cTowersManager : public iSerializable {
public:
    static constexpr const char* kLookFile = "game/towers.xml";
    static constexpr const char* kTowersCBuiltKey = "towers_c_builded";
    // Caps of a towers block: towers per list and properties text length.
    static constexpr int32_t kMaxBlockTowers = 4096;
    static constexpr int kNotificationTowersC = 13;
    static constexpr int kNotificationTopTowers = 14;

    explicit cTowersManager(cWorld* world = nullptr, cPanZoom* camera = nullptr);
    ~cTowersManager() override;
    cTowersManager(const cTowersManager&) = delete;
    cTowersManager& operator=(const cTowersManager&) = delete;

    // ---- frame and drawing ----------------------------------------------------
    void update(float dt);
    // Living towers' bases (the panel's last, after its range), then wrecks.
    void draw();
    // Layers 0 to 3 of every living tower, one layer after the other.
    void drawLayers();
    void drawBars();
    void drawHand();
    void drawPanel();

    // ---- list operations --------------------------------------------------------
    // Appends a ready-built living tower; answers it.
    cTowerBase* addTower(std::unique_ptr<cTowerBase> tower);
    cTowerBase* findTower(const Engine::cVector2& position, float margin) const;
    cTowerBase* findDeadTower(const Engine::cVector2& position, float margin) const;
    bool isPlaceFree(const Engine::cVector2& position, const cTowerBase* ignored) const;
    bool removeTower(cTowerBase* tower);
    // Moves the tower to the wrecks; answers the list position after it.
    std::list<std::unique_ptr<cTowerBase>>::iterator killTower(cTowerBase* tower);
    void resurrectTower(cTowerBase* tower);
    void cureTower(cTowerBase* tower);
    void setAutoRepair(const bool& on, const bool& ownSide);
    void setHighlightDead(bool on);
    std::unique_ptr<cTowerBase> createTower(int kind, const cNode* node, const Engine::cVector2* position) const;
    void rebuildNodes();
    void removeTowersAt(const std::vector<Engine::cVector2>& points);
    void resurrectAll();
    std::vector<Engine::cVector2> getWreckAndDamagedPoints() const;
    std::vector<Engine::cVector2> getTowerPoints() const;
    void shakeTowers(const int& count, const sShakeParameters& parameters);
    void setAmenities(iTowerRemovedListener* listener) { m_amenities = listener; }
    void setHazards(iTowerRemovedListener* listener) { m_hazards = listener; }
    cTowerBase* getSelected() const;
    void clear();

    // ---- building and upgrades ----------------------------------------------------
    // A new tower of that kind in hand (placements 1 to 4) or waiting as the
    // partner's (5).
    void addTower(int kind, int placement, const Engine::cVector2& position);
    cTowerBase* upgradeTower(cTowerBase* tower, const bool& left);
    void sellSelected();
    void upgradeWithStars();
    void buyPendingTower(int placement, int heroSlot, int stars, int money);
    void cancelPendingTower();
    void swapHeroTower(cTowerBase* tower, const cHeroTowerProperties& properties);
    void handMove(bool down, const Engine::cVector2& point, float dt);
    void handDrop(bool down, const Engine::cVector2& point, float dt);
    void dropFailed(std::unique_ptr<cTowerBase> tower, const Engine::cVector2& point, int placement, int heroSlot);
    // Appends the tower inactive at the snapped point; answers the missing stars.
    int placePending(std::unique_ptr<cTowerBase> tower, int placement);
    void placePartnerTower();
    void finishPendingTower(int placement, int heroSlot, cTowerBase* tower);
    void upgradeByPanel(cTowerBase* tower, bool left, bool normal);
    void repairSelected(cTowerBase* tower);
    void resurrectSelected();
    void dropHand();
    // Panel button ids as the update acts on them.
    void onPanelButton(int id);

    // ---- the partner's commands ------------------------------------------------------
    // One operation per received command; each acts only on what may be the
    // partner's (a kind of the tree, a free tower place of the partner's
    // side, a tower or wreck standing there) and logs a refusal.
    bool partnerTowerAdded(int kind, const Engine::cVector2& at);
    bool partnerTowerSold(const Engine::cVector2& at);
    bool partnerTowerCured(const Engine::cVector2& at);
    bool partnerTowerKilled(const Engine::cVector2& at);
    bool partnerTowerResurrected(const Engine::cVector2& at);
    bool partnerTowerUpgraded(const Engine::cVector2& at, bool left);

    // One star per 10 missing money, rounded up; 0 when nothing is missing.
    static int missingStars(int price, int money);
    // Valid drop point: a tower place, free, on the player's side.
    bool isValidDrop(const Engine::cVector2& point) const;

    // ---- towers block ------------------------------------------------------------------
    void save(Engine::iFile* file) override;
    void load(Engine::iFile* file) override { loadBlock(file); }
    // False on a damaged block (what was read so far stays listed).
    bool loadBlock(Engine::iFile* file);

    const std::list<std::unique_ptr<cTowerBase>>& getTowers() const { return m_towers; }
    const std::list<std::unique_ptr<cTowerBase>>& getDestroyed() const { return m_destroyed; }
    cTowerInfo* getInfo() const { return m_info.get(); }
    cFloatedTower* getHand() const { return m_hand.get(); }
    cFloatedTower* getPartnerHand() const { return m_partnerHand.get(); }
    cHealthBar* getHealthBar() const { return m_healthBar.get(); }
    cTowerBase* getPendingTower() const { return m_pendingTower; }
    // How the pending tower was dropped (cFloatedTower placements).
    int getPendingPlacement() const { return m_pendingPlacement; }
    // The hero slot a pending tower was dragged from (0 for none).
    int getPendingHeroSlot() const { return m_pendingHeroSlot; }
    cTowerBase* getPendingUpgradeTower() const { return m_pendingUpgradeTower; }
    cTowerBase* getSelectedDead() const { return m_selectedDead; }
    bool isHighlightDead() const { return m_highlightDead; }
    bool isAutoRepair() const { return m_autoRepair; }
    bool isInputTaken() const { return m_inputTaken; }
    int32_t getTowersBuilt() const { return m_towersBuilt; }
    int32_t getTopTowers() const { return m_topTowers; }
    int32_t getTowersCBuilt() const { return m_towersCBuilt; }
    float getMaxTestRadiusSquared() const { return m_maxTestRadiusSquared; }

    bool m_collectionChanged = false;
    void setSelectedDead(cTowerBase* tower) { m_selectedDead = tower; }

private:
    using tList = std::list<std::unique_ptr<cTowerBase>>;

    static bool isTopTower(const cTowerBase& tower);
    // The partner's tower standing at the point, else null (logged).
    cTowerBase* partnerTowerAt(const char* command, const Engine::cVector2& at) const;
    bool isOwn(const cTowerBase& tower) const;
    // Every pointer that names the tower lets go of it.
    void forget(const cTowerBase* tower);
    // Deletes a tower that is in no list.
    void discard(std::unique_ptr<cTowerBase> tower);
    void place(cTowerBase& tower, Engine::cVector2& at);
    void removeWreckAt(const Engine::cVector2& at);
    void countBuilt(const cTowerBase& tower);
    void notifyRemoved(int index);
    const cNode* nodeAlong(int kind, const cHeroTowerProperties& properties) const;
    std::unique_ptr<cTowerBase> buildFromProperties(const cHeroTowerProperties& properties) const;
    void applyHeroSlot(cTowerBase& tower, int slot);
    // Tutorials 6 (repair) and 5 (upgrade) for a tower that calls for them;
    // a started one pauses the level.
    void startTutorials(cTowerBase& tower);
    void pauseForTutorial();
    bool readRecord(Engine::iFile* file, tList& into);

    cWorld* m_world = nullptr;
    cPanZoom* m_camera = nullptr;
    bool m_closing = false;
    bool m_inputTaken = false;
    bool m_autoRepair = false;
    bool m_highlightDead = false;
    int32_t m_towersBuilt = 0;
    int32_t m_topTowers = 0;
    int32_t m_towersCBuilt = 0;
    float m_maxTestRadiusSquared = 35.0f * 35.0f;
    // A private copy: holders of the shared one may drop it.
    std::unique_ptr<Engine::iXML> m_look;
    tList m_towers;
    tList m_destroyed;
    cTowerBase* m_selectedDead = nullptr;
    std::unique_ptr<cTowerInfo> m_info;
    std::unique_ptr<cHealthBar> m_healthBar;
    std::unique_ptr<cFloatedTower> m_hand;
    std::unique_ptr<cFloatedTower> m_partnerHand;
    std::unique_ptr<gfxSprite> m_deadSprite;
    std::unique_ptr<cGlow> m_deadGlow;
    cTowerBase* m_pendingUpgradeTower = nullptr;
    bool m_pendingUpgradeBranch = false;
    bool m_payWithStars = false;
    // The tower placed inactive while its star offer is open.
    cTowerBase* m_pendingTower = nullptr;
    int m_pendingPlacement = 0;
    int m_pendingHeroSlot = 0;
    iTowerRemovedListener* m_amenities = nullptr;
    iTowerRemovedListener* m_hazards = nullptr;
};
