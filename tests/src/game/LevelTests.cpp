// The level screen over the pack's first mission: the money and lives panel,
// the level's resume block (golden bytes of both file versions, damaged
// files, files of another mission), the level rules (medal, stars,
// auto-balance, unlocking, notifications, sub-steps, the wave start), the
// pending result, the modal table, the confirmations and the restores.

#include "LevelServices.h"
#include "src/system/TouchScript.h"

#include "notifications/cNotification.h"
#include "notifications/cToolTip.h"
#include "state/cProfileProperties.h"
#include "state/cResumeGame.h"
#include "store/cStoreOverlays.h"
#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/dialogs/cBonusDialog.h"
#include "game/dialogs/cBuyHeroDlg.h"
#include "game/dialogs/cStarsDialog.h"
#include "game/hud/cHeroSlots.h"
#include "game/hud/cTowersBar.h"
#include "game/hud/cStatistic.h"
#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cPath.h"
#include "game/units/cEnemyManager.h"
#include "game/units/cEnemyBase.h"
#include "game/world/cWorld.h"
#include "system/widgets/cAnimatedText.h"
#include "system/dialogs/cDialog.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButton.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "cTexture.h"
#include "iEngine.h"
#include "iFileManager.h"

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"
#include "game/seasonal/cEvilView.h"
#include "game/supplies/cSuppliesButton.h"
#include "sound/cAudioSession.h"
#include "sound/cMusicPlayer.h"
#include "sound/cSoundManager.h"
#include "iReportSystem.h"
#include "support/BufferFile.h"
#include "support/SilentReportSystem.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numeric>

namespace {

using Engine::cVector2;

// Lays the integers out as raw 4-byte values in the machine's own byte order. The tests build
// resume files from it: {11200, 100, 0} gives the 12-byte header of version, world and mission.
std::vector<uint8_t> bytesOf(const std::vector<int32_t>& ints)
{
    std::vector<uint8_t> out(ints.size() * 4);
    std::memcpy(out.data(), ints.data(), out.size());
    return out;
}

// Pointer arithmetic needs a byte type, hence the cast before the range is inserted at the end.
void append(std::vector<uint8_t>& to, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    to.insert(to.end(), p, p + size);
}

// The list holds float and not double, so each value adds exactly 4 bytes, as the countdowns of
// the level block need.
void appendFloats(std::vector<uint8_t>& to, std::initializer_list<float> values)
{
    for (float v : values)
        append(to, &v, sizeof v);
}

// The fixture for tests that write, damage and read resume files. A file is a header of three
// integers, the level block, a 16-byte statistic block and the tower bar's block. The helpers
// build or read these parts as bytes, while the level itself is started through the base class and
// held in m_game.
class Level : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        state = cApp::m_gameState;
        // Loading a file sets this global to the version found in it, so its value is kept here
        // and put back in TearDown. Without that, a test that loads version 10699 would change how
        // a later test reads its file.
        m_version = g_resumeFileVersion;
    }

    void TearDown() override
    {
        g_resumeFileVersion = m_version;
        cApp::m_prizeBoxFlag = false;
        cApp::m_backRequest = false;
        // TearDown also runs after a SetUp that failed, so the file manager may not exist. An
        // error in removing the file is swallowed, because many tests leave none behind and that
        // is no failure. The removal comes before the base TearDown, while the file services are
        // still up.
        if (Engine::iFileManager* fm = Engine::iFileManager::m_this) {
            try {
                fm->remove(getResumeGamePath());
            } catch (...) {
            }
        }
        level_test::LevelScreen::TearDown();
    }

    // The tower bar's block, the last of the resume file.
    std::vector<uint8_t> barBlock() const
    {
        // The live bar is saved into memory, so its block need not be known byte by byte. Its size
        // tells where the statistic block lies when counted from the end of a file. Without a
        // level or a bar the result is empty.
        BufferFile file;
        if (m_game && m_game->m_towersBar)
            m_game->m_towersBar->save(&file);
        return file.bytes;
    }

    void writeResume(const std::vector<uint8_t>& bytes)
    {
        // The file object is destroyed when the helper returns, before the test asks the level to
        // read the file. The assertion below leaves only this helper, not the calling test.
        std::unique_ptr<Engine::iFile> file(files->create(getResumeGamePath(), true));
        ASSERT_TRUE(file);
        file->write(bytes.data(), bytes.size());
    }

    // A missing file gives an empty vector, so callers check the size before they look inside.
    std::vector<uint8_t> readResume()
    {
        std::vector<uint8_t> bytes;
        if (!files->exists(getResumeGamePath()))
            return bytes;
        std::unique_ptr<Engine::iFile> file(files->open(getResumeGamePath()));
        if (!file)
            return bytes;
        uint8_t b = 0;
        // Reading byte by byte until a read falls short needs no length from the file.
        while (file->read(&b, 1) == 1)
            bytes.push_back(b);
        return bytes;
    }

    // The level block of the given fields with no towers.
    static std::vector<uint8_t> levelBlock(int32_t levelState, int32_t wave, float repairLeft, float repairTime,
                                           float godLeft, float godTime, int halloween)
    {
        // Five integers and four floats make 36 bytes. The fourth integer is the number of towers,
        // here 0. A halloween value of 0 or 1 adds one byte, 37 in all, while a negative value
        // leaves it out, as in files older than version 10700.
        std::vector<uint8_t> b = bytesOf({levelState, wave, 0, 0, 0});
        appendFloats(b, {repairLeft, repairTime, godLeft, godTime});
        if (halloween >= 0) {
            const uint8_t h = static_cast<uint8_t>(halloween);
            append(b, &h, 1);
        }
        return b;
    }

    // Borrowed from cApp; the fixture does not own it.
    cGameState* state = nullptr;
    uint32_t m_version = 0;
};

// ---- the money and lives panel -----------------------------------------------------

TEST(StatisticGlow, CountersGlowAtAndBelowTheirThresholds)
{
    // The threshold itself still glows: 50 of 50 does, 51 does not. The last row shows that a
    // threshold of 0 does not glow for a balance of 1.
    struct sCase {
        int32_t threshold, money;
        bool glows;
    } money[] = {{50, 50, true}, {50, 51, false}, {50, 0, true}, {0, 1, false}};
    for (const sCase& c : money)
        EXPECT_EQ(cStatistic::moneyGlows(c.threshold, c.money), c.glows) << c.threshold << " " << c.money;
    // The limit is a share of the starting lives: 0.3 of 10 is 3, so 3 glows and 4 does not. A
    // start of 0 answers false, even with no lives left.
    struct sLives {
        float percent;
        int32_t lives, start;
        bool glows;
    } lives[] = {{0.3f, 3, 10, true}, {0.3f, 4, 10, false}, {0.3f, 0, 10, true}, {0.3f, 0, 0, false}};
    for (const sLives& c : lives)
        EXPECT_EQ(cStatistic::livesGlow(c.percent, c.lives, c.start), c.glows) << c.lives << " of " << c.start;
}

TEST_F(Level, StatisticPanelReadsItsLayoutAndItsExchangeDialogTakesTheInput)
{
    cGame& game = start();
    cStatistic* panel = game.getStatistic();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getMoneyThreshold(), 50);
    EXPECT_FLOAT_EQ(panel->getLivesThresholdPercent(), 0.3f);
    ASSERT_NE(panel->getMoneyText(), nullptr);
    // The text is animated, so the value it is heading for is compared, not what it shows at this
    // moment.
    EXPECT_EQ(panel->getMoneyText()->getTargetValue(), state->getMoney(false));
    EXPECT_EQ(panel->getLivesText()->getTargetValue(), 20);
    EXPECT_EQ(panel->getLivesStart(), 20) << "reread at the wave start";

    EXPECT_FALSE(panel->isDialogOpen()) << "no exchange dialog: never open";
    // The panel takes over any cDialog as its exchange. The exit confirmation's layout is enough
    // here, since the test asks only whether the dialog is open and whether the level becomes
    // modal.
    panel->setExchangeDialog(std::make_unique<cDialog>("game/confirmation_exit.xml"));
    panel->openMoneyLivesDialog();
    EXPECT_TRUE(panel->isDialogOpen());
    EXPECT_EQ(game.m_moneyLivesRequests, 1) << "the level's hook hears of it";
    EXPECT_TRUE(game.isModalActive());
}

TEST_F(Level, StatisticBlockStoresTheLivesUnmaskedAndAShortBlockChangesNothing)
{
    start();
    // Four different values, so that two fields stored in the wrong order would show.
    state->setMoney(345, false);
    state->m_moneySpent = 77;
    state->setLives(13);
    state->m_enemiesDestroyed = 9;
    ASSERT_TRUE(saveResumeGame());
    const std::vector<uint8_t> file = readResume();
    const size_t bar = barBlock().size();
    // This guards the subtraction below: with a shorter file the offset would wrap round, as sizes
    // are unsigned.
    ASSERT_GE(file.size(), 16u + bar);
    int32_t block[4];
    // The statistic block is found from the end: the bar's block is last and these 16 bytes lie
    // just before it. The order is money, money spent, lives, enemies destroyed.
    std::memcpy(block, file.data() + file.size() - bar - 16, 16);
    EXPECT_EQ(block[0], 345);
    EXPECT_EQ(block[1], 77);
    EXPECT_EQ(block[2], 13) << "plain lives, not the masked form";
    EXPECT_EQ(block[3], 9);

    // Read back into a changed state.
    state->setMoney(1, false);
    state->setLives(1);
    state->m_moneySpent = 0;
    state->m_enemiesDestroyed = 0;
    ASSERT_TRUE(loadResumeGame());
    EXPECT_EQ(state->getMoney(false), 345);
    EXPECT_EQ(state->getLives(), 13);
    EXPECT_EQ(state->m_moneySpent, 77);
    EXPECT_EQ(state->m_enemiesDestroyed, 9);

    // The same file cut inside the statistic block: nothing of it is taken.
    std::vector<uint8_t> cut(file.begin(), file.end() - static_cast<std::ptrdiff_t>(bar + 4));
    writeResume(cut);
    // These values differ from the stored 345 and 13, so a partly applied block would be noticed.
    state->setMoney(5, false);
    state->setLives(2);
    LogCapture log;
    EXPECT_FALSE(loadResumeGame());
    EXPECT_EQ(state->getMoney(false), 5);
    EXPECT_EQ(state->getLives(), 2);
    EXPECT_FALSE(hasResumeGame()) << "a damaged file is deleted";
}

