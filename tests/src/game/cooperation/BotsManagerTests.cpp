// The bot partner over a real co-op level: world 100's mission 0 split by a
// separator at x 512 (the right half the player's, the left the bot's), the
// pack's four-kind tower tree and standing units of kinds 0, 1 and 2.

#include "src/game/units/UnitsFixture.h"

#include "game/cooperation/cBotMoneyCollecting.h"
#include "game/cooperation/cBotTowerAdding.h"
#include "game/cooperation/cBotTowerCuring.h"
#include "game/cooperation/cBotTowerUpgrading.h"
#include "game/cooperation/cBotsDelegate.h"
#include "game/cooperation/cBotsList.h"
#include "game/cooperation/cBotsManager.h"
#include "game/cooperation/cBotsStore.h"
#include "game/cooperation/cSessionState.h"
#include "game/cooperation/iCloudMessaging.h"
#include "game/towers/cNode.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"
#include "system/drawing/gfxRenderer.h"
#include "system/widgets/guiManager.h"

#include "cXML.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Engine::cVector2;
using namespace units_test;

// A link whose state the test sets.
class cStateLink : public iCloudMessaging {
public:
    // Keeps a reference, not a copy: a test moves the link to another state in mid-level by
    // assigning to its own int.
    explicit cStateLink(int& state) : m_state(state) {}
    void connect() override {}
    void disconnect() override {}
    void createGame() override {}
    void joinRandomGame() override {}
    // Every request is reported as not sent, so a level on this link gets no delivery through it.
    bool send(const iRequestCommand&) override { return false; }
    void emptyHook() override {}
    void update(float*) override {}
    int getState() const override { return m_state; }

private:
    int& m_state;
};

// Tuning with short waits, so that the flows are seen in a few seconds.
const char* const kQuickTuning = "<cooperation speedup=\"2\">"
                                 "<adding_by_bot timeout=\"0\" appearing_time=\"0\" simple_towers=\"0\"/>"
                                 "<upgrading_by_bot timeout=\"0\" appearing_time=\"0\"/>"
                                 "<cure_by_bot threshold_for_cure=\"50\" timeout=\"3\" cure_time=\"1\"/>"
                                 "<collecting_by_bot><tower_a timeout=\"1\"/><tower_b timeout=\"1\"/>"
                                 "<tower_c timeout=\"1\"/><tower_d timeout=\"1\"/></collecting_by_bot>"
                                 "</cooperation>";

