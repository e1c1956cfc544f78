#pragma once
// The tutorials of the first missions: nine kinds, each started at most
// once per run and never again once done. The done kinds are the mask
// "tutorial_already_shown" of the profile; a started mask keeps a kind
// from starting twice in one run.

#include "cVector2.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace Engine { class iXML; }

class cCountDown;
class cTowerBase;
class cTowerInfo;
class gfxAnimation2;
class gfxSprite;

class cTutorial {
public:
    enum eState { kWaiting = 0, kRunning = 1, kFinished = 2 };

    // The document is read by the constructors only.
    cTutorial(int type, const Engine::iXML* document) : m_type(type), m_document(document) {}
    virtual ~cTutorial() = default;
    virtual void draw() {}
    virtual void update(float dt) { (void)dt; }
    virtual bool isFinished() const { return m_state == kFinished; }

    int getType() const { return m_type; }
    int getState() const { return m_state; }
    // Once built a kind reads its document no more.
    void forgetDocument() { m_document = nullptr; }

protected:
    // The section of that name of the tutorial document; null without one.
    const Engine::iXML* section(const char* name) const;

    int m_type;
    const Engine::iXML* m_document;
    int m_state = kWaiting;
};

// Drags a ghost tower from the first tower slot to a pad until the first
// tower is built.
class cTutorialTowerDeployment : public cTutorial {
public:
    explicit cTutorialTowerDeployment(const Engine::iXML* document);
    ~cTutorialTowerDeployment() override;
    void draw() override;
    void update(float dt) override;

    int getStep() const { return m_step; }
    bool isVisible() const { return m_visible; }
    const Engine::cVector2& getGhostPosition() const { return m_ghost; }
    // The map target for a world number (the default one without an entry).
    Engine::cVector2 targetFor(uint32_t worldNumber) const;
    cTowerBase* getGhostTower() const { return m_ghostTower.get(); }

private:
    float m_speed = 50.0f;
    bool m_visible = true;
    Engine::cVector2 m_ghost;
    Engine::cVector2 m_start;
    Engine::cVector2 m_sourceDelta;
    Engine::cVector2 m_defaultTarget;
    std::map<uint32_t, Engine::cVector2> m_targets;
    std::unique_ptr<gfxAnimation2> m_pointer;
    std::unique_ptr<cTowerBase> m_ghostTower;
    std::unique_ptr<cCountDown> m_countDown;
    int m_step = 0;
};

// Blinks the pause button until the player unpauses.
class cTutorialUnpauseGame : public cTutorial {
public:
    explicit cTutorialUnpauseGame(const Engine::iXML* document) : cTutorial(1, document) {}
    void update(float dt) override;

private:
    bool m_paused = false;
};

// Drags the most experienced tower to the first hero slot while heroes
// are collected.
class cTutorialTowersManagement : public cTutorial {
public:
    explicit cTutorialTowersManagement(const Engine::iXML* document);
    ~cTutorialTowersManagement() override;
    void draw() override;
    void update(float dt) override;
    int getStep() const { return m_step; }

private:
    float m_speed = 50.0f;
    bool m_visible = true;
    Engine::cVector2 m_ghost;
    Engine::cVector2 m_start;
    Engine::cVector2 m_target;
    Engine::cVector2 m_targetDelta;
    std::unique_ptr<gfxAnimation2> m_pointer;
    std::unique_ptr<cCountDown> m_countDown;
    std::unique_ptr<cTowerBase> m_ghostTower;
    int m_step = 0;
};

class cTutorialShopButton : public cTutorial {
public:
    explicit cTutorialShopButton(const Engine::iXML* document) : cTutorial(3, document) {}
    void update(float dt) override;
};

// Created finished: counted done at the next update.
class cTutorialShopBuyUpgrade : public cTutorial {
public:
    explicit cTutorialShopBuyUpgrade(const Engine::iXML* document) : cTutorial(4, document) { m_state = kFinished; }
};

