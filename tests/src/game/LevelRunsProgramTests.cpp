// Missions of world 100 played through the whole program: mission 0 won from
// the map with four machine guns and the gold medal (the profile afterwards);
// a mission quit during wave 2 and resumed from its file, quit again before
// wave 3 (the resume file decoded after each run); a mission lost without
// towers, its restores shown and the partial one taken with a video that
// loads and is dismissed (the lives afterwards from the resume file).

#include "src/ProgramRun.h"

#include "state/cHeroTowerProperties.h"
#include "state/cResumeGame.h"
#include "game/towers/cTowerBase.h"
#include "support/BufferFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace program_test;

// tools/menuart: the gold medal.
const int kGold = 0xf6c41e;

// The resume file of a run as the level's blocks wrote it.
struct sResume {
    bool read = false;
    int32_t world = -1, mission = -1;
    int32_t state = -1, wave = -1;
    struct sTower {
        int32_t kind = -1, level = -1;
        float x = 0, y = 0;
        bool operator==(const sTower& o) const { return kind == o.kind && level == o.level && x == o.x && y == o.y; }
    };
    std::vector<sTower> towers;
    int32_t money = -1, spent = -1, lives = -1, destroyed = -1;
    // Where the level block's four countdowns start in the file.
    size_t countdownsAt = 0;
};

template <class T>
bool take(const std::vector<char>& bytes, size_t& at, T& value)
{
    if (at + sizeof value > bytes.size())
        return false;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return true;
}

// Decodes the current profile's resume file of the documents: the header
// through the resume file's own reader, the file unscrambled by the file
// manager, the tower records' properties by their own reader; then the
// level block (state, wave, towers, countdowns, Halloween mark) and the
// statistic block (money, spent, lives unmasked, destroyed).
sResume readResume(const std::string& documents)
{
    sResume resume;
    const ProfileFolders folders(documents);
    profile_test::clearProfileMaps();
    Engine::cFileManager files("", "pack");
    Engine::cConstants constants("sys/constants.xml");
    std::vector<char> bytes;
    {
        Engine::cProfile profile("user");
        profile.setSaveSuppressed(true);
        const std::string path = getResumeGamePath();
        if (!path.empty() && readResumeGameHeader(resume.world, resume.mission) &&
            g_resumeFileVersion == kResumeFileVersion) {
            std::unique_ptr<Engine::iFile> file(files.open(path));
            if (file) {
                bytes.resize(file->getSize());
                if (!bytes.empty() && file->read(bytes.data(), bytes.size()) != bytes.size())
                    bytes.clear();
            }
        }
    }
    profile_test::clearProfileMaps();
    size_t at = 12;   // version, world number, mission
    int32_t worldBlock = 0;
    if (!take(bytes, at, resume.state) || !take(bytes, at, resume.wave) || !take(bytes, at, worldBlock))
        return resume;
    for (int list = 0; list < 2; ++list) {
        int32_t count = 0;
        if (!take(bytes, at, count) || count < 0 || count > 64)
            return resume;
        for (int32_t i = 0; i < count; ++i) {
            sResume::sTower tower;
            if (!take(bytes, at, tower.kind))
                return resume;
            BufferFile rest;
            rest.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
            cHeroTowerProperties properties;
            properties.load(&rest);
            at += rest.at;
            int32_t depth = 0;
            if (!take(bytes, at, depth) || at + cTowerBase::kBlockSize > bytes.size())
                return resume;
            // The tower's block: level, two flags, position.
            size_t block = at;
            uint16_t flags = 0;
            take(bytes, block, tower.level);
            take(bytes, block, flags);
            take(bytes, block, tower.x);
            take(bytes, block, tower.y);
            at += cTowerBase::kBlockSize;
            if (list == 0)
                resume.towers.push_back(tower);
        }
    }
    resume.countdownsAt = at;
    at += 4 * sizeof(float) + 1;   // the countdowns and the Halloween mark
    resume.read = take(bytes, at, resume.money) && take(bytes, at, resume.spent) && take(bytes, at, resume.lives) &&
                  take(bytes, at, resume.destroyed);
    return resume;
}

// Sets the auto-repair countdown (seconds left) of the current profile's
// resume file, written back through the file manager as the program writes it.
bool setAutoRepairLeft(const std::string& documents, size_t countdownsAt, float left)
{
    const ProfileFolders folders(documents);
    profile_test::clearProfileMaps();
    bool written = false;
    {
        Engine::cFileManager files("", "pack");
        Engine::cConstants constants("sys/constants.xml");
        Engine::cProfile profile("user");
        profile.setSaveSuppressed(true);
        const std::string path = getResumeGamePath();
        std::vector<char> bytes;
        if (std::unique_ptr<Engine::iFile> file{path.empty() ? nullptr : files.open(path)}) {
            bytes.resize(file->getSize());
            if (bytes.empty() || file->read(bytes.data(), bytes.size()) != bytes.size())
                bytes.clear();
        }
        if (countdownsAt > 0 && countdownsAt + sizeof left <= bytes.size()) {
            std::memcpy(bytes.data() + countdownsAt, &left, sizeof left);
            if (std::unique_ptr<Engine::iFile> out{files.create(path, true)})
                written = out->write(bytes.data(), bytes.size()) == bytes.size();
        }
    }
    profile_test::clearProfileMaps();
    return written;
}