// ---- the level block ---------------------------------------------------------------

TEST_F(Level, LevelBlockGoldenBytes)
{
    cGame& game = start();
    game.m_autoRepairLeft = 3.5f;
    game.m_autoRepairTime = 20.0f;
    game.m_godHandLeft = -1.0f;
    game.m_godHandTime = 15.0f;
    // The wave is started before the state and the flags are set, because starting it changes
    // them.
    ASSERT_TRUE(game.startWave(2));
    game.m_halloweenActive = true;   // the wave start clears it
    state->m_resumeFlag = true;   // no file written by the start itself
    // The state goes into the file as its number; the expected level block below has 2 for it.
    game.setState(cGame::STATE_WAVE_END);

    // With the prize box flag set the wave is stored one lower, so 2 becomes 1, but it stops at 0.
    // Without the flag it is stored as it is.
    struct sCase {
        bool prizeFlag;
        int32_t wave, stored;
    } cases[] = {{false, 2, 2}, {true, 2, 1}, {true, 0, 0}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.wave);
        cApp::m_prizeBoxFlag = c.prizeFlag;
        // The stored wave comes from this field and not from the world, which is still at wave 2
        // in all the rounds.
        state->m_waves = c.wave;
        ASSERT_TRUE(saveResumeGame());
        std::vector<uint8_t> expected = bytesOf({11200, 100, 0});
        const std::vector<uint8_t> level = levelBlock(2, c.stored, 3.5f, 20.0f, -1.0f, 15.0f, 1);
        expected.insert(expected.end(), level.begin(), level.end());
        const std::vector<uint8_t> file = readResume();
        ASSERT_GE(file.size(), expected.size());
        // Counting the equal bytes makes a failure name the offset of the first wrong one, which a
        // comparison of whole vectors would not.
        size_t differ = 0;
        while (differ < expected.size() && file[differ] == expected[differ])
            ++differ;
        EXPECT_EQ(differ, expected.size()) << "first differing byte";
        // The header takes 12 bytes and the level block 37, so the file must be 49 + 16 bytes and
        // the bar's block long.
        EXPECT_EQ(file.size(), expected.size() + 16 + barBlock().size()) << "the statistic and bar blocks follow";
    }
}

TEST_F(Level, BlocksOfBothVersionsLoadWithTheirCountdownsAndTheStatisticAfterThem)
{
    // The versions lie on both sides of 10700, where the halloween byte begins. A countdown of 0
    // or more is running and one below 0 is off, so the god hand with 0.0 is on while auto repair
    // with -0.5 is off.
    struct sCase {
        uint32_t version;
        float repairLeft, godLeft;
        bool repairOn, godOn;
    } cases[] = {{10699, 4.0f, -1.0f, true, false}, {11200, -0.5f, 0.0f, false, true}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.version);
        cGame& game = start();
        std::vector<uint8_t> bytes = bytesOf({static_cast<int32_t>(c.version), 100, 0});
        // The state 7 is stored on purpose, since the load must end in play whatever the file
        // says. The last argument drops the halloween byte for the old version.
        const std::vector<uint8_t> level =
            levelBlock(7, 2, c.repairLeft, 20.0f, c.godLeft, 15.0f, c.version >= 10700 ? 1 : -1);
        bytes.insert(bytes.end(), level.begin(), level.end());
        const std::vector<uint8_t> statistic = bytesOf({222, 33, 11, 44});
        bytes.insert(bytes.end(), statistic.begin(), statistic.end());
        // The bar's block is taken from the level just started, so the file ends in a block of the
        // size this bar expects.
        const std::vector<uint8_t> bar = barBlock();
        bytes.insert(bytes.end(), bar.begin(), bar.end());
        writeResume(bytes);

        ASSERT_TRUE(loadResumeGame());
        EXPECT_EQ(g_resumeFileVersion, c.version);
        EXPECT_EQ(game.getState(), cGame::STATE_PLAY) << "the stored state never survives";
        EXPECT_EQ(game.getWorld()->getCurrentWave(), 2);
        EXPECT_EQ(state->m_waves, 2);
        EXPECT_FLOAT_EQ(game.m_autoRepairLeft, c.repairLeft);
        EXPECT_EQ(game.getTowersManager()->isAutoRepair(), c.repairOn);
        // The camera's double-tap zoom is switched off while the god hand runs, so it reads as the
        // opposite of godOn.
        EXPECT_EQ(game.m_camera->m_doubleTapZoom, !c.godOn);
        EXPECT_EQ(game.m_halloweenActive, c.version >= 10700);
        // The blocks carry no markers between them: if the halloween byte were read from an old
        // file, or skipped in a new one, every statistic value after it would be shifted by a
        // byte.
        EXPECT_EQ(state->getMoney(false), 222) << "the statistic block starts where the level block ends";
        EXPECT_EQ(state->getLives(), 11);
        EXPECT_EQ(state->m_enemiesDestroyed, 44);
        // Rewritten in the current format.
        const std::vector<uint8_t> again = readResume();
        ASSERT_GE(again.size(), 4u);
        int32_t version = 0;
        std::memcpy(&version, again.data(), 4);
        EXPECT_EQ(version, 11200);
        // The level is dropped so that the next round starts a new one, with nothing left over
        // from this load.
        m_game.reset();
    }
}

TEST_F(Level, DamagedFilesAndFilesOfAnotherMissionStartTheMissionAfresh)
{
    cGame& game = start();
    // A sound 37-byte block for wave 2; the cases below cut it short or put it under the wrong
    // header.
    const std::vector<uint8_t> level = levelBlock(0, 2, -1.0f, 1.0f, -1.0f, 1.0f, 0);
    struct sCase {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut in the towers block", [&] {
             // After the header come state 0, wave 2, another 0 and a count of 5 towers, and then
             // the file ends before the first of them.
             std::vector<uint8_t> b = bytesOf({11200, 100, 0, 0, 2, 0, 5});
             return b;
         }()},
        {"cut in the countdowns", [&] {
             std::vector<uint8_t> b = bytesOf({11200, 100, 0});
             // Of the 26 bytes kept, 20 are the integers, so the file ends halfway through the
             // second countdown.
             b.insert(b.end(), level.begin(), level.begin() + 26);
             return b;
         }()},
        {"a tower count beyond reason", bytesOf({11200, 100, 0, 0, 2, 0, 0x7FFFFFFF, 0})},
        {"a stored wave of -1", [&] {
             std::vector<uint8_t> b = bytesOf({11200, 100, 0});
             // The blocks are complete here, so it is the wave number itself that has to be
             // refused.
             const std::vector<uint8_t> minusOne = levelBlock(0, -1, -1.0f, 1.0f, -1.0f, 1.0f, 0);
             b.insert(b.end(), minusOne.begin(), minusOne.end());
             const std::vector<uint8_t> s = bytesOf({1, 2, 3, 4});
             b.insert(b.end(), s.begin(), s.end());
             return b;
         }()},
        {"another mission", [&] {
             // The content is that of the fifth case's neighbours, but the header names mission 3
             // while mission 0 is started.
             std::vector<uint8_t> b = bytesOf({11200, 100, 3});
             b.insert(b.end(), level.begin(), level.end());
             const std::vector<uint8_t> s = bytesOf({1, 2, 3, 4});
             b.insert(b.end(), s.begin(), s.end());
             return b;
         }()},
    };
    // One level serves all the cases, so each startMission must also clear what the case before it
    // left.
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeResume(c.bytes);
        // A balance of 1 shows that the starting money is really set again and not just still
        // there.
        state->setMoney(1, false);
        LogCapture log;
        ASSERT_TRUE(game.startMission(0));
        EXPECT_FALSE(hasResumeGame());
        EXPECT_EQ(game.getWorld()->getCurrentWave(), 0) << "afresh at wave 0";
        EXPECT_EQ(state->getMoney(false), game.getWorld()->getStartMoney(false));
        EXPECT_EQ(state->getLives(), 20);
        EXPECT_TRUE(game.getTowersManager()->getTowers().empty());
        EXPECT_TRUE(game.isPaused()) << "every mission starts paused";
    }
}

TEST_F(Level, AWaveStartWritesTheFileThatResumesTheMission)
{
    cGame& game = start();
    EXPECT_FLOAT_EQ(game.m_autoRepairLeft, 0.0f) << "the mission start sets 0";
    // The first update runs paused and must leave the countdown at 0. Only the second, with the
    // pause off, lets it run out, and an ended countdown is marked with -1 so that it is not
    // handled again.
    game.update(1.0f / 60);
    EXPECT_FLOAT_EQ(game.m_autoRepairLeft, 0.0f) << "countdowns wait while paused";
    game.setPaused(false);
    game.update(1.0f / 60);
    EXPECT_FLOAT_EQ(game.m_autoRepairLeft, -1.0f) << "the countdown of 0 ended: off";
    game.setPaused(true);
    // With the flag set a wave start would write no file.
    state->m_resumeFlag = false;
    state->setMoney(500, false);
    ASSERT_TRUE(game.startWave(1));
    ASSERT_TRUE(hasResumeGame()) << "waves after the first write the file";
    // The money is changed after the file was written. Getting 500 back below proves that
    // startMission read the file and did not keep the running state.
    state->setMoney(10, false);
    ASSERT_TRUE(game.startMission(0));
    EXPECT_EQ(game.getWorld()->getCurrentWave(), 1);
    EXPECT_EQ(state->getMoney(false), 500);
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
}

// ---- rules -------------------------------------------------------------------------