// SetUp only prepares the mission file; each test then calls startCoop with its own tuning, which
// builds the state, the session, the tower tree and the level. The helpers below assume that
// startCoop has run, since they go through game, m_tree and the lists of places.
class BotPartner : public UnitsLevel {
protected:
    void SetUp() override
    {
        // The size is set ahead of the base set-up, so that the set-up already works with 1024 x
        // 768.
        m_width = 1024;
        m_height = 768;
        UnitsLevel::SetUp();
        std::ifstream pack(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_100.xml");
        std::stringstream text;
        text << pack.rdbuf();
        std::string missions = text.str();
        const size_t background = missions.find("<background");
        // The insertion point is computed from this position, so without a background element
        // there would be no sensible place for the separator.
        ASSERT_NE(background, std::string::npos);
        // Goes right behind the closing bracket of the background tag. The line runs down x 512
        // from above the map to far below it, then off to the right, which puts the right half on
        // the player's side.
        missions.insert(missions.find('>', background) + 1,
                        "<separator><a point=\"512,-100\"/><a point=\"512,2000\"/><a point=\"5000,2000\"/></separator>");
        // The changed text goes to the documents folder of the test; the pack's own file is only
        // read.
        folders.writeDocumentsFile("game/missions/world_100.xml", missions);
    }

    void TearDown() override
    {
        // The level goes first, while the session, the bots list and the tree it was started with
        // still exist.
        game.reset();
        m_session.reset();
        cApp::m_cloudMessaging = std::move(m_savedLink);
        cApp::m_botsList.reset();
        // cApp holds only a raw pointer to the tree, which the fixture owns, so the pointer is
        // cleared before the tree is freed.
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        UnitsLevel::TearDown();
    }

    // The co-op level with the tuning given ("" keeps the pack's), the
    // session in bot mode or not and the link, when given, in that state.
    void startCoop(const std::string& tuning, bool botMode, int* linkState = nullptr)
    {
        if (!tuning.empty())
            folders.writeDocumentsFile("game/cooperation.xml", tuning);
        // Unit types 0, 1 and 6 carry kinds 0, 1 and 2. Speed 0 keeps them where a test puts them.
        cGameState& state = makeState(unitsFile(
            unit("soldier", 0, "kind=\"0\" speed=\"0\" health=\"1000\" self_radius=\"10\"") +
            unit("truck", 1, "kind=\"1\" speed=\"0\" health=\"1000\" self_radius=\"10\"") +
            unit("fighter", 6, "kind=\"2\" speed=\"0\" health=\"1000\" self_radius=\"10\"")));
        state.m_gameMode = 2;
        state.m_coopSide = 0;
        cApp::m_botsList = std::make_unique<cBotsList>(std::make_unique<cBotsDelegate>());
        state.bots().reset();
        // The link is moved out even when the test gives none, so such a level runs with no link
        // at all. TearDown moves the saved one back.
        m_savedLink = std::move(cApp::m_cloudMessaging);
        if (linkState)
            cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<cStateLink>(*linkState));
        m_session = std::make_unique<Cooperation::cSessionState>();
        m_session->setBotMode(botMode);
        m_tree = std::make_unique<cTowersHierarchy>(false);
        // Must be set before startLevel, and m_tree has to stay alive for as long as the level
        // does.
        cApp::m_towersHierarchy = m_tree.get();
        ASSERT_EQ(m_tree->getKindCount(), 4u);
        // Every level open and ready to upgrade at once.
        const std::function<void(cNode*)> open = [&open](cNode* n) {
            n->setShopLevel(3);
            n->m_experience = {0, 0, 0};
            // A node has two child slots, either of which may be empty; the recursion ends where
            // both are.
            for (unsigned b = 0; b < 2; ++b)
                if (n->getChild(b))
                    open(n->getChild(b));
        };
        for (unsigned k = 0; k < m_tree->getKindCount(); ++k)
            open(m_tree->getNode(k));
        // Comes after the mode, the bots list, the session and the tree are in place, because the
        // level chooses the bot's identity as it loads.
        startLevel();
        ASSERT_NE(game->getWorld()->getSeparator(), nullptr);
        findPlaces();
        // These minimums cover the places the tests index directly and the four towers the bot has
        // to build in the first test.
        ASSERT_GE(m_own.size(), 3u);
        ASSERT_GE(m_partner.size(), 4u);
        // The flag picks the purse: false is the player's, true the partner's. Each test sets the
        // partner's money itself.
        gs().setMoney(1000, false);
    }

    // Sorts the tower places into m_own and m_partner, scanning column by column, so an index such
    // as m_partner[0] means the same place in each test on this map.
    void findPlaces()
    {
        cWorld* world = game->getWorld();
        for (int column = 0; column < world->getColumnCount(); ++column)
            for (int row = 0; row < world->getRowCount(); ++row) {
                cVector2 p = world->getCellPosition(column, row);
                if (!world->isTowerPlace(p))
                    continue;
                // Snaps p itself to the place, and the side is decided from the snapped position,
                // so the stored points are those where towers really stand.
                world->snapToPlace(p);
                (world->isOwnSide(p) ? m_own : m_partner).push_back(p);
            }
    }

    cGameState& gs() { return *cApp::m_gameState; }
    cTowersManager& towers() { return *game->getTowersManager(); }
    cBotsManager& bots() { return *game->getWorld()->getBotsManager(); }
    int partnerMoney() { return gs().getMoney(true); }
    // The first-level price of the kind's root node, which is what a new build costs.
    int price(int kind) { return m_tree->getNode(static_cast<unsigned>(kind))->getPrice(0); }

    // The next operation the manager draws is that type (0 adding, 1 upgrading).
    static void nextDraw(int type)
    {
        // Searches for a seed whose first rand() has the wanted parity, because the sequence for a
        // given seed differs between C libraries.
        unsigned seed = 1;
        for (;; ++seed) {
            std::srand(seed);
            if (std::rand() % 2 == type)
                break;
        }
        // The trial above used up the first value, so the seed is set again. The manager's draw
        // must be the next call of rand(): call this directly before the update that draws.
        std::srand(seed);
    }