// The first "money_finish" value of mission 0 in the pack's world 100.
int32_t firstMoneyFinish()
{
    const std::string missions =
        readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_100.xml");
    const size_t key = missions.find("money_finish=\"");
    if (key == std::string::npos)
        return -1;
    return std::atoi(missions.c_str() + key + std::strlen("money_finish=\""));
}

// The stars the flawless-victory notice (kind 0, queued by a gold medal)
// credits once, from the pack's notification list.
int32_t flawlessVictoryStars()
{
    const std::string notices = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/common/notifications.xml");
    const size_t item = notices.find("<item kind=\"0\"");
    const size_t amount = item == std::string::npos ? item : notices.find("amount=\"", item);
    if (amount == std::string::npos || amount > notices.find('>', item))
        return 0;
    return std::atoi(notices.c_str() + amount + std::strlen("amount=\""));
}

class LevelRunsProgram : public ProgramTest {
protected:
    static bool blueFace(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const int p = pixelAt(rgba, 1024, x, y);
        return (p & 0xff) > ((p >> 16) & 0xff) + 40;
    }
    std::string run(const std::string& script, const std::string& logName, std::vector<std::string> extra = {})
    {
        auto args = scriptedRunArgs(script);
        args.insert(args.end(), extra.begin(), extra.end());
        Program program(args, m_folders.root() + "/" + logName);
        EXPECT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0) << program.log();
        const std::string log = program.log();
        EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
        return log;
    }
    // Dark tower pixels (the guns' centres) in a box about a map point
    // (the camera starts unzoomed: map units are screen pixels).
    static int towerPixels(const std::vector<uint8_t>& rgba, float x, float y)
    {
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        return countNear(rgba, 1024, cx - 10, cy - 10, cx + 10, cy + 10, 0x3c4048, 16);
    }
};

