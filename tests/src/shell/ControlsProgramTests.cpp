// Controls and start-up through the whole program: a press released in the
// frame it came in still taps (tests/scripts/instant_click.script), the
// pause menu's quit ends the run as a window close does
// (tests/scripts/pause_quit.script), the achievements page scrolls by drag
// and flick (tests/scripts/achievements_scroll.script), and a documents
// folder that cannot be made stops the start.

#include "src/ProgramRun.h"

namespace {

using namespace program_test;

const std::vector<std::string> kQuitSequence = {"(II) lifecycle: resign active", "onPause 1",
                                                "(II) lifecycle: enter background",
                                                "Engine process did enter background!", "(II) lifecycle: terminate",
                                                "Engine process terminate!"};

class ControlsProgram : public ProgramTest {
protected:
    std::string run(const std::string& script)
    {
        Program program(scriptedRunArgs(script), m_folders.root() + "/" + script + ".log");
        EXPECT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0) << program.log();
        return program.log();
    }
};

TEST_F(ControlsProgram, APressAndReleaseInOneFrameStillTap)
{
    dailyPackCollected();
    const std::string log = run("instant_click.script");
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 1", " --- Precaching resources for mode: 5",
                              "instant_click_options.png"}))
        << log;
}

TEST_F(ControlsProgram, ThePauseMenusQuitEndsTheRunAsAWindowCloseDoes)
{
    dailyPackCollected();
    fs::remove(outputFolder() + "pause_quit_after.png");
    const std::string log = run("pause_quit.script");
    std::vector<std::string> expected = {"(II) cGame: the pause menu", "pause_quit_menu.png",
                                         "(II) run loop: quit (quit requested)"};
    expected.insert(expected.end(), kQuitSequence.begin(), kQuitSequence.end());
    EXPECT_TRUE(inOrder(log, expected)) << log;
    EXPECT_NE(log.find("--- SaveGame ---", log.find("(II) run loop: quit (quit requested)")), std::string::npos)
        << "the quit saves: " << log;
    EXPECT_EQ(log.find("script quit"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(outputFolder() + "pause_quit_after.png")) << "no frame ran after the quit";
    EXPECT_FALSE(storedProfile(m_folders.documents()).empty());
}

TEST_F(ControlsProgram, TheAchievementsPageScrollsByDragAndFlick)
{
    // Kinds 0 to 4 shown before: their rows come bright, in their badges' own colours.
    writeProfile(m_folders.documents(), {dailyPackToday(), {"notification_already_shown", 0x1f}});
    const std::string log = run("achievements_scroll.script");
    EXPECT_TRUE(inOrder(log, {"achievements_scroll_top.png", "achievements_scroll_dragged.png",
                              "achievements_scroll_flicked.png"}))
        << log;
    EXPECT_EQ(log.find("no 'slider' element"), std::string::npos) << log;

    std::vector<uint8_t> top, dragged, flicked;
    readShot("achievements_scroll_top.png", top);
    readShot("achievements_scroll_dragged.png", dragged);
    readShot("achievements_scroll_flicked.png", flicked);
    ASSERT_FALSE(HasFatalFailure());
    // The page at (242, 304), its list at (20, 72) + 460 x 214, rows 84
    // apart with their badge at (12, 20) + 24 x 24: the badge of the row in
    // slot s is at (274..298, 396 + 84 s).
    const auto badge = [](const std::vector<uint8_t>& shot, int slot) {
        return pixelAt(shot, 1024, 286, 408 + 84 * slot);
    };
    for (int slot : {0, 1, 2})
        EXPECT_GT((badge(top, slot) >> 16) & 0xff, 0xc0) << "bright: " << std::hex << badge(top, slot);
    // The first row's title (pale yellow, its glyphs reaching above the
    // list's top edge at y 376) is drawn whole.
    EXPECT_GT(countNear(top, 1024, 310, 366, 430, 376, 0xffe89a, 60), 10) << "the first title is cut";
    // Dragged two rows up: the third row's badge sits in the first slot, and
    // the fourth and fifth rows, below the page's first sight, are in view.
    EXPECT_TRUE(nearRgb(badge(dragged, 0), badge(top, 2), 6))
        << std::hex << badge(dragged, 0) << " " << badge(top, 2);
    for (int slot : {1, 2})
        for (int shown : {0, 1, 2})
            EXPECT_FALSE(nearRgb(badge(dragged, slot), badge(top, shown), 6))
                << "slot " << slot << " shows row " << shown << ": " << std::hex << badge(dragged, slot);
    // The flick carries the rows on: the list differs again.
    int changed = 0;
    for (int y = 376; y < 590; y += 2)
        for (int x = 262; x < 722; x += 2)
            changed += !nearRgb(pixelAt(dragged, 1024, x, y), pixelAt(flicked, 1024, x, y), 8);
    EXPECT_GT(changed, 500);
}

TEST_F(ControlsProgram, TheUpgradeHintShowsItsTip)
{
    writeProfileAfterFirstRun({{"tower_0_level_0_max_sublevel", 2}});
    ASSERT_FALSE(HasFatalFailure());
    const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/";
    std::string tree = readWholeFile(pack + "towers_hierarchy.xml");
    const std::string experience = "experience=\"60,120,200\"";
    const size_t at = tree.find(experience);
    ASSERT_NE(at, std::string::npos) << "the machine gun's experience";
    tree.replace(at, experience.size(), "experience=\"0,0,0\"");
    std::string missions = readWholeFile(pack + "missions/world_100.xml");
    const std::string money = "money_start=\"300\"";
    const size_t start = missions.find(money);
    ASSERT_NE(start, std::string::npos);
    missions.replace(start, money.size(), "money_start=\"3000\"");
    const std::string root = m_folders.documents() + "/brickguard/game/";
    writeWholeFile(root + "towers_hierarchy.xml", tree);
    writeWholeFile(root + "missions/world_100.xml", missions);

    const std::string log = run("upgrade_hint.script");
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "upgrade_hint.png"})) << log;
    std::vector<uint8_t> shot;
    readShot("upgrade_hint.png", shot);
    ASSERT_FALSE(HasFatalFailure());
    // The balloon's cream fill (tools' tooltip art) near the gun at (160, 160).
    EXPECT_GT(countNear(shot, 1024, 0, 60, 560, 360, 0xfff8dc, 6), 2000) << "no tip balloon\n" << log;
}