TEST(LevelRules, MedalFromTheLivesKept)
{
    // Keeping all lives or more gives 4, even 25 of 20. Below that the line lies at 45 percent: 45
    // of 100 and 9 of 20 give 3, while 44 of 100 and 8 of 20, which is 40 percent, give 2. A
    // single life left still gives 2.
    struct sCase {
        int32_t lives, start;
        int medal;
    } cases[] = {{20, 20, 4}, {45, 100, 3}, {44, 100, 2}, {9, 20, 3}, {8, 20, 2}, {1, 20, 2}, {25, 20, 4}};
    for (const sCase& c : cases)
        EXPECT_EQ(cGame::medalFor(c.lives, c.start), c.medal) << c.lives << " of " << c.start;
}

TEST(LevelRules, SubStepsFollowTheSpeedUpFactor)
{
    const float dt = 1.0f / 60;
    // With the speed-up on, a frame six times as long is cut into six steps of 1/60 s, so the
    // rules run at their usual step and only more often.
    std::vector<float> fast = cGame::subSteps(6 * dt, true, 6);
    ASSERT_EQ(fast.size(), 6u);
    for (float s : fast)
        EXPECT_NEAR(s, dt, 1e-6f);
    // Without the speed-up the length decides: 0.05 s needs three steps to keep each within 1/60
    // s, and together they must still add up to 0.05 s.
    const std::vector<float> slow = cGame::subSteps(0.05f, false, 6);
    ASSERT_EQ(slow.size(), 3u);
    EXPECT_NEAR(std::accumulate(slow.begin(), slow.end(), 0.0f), 0.05f, 1e-6f);
    for (float s : slow)
        EXPECT_LE(s, 0.016666668f);
    // A frame shorter than 1/60 s is one step, and a frame of no length gives none, so nothing is
    // updated at all.
    EXPECT_EQ(cGame::subSteps(0.01f, false, 6).size(), 1u);
    EXPECT_TRUE(cGame::subSteps(0.0f, true, 6).empty());
}

TEST_F(Level, TheWaveStartRefusesWavesBeyondTheMissionEvenMinusOne)
{
    cGame& game = start();
    const int count = game.getWorld()->getWaveCount();
    ASSERT_GT(count, 1);
    // A refused start still leaves the wave-end state for play, so the state is set first to make
    // that change visible.
    game.setState(cGame::STATE_WAVE_END);
    EXPECT_FALSE(game.startWave(-1));
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
    EXPECT_EQ(game.getWorld()->getCurrentWave(), 0);
    // Waves count from 0: the number of waves is itself one too many, and count - 1 is the last
    // one.
    EXPECT_FALSE(game.startWave(count));
    EXPECT_TRUE(game.startWave(count - 1));
    state->m_gameMode = 1;   // tournament waves never end
    EXPECT_TRUE(game.startWave(count));
    state->m_gameMode = 0;
}

TEST_F(Level, StarsArePaidForTheRiseOfTheBestFinishMoney)
{
    cGame& game = start();
    const auto& finish = game.getWorld()->getFinishMoney();
    // The table runs from the best medal down: entry 0 belongs to medal 4 and entry 2 to medal 2.
    ASSERT_EQ(finish[0], 150);
    EXPECT_EQ(game.awardStars(2), finish[2]);
    EXPECT_EQ(cGameState::getInt("world_100_stars", 0), finish[2]);
    // The mission remembers the best sum paid so far. After finish[2] has been paid, gold adds
    // just the difference, and the two payments together make 150.
    EXPECT_EQ(game.awardStars(4), finish[0] - finish[2]) << "only the rise";
    EXPECT_EQ(game.awardStars(4), 0) << "a gold replay pays nothing";
    // A worse replay neither pays nor lowers the stored best, which the mission's and the world's
    // sums confirm below.
    EXPECT_EQ(game.awardStars(3), 0);
    EXPECT_EQ(cGameState::getInt("world_100_mission_0_stars", 0), finish[0]);
    EXPECT_EQ(cGameState::getInt("world_100_stars", 0), finish[0]);
}

TEST_F(Level, FirstMedalCountsOnceAndABetterOneIsStored)
{
    cGame& game = start();
    // The order matters: 2 is the first medal and is counted, 4 replaces it without counting
    // again, and 3 must not push it back down.
    game.storeMedal(2);
    game.storeMedal(4);
    game.storeMedal(3);
    EXPECT_EQ(cGameState::getInt("finish_missions_count", 0), 1);
    EXPECT_EQ(cGameState::getInt("world_100_mission_0_state", 0), 4);
}

TEST_F(Level, AutoBalanceRaisesOnGoldAndLowersDownToTheMinimum)
{
    cGame& game = start();
    state->m_balanceMin = 0.7f;
    state->m_balanceMax = 1.0f;
    state->m_balanceDecrease = 0.1f;
    // Both factors start between the limits, so that there is room to move either way.
    state->setHealthFactor(0.85f);
    state->setSpeedFactor(0.85f);
    game.autoBalance(3);
    EXPECT_NEAR(state->getHealthFactor(), 0.75f, 1e-5f);
    game.autoBalance(2);
    // The minimum is checked before the step, not after it: 0.75 is above 0.7, so it is lowered
    // once more and ends at 0.65. At 0.65 nothing more is taken. A factor can therefore end up to
    // one step below the minimum.
    EXPECT_NEAR(state->getHealthFactor(), 0.65f, 1e-5f);
    game.autoBalance(2);
    EXPECT_NEAR(state->getHealthFactor(), 0.65f, 1e-5f) << "not below the minimum again";
    EXPECT_NEAR(state->getSpeedFactor(), 0.65f, 1e-5f);
    // Gold does not climb back in steps: one call takes both factors from 0.65 to the maximum of
    // 1.0.
    game.autoBalance(4);
    EXPECT_NEAR(state->getHealthFactor(), 1.0f, 1e-5f);
    EXPECT_NEAR(state->getSpeedFactor(), 1.0f, 1e-5f);
}

TEST_F(Level, WinningOpensTheNextMissionOrTheNextWorld)
{
    cGame& game = start();
    // The keys hold the world's number and the mission's index from 0, so this is the mission
    // after the one being played. A state of 1 means open without a medal.
    cGameState::setInt("world_100_mission_1_state", 0);
    game.unlockNext();
    EXPECT_EQ(cGameState::getInt("world_100_mission_1_state", 0), 1);
    cGameState::setInt("world_100_mission_1_state", 3);
    game.unlockNext();
    EXPECT_EQ(cGameState::getInt("world_100_mission_1_state", 0), 3) << "an earned medal stays";

    // From the last mission of the world there is no next index, so the first mission of world 200
    // is opened instead.
    state->m_lastMission = game.getWorld()->getMissionCount() - 1;
    cGameState::setInt("world_200_mission_0_state", 0);
    game.unlockNext();
    EXPECT_EQ(cGameState::getInt("world_200_mission_0_state", 0), 1);
    EXPECT_EQ(cGameState::getInt("unlocked_worlds", 0), 201);
}

TEST_F(Level, GoldOnTheSecondMissionOfTheFirstWorldQueuesItsNotification)
{
    cGame& game = start();
    cNotification* notifications = cApp::getNotification();
    ASSERT_NE(notifications, nullptr);
    // The queue may already hold entries from the start, and the checks below compare it as a
    // whole.
    notifications->clear();
    state->m_lastMission = 1;
    // Medal 3 queues nothing. Medal 4 queues exactly one entry, which shows that the stored state
    // decides and not the call alone.
    cGameState::setInt("world_100_mission_1_state", 3);
    game.queueWorldNotifications();
    EXPECT_TRUE(notifications->queue().empty());
    cGameState::setInt("world_100_mission_1_state", 4);
    game.queueWorldNotifications();
    EXPECT_EQ(notifications->queue(), std::deque<int>{31});
}

TEST_F(Level, AWonMissionPaysStarsAndEndsInTheWonDialogAfterTheCollection)
{
    cGame& game = start();
    const int32_t stars = state->getStars();
    game.setPaused(false);
    // The last wave is started on the world directly, past the level's own startWave, so no resume
    // file is written by it.
    game.getWorld()->startWave(game.getWorld()->getWaveCount() - 1);
    // Without enemies on the map finishWave can end the mission at once; no life was lost, so the
    // medal is 4.
    game.getEnemyManager()->clear();
    game.setState(cGame::STATE_WAVE_END);
    game.finishWave(1.0f / 60);
    EXPECT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_WIN);
    EXPECT_TRUE(state->m_collectingHeroes);
    EXPECT_EQ(cGameState::getInt("world_100_mission_0_state", 0), 4);
    EXPECT_EQ(cGameState::getInt("world_100_mission_1_state", 0), 1);
    EXPECT_EQ(game.m_shownResults.stars, 150);
    // The gold medal's notice pays stars as well, so the balance may rise by more than the
    // mission's 150.
    EXPECT_GE(state->getStars(), stars + 150) << "the stars and the gold notice's own reward";
    EXPECT_EQ(game.m_shownMedal, 4);
    EXPECT_EQ(cGameState::getInt("last_played_world", 0), 100);

    // Hero placement closed with towers unchanged: the hero confirmation
    // asks first; its right button opens hero placement again.
    game.getTowersManager()->m_collectionChanged = false;
    game.setHeroPlacement(false);
    EXPECT_EQ(game.update(1.0f / 60), 0);
    ASSERT_EQ(game.getConfirmationKind(), cGame::CONFIRM_HERO);
    // While the question is open the won dialog must wait, and update goes on answering 0.
    EXPECT_FALSE(game.m_missionWonShown);
    cApp::m_backRequest = true;   // the right button
    game.update(1.0f / 60);
    EXPECT_EQ(game.getConfirmation(), nullptr);
    EXPECT_TRUE(state->m_collectingHeroes);
    EXPECT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_WIN);

    // No tower lives: the collection changed, the won dialog follows at once.
    game.getTowersManager()->m_collectionChanged = true;
    game.setHeroPlacement(false);
    EXPECT_EQ(game.update(1.0f / 60), 0);
    EXPECT_EQ(game.getState(), cGame::STATE_MISSION_WON);
    EXPECT_TRUE(game.m_missionWonShown);
    // The level keeps the mission's index 0, while the results shown to the player count from 1.
    EXPECT_EQ(game.m_shownResults.mission, 1);
    // The mission's score is the sum of its four parts, with nothing added on top.
    EXPECT_EQ(game.m_shownResults.missionScore, game.m_shownResults.killed + game.m_shownResults.built +
                                                    game.m_shownResults.spent + game.m_shownResults.saved);
}

