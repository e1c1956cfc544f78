// Towers built from the tower bar, through the whole program: the scripted
// run of tests/scripts/build_towers.script drags three machine guns from
// slot 0 onto pads by the road's start, lets the first wave come, then drags
// slot 3's rocket launcher, which the money left does not cover, onto a
// fourth pad, where it waits under the buy-for-stars offer.

#include "src/ProgramRun.h"

#include <regex>

namespace {

using namespace program_test;

// The palette of the pack's art (tools/mapart, tools/hudart).
const int kPad = 0x96928a;
const int kPlate = 0x3c2814;
const int kPlateDisabled = 0x962828;

struct sShot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    int count(int x0, int y0, int x1, int y1, int rgb, int tolerance) const
    {
        return countNear(rgba, w, x0, y0, x1, y1, rgb, tolerance);
    }
    // Pixels of a box around a pad's centre still showing the bare pad.
    int padLeft(int x, int y) const { return count(x - 20, y - 20, x + 20, y + 20, kPad, 12); }
    // Pixels of a box that differ from the same box of another shot.
    int changed(const sShot& other, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += nearRgb(pixelAt(rgba, w, x, y), pixelAt(other.rgba, other.w, x, y), 24) ? 0 : 1;
        return n;
    }
};

TEST_F(ProgramTest, TowersDraggedFromTheBarStandOnTheirPadsAndFireAndAnUnpaidOneWaitsForStars)
{
    const std::string outputs = outputFolder();
    const auto args = scriptedRunArgs("build_towers.script");
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "build_towers_bar.png",
                              "build_towers_built.png", "build_towers_fire.png", "(II) cGame: buy-for-stars offer:",
                              "build_towers_offer.png", "Engine process terminate!"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    // 300 to start, three machine guns of 70: the kills of the first wave
    // paid for what is left over 90, and still it does not cover 200.
    std::smatch offer;
    ASSERT_TRUE(std::regex_search(log, offer, std::regex(R"(buy-for-stars offer: money (\d+), stars 0, (\d+) stars missing)")))
        << log;
    const int money = std::stoi(offer[1]);
    EXPECT_GT(money, 90) << "no unit was destroyed";
    EXPECT_LT(money, 200);
    EXPECT_EQ(std::stoi(offer[2]), (200 - money + 9) / 10);

    auto load = [&](const char* name) {
        sShot shot;
        EXPECT_TRUE(readPng(outputs + name, shot.w, shot.h, shot.rgba)) << name;
        EXPECT_EQ(shot.w, 1024);
        EXPECT_EQ(shot.h, 768);
        return shot;
    };
    const sShot bar = load("build_towers_bar.png");
    const sShot built = load("build_towers_built.png");
    const sShot fire = load("build_towers_fire.png");
    const sShot offered = load("build_towers_offer.png");
    if (bar.rgba.empty() || built.rgba.empty() || fire.rgba.empty() || offered.rgba.empty())
        return;

    // The three pads taken, the fourth still bare until the last drop.
    const int pads[4][2] = {{160, 160}, {160, 288}, {352, 224}, {480, 224}};
    for (const auto& p : pads)
        EXPECT_GT(bar.padLeft(p[0], p[1]), 900) << "a bare pad at " << p[0] << "," << p[1];
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(built.padLeft(pads[i][0], pads[i][1]), 500) << "no tower on pad " << i;
    EXPECT_GT(built.padLeft(480, 224), 900);
    EXPECT_LT(offered.padLeft(480, 224), 500) << "the fourth tower is not waiting on its pad";

    // Slot 3's plate: brown while 300 covers 200, red once 90 is left.
    const int x3 = 8 + 56 * 3;
    EXPECT_GT(bar.count(x3, 57, x3 + 48, 72, kPlate, 30), 150);
    EXPECT_EQ(bar.count(x3, 57, x3 + 48, 72, kPlateDisabled, 30), 0);
    EXPECT_GT(built.count(x3, 57, x3 + 48, 72, kPlateDisabled, 30), 150) << "slot 3 does not look disabled";
    EXPECT_GT(built.count(8, 57, 56, 72, kPlate, 30), 150) << "slot 0 is covered";

    // Units, their wrecks and the towers' fire on the road by the towers.
    EXPECT_GT(fire.changed(built, 0, 160, 300, 260), 3000) << "nothing on the road by the towers";
}

} // namespace