// The log says a profile was created once for a new profile, never for an
// existing one.
TEST_F(ControlsProgram, ANewProfileIsAnnouncedOnceAndAnExistingOneNever)
{
    const auto count = [](const std::string& log, const std::string& line) {
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
            ++n;
        return n;
    };
    auto args = baseArgs();
    args.insert(args.end(), {"--headless", "--device", "ipad", "--frames", "20"});
    for (const int expected : {1, 0}) {
        Program program(args, m_folders.root() + "/run" + std::to_string(expected) + ".log");
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0) << program.log();
        EXPECT_EQ(count(program.log(), " --- New profile has been created."), expected) << program.log();
    }
}

TEST_F(ControlsProgram, ADocumentsFolderThatCannotBeCreatedStopsTheStart)
{
    const std::string file = writeWholeFile(m_folders.root() + "/plain", "x");
    for (const std::string& documents : {file, file + "/below"}) {
        SCOPED_TRACE(documents);
        Program program({"--documents", documents, "--headless", "--fixed-dt", "0.016", "--frames", "30"},
                        m_folders.root() + "/run.log");
        EXPECT_EQ(program.wait(), 1) << program.log();
        const std::string log = program.log();
        const size_t error = log.find("(EE)");
        ASSERT_NE(error, std::string::npos) << log;
        EXPECT_EQ(error, log.rfind("(EE)")) << "one error line:\n" << log;
        EXPECT_NE(log.find(documents, error), std::string::npos) << log;
        EXPECT_EQ(log.find("onPause 0"), std::string::npos) << "the game started:\n" << log;
        EXPECT_EQ(log.find("the previous version is kept"), std::string::npos) << log;
        EXPECT_EQ(readWholeFile(file), "x");
    }
}

} // namespace