TEST_F(LevelRunsProgram, AMissionWonFromTheMapPaysTheGoldMedalsStarsAndOpensTheNextMission)
{
    // The upgrade and repair hints (tutorials 5 and 6) were shown before:
    // they would pause the fight.
    writeProfile(m_folders.documents(), {dailyPackToday(), {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    const std::string log = run("win_100_0.script", "win.log");
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 2", " --- Precaching resources for mode: 3",
                              "(II) cGame: wave 1 of 4", "(II) cGame: wave 4 of 4", "win_100_0_collection.png",
                              "(II) cGame: the mission-won dialog, medal 4", "win_100_0_won.png"}))
        << log;

    std::vector<uint8_t> collection, won;
    readShot("win_100_0_collection.png", collection);
    readShot("win_100_0_won.png", won);
    ASSERT_FALSE(HasFatalFailure());
    // The collection's "Mission complete" banner across the road (a golden
    // bar) and its done button at the bottom right (a white tick).
    int golden = 0;
    for (int y = 302; y < 330; ++y)
        for (int x = 390; x < 630; ++x) {
            const int p = pixelAt(collection, 1024, x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            golden += r > 120 && r > g && b < 70;
        }
    EXPECT_GT(golden, 2000);
    // Its pale caption is centred on the bar (384..640): about as much of it
    // on either side of the middle.
    const auto caption = [&collection](int x0, int x1) {
        int n = 0;
        for (int y = 300; y < 332; ++y)
            for (int x = x0; x < x1; ++x) {
                const int p = pixelAt(collection, 1024, x, y);
                n += std::min({(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff}) > 150 ? 1 : 0;
            }
        return n;
    };
    const int leftText = caption(384, 512), rightText = caption(512, 640);
    EXPECT_GT(leftText, 30);
    EXPECT_GT(rightText, 30);
    EXPECT_LT(std::abs(leftText - rightText), (leftText + rightText) / 2) << leftText << " / " << rightText;
    // ...and upright in the bar's middle: the caption's rows between the
    // bar's pale rims (rows 300 and 331) are centred on row 316.
    int top = -1, bottom = -1;
    for (int y = 302; y < 330; ++y) {
        int n = 0;
        for (int x = 384; x < 640; ++x) {
            const int p = pixelAt(collection, 1024, x, y);
            n += std::min({(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff}) > 150 ? 1 : 0;
        }
        if (n > 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0) << "no caption inside the bar";
    EXPECT_NEAR((top + bottom) / 2.0, 316.0, 3.0) << "the caption's rows " << top << " to " << bottom;

    EXPECT_GT(countNear(collection, 1024, 950, 715, 990, 750, 0xffffff, 30), 20);
    // The gold medal at (40, 80) + 64 x 64 of the dialog at (212, 144).
    EXPECT_TRUE(nearRgb(pixelAt(won, 1024, 284, 256), kGold, 9)) << std::hex << pixelAt(won, 1024, 284, 256);

    const int32_t stars = firstMoneyFinish();
    ASSERT_GT(stars, 0);
    const auto profile = storedProfile(m_folders.documents());
    const auto value = [&profile](const char* key) {
        const auto it = profile.find(key);
        return it == profile.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(value("world_100_mission_0_state"), "4");
    EXPECT_EQ(value("world_100_mission_1_state"), "1");
    EXPECT_EQ(value("world_100_stars"), std::to_string(stars));
    // The balance: the mission's stars and the gold medal's notice.
    EXPECT_EQ(value("shop_money"), std::to_string(stars + flawlessVictoryStars()));
}

TEST_F(LevelRunsProgram, AMissionQuitDuringWaveTwoResumesWithItsTowersMoneyAndLives)
{
    dailyPackCollected();
    const std::string quitLog = run("quit_wave_2.script", "quit.log");
    EXPECT_TRUE(inOrder(quitLog, {"(II) cGame: wave 3 of 4", "quit_wave_2.png"})) << quitLog;
    EXPECT_EQ(quitLog.find("(II) cGame: wave 4 of 4"), std::string::npos) << quitLog;
    const sResume quit = readResume(m_folders.documents());
    ASSERT_TRUE(quit.read);
    EXPECT_EQ(quit.world, 100);
    EXPECT_EQ(quit.mission, 0);
    EXPECT_EQ(quit.wave, 2);
    ASSERT_EQ(quit.towers.size(), 4u);
    for (const auto& tower : quit.towers)
        EXPECT_EQ(tower.kind, 0);
    EXPECT_EQ(quit.lives, 20);
    EXPECT_GT(quit.money, 0);

    const std::string resumeLog = run("resume_wave_2.script", "resume.log");
    // Resumed at wave 2 (no earlier wave starts) and quit before wave 3.
    EXPECT_TRUE(inOrder(resumeLog, {"(II) cGame: wave 3 of 4", "resume_wave_2.png", "resume_wave_2_play.png"}))
        << resumeLog;
    for (const char* line : {"(II) cGame: wave 1 of 4", "(II) cGame: wave 2 of 4", "(II) cGame: wave 4 of 4"})
        EXPECT_EQ(resumeLog.find(line), std::string::npos) << line << "\n" << resumeLog;
    const sResume resumed = readResume(m_folders.documents());
    ASSERT_TRUE(resumed.read);
    EXPECT_EQ(resumed.world, 100);
    EXPECT_EQ(resumed.mission, 0);
    EXPECT_EQ(resumed.wave, 2);
    EXPECT_TRUE(resumed.towers == quit.towers);
    EXPECT_EQ(resumed.money, quit.money);
    EXPECT_EQ(resumed.lives, quit.lives);

    // The resumed level shows the guns on the pads the file names; an empty
    // pad by the road has none of their colour.
    std::vector<uint8_t> shot;
    readShot("resume_wave_2.png", shot);
    ASSERT_FALSE(HasFatalFailure());
    for (const auto& tower : quit.towers)
        EXPECT_GT(towerPixels(shot, tower.x, tower.y), 20) << tower.x << "," << tower.y;
    EXPECT_EQ(towerPixels(shot, 672, 288), 0);
}

// The file of a mission left while auto repair ran (2 s left): the resumed
// level keeps it running, and it ends once the played time is up (after the
// play control, before the later capture), not at once and not never.
TEST_F(LevelRunsProgram, AResumedMissionKeepsItsRunningAutoRepairUntilItsTimeIsUp)
{
    writeProfile(m_folders.documents(), {dailyPackToday(), {"new_packs_already_shown", 1}, {"autorepairs", 2}});
    run("quit_wave_2.script", "quit.log");
    const sResume quit = readResume(m_folders.documents());
    ASSERT_TRUE(quit.read);
    ASSERT_EQ(quit.wave, 2);
    ASSERT_TRUE(setAutoRepairLeft(m_folders.documents(), quit.countdownsAt, 2.0f));
    const std::string log = run("resume_wave_2.script", "resume.log");
    EXPECT_TRUE(inOrder(log, {"(II) cGame: auto repair resumed, 2.0 s left", "resume_wave_2.png",
                              "(II) cGame: auto repair ends", "resume_wave_2_play.png"}))
        << log;
    EXPECT_EQ(log.find("(II) cGame: wave 1 of 4"), std::string::npos) << log;
}

// A won mission whose collection stores a tower in the hero slot ends the
// towers-management hint there and records it in the profile; the won
// dialog's restart then starts the mission with no ghost tower or pointer
// of the hint over it.
TEST_F(LevelRunsProgram, AHeroTowerStoredEndsTheHintAndTheRestartedMissionShowsNoGhost)
{
    writeProfile(m_folders.documents(), {dailyPackToday(), {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    const std::string log = run("win_100_0_restart.script", "restart.log");
    EXPECT_TRUE(inOrder(log, {"(II) cGame: wave 4 of 4", "(II) cTutorialManager: tutorial 2 starts",
                              "win_100_0_restart_hint.png", "(II) cTutorialManager: tutorial 2 done",
                              "(II) cGame: the mission-won dialog, medal 4", "win_100_0_restart_won.png",
                              "(II) cGame: wave 1 of 4", "win_100_0_restart_again.png"}))
        << log;
    const auto profile = storedProfile(m_folders.documents());
    const auto shown = profile.find("tutorial_already_shown");
    ASSERT_NE(shown, profile.end());
    EXPECT_NE(std::stoi(shown->second) & (1 << 2), 0) << shown->second;

    std::vector<uint8_t> hint, again;
    readShot("win_100_0_restart_hint.png", hint);
    readShot("win_100_0_restart_again.png", again);
    ASSERT_FALSE(HasFatalFailure());
    // Gun pixels over the map below the bar: the four guns while collecting;
    // in the new mission, which has no towers yet, only the few of the path
    // markers' rims (a ghost tower alone has more than 20).
    EXPECT_GT(countNear(hint, 1024, 0, 140, 1024, 680, 0x3c4048, 16), 80);
    // The outlined pause title's band and the wave number's announcement in
    // the middle are left out.
    const auto gunPixels = [](const std::vector<uint8_t>& shot) {
        return countNear(shot, 1024, 0, 140, 1024, 680, 0x3c4048, 16) -
               countNear(shot, 1024, 0, 255, 1024, 305, 0x3c4048, 16) -
               countNear(shot, 1024, 460, 305, 560, 450, 0x3c4048, 16);
    };
    EXPECT_LT(gunPixels(again), 10);
}

TEST_F(LevelRunsProgram, ALostMissionShowsBothRestoresAndTheVideoOneResumesWithFiveLives)
{
    dailyPackCollected();
    // The built bundle copied, its advertisement stand-in loading and dismissing.
    const BundleCopy bundle;
    const std::string config = readWholeFile(bundle.path() + "/config.plist");
    ASSERT_NE(config.find("<key>MoPubStandIn</key>"), std::string::npos);
    const size_t section = config.find("<key>MoPubStandIn</key>");
    const std::string standIn = config.substr(section, config.find("</dict>", section) - section);
    EXPECT_NE(standIn.find("<string>load</string>"), std::string::npos) << standIn;
    EXPECT_NE(standIn.find("<string>dismiss</string>"), std::string::npos) << standIn;

    const std::string log = run("lose_100_0.script", "lose.log", {"--bundle", bundle.path()});
    EXPECT_TRUE(inOrder(log, {"(II) cGame: wave 1 of 4", "(II) cGame: the mission-lost dialog", "lose_100_0.png",
                              "MoPubAd dismissed", "(II) cGame: wave 1 of 4", "lose_100_0_restored.png"}))
        << log;

    std::vector<uint8_t> lost, restored;
    readShot("lose_100_0.png", lost);
    readShot("lose_100_0_restored.png", restored);
    ASSERT_FALSE(HasFatalFailure());
    // The dialog at (252, 204): full restore at (24, 136), partial restore
    // at (320, 136), each 176 x 48 with two caption lines.
    for (int x : {252 + 24 + 88, 252 + 320 + 88}) {
        EXPECT_TRUE(blueFace(lost, x, 204 + 136 + 24)) << x;
        EXPECT_GT(countNear(lost, 1024, x - 70, 204 + 136 + 4, x + 70, 204 + 136 + 44, 0xffffff, 40), 60) << x;
    }
    // Play goes on: the dialog is gone.
    EXPECT_FALSE(blueFace(restored, 252 + 320 + 88, 204 + 136 + 24));

    const sResume resume = readResume(m_folders.documents());
    ASSERT_TRUE(resume.read);
    EXPECT_EQ(resume.world, 100);
    EXPECT_EQ(resume.mission, 0);
    EXPECT_EQ(resume.wave, 0);
    EXPECT_EQ(resume.lives, 5);
    EXPECT_TRUE(resume.towers.empty());
}

} // namespace