    // Level frames until pred holds; false when it did not within the seconds.
    bool playUntil(const std::function<bool()>& pred, float seconds, float dt = 1.0f / 30)
    {
        // The condition is tested after each step, so at least one frame is played even if it
        // already holds. One second is about 30 frames at the default step.
        for (float t = 0; t < seconds; t += dt) {
            game->playStep(dt);
            cApp::m_particles->update(dt);
            if (pred())
                return true;
        }
        return false;
    }
    // The condition is never true, so the whole time is played.
    void play(float seconds) { playUntil([] { return false; }, seconds); }

    // Adds a tower directly, without a bot operation. On the partner's side it then counts among
    // the bot's towers like one the bot built.
    cTowerBase* standing(const cVector2& at, int kind = 0)
    {
        return towers().addTower(towers().createTower(kind, m_tree->getNode(static_cast<unsigned>(kind)), &at));
    }
    cEnemyBase* unitAt(int type, const cVector2& at)
    {
        cEnemyBase* unit = enemies().spawn(type, 0xFFFFFFFFu, 0, 0);
        // A fatal assertion cannot be used in a function that returns a value, so a failed spawn
        // is reported here and null is passed on to the caller.
        EXPECT_NE(unit, nullptr);
        if (unit)
            unit->setPosition(at);
        return unit;
    }
    std::vector<const cTowerBase*> botTowers()
    {
        std::vector<const cTowerBase*> out;
        // Whose tower it is follows only from the side it stands on. The order is that of the
        // manager's list, and the pointers hold only while those towers exist.
        for (const auto& t : towers().getTowers())
            if (!game->getWorld()->isOwnSide(t->getPosition()))
                out.push_back(t.get());
        return out;
    }
    // The level drawn into the frame (the pause title hidden).
    void render()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        if (guiManager* hud = game->getHud())
            hud->setVisible(cGame::HUD_PAUSE_TITLE, false);
        game->draw();
        renderer->endScene();
    }
    // The pixels of a square about the map point's place on the screen.
    std::vector<sRGBA> block(const cVector2& mapPoint, int half = 8)
    {
        // mapToScreen changes its argument in place, so a copy is converted and the map point
        // stays usable.
        cVector2 p = mapPoint;
        game->m_camera->mapToScreen(p);
        std::vector<sRGBA> out;
        // Takes every second pixel in both directions: with half 8 that is 9 by 9, or 81 samples.
        for (int y = -half; y <= half; y += 2)
            for (int x = -half; x <= half; x += 2)
                out.push_back(pixel(static_cast<int>(std::lround(p.x)) + x, static_cast<int>(std::lround(p.y)) + y));
        return out;
    }
    bool onScreen(const cVector2& mapPoint)
    {
        cVector2 p = mapPoint;
        game->m_camera->mapToScreen(p);
        // The margin of 16 is wider than the 8 pixels block reaches from its centre, so all
        // samples of an accepted point lie inside the frame.
        return p.x > 16 && p.y > 16 && p.x < static_cast<float>(m_width - 16) && p.y < static_cast<float>(m_height - 16);
    }

    static std::unique_ptr<Engine::cXML> tuning(const std::string& xml)
    {
        return std::make_unique<Engine::cXML>(xml.data(), static_cast<int>(xml.size()));
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<Cooperation::cSessionState> m_session;
    std::unique_ptr<CloudMessagingHolder> m_savedLink;
    std::vector<cVector2> m_own, m_partner;
};

