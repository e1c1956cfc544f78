// The level's dialogs through the whole program: mission 0 of world 100 won
// with four machine guns over a one-wave copy of the mission in the
// documents, the pause menu opened and resumed on the way, the won dialog
// while it counts and at its end, its video credited and the way back to the
// main menu (tests/scripts/level_won.script); the same mission lost without
// towers, its lost dialog with both restores (tests/scripts/level_lost.script).
// Both end in the main menu.

#include "src/ProgramRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace program_test;

// tools/menuart: the gold medal; the blue face of a menu button.
const int kGold = 0xf6c41e;

class LevelProgram : public ProgramTest {
protected:
    static constexpr int32_t kStarsBefore = 100;

    // The pack's missions of world 100 with mission 0 cut to its first wave,
    // in the documents, where the file layer looks first.
    // A bright colour: its channels far apart (a disabled button is faded).
    static bool saturated(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const int p = pixelAt(rgba, 1024, x, y);
        const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        return std::max({r, g, b}) - std::min({r, g, b}) > 100;
    }
    static bool blueFace(const std::vector<uint8_t>& rgba, int x, int y)
    {
        const int p = pixelAt(rgba, 1024, x, y);
        return (p & 0xff) > ((p >> 16) & 0xff) + 40;
    }
    // Pixels of the dark text colour in the box (the panel is light).
    static int darkPixels(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int p = pixelAt(rgba, 1024, x, y);
                n += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 300;
            }
        return n;
    }
};

