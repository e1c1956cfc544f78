// The Christmas greeting through the whole program: on a profile with three
// prize boxes found, the map screen's Christmas button shows the greeting
// with its first three boxes lit and the other five slots empty; its close
// button hides it.

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace program_test;

TEST_F(ProgramTest, TheMapsChristmasButtonShowsTheGreetingWithABoxPerBoxFound)
{
    writeProfile(m_folders.documents(), {dailyPackToday(), {"prize_box_completed_in_world_200_state", 0x07}});
    Program program(scriptedRunArgs("christmas_greeting.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 2", "christmas_greeting_map.png",
                              "christmas_greeting.png", "christmas_greeting_closed.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    std::vector<uint8_t> map, greeting, closed;
    readShot("christmas_greeting_map.png", map);
    readShot("christmas_greeting.png", greeting);
    readShot("christmas_greeting_closed.png", closed);
    if (HasFatalFailure())
        return;
    // The greeting's box colour (tools/menuart newyearart GREETING_BOX) in
    // each of the eight slots of the centred 600 x 360 view.
    constexpr int kBox = 0xfa28aa;
    const auto slot = [](const std::vector<uint8_t>& shot, int i) {
        const int x = 212 + 56 + 64 * i, y = 204 + 164;
        return countNear(shot, 1024, x, y, x + 48, y + 48, kBox, 30);
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slot(map, i), 0) << "no greeting before the tap";
        if (i < 3)
            EXPECT_GT(slot(greeting, i), 500) << "a found box is lit";
        else
            EXPECT_EQ(slot(greeting, i), 0) << "a box not found stays dark";
        EXPECT_EQ(slot(closed, i), 0) << "closed";
    }
    // The button itself: the box at the top left of the map.
    EXPECT_GT(countNear(map, 1024, 24, 80, 88, 144, kBox, 30), 1000);
}
