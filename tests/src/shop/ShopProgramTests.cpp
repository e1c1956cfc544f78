// The shop and the level's exchange through the whole program: tower research
// from the map (tests/scripts/shop_research.script) and stars traded for
// money in a level (tests/scripts/money_exchange.script).

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace program_test;

namespace {

class ShopProgram : public ProgramTest {};

// tools/menuart: the rank star's gold, the root's green face, a locked
// node's gray face.
const int kGold = 0xf0c840, kGreen = 0x5ac85a, kGray = 0x6e6e6e;
// The shop (960 x 640) centred on the 1024 x 768 screen, page A's root button
// at 290,240 of it, its rank stars rank_delta 0,38 below it, one star width
// apart (star i at x + (i - 1) x width).
const int kShopX = 32, kShopY = 64;
const int kRootX = kShopX + 290, kRootY = kShopY + 240;
const int kStarY = kRootY + 38, kStarWidth = 24;

int goldAtStar(const std::vector<uint8_t>& rgba, int index)
{
    const int x = kRootX + (index - 1) * kStarWidth;
    return countNear(rgba, 1024, x - 10, kStarY - 10, x + 10, kStarY + 10, kGold, 24);
}

TEST_F(ShopProgram, ResearchFromTheMapBuysTheRootsSecondRankAndReturnsToTheMap)
{
    writeProfileAfterFirstRun({{"shop_money", 40}});
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("shop_research.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 2", "shop_research_map.png",
                              " --- Precaching resources for mode: 4", "shop_research_page_a.png",
                              "shop_research_bought.png", "shop_research_back.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> pageA, bought, back;
    readShot("shop_research_page_a.png", pageA);
    readShot("shop_research_bought.png", bought);
    readShot("shop_research_back.png", back);
    ASSERT_FALSE(HasFatalFailure());
    // Rank 1: one star; the root's face green, its two children grayed.
    EXPECT_GT(goldAtStar(pageA, 0), 4);
    EXPECT_EQ(goldAtStar(pageA, 1), 0);
    EXPECT_TRUE(nearRgb(pixelAt(pageA, 1024, kRootX + 20, kRootY), kGreen, 24));
    for (int x : {170, 410})
        EXPECT_TRUE(nearRgb(pixelAt(pageA, 1024, kShopX + x + 20, kShopY + 420), kGray, 24)) << x;
    // Rank 2 after the purchase.
    EXPECT_GT(goldAtStar(bought, 0), 4);
    EXPECT_GT(goldAtStar(bought, 1), 4);
    EXPECT_EQ(goldAtStar(bought, 2), 0);
    // Back on the map: the shop's page is gone.
    EXPECT_EQ(goldAtStar(back, 0), 0);

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_TRUE(stored.count("tower_0_level_0_max_sublevel")) << "research stored";
    EXPECT_EQ(stored.at("tower_0_level_0_max_sublevel"), "2");
    ASSERT_TRUE(stored.count("shop_money"));
    EXPECT_EQ(stored.at("shop_money"), "37") << "rank 2 of the root costs 3 stars";
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_TRUE(inOrder(report, {"\"event\":\"tap_shop_upgrades_page\"", "\"tower\":\"A\""})) << report;
    EXPECT_NE(report.find("\"event\":\"tap_shop_close\""), std::string::npos) << report;
}

TEST_F(ShopProgram, TheMoneyCounterOpensTheExchangeAndOneStarBuysAHundredMoney)
{
    writeProfileAfterFirstRun({{"shop_money", 5}, {"tutorial_already_shown", 0x1ff}});
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("money_exchange.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", "money_exchange_dialog.png",
                              "(II) cGetMoneyLives: 1 stars for 100 money", "money_exchange_traded.png",
                              "money_exchange_closed.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    const std::string traded = "(II) cGetMoneyLives: ";
    const size_t line = log.find(traded + "1 stars for 100 money, money ");
    ASSERT_NE(line, std::string::npos);
    int before = -1, after = -1;
    ASSERT_EQ(std::sscanf(log.c_str() + line, "(II) cGetMoneyLives: 1 stars for 100 money, money %d -> %d", &before,
                          &after),
              2);
    EXPECT_EQ(after, before + 100);
    EXPECT_EQ(log.find(traded, line + traded.size()), std::string::npos) << "one exchange only";

    std::vector<uint8_t> dialog, closed;
    readShot("money_exchange_dialog.png", dialog);
    readShot("money_exchange_closed.png", closed);
    ASSERT_FALSE(HasFatalFailure());
    // The dialog's first money button (tools/menuart's button face) in the
    // middle of the screen while it is shown, gone once closed.
    const int face = pixelAt(dialog, 1024, 612, 300);
    EXPECT_FALSE(nearRgb(pixelAt(closed, 1024, 612, 300), face, 6));
    // The star balance (at (280, 376) of the dialog) comes with its star
    // (level_dialogs/star, 32 x 32 at (222, 342)) on its left.
    EXPECT_GT(countNear(dialog, 1024, 232 + 222, 174 + 342, 232 + 254, 174 + 374, 0xffd63c, 12), 150)
        << "no star beside the star balance";
    // Each exchange button's two numbers (the stars in yellow, the amount in
    // white) stand in the middle of its 160 x 44 face: the dialog at
    // (232, 174), the lives buttons at x 40, the money buttons at x 300,
    // rows from y 120, 54 apart.
    for (const int column : {40, 300})
        for (int row = 0; row < 4; ++row) {
            const int x0 = 232 + column, y0 = 174 + 120 + 54 * row;
            int top = -1, bottom = -1;
            for (int y = y0; y < y0 + 44; ++y)
                for (int x = x0; x < x0 + 160; ++x) {
                    const int p = pixelAt(dialog, 1024, x, y);
                    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                    if (std::min({r, g, b}) > 200 || (r > 200 && g > 170 && b < 120)) {
                        top = top < 0 ? y : top;
                        bottom = y;
                        break;
                    }
                }
            ASSERT_GE(top, 0) << "no caption on the button at " << column << ", row " << row;
            EXPECT_NEAR((top + bottom + 1) / 2.0, y0 + 22.0, 4.0)
                << "the caption of the button at " << column << ", row " << row << ": rows " << top << " to " << bottom;
        }

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_TRUE(stored.count("shop_money"));
    EXPECT_EQ(stored.at("shop_money"), "4") << "one star spent";
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_NE(report.find("\"event\":\"tap_game_moneylives\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"event\":\"tap_money107_convert\""), std::string::npos) << report;
}

} // namespace