TEST_F(LevelProgram, AWonMissionWithThePauseMenuOnTheWayAndTheCountedWonDialog)
{
    // The upgrade and repair hints (tutorials 5 and 6) were shown before:
    // they would pause the fight.
    writeProfile(m_folders.documents(), {dailyPackToday(),
                                         {"shop_money", kStarsBefore},
                                         {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    writeOneWaveMission();
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("level_won.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "(II) cGame: wave 1 of 1",
                              "(II) cGame: the pause menu", "level_won_pause.png",
                              "(II) cGame: the mission-won dialog, medal 4", "level_won_counting.png",
                              "level_won_done.png", "MoPubAd dismissed", "level_won_video.png",
                              " --- Precaching resources for mode: 1"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_EQ(log.find("wave 2 of"), std::string::npos) << "the documents' mission comes first";
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_TRUE(inOrder(report, {"\"event\":\"tap_game_menu\"", "\"event\":\"tap_gamemenu_close\"",
                                 "\"event\":\"tap_view_ads_for_stars\"",
                                 "\"event\":\"tap_mainmenu_in_nextmission_win\"", "\"event\":\"post_story\""}))
        << report;
    // The mission's timed event ends once the collection is over, as a win.
    EXPECT_TRUE(inOrder(report, {"\"call\":\"endTimedEventWithParameters\",\"event\":\"play_world_100_mission_0\"",
                                 "\"reason\":\"win\"", "\"event\":\"tap_view_ads_for_stars\""}))
        << report;

    // The video's stars are credited once, after its dismissal, and saved
    // with the medal's stars (the mission's first) and every other credit.
    const size_t dismissed = log.find("MoPubAd dismissed");
    ASSERT_NE(dismissed, std::string::npos);
    std::vector<int> before, after;
    int credited = 0;
    const std::string credit = "(II) Stars added: ";
    for (size_t at = log.find(credit); at != std::string::npos; at = log.find(credit, at + 1)) {
        const int amount = std::atoi(log.c_str() + at + credit.size());
        (at < dismissed ? before : after).push_back(amount);
        credited += amount;
    }
    EXPECT_EQ(after, std::vector<int>{5});
    EXPECT_FALSE(before.empty()) << "the medal's stars";
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_EQ(stored.count("shop_money"), 1u);
    ASSERT_EQ(stored.count("world_100_mission_0_stars"), 1u);
    const int medalStars = std::atoi(stored.at("world_100_mission_0_stars").c_str());
    EXPECT_GT(medalStars, 0);
    EXPECT_EQ(std::atoi(stored.at("shop_money").c_str()), kStarsBefore + medalStars + credited);
    EXPECT_EQ(stored.count("watch_video_count") ? stored.at("watch_video_count") : "", "1");

    std::vector<uint8_t> pause, counting, done, video;
    readShot("level_won_pause.png", pause);
    readShot("level_won_counting.png", counting);
    readShot("level_won_done.png", done);
    readShot("level_won_video.png", video);
    ASSERT_FALSE(HasFatalFailure());
    // The menu's resume button at (112, 392) + 176 x 48 of the menu at (312, 124).
    EXPECT_TRUE(blueFace(pause, 512, 556));
    // The gold medal at (40, 80) + 64 x 64 of the dialog at (212, 144).
    EXPECT_TRUE(nearRgb(pixelAt(done, 1024, 284, 256), kGold, 9)) << std::hex << pixelAt(done, 1024, 284, 256);
    // A number in every count box at the end (centred at x 420 of the
    // dialog, rows 26 apart from y 196); while counting the last is empty.
    for (int row = 0; row < 4; ++row) {
        const int y = 144 + 196 + 26 * row;
        EXPECT_GT(darkPixels(done, 212 + 390, y - 20, 212 + 450, y + 2), 10) << "row " << row;
    }
    const int lastRow = 144 + 196 + 26 * 3;
    EXPECT_LT(darkPixels(counting, 212 + 390, lastRow - 20, 212 + 450, lastRow + 2), 5);
    // The video button at (276, 344) + 48 x 48 of the dialog: its bright
    // face while an advertisement is loaded, faded once watched.
    EXPECT_TRUE(saturated(done, 496, 496)) << std::hex << pixelAt(done, 1024, 496, 496);
    EXPECT_FALSE(saturated(video, 496, 496)) << std::hex << pixelAt(video, 1024, 496, 496);
    // The star beside the stars line stands level with its text and clear
    // of it: the star's gold (its 32 x 32 at (528, 140) of the dialog) and
    // the text's dark glyphs (centred at x 480, below the world score)
    // share a middle row, with a gap between them.
    int starLeft = 1024, starTop = 768, starBottom = -1;
    for (int y = 144 + 120; y < 144 + 200; ++y)
        for (int x = 212 + 480; x < 212 + 580; ++x) {
            const int p = pixelAt(done, 1024, x, y);
            if (((p >> 16) & 0xff) > 220 && ((p >> 8) & 0xff) > 170 && (p & 0xff) < 90) {
                starLeft = std::min(starLeft, x);
                starTop = std::min(starTop, y);
                starBottom = std::max(starBottom, y + 1);
            }
        }
    ASSERT_GE(starBottom, 0) << "no star beside the stars line";
    int textRight = -1, textTop = 768, textBottom = -1;
    for (int y = 144 + 140; y < 144 + 175; ++y)
        for (int x = 212 + 430; x < starLeft - 3; ++x) {
            const int p = pixelAt(done, 1024, x, y);
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 400) {
                textRight = std::max(textRight, x + 1);
                textTop = std::min(textTop, y);
                textBottom = std::max(textBottom, y + 1);
            }
        }
    ASSERT_GE(textRight, 0) << "no stars line";
    EXPECT_NEAR((starTop + starBottom) / 2.0, (textTop + textBottom) / 2.0, 4.0)
        << "star rows " << starTop << " to " << starBottom << ", text rows " << textTop << " to " << textBottom;
    EXPECT_GE(starLeft - textRight, 5) << "the star touches the stars line";
    // The stars line (right of the dialog, at y 298) shows the video's stars.
    int changed = 0;
    for (int y = 286; y < 310; ++y)
        for (int x = 640; x < 740; ++x)
            changed += pixelAt(done, 1024, x, y) != pixelAt(video, 1024, x, y);
    EXPECT_GT(changed, 10);
}

TEST_F(LevelProgram, ALostMissionShowsItsRestores)
{
    dailyPackCollected();
    Program program(scriptedRunArgs("level_lost.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "(II) cGame: the mission-lost dialog",
                              "level_lost.png", " --- Precaching resources for mode: 1"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_NE(report.find("\"event\":\"tap_mainmenu_in_nextmission_defeat\""), std::string::npos) << report;

    std::vector<uint8_t> lost;
    readShot("level_lost.png", lost);
    ASSERT_FALSE(HasFatalFailure());
    // The dialog at (252, 204): full restore at (24, 136), partial restore
    // at (320, 136), each 176 x 48 with two caption lines.
    for (int x : {252 + 24 + 88, 252 + 320 + 88}) {
        EXPECT_TRUE(blueFace(lost, x, 204 + 136 + 24)) << x;
        EXPECT_GT(countNear(lost, 1024, x - 70, 204 + 136 + 4, x + 70, 204 + 136 + 44, 0xffffff, 40), 60) << x;
    }
}

} // namespace
