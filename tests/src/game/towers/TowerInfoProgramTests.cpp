// A tapped tower's info panel through the whole program: the scripted run
// of tests/scripts/tower_info.script builds two machine guns in mission 0
// of world 100 (the profile opens their level 1), taps the first, which
// shows its range in the good colour with its upgrade, repair and sell
// buttons, and then holds a third over the first one's pad, whose range
// shows the wrong colour; let go there, it is not built.

#include "src/ProgramRun.h"

#include <cmath>

namespace {

using namespace program_test;

// The first tower's pad and its range (the machine gun's level 0).
const int kX = 160;
const int kY = 160;
const int kRange = 110;

class TowerInfoProgram : public ProgramTest {
protected:
    using tShot = std::vector<uint8_t>;

    static int red(int p) { return (p >> 16) & 0xff; }
    static int green(int p) { return (p >> 8) & 0xff; }
    static int blue(int p) { return p & 0xff; }

    // Pixels of the range's rim whose colour moved from the other shot's
    // towards green (good) or red (wrong), by more than the margin.
    static int rimTowards(const tShot& shot, const tShot& before, bool good)
    {
        int n = 0;
        for (int y = kY - kRange; y <= kY + kRange; ++y)
            for (int x = kX - kRange; x <= kX + kRange; ++x) {
                const double d = std::hypot(x + 0.5 - kX, y + 0.5 - kY);
                if (x < 0 || y < 0 || d < kRange - 8 || d > kRange - 2)
                    continue;
                const int now = pixelAt(shot, 1024, x, y);
                const int then = pixelAt(before, 1024, x, y);
                const int dg = green(now) - green(then);
                const int dr = red(now) - red(then);
                n += (good ? dg - dr : dr - dg) > 20 ? 1 : 0;
            }
        return n;
    }
    // Star gold (the star button's face and glyph): no blue, unlike the road.
    static int starGold(const tShot& shot, int x0, int y0)
    {
        int n = 0;
        for (int y = y0; y < y0 + 32; ++y)
            for (int x = x0; x < x0 + 32; ++x) {
                const int p = pixelAt(shot, 1024, x, y);
                n += red(p) > 130 && green(p) > 90 && blue(p) < 70 && red(p) > green(p) ? 1 : 0;
            }
        return n;
    }
    // The sell button's coin.
    static int coin(const tShot& shot, int x0, int y0)
    {
        return countNear(shot, 1024, x0, y0, x0 + 32, y0 + 32, 0xffe15a, 24);
    }
    // Grey pixels (a disabled button's face).
    static int grey(const tShot& shot, int x0, int y0)
    {
        int n = 0;
        for (int y = y0; y < y0 + 32; ++y)
            for (int x = x0; x < x0 + 32; ++x) {
                const int p = pixelAt(shot, 1024, x, y);
                n += nearRgb(p, 0x6e6e6e, 30) && std::abs(red(p) - blue(p)) < 10 ? 1 : 0;
            }
        return n;
    }
};

TEST_F(TowerInfoProgram, ATappedTowerShowsItsRangeAndButtonsAndAHeldOneOverItsPadTheWrongColour)
{
    writeProfileAfterFirstRun({{"tower_0_level_0_max_sublevel", 2}});
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("tower_info.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "tower_info_built.png",
                              "tower_info_tapped.png", "tower_info_held.png", "tower_info_dropped.png",
                              "Engine process terminate!"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    tShot built, tapped, held, dropped;
    readShot("tower_info_built.png", built);
    readShot("tower_info_tapped.png", tapped);
    readShot("tower_info_held.png", held);
    readShot("tower_info_dropped.png", dropped);
    ASSERT_FALSE(HasFatalFailure());

    // The tapped tower's range: its rim turned green, not red.
    EXPECT_GT(rimTowards(tapped, built, true), 1500);
    EXPECT_LT(rimTowards(tapped, built, false), 100);
    // Its buttons around the tower: upgrade for stars above it, repair
    // (nothing to repair: disabled) below left, sell below right.
    const int upX = kX - 16, upY = kY - 64, repairX = kX - 56, sellX = kX + 24, lowY = kY + 24;
    EXPECT_GT(starGold(tapped, upX, upY), 150) << "no upgrade button";
    // Paid in stars, it shows a star (cream with a dark rim), not the coin.
    EXPECT_GT(countNear(tapped, 1024, upX, upY, upX + 32, upY + 32, 0xfffaeb, 12), 60) << "no star";
    EXPECT_LT(countNear(tapped, 1024, sellX, lowY, sellX + 32, lowY + 32, 0xfffaeb, 12), 5);
    EXPECT_LT(starGold(built, upX, upY), 30);
    EXPECT_GT(grey(tapped, repairX, lowY), 150) << "no repair button";
    EXPECT_LT(grey(built, repairX, lowY), 50);
    EXPECT_GT(coin(tapped, sellX, lowY), 80) << "no sell button";
    EXPECT_LT(coin(built, sellX, lowY), 20);

    // Held over the first tower's pad: the rim is red, and no buttons show.
    EXPECT_GT(rimTowards(held, built, false), 1500);
    EXPECT_LT(rimTowards(held, built, true), 100);
    EXPECT_LT(coin(held, sellX, lowY), 20);
    // Let go there, it is not built: no range and no panel afterwards.
    EXPECT_LT(rimTowards(dropped, built, false), 100);
    EXPECT_LT(rimTowards(dropped, built, true), 100);
    EXPECT_LT(starGold(dropped, upX, upY), 30);
    EXPECT_LT(coin(dropped, sellX, lowY), 20);
}

} // namespace