TEST_F(BotPartner, ABotGameBuildsUpgradesAndRepairsOnItsSideWithThePartnersMoney)
{
    // Fixes the sequence of random choices before the level starts, so the long run below repeats
    // on the same C library.
    std::srand(1);
    startCoop("", true);
    EXPECT_TRUE(log.contains("[bot] mode"));
    EXPECT_EQ(gs().bots().getUsedFriends().size(), 1u) << "an identity is chosen as the level loads";
    ASSERT_NE(bots().getDocument(), nullptr) << "the pack's tuning";
    gs().setMoney(3000, true);

    // The bot's towers, with the partner's money paying each first level.
    int paid = 0;
    // The number of towers already paid for in the sum. New towers are expected at the end of the
    // list, so those from this index on are the ones built since the last frame.
    size_t seen = 0;
    bool effect = true;
    ASSERT_TRUE(playUntil([&] {
        const std::vector<const cTowerBase*> mine = botTowers();
        if (mine.size() > seen) {
            for (size_t i = seen; i < mine.size(); ++i)
                paid += price(mine[i]->getKind());
            seen = mine.size();
            effect = effect && emitters("tower_adding") > 0;
        }
        bool upgraded = false;
        // An upgrade shows in one of two ways: a higher level in the same node, or a move from the
        // kind's root node to another one.
        for (const cTowerBase* t : mine)
            upgraded = upgraded || t->getLevel() > 0 || t->getNode() != m_tree->getNode(static_cast<unsigned>(t->getKind()));
        // Ends the run only when both are seen, four builds and one upgrade, so the money check
        // below covers the two together.
        return seen >= 4 && upgraded;
    }, 240)) << log.text();
    EXPECT_TRUE(effect) << "every build shows the adding effect";
    EXPECT_EQ(towers().getTowers().size(), seen) << "nothing on the player's side";
    EXPECT_EQ(partnerMoney(), 3000 - paid) << "upgrades charge nothing";
    EXPECT_EQ(gs().getMoney(false), 1000) << "the player pays nothing";
    // The first two are the simple towers of the quota.
    const std::vector<const cTowerBase*> mine = botTowers();
    EXPECT_EQ(mine[0]->getKind(), 0);
    EXPECT_EQ(mine[1]->getKind(), 0);
    EXPECT_TRUE(log.contains("[bot] build kind 0 at"));
    EXPECT_TRUE(log.contains("[bot] upgrade kind"));

    // A damaged tower of the bot's is repaired from the partner's money.
    cTowerBase* hurt = towers().getTowers().front().get();
    // Takes 70 percent of the full health, which leaves about 30. The first tower in the list is
    // the bot's, as nothing stands on the player's side.
    hurt->hit(hurt->getFullHealth() * 0.7f, hurt->getPosition());
    // Read while the tower is damaged and before any frame is played, since the repair changes the
    // health the cost belongs to.
    const int cost = hurt->getRepairCost();
    ASSERT_GT(cost, 0);
    const int before = partnerMoney();
    // The wait stops at the first frame with more health. The exact balance checked next leaves no
    // room for a build paid in the same short time.
    ASSERT_TRUE(playUntil([&] { return hurt->getHealthPercent() > 30; }, 1)) << log.text();
    EXPECT_EQ(partnerMoney(), before - cost);
    EXPECT_TRUE(log.contains("[bot] cure kind"));
}

