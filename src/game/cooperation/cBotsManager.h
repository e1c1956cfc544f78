#pragma once
// The bot partner of a co-op level. It waits while a human partner plays;
// once the session is in bot mode (the search timed out, or the link lost
// the partner during the level) it plays the partner's side: it repairs a
// tower that fell below the threshold, otherwise builds or upgrades one
// tower at a time and, when the partner's money is short, waits for it.
// Tuning: "game/cooperation.xml".

#include <memory>

namespace Engine { class iXML; }
class cBotMoneyCollecting;
class cBotTowerCuring;
class cBotTowerOperation;
class cMissionManager;

class cBotsManager {
public:
    static constexpr const char* kTuningFile = "game/cooperation.xml";
    enum eOperation { ADDING = 0, UPGRADING = 1 };

    // In bot mode already: a bot identity is chosen at once.
    explicit cBotsManager(cMissionManager* missions);
    ~cBotsManager();

    cBotsManager(const cBotsManager&) = delete;
    cBotsManager& operator=(const cBotsManager&) = delete;

    void update(float dt);

    cBotTowerOperation* getOperation() const { return m_operation.get(); }
    cBotTowerCuring* getCuring() const { return m_curing.get(); }
    cBotMoneyCollecting* getCollecting() const { return m_collecting.get(); }
    int getOperationType() const { return m_type; }
    const Engine::iXML* getDocument() const { return m_document.get(); }

private:
    // Marks a random unused bot as the partner.
    static void chooseBot();

    cMissionManager* m_missions = nullptr;
    std::unique_ptr<cBotTowerOperation> m_operation;
    std::unique_ptr<cBotTowerCuring> m_curing;
    std::unique_ptr<cBotMoneyCollecting> m_collecting;
    std::unique_ptr<Engine::iXML> m_document;
    int m_type = ADDING;
};
