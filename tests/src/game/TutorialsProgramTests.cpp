// The first tutorials played through the program on a fresh profile: in
// mission 0 of world 100 the ghost tower and the hand leave tower slot 0 for
// a pad, the first built tower ends that demonstration, then the paused
// level blinks its play control under tool tip 0 until it is tapped; both
// kinds are stored as done in the profile.

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace program_test;

namespace {

// The palette of the pack's art: the hand's yellow (tools/suppliesart), a
// bare pad (tools/mapart), the tool tip's balloon, the play control's
// normal orange and its glow.
const int kHand = 0xffc83c;
const int kPad = 0x96928a;
const int kBalloon = 0xfff8dc;
const int kPlayGlow = 0xffec4e;

// Boxes of the 1024 x 768 frame: beside tower slot 0, around the pad at
// 352,352 with the hand at its lower right, the pad itself, the map without
// the bar, the base and the controls, the balloon above the play control,
// the play control.
struct sBox {
    int x0, y0, x1, y1;
};
const sBox kBySlot{60, 30, 200, 130};
const sBox kByPad{360, 360, 450, 450};
const sBox kPadItself{332, 332, 372, 372};
const sBox kMap{0, 80, 900, 620};
const sBox kTipBox{50, 640, 370, 670};
const sBox kPlay{90, 700, 140, 750};

int count(const std::vector<uint8_t>& rgba, const sBox& box, int rgb, int tolerance)
{
    return countNear(rgba, 1024, box.x0, box.y0, box.x1, box.y1, rgb, tolerance);
}

TEST_F(ProgramTest, AFreshProfileIsShownHowToBuildAndToUnpauseAndKeepsBothDone)
{
    dailyPackCollected();
    Program program(scriptedRunArgs("tutorials_fresh.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "tutorials_slot.png", "tutorials_pad.png",
                              "(II) cTutorialManager: tutorial 0 done", "tutorials_pause.png",
                              "(II) cTutorialManager: tutorial 1 done", "tutorials_running.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> slot, pad, pause, running;
    readShot("tutorials_slot.png", slot);
    readShot("tutorials_pad.png", pad);
    readShot("tutorials_pause.png", pause);
    readShot("tutorials_running.png", running);
    if (HasFatalFailure())
        return;
    // The hand just off slot 0, then by the pad with the ghost on it.
    EXPECT_GT(count(slot, kBySlot, kHand, 20), 200) << "no hand beside slot 0";
    EXPECT_EQ(count(slot, kByPad, kHand, 20), 0);
    EXPECT_GT(count(pad, kByPad, kHand, 20), 200) << "the hand did not reach the pad";
    EXPECT_EQ(count(pad, kBySlot, kHand, 20), 0);
    EXPECT_GT(count(slot, kPadItself, kPad, 12), 1200) << "the pad is bare before the ghost comes";
    EXPECT_LT(count(pad, kPadItself, kPad, 12), 600) << "no ghost tower on the pad";
    // Built: no more demonstration; the play control blinks under tip 0.
    EXPECT_LT(count(pause, kMap, kHand, 20), 10) << "the demonstration goes on after the first build";
    EXPECT_GT(count(pause, kPadItself, kPad, 12), 1200) << "the ghost stays on the pad";
    EXPECT_GT(count(pause, kTipBox, kBalloon, 16), 5000) << "no tool tip above the play control";
    EXPECT_EQ(count(pad, kTipBox, kBalloon, 16), 0);
    EXPECT_GT(count(pause, kPlay, kPlayGlow, 24), 40) << "the play control does not glow";
    EXPECT_EQ(count(pad, kPlay, kPlayGlow, 24), 0);
    // Unpaused: the tip and the glow are gone.
    EXPECT_EQ(count(running, kTipBox, kBalloon, 16), 0);
    EXPECT_EQ(count(running, kPlay, kPlayGlow, 24), 0);

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_TRUE(stored.count("tutorial_already_shown")) << "the done tutorials were not stored";
    const int done = std::stoi(stored.at("tutorial_already_shown"));
    EXPECT_EQ(done & 3, 3) << done;
}

} // namespace
