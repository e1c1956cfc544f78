// The program on a fresh profile: the main menu opens the daily reward
// dialog with its seven packs, "Collect" credits today's pack, ticks it
// after the effect time and the dialog closes.

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

using namespace program_test;

namespace {

// The pack cards as the art tool draws them, sampled on their left margin
// halfway down, where the light top has faded half way into the card colour.
const int kCardColours[7] = {0xd6483c, 0xec9428, 0xcec434, 0x46aa50, 0x3496c4, 0x4658ce, 0xa04cc4};
const int kTickGreen = 0x28c846;

int cardSample(int colour)
{
    auto channel = [&](int shift) {
        const int c = (colour >> shift) & 0xFF;
        const int light = c + (255 - c) / 3;
        return light + (c - light) * 70 / 139;
    };
    return (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// The dialog is centred (920 x 420 in the 1024 x 768 frame); its list starts
// 26, 110 inside it and holds one 124-wide item per pack.
int cardX(int day) { return 52 + 26 + 124 * day; }
const int kCardY = 174 + 110;

} // namespace

TEST_F(ProgramTest, TheDailyPackOfAFreshProfileIsCollectedTickedAndCredited)
{
    Program run(scriptedRunArgs("daily_reward.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(), 0) << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(inOrder(log, {"daily_reward_dialog.png", "daily_reward_collected.png", "daily_reward_menu.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    int w = 0, h = 0;
    std::vector<uint8_t> dialog, collected, menu;
    ASSERT_TRUE(readPng(outputFolder() + "daily_reward_dialog.png", w, h, dialog));
    ASSERT_TRUE(readPng(outputFolder() + "daily_reward_collected.png", w, h, collected));
    ASSERT_TRUE(readPng(outputFolder() + "daily_reward_menu.png", w, h, menu));
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        const int x = cardX(day) + 2 + 12, y = kCardY + 70;
        EXPECT_TRUE(nearRgb(pixelAt(dialog, w, x, y), cardSample(kCardColours[day]), 12))
            << std::hex << pixelAt(dialog, w, x, y);
        EXPECT_FALSE(nearRgb(pixelAt(menu, w, x, y), cardSample(kCardColours[day]), 12)) << "the dialog is closed";
    }
    // A fresh profile's day is the second pack: the first shows collected,
    // the second only after collecting.
    auto ticks = [&](const std::vector<uint8_t>& frame, int day) {
        return countNear(frame, w, cardX(day) + 70, kCardY + 44, cardX(day) + 118, kCardY + 92, kTickGreen, 40);
    };
    EXPECT_GT(ticks(dialog, 0), 60);
    EXPECT_EQ(ticks(dialog, 1), 0);
    EXPECT_GT(ticks(collected, 1), 60);
    EXPECT_EQ(ticks(collected, 2), 0);

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.at("shop_money"), "10") << "the second pack's stars";
    EXPECT_EQ(stored.at("daily_last_day_pack_number"), "1");
    EXPECT_NE(stored.at("daily_last_date"), "0");
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_NE(report.find(R"("event":"daily_pack_collect","type":0,"params":{"day":"1")"), std::string::npos)
        << report;
}