TEST_F(Level, AWinCreditedInOneSaveRemovesItsResumeFileAndAMarkedFileIsNeverResumed)
{
    cGame& game = start();
    game.setPaused(false);
    // Started through the level this time, because that writes the resume file whose removal is
    // tested.
    ASSERT_TRUE(game.startWave(game.getWorld()->getWaveCount() - 1));
    ASSERT_TRUE(hasResumeGame());
    game.getEnemyManager()->clear();
    game.setState(cGame::STATE_WAVE_END);
    // What the first save of the win wrote: the medal, the mission's stars,
    // the notice's stars and the mark, all at once.
    struct sFirstSave {
        int saves = 0;
        int32_t medal = -1, worldStars = -1, balance = -1, mark = -1;
        bool resumeFile = false;
        void onSaved(void*)
        {
            // Each save is counted, but only the first is looked at. Later saves would hide a
            // credit that was split over several of them.
            if (saves++ != 0)
                return;
            medal = cGameState::getInt("world_100_mission_0_state", -1);
            worldStars = cGameState::getInt("world_100_stars", -1);
            balance = cGameState::getInt("shop_money", -1);
            mark = cGameState::getInt("resume_game_won", -1);
            // The file is asked for inside the save's signal, since by the end of finishWave it is
            // already gone.
            resumeFile = Engine::iFileManager::m_this->exists(getResumeGamePath());
        }
    } first;
    Engine::cProfile::m_this->getSavedSignal().attach(&first, &sFirstSave::onSaved);
    const int32_t stars = state->getStars();
    game.finishWave(1.0f / 60);
    // The receiver is a local object, so it has to leave the signal before it goes out of scope;
    // later saves would otherwise call into a dead object.
    Engine::cProfile::m_this->getSavedSignal().remove(&first, &sFirstSave::onSaved);
    EXPECT_FALSE(hasResumeGame()) << "gone with the win, before the collection";
    // The mark is needed only between the save and the removal of the file. Once the file is gone
    // it goes back to 0, so that it cannot condemn the next mission's file.
    EXPECT_EQ(cGameState::getInt("resume_game_won", -1), 0);
    ASSERT_GE(first.saves, 1);
    EXPECT_EQ(first.medal, 4);
    EXPECT_EQ(first.worldStars, 150);
    // The balance of the first save equals the final one, so no stars were paid after it.
    EXPECT_EQ(first.balance, state->getStars());
    EXPECT_GT(first.balance, stars + 150) << "the mission's stars and the notice's";
    EXPECT_EQ(first.mark, 1);
    EXPECT_TRUE(first.resumeFile) << "removed only after the credit is on the disk";

    // A file left beside a credited win (the program stopped before its
    // removal) is deleted, not resumed.
    const std::vector<uint8_t> level = levelBlock(0, 2, -1.0f, 1.0f, -1.0f, 1.0f, 0);
    // The header names the world and mission that are started next, so the file is not turned away
    // as another mission's.
    std::vector<uint8_t> bytes = bytesOf({11200, 100, 0});
    bytes.insert(bytes.end(), level.begin(), level.end());
    const std::vector<uint8_t> s = bytesOf({1, 2, 3, 4});
    bytes.insert(bytes.end(), s.begin(), s.end());
    writeResume(bytes);
    // The mark is set after the file is written, which leaves the two side by side as a stop in
    // between would.
    markResumeGameWon();
    LogCapture log;
    ASSERT_TRUE(game.startMission(0));
    EXPECT_EQ(game.getWorld()->getCurrentWave(), 0);
    EXPECT_FALSE(hasResumeGame());
    // Several reasons can delete a file, so the log line shows that the mark was the one.
    EXPECT_TRUE(log.contains("is of a mission that was won and credited; it is deleted.")) << log.text();
    EXPECT_EQ(cGameState::getInt("resume_game_won", -1), 0);
}

TEST_F(Level, AnEmptyOrCutResumeFileIsLoggedForWhatItIs)
{
    cGame& game = start();
    // An empty file and one that ends inside the header have different messages. The second has 4
    // bytes, the version alone, of the 12 a header needs.
    struct sCase {
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {{}, "(WW) cGame: the resume file is not used, it is empty; it is deleted."},
        {bytesOf({11200}), "(WW) cGame: the resume file is not used, it is damaged: its 4 bytes end inside the header"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.line);
        writeResume(c.bytes);
        LogCapture log;
        ASSERT_TRUE(game.startMission(0));
        EXPECT_FALSE(hasResumeGame());
        EXPECT_TRUE(log.contains(c.line)) << log.text();
        // With no world or mission to be read, the file must not be taken for one of another
        // mission either.
        EXPECT_FALSE(log.contains("another mission")) << log.text();
    }
}

TEST_F(Level, DefeatCollectsForOneFrameThenShowsTheLostDialog)
{
    cGame& game = start();
    game.setPaused(false);
    state->m_balanceMin = 0.7f;
    state->m_balanceDecrease = 0.1f;
    state->setHealthFactor(1.0f);
    // With no lives left, the first update ends the mission and enters the collection, and the
    // second closes the collection and shows the dialog.
    state->setLives(0);
    game.update(1.0f / 60);
    EXPECT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_LOSS);
    game.update(1.0f / 60);
    EXPECT_EQ(game.getState(), cGame::STATE_MISSION_LOST);
    EXPECT_TRUE(game.m_missionLostShown);
    // The defeat passes through two states in two frames, yet the balance may drop only one step,
    // from 1.0 to 0.9.
    EXPECT_NEAR(state->getHealthFactor(), 0.9f, 1e-5f) << "lowered once";
}

// ---- restores ----------------------------------------------------------------------

TEST_F(Level, FullRestoreCostsStarsAndGivesAHundredLives)
{
    cGame& game = start();
    ASSERT_EQ(game.m_fullRestoreCost, 30);
    auto buyStars = std::make_unique<cBuyStars>();
    // cApp only borrows the dialog. The pointer is cleared as soon as the refused case is done,
    // since the paid case does not need it.
    cApp::m_buyStars = buyStars.get();
    // 10 stars are fewer than the cost of 30, so nothing is taken and the offer opens. With 40 the
    // price is paid and 10 remain.
    state->setStars(10);
    game.fullRestore();
    EXPECT_EQ(game.m_buyStarsRequests, 1) << "too few stars: the star offer";
    EXPECT_TRUE(buyStars->isShown()) << "the star-buying dialog itself opens";
    cApp::m_buyStars = nullptr;
    EXPECT_EQ(state->getStars(), 10);
    state->setStars(40);
    game.m_missionLostShown = true;
    game.fullRestore();
    EXPECT_EQ(state->getStars(), 10);
    // The 100 lives replace the count and may exceed the 20 the mission starts with.
    EXPECT_EQ(state->getLives(), 100);
    EXPECT_FALSE(game.m_missionLostShown);
    // The restored state is written at once, so the paid lives are not lost if the level is left
    // now.
    EXPECT_TRUE(hasResumeGame());
}

TEST_F(Level, PartialRestoreCountsOnlyTheDismissalOfItsOwnVideo)
{
    cGame& game = start();
    game.m_missionLostShown = true;
    // State 5 is the dismissal. No restore has been asked for yet, so it must change neither the
    // lives nor the lost dialog.
    game.onAdState(5);   // another dialog's video
    game.update(1.0f / 60);
    EXPECT_NE(state->getLives(), 5);
    EXPECT_TRUE(game.m_missionLostShown);

    // From here the level waits for a video of its own, and the next dismissal counts.
    game.partialRestore();
    EXPECT_EQ(game.m_videoRequests, 1);
    game.onAdState(1);
    game.update(1.0f / 60);
    EXPECT_TRUE(game.m_missionLostShown) << "loaded is not dismissed";
    game.onAdState(5);
    // The dialog closes within the call itself; the lives are checked after the frame that
    // follows.
    EXPECT_FALSE(game.m_missionLostShown);
    game.update(1.0f / 60);
    EXPECT_EQ(state->getLives(), 5);
    EXPECT_TRUE(hasResumeGame());
    // The request was used up by the first dismissal. The lives are set to 7 below, so that a
    // second restore would show as 5.
    game.onAdState(5);
    game.update(1.0f / 60);
    state->setLives(7);
    game.update(1.0f / 60);
    EXPECT_EQ(state->getLives(), 7) << "a later video restores nothing";
}

// ---- frame, result and modal table -------------------------------------------------

// A level whose dialogs report a press when asked to.
class cPressingGame : public cGame {
public:
    // Each override replaces a dialog's real processing with the value in press, where 0 means
    // that nothing was pressed. The rest of the frame stays that of cGame.
    int processMissionWon(float) override { return press; }
    int processMissionLost(float) override { return press; }
    int processInGameMenu(float) override { return press; }
    int press = 0;
};

TEST_F(Level, PendingResultIsResetOnlyOnTheDialogClosingPaths)
{
    auto owned = std::make_unique<cPressingGame>();
    // The reference is taken before the pointer is moved into m_game. The object itself does not
    // move, so it stays valid, and TearDown still destroys the level in its usual place.
    cPressingGame& game = *owned;
    m_game = std::move(owned);
    ASSERT_TRUE(game.loadLevel());
    // The pending result is cleared when the level is in one of the three dialog states and that
    // dialog reports a press. The same press in another state, or a dialog without a press, leaves
    // it at 6.
    struct sCase {
        int state;
        int press;
        bool reset;
    } cases[] = {{cGame::STATE_PLAY, 1, false},
                 {cGame::STATE_START_WAVE, 1, false},
                 {cGame::STATE_COLLECT_AFTER_LOSS, 1, false},
                 {cGame::STATE_SURVIVAL_OVER, 1, false},
                 {cGame::STATE_NEW_YEAR_RESCUE_VIEW, 1, false},
                 {cGame::STATE_IN_GAME_MENU, 0, false},
                 {cGame::STATE_MISSION_WON, 0, false},
                 {cGame::STATE_MISSION_LOST, 0, false},
                 {cGame::STATE_IN_GAME_MENU, 1, true},
                 {cGame::STATE_MISSION_WON, 102, true},
                 {cGame::STATE_MISSION_LOST, 2, true}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " press " << c.press);
        game.press = c.press;
        game.setState(c.state);
        game.setPendingResult(6);
        // The pending 6 is what comes back even where the dialog answers 1, 2 or 102.
        EXPECT_EQ(game.update(1.0f / 60), 6) << "returned on the frame at the latest";
        EXPECT_EQ(game.getPendingResult(), c.reset ? 0 : 6);
        // Back to plain play without a result, so that one case cannot decide the next.
        game.setState(cGame::STATE_PLAY);
        game.setPendingResult(0);
    }
}