TEST_F(BotPartner, TheKindFollowsTheQuotaTheEnemiesAndTheMoney)
{
    startCoop(kQuickTuning, true);
    // Well off the map: in this test the units matter only by how many there are of each kind.
    const cVector2 far(-2000, -2000);
    // Every first level costs 100 here, so the reserve is 200. With the quota met, more aircraft
    // than ground units gives kind 2, and a tie or more ground units gives kind 3. With 150 a
    // normal choice fails and reports 200 to collect, while a forced one needs only 100 and goes
    // ahead.
    const struct {
        const char* name;
        unsigned quota;
        int botSimple, ownSimple;
        int kind1, kind2;
        int money;
        bool forced;
        int kind;             // -1: none
        int required;         // the money to collect for (0: none)
        int collect;          // the kind to collect for
    } cases[] = {
        {"quota not reached", 2, 1, 0, 0, 3, 1000, false, 0, 0, 0},
        {"the player's towers do not count", 1, 0, 2, 0, 3, 1000, false, 0, 0, 0},
        {"aircraft three to one", 1, 1, 0, 1, 3, 1000, false, 2, 0, 2},
        {"ground three to one", 1, 1, 0, 3, 1, 1000, false, 3, 0, 3},
        {"equal counts", 1, 1, 0, 2, 2, 1000, false, 3, 0, 3},
        {"below the reserve", 0, 0, 0, 0, 0, 150, false, -1, 200, 3},
        {"forced: the first level is enough", 0, 0, 0, 0, 0, 150, true, 100, 200, 100},
        {"the quota's kind 0 without its price", 2, 0, 0, 0, 0, 50, false, -1, 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Towers and units of the previous case would be counted in the next one, so both are
        // removed first.
        towers().clear();
        enemies().clear();
        for (int i = 0; i < c.botSimple; ++i)
            standing(m_partner[static_cast<size_t>(i)]);
        for (int i = 0; i < c.ownSimple; ++i)
            standing(m_own[static_cast<size_t>(i)]);
        for (int i = 0; i < c.kind1; ++i)
            unitAt(1, far);
        for (int i = 0; i < c.kind2; ++i)
            unitAt(6, far);
        gs().setMoney(c.money, true);
        auto doc = tuning("<c><adding_by_bot simple_towers=\"" + std::to_string(c.quota) + "\"/></c>");
        // Equal round prices make the table's sums hold whatever the pack charges.
        for (unsigned k = 0; k < 4; ++k)
            m_tree->getNode(k)->m_price[0] = 100;
        // The kind, the state and the money to collect are all settled in the constructor, so no
        // update is needed before the checks.
        const cBotTowerAdding adding(doc.get(), c.forced, game->getWorld()->getMissionManager());
        // 100 is a marker of this table, not a kind: it accepts either cheap kind, and the last
        // two columns of its row are not compared.
        if (c.kind == 100) {
            // A random kind 0 or 1.
            EXPECT_TRUE(adding.getKind() == 0 || adding.getKind() == 1) << adding.getKind();
            EXPECT_EQ(adding.getState(), cBotTowerOperation::WAITING);
            EXPECT_EQ(adding.getTowerType(), adding.getKind());
            continue;
        }
        EXPECT_EQ(adding.getKind(), c.kind);
        // A refused kind and the NO_MONEY state go together; an affordable build starts out
        // WAITING.
        EXPECT_EQ(adding.getState(), c.kind < 0 ? cBotTowerOperation::NO_MONEY : cBotTowerOperation::WAITING);
        EXPECT_EQ(adding.getRequiredMoney(), c.required);
        EXPECT_EQ(adding.getTowerType(), c.collect);
    }
}

TEST_F(BotPartner, AnUnpaidBuildWaitsForItsCollectingThenTakesAForcedKind)
{
    startCoop(kQuickTuning, true);
    for (unsigned k = 0; k < 4; ++k)
        m_tree->getNode(k)->m_price[0] = 100;
    // 150 would pay one tower at 100 but is below the reserve of 200, so the first choice has to
    // collect.
    gs().setMoney(150, true);
    nextDraw(cBotsManager::ADDING);
    bots().update(1.0f / 30);
    ASSERT_EQ(bots().getOperationType(), cBotsManager::ADDING);
    ASSERT_TRUE(playUntil([&] { return bots().getCollecting() != nullptr; }, 1));
    EXPECT_EQ(bots().getCollecting()->getRequiredMoney(), 200) << "the reserve of kinds 0 and 3";
    EXPECT_TRUE(log.contains("[bot] collect 200 for kind 3"));
    // Each collecting time-out of the quick tuning is 1 second, so half a second later the build
    // must still be waiting.
    play(0.5f);
    EXPECT_TRUE(botTowers().empty()) << "waiting for the money";
    // The money never arrives. After the time-out the forced choice needs only its own price, so
    // 150 - 100 leaves the 50 checked below.
    ASSERT_TRUE(playUntil([&] { return !botTowers().empty(); }, 2)) << log.text();
    EXPECT_LE(botTowers().front()->getKind(), 1) << "a forced kind is 0 or 1";
    EXPECT_EQ(partnerMoney(), 50);
}

TEST_F(BotPartner, AnUnpaidUpgradeWaitsThroughTimeOutsUntilTheMoneyComes)
{
    startCoop(kQuickTuning, true);
    // The only tower on the map, so it is the one the upgrade picks. It must be ready, or there
    // would be nothing to upgrade.
    cTowerBase* tower = standing(m_partner[0]);
    ASSERT_TRUE(tower->isReadyToUpgrade());
    gs().setMoney(0, true);
    nextDraw(cBotsManager::UPGRADING);
    bots().update(1.0f / 30);
    // With time-outs of 1 second, 2.6 seconds hold the first collecting and the ones begun after
    // about 1 and 2 seconds, hence the three log entries expected.
    play(2.6f);
    const cBotTowerOperation* upgrade = bots().getOperation();
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ(bots().getOperationType(), cBotsManager::UPGRADING);
    // Unlike an unpaid build, an unpaid upgrade is not forced through after a time-out; it stays
    // in NO_MONEY.
    EXPECT_EQ(upgrade->getState(), cBotTowerOperation::NO_MONEY);
    EXPECT_GE(log.count("[bot] collect"), 3) << "a new collecting after each of two time-outs";
    EXPECT_EQ(tower->getLevel(), 0);
    ASSERT_NE(bots().getCollecting(), nullptr);
    const int required = bots().getCollecting()->getRequiredMoney();
    EXPECT_EQ(required, upgrade->getRequiredMoney());
    // Exactly the required sum is enough, and it must still be there afterwards: for an upgrade
    // the money is a condition, not a payment.
    gs().setMoney(required, true);
    ASSERT_TRUE(playUntil([&] { return tower->getLevel() == 1; }, 0.5f)) << log.text();
    EXPECT_EQ(partnerMoney(), required) << "the upgrade itself charges nothing";
}

TEST_F(BotPartner, ADamagedTowerIsRepairedFirstAndTheMoneyNeverGoesBelowZero)
{
    // The partner's money relative to the repair cost. With 40 over, 40 remain; with 30 short, the
    // tower is still fully repaired and the balance stops at 0, not at -30.
    const struct {
        const char* name;
        int moneyOverCost;
    } cases[] = {{"money enough", 40}, {"money short", -30}};
    // The build time-out of 100 keeps the operation pending, so the test can see the repair cancel
    // it. The tower is hit down to 30 percent, below the threshold of 50.
    startCoop("<cooperation><adding_by_bot timeout=\"100\" simple_towers=\"5\"/>"
              "<cure_by_bot threshold_for_cure=\"50\"/></cooperation>",
              true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        towers().clear();
        // Enough money for the build to be accepted; the sum under test is set only after the
        // damage is done.
        gs().setMoney(1000, true);
        cTowerBase* tower = standing(m_partner[0]);
        nextDraw(cBotsManager::ADDING);
        bots().update(1.0f / 30);
        ASSERT_NE(bots().getOperation(), nullptr);
        tower->hit(tower->getFullHealth() * 0.7f, tower->getPosition());
        ASSERT_EQ(tower->getHealthPercent(), 30);
        // The cost depends on the damage, so it is read after the hit and the money is set from
        // it.
        const int cost = tower->getRepairCost();
        gs().setMoney(cost + c.moneyOverCost, true);
        // The check, then the repair on the next update.
        bots().update(1.0f / 30);
        // The first update only finds the damaged tower: its health has not risen and the pending
        // build still exists.
        EXPECT_LE(tower->getHealthPercent(), 30);
        ASSERT_NE(bots().getCuring(), nullptr);
        EXPECT_EQ(bots().getCuring()->getState(), cBotTowerCuring::NEEDS_CURE);
        EXPECT_NE(bots().getOperation(), nullptr);
        // The second update repairs it to 100 percent and removes the build, so a cure takes
        // precedence over an operation already under way.
        bots().update(1.0f / 30);
        EXPECT_EQ(tower->getHealthPercent(), 100);
        EXPECT_EQ(bots().getOperation(), nullptr) << "the build is abandoned";
        EXPECT_EQ(partnerMoney(), std::max(c.moneyOverCost, 0));
    }
}

TEST_F(BotPartner, WithoutAFreePlaceNothingIsBuiltAndNothingPaid)
{
    startCoop(kQuickTuning, true);
    // Fills every place on the bot's side, so the search for a free one comes up empty.
    for (const cVector2& p : m_partner)
        standing(p);
    const size_t standingCount = towers().getTowers().size();
    gs().setMoney(1000, true);
    const auto doc = tuning("<c/>");
    cBotTowerAdding adding(doc.get(), false, game->getWorld()->getMissionManager());
    // A kind is still chosen although no place is free: the constructor looks at the money and the
    // counts, and the place matters only on completion.
    ASSERT_GE(adding.getKind(), 0);
    // Drops the earlier entries, so both log checks below concern only this completion.
    log.clear();
    adding.completeNow();
    // Gives the manager a step before counting, so a tower that joins the list only there would
    // show up too.
    towers().update(0.01f);
    // The operation ends as DONE although nothing was built, so a full side cannot leave it
    // hanging.
    EXPECT_EQ(adding.getState(), cBotTowerOperation::DONE);
    EXPECT_EQ(towers().getTowers().size(), standingCount);
    EXPECT_EQ(partnerMoney(), 1000);
    EXPECT_TRUE(log.contains("no free place"));
    EXPECT_FALSE(log.contains("randomInt")) << "no draw over an empty list";
}

TEST_F(BotPartner, WithoutTuningEveryWaitIsOverAtOnceAndNothingIsRepaired)
{
    startCoop(kQuickTuning, true);
    gs().setMoney(1000, true);
    cTowerBase* hurt = standing(m_partner[0]);
    hurt->hit(hurt->getFullHealth() * 0.7f, hurt->getPosition());
    // With no tuning the threshold is 0, so a tower at about 30 percent is not low enough and the
    // cure is over as soon as it is made.
    cBotTowerCuring cure(nullptr);
    EXPECT_EQ(cure.getState(), cBotTowerCuring::DONE) << "the threshold is 0";
    // 100 is covered by the partner's 1000, so having the money counts as reached even with no
    // waiting time.
    cBotMoneyCollecting collecting(nullptr, 100, 0);
    collecting.update(0);
    EXPECT_EQ(collecting.getState(), cBotMoneyCollecting::REACHED) << "the money is there";
    // One more than the partner has: with a waiting time of 0 the very first update ends it as
    // timed out.
    cBotMoneyCollecting more(nullptr, 1001, 0);
    more.update(0);
    EXPECT_EQ(more.getState(), cBotMoneyCollecting::TIMED_OUT);
    cBotTowerAdding adding(nullptr, false, game->getWorld()->getMissionManager());
    ASSERT_EQ(adding.getState(), cBotTowerOperation::WAITING);
    // Zero waits do not merge the stages: each update moves on by one state, from WAITING to
    // APPEARING to DONE, even with a time step of 0.
    adding.update(0);
    EXPECT_EQ(adding.getState(), cBotTowerOperation::APPEARING);
    adding.update(0);
    EXPECT_EQ(adding.getState(), cBotTowerOperation::DONE);
    towers().update(0.01f);
    // The damaged tower placed by the test and the one just built.
    EXPECT_EQ(botTowers().size(), 2u);
    log.clear();
    // The pack has kinds 0 to 3, so 4 is the first invalid one. It is reported in the log, and the
    // object is still constructed.
    cBotMoneyCollecting wrong(nullptr, 100, 4);
    EXPECT_TRUE(log.contains("Tower type is invalid.")) << log.text();
    EXPECT_TRUE(log.contains("src/game/cooperation/bot_money_collecting:34"));
}

TEST_F(BotPartner, WithoutTuningAnUnpaidUpgradeIsDoneOnceTheMoneyComes)
{
    // An empty tuning document reads as a missing one: every wait is 0.
    startCoop("<cooperation/>", true);
    cTowerBase* tower = standing(m_partner[0]);
    gs().setMoney(0, true);
    nextDraw(cBotsManager::UPGRADING);
    bots().update(1.0f / 30);
    ASSERT_EQ(bots().getOperationType(), cBotsManager::UPGRADING);
    // The waits are 0, so collecting can run out many times in this half second, yet the upgrade
    // must outlast them all.
    play(0.5f);
    EXPECT_EQ(tower->getLevel(), 0);
    ASSERT_NE(bots().getOperation(), nullptr);
    // Asks the pending operation for its own sum, so the test does not depend on the pack's
    // upgrade prices.
    gs().setMoney(bots().getOperation()->getRequiredMoney(), true);
    EXPECT_TRUE(playUntil([&] { return tower->getLevel() == 1; }, 0.2f)) << log.text();
}

TEST_F(BotPartner, TheLinkDroppingWhileTheLevelWaitsForFightFreesItInBotMode)
{
    // The link reads this variable on each query, so the later assignment of 8 is what the level
    // sees as the lost partner.
    int linkState = 4;
    startCoop(kQuickTuning, false, &linkState);
    EXPECT_FALSE(log.contains("[bot] mode"));
    gs().setMoney(1000, true);
    // Puts the level where it waits for the fight to begin: flagged as waiting in the session, and
    // paused.
    m_session->m_fightWaiting = true;
    game->setPaused(true);
    ASSERT_TRUE(gs().m_paused);
    // A human partner plays: the bot waits.
    play(1);
    EXPECT_NE(m_session->getBotMode(), 1);
    EXPECT_TRUE(gs().m_paused);
    EXPECT_TRUE(botTowers().empty());
    // Without bot mode no identity is chosen at loading, so the one counted after the loss must
    // come from the switch itself.
    EXPECT_TRUE(gs().bots().getUsedFriends().empty());
    // The partner is lost: the next frame frees the level and the bot plays on.
    linkState = 8;
    // A single frame has to do the whole switch: bot mode on, the pause lifted, the speed-up on
    // and an identity chosen.
    game->playStep(1.0f / 30);
    EXPECT_EQ(m_session->getBotMode(), 1);
    EXPECT_FALSE(gs().m_paused);
    EXPECT_TRUE(gs().isSpeedUp());
    EXPECT_EQ(gs().bots().getUsedFriends().size(), 1u);
    EXPECT_TRUE(log.contains("[bot] mode"));
    // From here the bot plays as in a level begun in bot mode, and builds with the partner's 1000.
    EXPECT_TRUE(playUntil([&] { return !botTowers().empty(); }, 3)) << log.text();
}

TEST_F(BotPartner, TheBotsTowerIsDrawnWhereItsBuildWasLogged)
{
    startCoop(kQuickTuning, true);
    m_savePng = true;
    gs().setMoney(1000, true);
    // Every place of the bot's side as drawn before the build.
    render();
    std::vector<std::vector<sRGBA>> before;
    // Kept in the order of m_partner, so before[i] can be compared with the same place after the
    // build.
    for (const cVector2& p : m_partner)
        before.push_back(block(p));
    savePng("_before");
    nextDraw(cBotsManager::ADDING);
    bots().update(1.0f / 30);
    ASSERT_TRUE(playUntil([&] { return !botTowers().empty(); }, 2)) << log.text();
    const cVector2 at = botTowers().front()->getPosition();
    // Stays at -1,-1 if no build line is found, so the comparisons below then fail.
    cVector2 logged(-1, -1);
    for (const std::string& line : log.lines()) {
        int kind = -1;
        // A result of 3 means that the kind and both coordinates were read. The search stops at
        // the first such line, which belongs to the first tower.
        if (std::sscanf(line.c_str(), "(II) [bot] build kind %d at %f,%f", &kind, &logged.x, &logged.y) == 3)
            break;
    }
    EXPECT_FLOAT_EQ(logged.x, at.x);
    EXPECT_FLOAT_EQ(logged.y, at.y);
    EXPECT_FALSE(game->getWorld()->isOwnSide(at));
    render();
    // The size of the list stands for "not found", since no valid index reaches it.
    size_t changed = 0, built = m_partner.size();
    for (size_t i = 0; i < m_partner.size(); ++i) {
        // A place near or beyond the edge cannot be sampled, so it is left out of both checks.
        if (!onScreen(m_partner[i]))
            continue;
        const bool differs = block(m_partner[i]) != before[i];
        // Compares with a tolerance of one map unit, as the two positions are floats reached by
        // different routes.
        const bool here = std::fabs(m_partner[i].x - at.x) < 1 && std::fabs(m_partner[i].y - at.y) < 1;
        if (here) {
            built = i;
            EXPECT_TRUE(differs) << "the tower stands at the logged place";
        } else {
            changed += differs ? 1u : 0u;
        }
    }
    // Fails if the built place was skipped as off screen or matched none of the known places, when
    // the drawing check would not have run.
    ASSERT_LT(built, m_partner.size()) << "the logged place is on the screen";
    EXPECT_EQ(changed, 0u) << "the other places stay empty";
}

} // namespace
