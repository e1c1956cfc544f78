// The level's dialogs through the whole program: mission 0 of world 100 won
// with four machine guns, the pause menu opened and resumed on the way, the
// won dialog while it counts and at its end (tests/scripts/level_won.script);
// the same mission lost without towers, its lost dialog with both restores
// (tests/scripts/level_lost.script). Both end in the main menu.

#include "ProgramRun.h"

namespace {

using namespace program_test;

// tools/menuart: the gold medal; the blue face of a menu button.
const int kGold = 0xf6c41e;

class LevelProgram : public ProgramTest {
protected:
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
    writeProfile(m_folders.documents(), {dailyPackToday(), {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    Program program(scriptedRunArgs("level_won.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(std::chrono::seconds(400)), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "(II) cGame: the pause menu",
                              "level_won_pause.png", "(II) cGame: wave 4 of 4",
                              "(II) cGame: the mission-won dialog, medal 4", "level_won_counting.png",
                              "level_won_done.png", " --- Precaching resources for mode: 1"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_TRUE(inOrder(report, {"\"event\":\"tap_game_menu\"", "\"event\":\"tap_gamemenu_close\"",
                                 "\"event\":\"tap_mainmenu_in_nextmission_win\""}))
        << report;

    std::vector<uint8_t> pause, counting, done;
    readShot("level_won_pause.png", pause);
    readShot("level_won_counting.png", counting);
    readShot("level_won_done.png", done);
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
}

TEST_F(LevelProgram, ALostMissionShowsItsRestores)
{
    dailyPackCollected();
    Program program(scriptedRunArgs("level_lost.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(std::chrono::seconds(300)), 0) << program.log();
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