TEST_F(Level, TheModalTable)
{
    cGame& game = start();
    EXPECT_FALSE(game.isModalActive());
    // Pointers to members let one loop set each flag by itself, and the name tells which one
    // failed.
    const std::vector<std::pair<const char*, bool cGame::*>> flags = {
        {"won", &cGame::m_missionWonShown},   {"lost", &cGame::m_missionLostShown},
        {"menu", &cGame::m_inGameMenuShown},  {"sell", &cGame::m_sellConfirmOpen},
        {"no money", &cGame::m_noMoneyOpen},  {"no stars", &cGame::m_noStarsOpen}};
    for (const auto& f : flags) {
        game.*(f.second) = true;
        EXPECT_TRUE(game.isModalActive()) << f.first;
        // Cleared again, so that the next flag has to make the level modal alone.
        game.*(f.second) = false;
    }
    game.openConfirmation(cGame::CONFIRM_RESTART);
    EXPECT_TRUE(game.isModalActive()) << "a confirmation";
}

TEST_F(Level, TheBackKeyOpensThePauseMenuButNotUnderAConfirmation)
{
    cGame& game = start();
    game.openConfirmation(cGame::CONFIRM_EXIT);
    cApp::m_backRequest = true;
    // The confirmation takes the back request as its right button: play on.
    EXPECT_EQ(game.update(1.0f / 60), 0);
    EXPECT_EQ(game.getConfirmation(), nullptr);
    EXPECT_FALSE(game.m_inGameMenuShown);
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
    // The first request was used up by the confirmation, so the menu needs a second one.
    cApp::m_backRequest = true;
    game.update(1.0f / 60);
    EXPECT_TRUE(game.m_inGameMenuShown);
    EXPECT_EQ(game.getState(), cGame::STATE_IN_GAME_MENU);
    // The level must take the request off as well, or the next frame would press the new menu's
    // right button.
    EXPECT_FALSE(cApp::m_backRequest);
}

TEST_F(Level, AConfirmationFreezesTheFrameOutsideCoop)
{
    cGame& game = start();
    // The pause is lifted, so the confirmation is the one thing left that can hold the unit still.
    game.setPaused(false);
    cEnemyBase* unit = game.getEnemyManager()->spawn(0, 0xFFFFFFFFu, 0, 0);
    ASSERT_NE(unit, nullptr);
    const cVector2 before = unit->getPosition();
    game.openConfirmation(cGame::CONFIRM_RESTART);
    // Half a second of frames is run, in which a moving unit would change its position.
    for (int i = 0; i < 30; ++i)
        game.update(1.0f / 60);
    EXPECT_FLOAT_EQ(unit->getPosition().x, before.x);
    EXPECT_FLOAT_EQ(unit->getPosition().y, before.y);
}

TEST_F(Level, ThePauseControlLetsTheMissionRun)
{
    cGame& game = start();
    TouchScript touch;
    EXPECT_TRUE(game.isPaused());
    EXPECT_TRUE(state->m_paused);
    ASSERT_NE(game.getHud(), nullptr);
    ASSERT_NE(game.getHud()->getObject(cGame::HUD_PAUSE), nullptr);
    // A tap is planted in the camera, so that the 0 expected at the end shows that the level
    // removed it when the control took the press.
    game.m_camera->m_tapCount = 1;
    // A point on the pause control; the press and the release get a frame each, as a real tap
    // does.
    touch.press({116, 726});
    touch.frame();
    game.update(1.0f / 60);
    touch.release();
    touch.frame();
    game.update(1.0f / 60);
    EXPECT_FALSE(game.isPaused());
    EXPECT_FALSE(state->m_paused);
    EXPECT_EQ(game.m_camera->m_tapCount, 0) << "the press is no tap of the map";
}

} // namespace

namespace {

// The first mission played through: four machine guns by the road, bought
// before the start, keep every life and win gold.
class LevelPlayed : public Level {
protected:
    void SetUp() override
    {
        Level::SetUp();
        // The base SetUp can fail without stopping this one, and the lines below rely on what it
        // made.
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        m_perks = std::make_unique<cPerks>();
        cApp::m_perks = m_perks.get();
    }

    void TearDown() override
    {
        // The fixed seed holds for the whole program, so it is switched off again for the tests
        // that follow.
        Platform::setRunSeed(false, 0);
        // The towers refer to nodes of the tree, so the level has to go before the perks and the
        // tree do.
        m_game.reset();
        cApp::m_perks = nullptr;
        m_perks.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        Level::TearDown();
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<cPerks> m_perks;
};

TEST_F(LevelPlayed, FourMachineGunsWinTheFirstMissionWithEveryLife)
{
    // Fixed before the level starts, so that the whole run, with its random choices, is the same
    // each time.
    Platform::setRunSeed(true, 7);
    // A fight, not a lesson: the upgrade and repair hints were shown before.
    cGameState::setInt(profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN),
                       (1 << cTutorialManager::TOWER_UPGRADE) | (1 << cTutorialManager::TOWER_REPAIR));
    // The flags are only in the profile so far; the tutorials have to read them again before the
    // level starts.
    state->tutorials()->loadState();
    cGame& game = start();
    const cWorld& world = *game.getWorld();
    const cPath* path = world.getPath(0);
    ASSERT_NE(path, nullptr);
    // The free places nearest the road.
    const std::vector<cVector2> places = level_test::placesByTheRoad(world, *path, 1024, 768);
    // The loop below takes the first four places by index.
    ASSERT_GE(places.size(), 4u);
    const int32_t price = m_tree->getNode(0)->getPrice(0);
    // Towers added this way cost nothing by themselves, so the test takes the price from the
    // balance, as a purchase would.
    for (int i = 0; i < 4; ++i) {
        game.getTowersManager()->addTower(game.getTowersManager()->createTower(0, m_tree->getNode(0), &places[static_cast<size_t>(i)]));
        state->setMoney(state->getMoney(false) - price, false);
    }
    ASSERT_GE(state->getMoney(false), 0) << "four of them fit the starting money";
    game.setPaused(false);
    int frames = 0;
    // The loop runs as long as the fight does and stops in any other state, won or lost. The limit
    // of 60 * 600 = 36000 frames, ten minutes of play, keeps a level that never ends from hanging
    // the tests.
    while ((game.getState() == cGame::STATE_PLAY || game.getState() == cGame::STATE_WAVE_END) && frames < 60 * 600) {
        game.update(1.0f / 60);
        ++frames;
    }
    EXPECT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_WIN) << "after " << frames << " frames, wave "
                                                                << world.getCurrentWave();
    EXPECT_GT(state->m_enemiesDestroyed, 0);
    // All 20 lives are kept, which is what gives medal 4 and the full 150 stars below.
    EXPECT_EQ(state->getLives(), 20);
    EXPECT_EQ(cGameState::getInt("world_100_mission_0_state", 0), 4);
    EXPECT_EQ(cGameState::getInt("world_100_mission_0_stars", 0), 150);
}

} // namespace

namespace {

// The order of the frame's draw calls by their textures: the map first, the
// units on it, then the display in screen space, a confirmation last.
TEST_F(Level, TheFrameDrawsTheMapThenTheUnitsThenTheDisplayThenTheConfirmation)
{
    cGame& game = start();
    game.setPaused(false);
    ASSERT_NE(game.getEnemyManager()->spawn(0, 0xFFFFFFFFu, 0, 40), nullptr);
    // One frame of play runs before the confirmation opens, because the level stands still under
    // it.
    game.update(1.0f / 60);
    game.openConfirmation(cGame::CONFIRM_EXIT);
    ASSERT_NE(game.getConfirmation(), nullptr);

    // A missing sprite or texture gives 0; the assertions below refuse 0, so a missing picture
    // cannot pass as a layer.
    const auto glName = [](const gfxSprite* sprite) {
        return sprite && sprite->getTexture() ? sprite->getTexture()->getGLName() : 0u;
    };
    const uint32_t map = glName(game.getWorld()->getBackground());
    auto* pause = dynamic_cast<guiButton*>(game.getHud()->getObject(cGame::HUD_PAUSE));
    ASSERT_NE(pause, nullptr);
    const uint32_t hud = glName(pause->getOutSprite());
    // getTexture gives the caller a reference of its own. Only the name is needed, so the
    // reference is given back at once.
    Engine::cTexture* unitsTexture = resources->getTexture(Engine::cString("game/units/units.png"));
    const uint32_t units = unitsTexture ? unitsTexture->getGLName() : 0u;
    if (unitsTexture)
        unitsTexture->release();   // the units keep theirs
    ASSERT_NE(map, 0u);
    ASSERT_NE(hud, 0u);
    ASSERT_NE(units, 0u);

    std::vector<uint32_t> calls;
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // The listener notes the texture of each draw call, and the position in the list is the order
    // of drawing.
    renderer->setDrawListener([&calls](const gfxRenderer::sDrawCall& call) { calls.push_back(call.texture); });
    ASSERT_TRUE(renderer->beginScene());
    renderer->clear(0, 0, 0, 1);
    game.draw();
    renderer->endScene();
    // The listener refers to a local vector, so it is taken off before that vector goes away.
    renderer->setDrawListener(nullptr);

    // A texture that was never drawn gives the size of the list, so comparing with count tells
    // whether it was drawn at all.
    const auto first = [&calls](uint32_t texture) {
        return std::find(calls.begin(), calls.end(), texture) - calls.begin();
    };
    // The search runs from the back. In the list 7, 9, 7 the last 7 is found at once, and 3 - 0 -
    // 1 gives index 2. A texture that is absent gives -1.
    const auto last = [&calls](uint32_t texture) {
        return calls.rend() - std::find(calls.rbegin(), calls.rend(), texture) - 1;
    };
    const long count = static_cast<long>(calls.size());
    // Presence is checked before order, because the indices of absent textures would satisfy some
    // of the comparisons below.
    ASSERT_LT(first(map), count);
    ASSERT_LT(first(units), count);
    ASSERT_LT(first(hud), count);
    EXPECT_LT(first(map), first(units));
    // The last map call is compared with the first display call, so no part of the map may be
    // drawn late, over the controls.
    EXPECT_LT(last(map), first(hud)) << "the display lies over the whole map";
    EXPECT_LT(last(units), first(hud));
    // The confirmation's panel and buttons come after every display control.
    auto* left = dynamic_cast<guiButton*>(game.getConfirmation()->getObject(1));
    ASSERT_NE(left, nullptr);
    const uint32_t dialog = glName(left->getOutSprite());
    ASSERT_LT(first(dialog), count);
    EXPECT_LT(last(hud), first(dialog));
}

} // namespace

