/*
 * Plays the partner when the session is in bot mode, or takes over once the link is lost. Each
 * frame does one step by priority: a pending cure, then a wait for money, then the current
 * operation, and if there is none a new one is drawn at random. An operation that lacks money
 * stays alive beside the wait, so that it can be completed when the sum is reached. All steps read
 * their timings from the one tuning document held here.
 */
#include "cBotsManager.h"

#include "cBotMoneyCollecting.h"
#include "cBotTowerAdding.h"
#include "cBotTowerCuring.h"
#include "cBotTowerUpgrading.h"
#include "cBotsStore.h"
#include "cSessionState.h"
#include "iCloudMessaging.h"

#include "game/cGame.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

#include "EngineAssert.h"
#include "Platform.h"
#include "Random.h"
#include "cXML.h"
#include "iFileManager.h"

namespace {

const char* const kSource = "src/game/cooperation/bots_manager";
// The link's state once the connection is gone.
constexpr int kLinkDisconnected = 8;

bool linkLost()
{
    // No holder or no link object counts as not lost, so neither starts a takeover.
    CloudMessagingHolder* holder = cApp::getCloudMessaging();
    return holder && *holder && (*holder)->getState() == kLinkDisconnected;
}

} // namespace

cBotsManager::cBotsManager(cMissionManager* missions) : m_missions(missions)
{
    if (const Cooperation::cSessionState* session = Cooperation::cSessionState::get())
        if (session->getBotMode() == 1) {
            Platform::log("(II) [bot] mode: the bot plays the partner from the start");
            chooseBot();
        }
    // Without a loadable file m_document stays null; the operations' reads then give 0, and their
    // waits have no length.
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (files && files->exists(Engine::cString(kTuningFile))) {
        auto document = std::make_unique<Engine::cXML>(Engine::cString(kTuningFile));
        if (document->isLoaded())
            m_document = std::move(document);
    }
}

cBotsManager::~cBotsManager()
{
    m_collecting.reset();
    m_curing.reset();
    m_operation.reset();
}

void cBotsManager::chooseBot()
{
    cBotsStore* store = cBotsStore::m_this;
    cFriendInfo chosen;
    // The record serves only the log here; without an identity the bot plays all the same.
    if (store && store->chooseBot(&chosen))
        Platform::log("(II) [bot] mode: partner %s (%s)", chosen.m_name.c_str(), chosen.m_id.c_str());
    else
        Platform::log("(II) [bot] mode: every bot has played; no identity");
}

void cBotsManager::update(float dt)
{
    Cooperation::cSessionState* session = Cooperation::cSessionState::get();
    cGameState* state = cApp::m_gameState;
    cGame* game = cGame::get();
    if (!session || !state || !game)
        return;

    if (session->getBotMode() != 1) {
        if (!linkLost())
            return;
        // Set before anything else, so that the takeover runs once: later frames skip this block.
        session->setBotMode(1);
        Platform::log("(II) [bot] mode: the link lost the partner, the bot plays on");
        chooseBot();
        // Lifts a pause that stood when the link went, so the level runs on with the bot.
        if (state->m_paused) {
            game->setPaused(false);
            game->resumeSpeedUp();
        }
    }

    // A pending cure comes first and abandons whatever else was going on.
    if (m_curing && m_curing->isFinished())
        m_curing.reset();
    if (m_curing) {
        m_curing->update(dt);
        m_collecting.reset();
        m_operation.reset();
        return;
    }
    // The constructor only checks the towers, and this frame goes on with its other work. The next
    // frame either drops the finished check or carries out the cure.
    m_curing = std::make_unique<cBotTowerCuring>(m_document.get());

    if (m_collecting) {
        m_collecting->update(dt);
        if (!m_collecting->isFinished())
            return;
        if (m_collecting->getState() == cBotMoneyCollecting::REACHED) {
            if (m_operation) {
                // The operation is still in NO_MONEY; completing it directly skips its delay and
                // appearing time.
                m_operation->completeNow();
                m_operation.reset();
            }
        } else if (m_type == ADDING) {
            // Timed out: a forced choice takes what the money covers.
            m_operation = std::make_unique<cBotTowerAdding>(m_document.get(), true, m_missions);
        } else if (m_type != UPGRADING) {
            Engine::softAssert("Invalid operation type.", kSource, 135);
        }
        // An upgrade that timed out is still in m_operation with NO_MONEY, so a later frame starts
        // another wait for the same sum.
        m_collecting.reset();
        return;
    }

    if (!m_operation) {
        m_type = Engine::randomInt(0, 2);
        if (m_type == ADDING)
            m_operation = std::make_unique<cBotTowerAdding>(m_document.get(), false, m_missions);
        else if (m_type == UPGRADING)
            m_operation = std::make_unique<cBotTowerUpgrading>(m_document.get());
        else
            Engine::softAssert("Invalid operation type.", kSource, 186);
        // The new operation is first looked at on a later frame, even if its constructor has
        // already finished it.
        return;
    }

    if (!m_operation->isFinished()) {
        m_operation->update(dt);
        return;
    }
    if (m_operation->getState() == cBotTowerOperation::DONE) {
        m_operation.reset();
        return;
    }
    Platform::log("(II) [bot] collect %d for kind %d money %d", m_operation->getRequiredMoney(),
                  m_operation->getTowerType(), state->getMoney(true));
    // Only NO_MONEY gets here. An adding that wants kind 3 and 170 starts a wait for 170 with the
    // time-out of "tower_d".
    m_collecting = std::make_unique<cBotMoneyCollecting>(m_document.get(), m_operation->getRequiredMoney(),
                                                         m_operation->getTowerType());
}