// Points at a tower ready to upgrade until it has been upgraded.
class cTutorialTowerUpgrade : public cTutorial {
public:
    explicit cTutorialTowerUpgrade(const Engine::iXML* document) : cTutorial(5, document) {}
    void update(float dt) override;
    void setTower(cTowerBase* tower, cTowerInfo* panel);
    void complete();
    cTowerBase* getTower() const { return m_tower; }

private:
    cTowerBase* m_tower = nullptr;
    cTowerInfo* m_panel = nullptr;
};

// Points at a damaged tower until it has been repaired.
class cTutorialTowerRepair : public cTutorial {
public:
    explicit cTutorialTowerRepair(const Engine::iXML* document) : cTutorial(6, document) {}
    ~cTutorialTowerRepair() override;
    void update(float dt) override;
    void setTower(cTowerBase* tower, cTowerInfo* panel);
    void complete();
    cTowerBase* getTower() const { return m_tower; }

private:
    cTowerBase* m_tower = nullptr;
    cTowerInfo* m_panel = nullptr;
};

// The new-packs notice behind its tool tip; a tap ends it.
class cTutorialNewPacks : public cTutorial {
public:
    explicit cTutorialNewPacks(const Engine::iXML* document);
    ~cTutorialNewPacks() override;
    void draw() override;
    void update(float dt) override;
    const Engine::cVector2& getToolTipPoint() const { return m_toolTipPoint; }

private:
    std::unique_ptr<gfxSprite> m_back;
    Engine::cVector2 m_toolTipPoint;
};

// Blinks the speed-up button until speed-up is on.
class cTutorialSpeedupGame : public cTutorial {
public:
    explicit cTutorialSpeedupGame(const Engine::iXML* document) : cTutorial(8, document) {}
    void update(float dt) override;
};

class cTutorialManager {
public:
    static constexpr const char* kFileName = "help/tutorial.xml";
    static constexpr int kTypeCount = 9;
    enum eType {
        TOWER_DEPLOYMENT = 0,
        UNPAUSE_GAME = 1,
        TOWERS_MANAGEMENT = 2,
        SHOP_BUTTON = 3,
        SHOP_BUY_UPGRADE = 4,
        TOWER_UPGRADE = 5,
        TOWER_REPAIR = 6,
        NEW_PACKS = 7,
        SPEEDUP_GAME = 8
    };

    cTutorialManager();
    virtual ~cTutorialManager();
    cTutorialManager(const cTutorialManager&) = delete;
    cTutorialManager& operator=(const cTutorialManager&) = delete;

    // Deletes the running tutorials; both masks from the profile.
    void loadState();
    // The done mask into the profile.
    void saveState() const;
    // The new tutorial, or null: without a game state, in co-op, when done
    // or started already, or for an unknown type.
    cTutorial* start(int type);
    // Type 7 goes before the first running type 0; others at the end.
    void add(std::unique_ptr<cTutorial> tutorial);
    bool isDone(int type) const { return (m_doneMask & bit(type)) != 0; }
    bool isStarted(int type) const { return (m_startedMask & bit(type)) != 0; }
    cTutorial* find(int type) const;
    // Clears the started bit and deletes a running one (done when finished).
    void finish(int type);
    // Upgrade and repair tutorials bound to the tower let go of it.
    void forgetTower(const cTowerBase* tower);
    void update(float dt);
    // Deletes the running tutorials; the masks stay.
    void clear();
    // Deletes the running tutorials when the screen size changed, then
    // draws the others.
    void draw();

    uint32_t getDoneMask() const { return m_doneMask; }
    uint32_t getStartedMask() const { return m_startedMask; }
    const std::list<std::unique_ptr<cTutorial>>& getRunning() const { return m_running; }

    // Older names of the done mask.
    bool isShown(int type) const { return isDone(type); }
    void markShown(int type) { m_doneMask |= bit(type); }
    void reload() { loadState(); }
    void save() const { saveState(); }
    uint32_t shownMask() const { return m_doneMask; }

    static uint32_t bit(int type) { return type >= 0 && type < 32 ? (1u << type) : 0u; }

private:
    static bool isActiveGame();
    std::list<std::unique_ptr<cTutorial>>::iterator dispose(std::list<std::unique_ptr<cTutorial>>::iterator at);
    uint32_t m_doneMask = 0;
    uint32_t m_startedMask = 0;
    std::list<std::unique_ptr<cTutorial>> m_running;
};