namespace {

// A tap on the money counter opens the exchange; while the exchange is shown
// the counters take no taps.
TEST_F(Level, TappingTheCountersOpensTheExchangeOnce)
{
    cGame& game = start();
    cStatistic& panel = *game.getStatistic();
    // The panel needs an exchange dialog of its own to open; any layout will do here, as only its
    // shown state is asked for.
    panel.setExchangeDialog(std::make_unique<cDialog>("game/confirmation_exit.xml"));
    TouchScript touch;
    const auto tap = [&](const cVector2& at) {
        touch.press(at);
        touch.frame();
        game.update(1.0f / 60);
        touch.release();
        touch.frame();
        game.update(1.0f / 60);
    };
    tap({764, 36});
    EXPECT_EQ(panel.getExchangeRequests(), 1);
    EXPECT_EQ(game.m_moneyLivesRequests, 1);
    EXPECT_TRUE(panel.isDialogOpen());
    tap({920, 36});   // the lives counter, under the shown exchange
    EXPECT_EQ(panel.getExchangeRequests(), 1);
    // Hiding the exchange and tapping the same point again shows that the point does hit the lives
    // counter, so the tap before it was held back by the open dialog.
    panel.getExchangeDialog()->show(false);
    tap({920, 36});
    EXPECT_EQ(panel.getExchangeRequests(), 2);
}

} // namespace

namespace {

// The star confirmations are real dialogs of the level: 440 x 240 centred,
// their left (or "buy stars") button at (24, 168) + 176 x 48.
class LevelStarDialogs : public Level {
protected:
    void tapLeft(cGame& game)
    {
        // The panel's origin is (292, 264). The button's middle is 24 + 88 = 112 to the right and
        // 168 + 24 = 192 down, which gives (404, 456).
        touch.press({404, 456});
        touch.frame();
        game.update(1.0f / 60);
        touch.release();
        touch.frame();
        game.update(1.0f / 60);
    }
    TouchScript touch;
};

TEST_F(LevelStarDialogs, TheStarOffersShowTheirAmountAndCloseOnEitherButton)
{
    cGame& game = start();
    // The flag picks the kind of offer as well as its text. The left button counts a star-buying
    // request for the offer made in stars, and none for the one made for missing money.
    const struct {
        bool inStars;
        cGame::eConfirmation kind;
        const wchar_t* text;
        int buyStarsAfterLeft;
    } cases[] = {{true, cGame::CONFIRM_NO_STARS, L"You have 7 of 12 stars.", 1},
                 {false, cGame::CONFIRM_NO_MONEY, L"Not enough money: pay 12 stars? You have 7.", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inStars);
        state->setStars(7);
        // The counter is set back so that each round is measured from 0.
        game.m_buyStarsRequests = 0;
        game.offerStars(12, c.inStars);
        ASSERT_EQ(game.getConfirmationKind(), c.kind);
        auto* dialog = dynamic_cast<cStarsDialog*>(game.getConfirmation());
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->text(), nullptr);
        EXPECT_EQ(std::wstring(dialog->text()->getText()), c.text);
        EXPECT_TRUE(game.isModalActive());
        // The right button (the back request) closes it and plays on.
        cApp::m_backRequest = true;
        game.update(1.0f / 60);
        EXPECT_EQ(game.getConfirmation(), nullptr);
        // Each kind has an open flag of its own, and one left set would keep the level modal after
        // the dialog is gone.
        EXPECT_FALSE(game.m_noStarsOpen || game.m_noMoneyOpen);
        EXPECT_EQ(game.m_buyStarsRequests, 0);
        // Too few stars: "buy stars" in the left button's place runs the left action.
        game.offerStars(12, c.inStars);
        tapLeft(game);
        EXPECT_EQ(game.getConfirmation(), nullptr);
        EXPECT_FALSE(game.m_noStarsOpen || game.m_noMoneyOpen);
        EXPECT_EQ(game.m_buyStarsRequests, c.buyStarsAfterLeft);
        EXPECT_FALSE(game.isModalActive());
    }
}

TEST_F(LevelStarDialogs, TheBuyForStarsOfferShowsThePriceAndItsRightButtonDropsIt)
{
    cGame& game = start();
    // The text takes the price from the third argument and the balance from the second; the first
    // does not appear in it.
    game.offerBuyForStars(50, 10, 4);
    ASSERT_EQ(game.getConfirmationKind(), cGame::CONFIRM_BUY_FOR_STARS);
    auto* dialog = dynamic_cast<cStarsDialog*>(game.getConfirmation());
    ASSERT_NE(dialog, nullptr);
    // One text for one star and for many: no "1 stars".
    EXPECT_EQ(std::wstring(dialog->text()->getText()), L"Stars to build it: 4. You have 10.");
    EXPECT_TRUE(game.m_buyForStars.open);
    // Another state than play is set first, so that the return to play when the offer is dropped
    // can be seen.
    game.setState(cGame::STATE_START_WAVE);
    cApp::m_backRequest = true;
    game.update(1.0f / 60);
    EXPECT_EQ(game.getConfirmation(), nullptr);
    EXPECT_FALSE(game.m_buyForStars.open);
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
}

// A count of one star reads in the singular, every other count in the plural.
TEST_F(LevelStarDialogs, StarCountsReadInTheSingularForOne)
{
    cGame& game = start();
    // Both offers are tried with 1 and 2. The count of 11 ends in a 1 but still takes the plural,
    // so the last digit alone must not decide.
    const struct {
        bool inStars;
        int stars;
        const wchar_t* text;
    } offers[] = {{true, 1, L"You have 0 of 1 star."},
                  {true, 2, L"You have 0 of 2 stars."},
                  {false, 1, L"Not enough money: pay 1 star? You have 0."},
                  {false, 2, L"Not enough money: pay 2 stars? You have 0."},
                  {false, 11, L"Not enough money: pay 11 stars? You have 0."}};
    state->setStars(0);
    for (const auto& c : offers) {
        SCOPED_TRACE(c.stars);
        game.offerStars(c.stars, c.inStars);
        auto* dialog = dynamic_cast<cStarsDialog*>(game.getConfirmation());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(std::wstring(dialog->text()->getText()), c.text);
        cApp::m_backRequest = true;
        game.update(1.0f / 60);
        // A confirmation left open would be read again in the next round, with the old text, so
        // the loop stops here.
        ASSERT_EQ(game.getConfirmation(), nullptr);
    }
    // The dialog has two texts and the balance picks one: with enough stars the question with the
    // balance, otherwise the bare price. A balance equal to the price is enough.
    const struct {
        int balance, price;
        bool enough;
        const wchar_t* text;
    } slots[] = {{1, 1, true, L"One more hero slot for 1 star? You have 1."},
                 {5, 2, true, L"One more hero slot for 2 stars? You have 5."},
                 {0, 1, false, L"A hero slot costs 1 star."},
                 {0, 2, false, L"A hero slot costs 2 stars."}};
    for (const auto& c : slots) {
        SCOPED_TRACE(c.price);
        state->setStars(c.balance);
        game.openBuyHeroSlot(c.price);
        auto* dialog = dynamic_cast<cBuyHeroDlg*>(game.getConfirmation());
        ASSERT_NE(dialog, nullptr);
        // Both texts exist in the dialog, so its visible flag is checked together with the words.
        guiText* text = c.enough ? dialog->description() : dialog->insufficient();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->m_visible);
        EXPECT_EQ(std::wstring(text->getText()), c.text);
        cApp::m_backRequest = true;
        game.update(1.0f / 60);
        ASSERT_EQ(game.getConfirmation(), nullptr);
    }
}

TEST_F(LevelStarDialogs, TheHeroSlotDialogBuysASlotOrSendsToTheStarBuying)
{
    cGame& game = start();
    ASSERT_NE(game.getTowersBar(), nullptr);
    cHeroSlots* slots = game.getTowersBar()->getHeroSlots();
    ASSERT_NE(slots, nullptr);
    const int inUse = slots->getSlotsInUse();
    // There must be a slot left to buy, otherwise the purchase below could not raise the count.
    ASSERT_LT(inUse, slots->getSlotsTotal());
    state->setStars(40);
    game.openBuyHeroSlot(30);
    EXPECT_EQ(game.m_buyHeroSlotRequests, 1);
    ASSERT_EQ(game.getConfirmationKind(), cGame::CONFIRM_HERO_SLOT);
    auto* dialog = dynamic_cast<cBuyHeroDlg*>(game.getConfirmation());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->description(), nullptr);
    EXPECT_EQ(std::wstring(dialog->description()->getText()), L"One more hero slot for 30 stars? You have 40.");
    tapLeft(game);
    EXPECT_EQ(game.getConfirmation(), nullptr);
    // The price of 30 is taken from 40 stars, and the slot is opened in the same step.
    EXPECT_EQ(state->getStars(), 10);
    EXPECT_EQ(slots->getSlotsInUse(), inUse + 1);
    // The slots keep their own note of the dialog, which must be closed by either outcome.
    EXPECT_TRUE(slots->isDialogClosed());

    // Short of stars: the centre button leads to the star-buying dialog.
    state->setStars(5);
    game.openBuyHeroSlot(30);
    ASSERT_NE(dialog = dynamic_cast<cBuyHeroDlg*>(game.getConfirmation()), nullptr);
    EXPECT_EQ(std::wstring(dialog->insufficient()->getText()), L"A hero slot costs 30 stars.");
    // The same point also lies on the button shown when the stars do not suffice, so the helper
    // serves both cases.
    tapLeft(game);
    EXPECT_EQ(game.getConfirmation(), nullptr);
    // Being sent to the star buying costs nothing and opens no slot.
    EXPECT_EQ(state->getStars(), 5);
    EXPECT_EQ(slots->getSlotsInUse(), inUse + 1);
    EXPECT_EQ(game.m_buyStarsRequests, 1);
    EXPECT_TRUE(slots->isDialogClosed());
}

} // namespace

namespace {

// The bonus dialog (440 x 260 centred): its offer at (24, 176), close at
// (240, 176). While it is open the level stands still.
TEST_F(LevelStarDialogs, TheBonusDialogHoldsTheLevelUntilItsOfferOrClose)
{
    cGame& game = start();
    // Without the pause the unit would walk, so its unchanged position is the dialog's doing.
    game.setPaused(false);
    cEnemyBase* unit = game.getEnemyManager()->spawn(0, 0xFFFFFFFFu, 0, 0);
    ASSERT_NE(unit, nullptr);
    const cVector2 before = unit->getPosition();
    // The panel's origin is (292, 254). The close button at (240, 176) is pressed 88 to the right
    // and 24 down inside it, which gives (620, 454); the offer is pressed at the same inner point,
    // at (404, 454).
    const struct {
        const char* name;
        cVector2 at;
        int buyStars;
    } cases[] = {{"close", {620, 454}, 0}, {"offer", {404, 454}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.m_buyStarsRequests = 0;
        game.openBonusDialog();
        ASSERT_NE(game.getBonusDialog(), nullptr);
        EXPECT_TRUE(game.getBonusDialog()->isShown());
        for (int i = 0; i < 10; ++i)
            game.update(1.0f / 60);
        EXPECT_FLOAT_EQ(unit->getPosition().x, before.x);
        EXPECT_FLOAT_EQ(unit->getPosition().y, before.y);
        touch.press(c.at);
        touch.frame();
        game.update(1.0f / 60);
        touch.release();
        touch.frame();
        game.update(1.0f / 60);
        EXPECT_EQ(game.getBonusDialog(), nullptr);
        EXPECT_EQ(game.m_buyStarsRequests, c.buyStars);
    }
    // Counted over both rounds, as this counter is not reset between them.
    EXPECT_EQ(game.m_bonusDialogRequests, 2);
}

} // namespace

namespace {

// ---- a resume file read by the level's start -----------------------------------

// The file lies there before the level starts, as after leaving a mission in
// a wave: the start reads it, and the supplies it recorded run on and end
// when their time is up; the seasonal figure it recorded shows again on its
// own mission only.
TEST_F(Level, TheStartReadsTheResumeFileAndItsRunningSuppliesEndOnTime)
{
    // The stock of both supplies, which the button captions show further down.
    cGameState::setInt("autorepairs", 3);
    cGameState::setInt("godhands", 2);
    // A level is started just to obtain the bar's block, then dropped, so that the real start
    // finds the file already there.
    start();
    const std::vector<uint8_t> bar = barBlock();
    m_game.reset();
    const auto writeFile = [&](int halloween) {
        // The header takes the mission from the state, so m_lastMission has to be set before the
        // file is written, or the start would refuse it.
        std::vector<uint8_t> bytes = bytesOf({11200, 100, state->m_lastMission});
        // Auto repair has 4 of its 20 seconds left and the god hand 3 of its 15, both in wave 1.
        const std::vector<uint8_t> level = levelBlock(0, 1, 4.0f, 20.0f, 3.0f, 15.0f, halloween);
        bytes.insert(bytes.end(), level.begin(), level.end());
        const std::vector<uint8_t> statistic = bytesOf({500, 0, 20, 0});
        bytes.insert(bytes.end(), statistic.begin(), statistic.end());
        bytes.insert(bytes.end(), bar.begin(), bar.end());
        writeResume(bytes);
    };

    // The figure's mission: mission 1 of world 100.
    state->m_lastMission = 1;
    writeFile(1);
    {
        cGame& game = start();
        EXPECT_EQ(game.getWorld()->getCurrentWave(), 1);
        EXPECT_TRUE(game.m_halloweenActive);
        ASSERT_NE(game.m_evilView, nullptr);
        EXPECT_TRUE(game.m_evilView->isShown()) << "the figure recorded in the file shows again";
        // Dropped inside the block, so that the reference does not outlive its level.
        m_game.reset();
    }

    state->m_lastMission = 0;
    // Written anew, because the header must now name mission 0.
    writeFile(1);
    cGame& game = start();
    ASSERT_EQ(game.getWorld()->getCurrentWave(), 1);
    // Either no figure was made or it is not shown; both are right for this mission.
    EXPECT_FALSE(game.m_evilView && game.m_evilView->isShown()) << "another mission has no figure";
    EXPECT_FLOAT_EQ(game.m_autoRepairLeft, 4.0f);
    EXPECT_FLOAT_EQ(game.m_godHandLeft, 3.0f);
    EXPECT_TRUE(game.getTowersManager()->isAutoRepair());
    EXPECT_TRUE(game.getEnemyManager()->m_godHandActive);
    EXPECT_FALSE(game.m_camera->m_doubleTapZoom);
    const struct {
        int control;
        const char* caption;
    } buttons[] = {{cGame::CONTROL_REPAIR, "3"}, {cGame::CONTROL_GODHAND, "2"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.control);
        const cGame::sSupplyButton& look = game.supplyButton(b.control);
        EXPECT_FALSE(look.enabled);
        EXPECT_TRUE(look.active);
        // The progress is the share of the time already used: (20 - 4) / 20 and (15 - 3) / 15 are
        // both 0.8.
        EXPECT_NEAR(look.progress, 0.8f, 1e-5f);
        EXPECT_EQ(look.caption, Engine::cWString(Engine::cString(b.caption)));
    }

    // Played on: the god hand ends after its 3 s, auto repair after its 4 s.
    game.setPaused(false);
    // The seconds are turned into whole frames, rounded down, so the checks keep a tenth of a
    // second away from each end.
    const auto run = [&game](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
            game.update(1.0f / 60);
    };
    run(2.9f);
    EXPECT_TRUE(game.getEnemyManager()->m_godHandActive);
    // 2.9 + 0.2 = 3.1 s is past the god hand's 3 s, but short of auto repair's 4 s. The two must
    // end separately.
    run(0.2f);
    EXPECT_LT(game.m_godHandLeft, 0.0f);
    EXPECT_FALSE(game.getEnemyManager()->m_godHandActive);
    EXPECT_TRUE(game.m_camera->m_doubleTapZoom);
    EXPECT_TRUE(game.supplyButton(cGame::CONTROL_GODHAND).enabled);
    EXPECT_TRUE(game.getTowersManager()->isAutoRepair());
    // 3.9 s have now been played, just before auto repair ends; the next 0.2 s take it over the
    // line.
    run(0.8f);
    EXPECT_TRUE(game.getTowersManager()->isAutoRepair());
    run(0.2f);
    EXPECT_LT(game.m_autoRepairLeft, 0.0f);
    EXPECT_FALSE(game.getTowersManager()->isAutoRepair());
    EXPECT_TRUE(game.supplyButton(cGame::CONTROL_REPAIR).enabled);
    EXPECT_FALSE(game.supplyButton(cGame::CONTROL_REPAIR).active);
}

// ---- music and analytics of the level's start ------------------------------------

TEST_F(Level, TheLevelStopsTheMenuMusicWhenItLoads)
{
    writeWholeFile(folders.bundle() + "/menu.m4a", soundtest::dataFile("bundle/menu.m4a"));
    auto audio = std::make_shared<scripted::State>();
    // The sound manager runs on a scripted device, so no real audio output is needed.
    auto sounds = std::make_unique<Engine::cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                          std::make_unique<Engine::cAudioSession>(false));
    cApp::playMusic("menu");
    // The music must really be open before the level starts, otherwise finding it closed
    // afterwards would mean nothing.
    ASSERT_TRUE(sounds->getMusic().isOpen());
    start();
    EXPECT_FALSE(sounds->getMusic().isOpen()) << "the level has no music";
    EXPECT_TRUE(cApp::m_musicName.empty());
    // The level is dropped before the sound manager, so that it never runs without the one it was
    // started with.
    m_game.reset();
    sounds.reset();
}

// The names of the events, with "begin " and "end " for the timed ones and
// the parameters after the name ("name key=value ...").
class cEventLines : public SilentReportSystem {
public:
    void logTimedEvent(const char* name, int) override { lines.push_back(std::string("begin ") + name); }
    void endTimedEventWithParameters(const char* name, ...) override
    {
        lines.push_back(std::string("end ") + name);
    }
    void logEventWithParameters(const char* name, ...) override
    {
        std::string line = name;
        va_list args;
        va_start(args, name);
        // The pairs can be reached only through the argument list, so they are turned into text
        // between va_start and va_end.
        line += reportPairsText(args);
        va_end(args);
        lines.push_back(line);
    }
    // The whole line has to match, name and parameters together, not just a part of it.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;
};

TEST_F(Level, AMissionBeginsItsTimedEventAndATournamentItsLengthAndRestartReports)
{
    auto* reports = new cEventLines();
    g_report_system = reports;
    cGame& game = start();
    EXPECT_TRUE(reports->has("begin play_world_100_mission_0"));
    EXPECT_FALSE(reports->has("begin tournament_length"));
    // The first level ends before the lines are cleared, so that nothing it reports on its way out
    // is taken for the second one's.
    m_game.reset();

    reports->lines.clear();
    state->m_gameMode = 1;
    cGame& survival = start();
    EXPECT_TRUE(reports->has("begin tournament_length"));
    // Wave 2 is started so that the restart has a wave other than 0 to report.
    ASSERT_TRUE(survival.startWave(2));
    survival.restartMission();
    EXPECT_TRUE(reports->has("tournament_restart wave=2"));
    (void)game;
    // The level goes while the report system is still set; the pointer is cleared after it.
    m_game.reset();
    state->m_gameMode = 0;
    g_report_system = nullptr;
}

// A counted repair adds its money to the wave's repair money, which the
// next tournament wave reports and clears; the partner's repairs do not count.
TEST_F(Level, CountedRepairsAddUpToTheTournamentsRepairMoney)
{
    auto* reports = new cEventLines();
    g_report_system = reports;
    state->m_gameMode = 1;
    cGame& game = start();
    cTowersHierarchy tree(false);
    cApp::m_towersHierarchy = &tree;
    cTowerBase* tower = level_test::addTowerOnFreePlace(game, tree.getNode(0), 0);
    ASSERT_NE(tower, nullptr);
    ASSERT_TRUE(game.startWave(1));
    // Half the health is taken, so that there is a repair to pay for. Its cost must be above 1,
    // because it is split into two parts below.
    tower->hit(tower->getFullHealth() / 2, tower->getPosition());
    const int cost = tower->getRepairCost();
    ASSERT_GT(cost, 1);
    // The first part counts and the last unit, marked as the partner's, does not, so the sum stays
    // at cost - 1.
    tower->repair(static_cast<float>(cost - 1), false);
    tower->repair(1.0f, true);
    EXPECT_EQ(game.m_repairMoney, cost - 1);
    // The next wave reports the sum gathered so far under its own number and starts again from 0.
    ASSERT_TRUE(game.startWave(2));
    EXPECT_TRUE(reports->has("tournament_repair_money wave=2 money=" + std::to_string(cost - 1)));
    EXPECT_EQ(game.m_repairMoney, 0);
    // The tower was built from a node of the local tree, so the level has to go before the tree
    // does.
    m_game.reset();
    cApp::m_towersHierarchy = nullptr;
    state->m_gameMode = 0;
    g_report_system = nullptr;
}

// ---- the frame's layers ------------------------------------------------------------

// The supply buttons are part of the display, drawn with it over every map
// layer; the seasonal figure and its choices lie over the display and the
// dialogs. Observed by the textures of the renderer's draw calls: the
// supply buttons and the figure use the "supplies" sheet, the display's
// controls (and the tower bar after them) the HUD sheet, the exit
// confirmation the dialog sheet.
TEST_F(Level, TheSupplyButtonsGoWithTheDisplayAndTheSeasonalFigureOverTheDialogs)
{
    const auto glName = [](const gfxSprite* sprite) {
        return sprite && sprite->getTexture() ? sprite->getTexture()->getGLName() : 0u;
    };
    // Each call draws one complete frame and returns its textures in order. The listener is taken
    // off before the return, since it refers to the local list.
    const auto drawCalls = [this] {
        std::vector<uint32_t> calls;
        gfxRenderer* renderer = gfxRenderer::getInstance();
        renderer->setDrawListener([&calls](const gfxRenderer::sDrawCall& call) { calls.push_back(call.texture); });
        EXPECT_TRUE(renderer->beginScene());
        renderer->clear(0, 0, 0, 1);
        m_game->draw();
        renderer->endScene();
        renderer->setDrawListener(nullptr);
        return calls;
    };
    const auto first = [](const std::vector<uint32_t>& calls, uint32_t texture) {
        return static_cast<long>(std::find(calls.begin(), calls.end(), texture) - calls.begin());
    };
    const auto last = [](const std::vector<uint32_t>& calls, uint32_t texture) {
        return static_cast<long>(calls.rend() - std::find(calls.rbegin(), calls.rend(), texture)) - 1;
    };

    // With this flag at 1 the supply buttons are shown; it is set before the start so that the
    // first frame already has them.
    cGameState::setInt("new_packs_already_shown", 1);
    cGame& game = start();
    game.setPaused(false);
    ASSERT_NE(game.getEnemyManager()->spawn(0, 0xFFFFFFFFu, 0, 40), nullptr);
    game.update(1.0f / 60);
    auto* pause = dynamic_cast<guiButton*>(game.getHud()->getObject(cGame::HUD_PAUSE));
    ASSERT_NE(pause, nullptr);
    const uint32_t hud = glName(pause->getOutSprite());
    ASSERT_NE(game.m_supplyWidgets, nullptr);
    auto* repair = dynamic_cast<cSuppliesButton*>(game.m_supplyWidgets->getObject(cGame::CONTROL_REPAIR));
    ASSERT_NE(repair, nullptr);
    const uint32_t supplies = glName(repair->getCurrentSprite());
    Engine::cTexture* unitsTexture = resources->getTexture(Engine::cString("game/units/units.png"));
    ASSERT_NE(unitsTexture, nullptr);
    const uint32_t units = unitsTexture->getGLName();
    unitsTexture->release();
    ASSERT_NE(hud, 0u);
    ASSERT_NE(supplies, 0u);
    ASSERT_NE(units, 0u);
    // The two sheets must differ, or the order of the buttons and the display could not be told
    // from the textures.
    ASSERT_NE(supplies, hud);

    std::vector<uint32_t> calls = drawCalls();
    long count = static_cast<long>(calls.size());
    ASSERT_LT(first(calls, supplies), count) << "the supply buttons are drawn";
    EXPECT_LT(last(calls, units), first(calls, supplies)) << "over the units and their layers";
    EXPECT_LT(first(calls, hud), first(calls, supplies)) << "with the display, after its first controls";

    // The figure with its choices over an open confirmation (supply buttons hidden).
    cGameState::setInt("new_packs_already_shown", 0);
    game.updateSupplyButtons();
    game.update(1.0f / 60);
    game.openConfirmation(cGame::CONFIRM_EXIT);
    ASSERT_NE(game.getConfirmation(), nullptr);
    auto* left = dynamic_cast<guiButton*>(game.getConfirmation()->getObject(1));
    ASSERT_NE(left, nullptr);
    const uint32_t dialog = glName(left->getOutSprite());
    ASSERT_NE(dialog, supplies);
    game.m_evilView = std::make_shared<cEvilView>();
    game.m_halloweenActive = game.m_evilView->tryShow(-1);
    ASSERT_TRUE(game.m_halloweenActive);
    // The figure draws once its delay has run.
    for (int i = 0; i < 600 && game.m_evilView->isWaiting(); ++i)
        game.m_evilView->update(1.0f / 30);
    // The wait is run in steps of 1/30 s with a limit of 600, which is 20 s, and this check tells
    // a figure that never appeared from one drawn in the wrong place.
    ASSERT_FALSE(game.m_evilView->isWaiting());
    calls = drawCalls();
    count = static_cast<long>(calls.size());
    ASSERT_LT(first(calls, supplies), count) << "the figure is drawn";
    ASSERT_LT(first(calls, dialog), count);
    // The last display call is compared with the first of the figure, so the whole figure has to
    // come after the whole display.
    EXPECT_LT(last(calls, hud), first(calls, supplies)) << "the figure lies over the display and the tower bar";
    EXPECT_LT(last(calls, dialog), first(calls, supplies)) << "and over the dialogs";
}

} // namespace

namespace {

// A profile read again (a take-over, a restore) or made afresh gives the
// hints its own shown flags: a hint the old profile had seen shows again.
TEST_F(Level, AReloadedOrNewProfileRereadsTheHintsShownFlags)
{
    // Set before the hints are made, because they read their shown flags from the profile when
    // they are built.
    cGameState::setInt("is_tip_3_shown", 1);
    auto tips = std::make_unique<cToolTip>();
    ASSERT_GT(tips->tips().size(), 3u);
    ASSERT_TRUE(tips->tips()[3].shown);
    // The reload reaches the hints through this pointer. The test owns them and clears the pointer
    // before they go.
    cApp::m_toolTip = tips.get();
    cGameState::setInt("is_tip_3_shown", 0);
    state->load();
    EXPECT_FALSE(tips->tips()[3].shown) << "after the profile's load";
    // The flag is put back to 1 and loaded, so that the second way, a new profile, again has
    // something to change.
    cGameState::setInt("is_tip_3_shown", 1);
    state->load();
    ASSERT_TRUE(tips->tips()[3].shown);
    cGameState::setInt("is_tip_3_shown", 0);
    cGameState::onNewProfile();
    EXPECT_FALSE(tips->tips()[3].shown) << "after a new profile";
    cApp::m_toolTip = nullptr;
}

} // namespace

namespace {

// The engine's backup hook, kept by name.
class cBackupEngine : public Engine::iEngine {
public:
    void* getWindow() const override { return nullptr; }
    bool isNetworkAvailable() override { return false; }
    // The call is noted and nothing is copied, so the test can count the backups and read the name
    // each was given.
    void runBackup(const Engine::cString& path) override { backups.push_back(path); }
    std::vector<std::string> backups;
};

// The end of the hero-tower collection starts the shell's profile backup:
// only while the backup switch is on, and not again for a name already sent.
TEST_F(Level, TheCollectionsEndRunsTheShellsProfileBackupOnce)
{
    cBackupEngine engine;
    cGame& game = start();
    const bool savedSwitch = cApp::m_backupEnabled;
    // The third round repeats the second: the name has not changed since, so the count stays at 1.
    // The first round shows that the switch alone can hold the backup back.
    const struct {
        bool enabled;
        size_t backups;
    } cases[] = {{false, 0}, {true, 1}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enabled);
        cApp::m_backupEnabled = c.enabled;
        // Each round goes through a whole collection, because it is its end that starts the
        // backup.
        game.enterCollection(cGame::STATE_MISSION_LOST);
        game.finishCollection();
        EXPECT_EQ(engine.backups.size(), c.backups);
    }
    ASSERT_FALSE(engine.backups.empty());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with the text.
    EXPECT_EQ(engine.backups.front().rfind("Missions: ", 0), 0u) << engine.backups.front();
    cApp::m_backupEnabled = savedSwitch;
}

} // namespace
