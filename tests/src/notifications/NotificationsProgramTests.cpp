// Notifications, the new supplies notice and the achievements page through
// the whole program, over a one-wave copy of world 100's first mission and
// supplies whose first type unlocks after one finished mission, both in the
// writable folder: the first win shows the flawless-victory banner, then the
// notice before the won dialog (tests/scripts/won_new_packs.script); a second
// run over the same documents shows the achievement bright on the
// achievements page and wins again without banner or notice
// (tests/scripts/achievements_after_win.script).

#include "src/ProgramRun.h"

#include <cstring>

namespace {

using namespace program_test;

// tools/menuart: the banner's middle at its centre row, the badges of items
// 0 and 1, supply 0's icon; the won dialog's gold medal; the dark text of
// the layouts.
const int kBannerMiddle = 0x445ba5;
const int kBadge0 = 0xef1010;
const int kBadge1 = 0xef3c10;
const int kSupply0 = 0xdc3c32;
const int kGold = 0xf6c41e;
const int kDarkText = 0x3a2410;
// The copy's finish money for gold.
const int kGoldStars = 40;

class NotificationsProgram : public ProgramTest {
protected:
    // The mission copy (one wave of three soldiers, gold pays kGoldStars) and
    // the supplies copy (type 0 after one finished mission) in the documents.
    void writeOverrides()
    {
        const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";
        std::string missions = readWholeFile(pack + "game/missions/world_100.xml");
        const size_t first = missions.find("<mission ");
        const size_t waves = missions.find("<waves>", first);
        const size_t wavesEnd = missions.find("</waves>", waves);
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(waves, std::string::npos);
        ASSERT_NE(wavesEnd, std::string::npos);
        missions.replace(waves, wavesEnd + std::strlen("</waves>") - waves,
                         "<waves><wave><enemies>"
                         "<e enemy_id=\"soldier\" path_id=\"0\" count=\"3\" delta_time=\"1\" start_time=\"1\"/>"
                         "</enemies></wave></waves>");
        const std::string finish = "money_finish=\"150,100,50\"";
        const size_t money = missions.find(finish, first);
        ASSERT_NE(money, std::string::npos);
        ASSERT_LT(money, waves) << "mission 0's own finish money";
        missions.replace(money, finish.size(), "money_finish=\"" + std::to_string(kGoldStars) + ",20,10\"");

        std::string supplies = readWholeFile(pack + "common/suppliescontrol.xml");
        const std::string threshold = "available_after_mission=\"";
        const size_t at = supplies.find(threshold);
        ASSERT_NE(at, std::string::npos);
        const size_t end = supplies.find('"', at + threshold.size());
        supplies.replace(at, end - at, threshold + "1");

        const std::string root = m_folders.documents() + "/brickguard/";
        fs::create_directories(root + "game/missions");
        fs::create_directories(root + "common");
        writeWholeFile(root + "game/missions/world_100.xml", missions);
        writeWholeFile(root + "common/suppliescontrol.xml", supplies);
    }

    // The attribute's whole number in the first element of the pack file that has it.
    static int packNumber(const std::string& file, const std::string& attribute)
    {
        const std::string text = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/" + file);
        const size_t at = text.find(attribute + "=\"");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + attribute.size() + 2);
    }

    std::string run(const std::string& script, const std::string& name)
    {
        Program program(scriptedRunArgs(script), m_folders.root() + "/" + name + ".log");
        EXPECT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0) << program.log();
        return program.log();
    }

    static int intOf(const std::map<std::string, std::string>& profile, const std::string& key)
    {
        const auto found = profile.find(key);
        return found == profile.end() ? -1 : std::atoi(found->second.c_str());
    }
};

TEST_F(NotificationsProgram, AFirstWinShowsItsBannerAndTheSuppliesNoticeBeforeTheWonDialogThenTheAchievement)
{
    dailyPackCollected();
    writeOverrides();
    ASSERT_FALSE(HasFatalFailure());
    const int amount = packNumber("common/notifications.xml", "amount");
    ASSERT_GT(amount, 0) << "kind 0 credits stars";

    const std::string first = run("won_new_packs.script", "first");
    EXPECT_TRUE(inOrder(first, {"(II) cApp: playing world 100 mission 0", "(II) cGame: wave 1 of 1",
                                "(II) cNotification: banner 0 slides in", "(II) cNotification: banner 0 rests",
                                "won_new_packs_banner.png", "(II) cNotification: banner 0 slides out",
                                "(II) cGame: the new-packs dialog, supply 0", "won_new_packs_notice.png",
                                "(II) cGame: the mission-won dialog, medal 4", "won_new_packs_won.png",
                                " --- Precaching resources for mode: 1"}))
        << first;
    EXPECT_EQ(first.find("(EE)"), std::string::npos) << first;

    std::vector<uint8_t> banner, notice, won;
    readShot("won_new_packs_banner.png", banner);
    readShot("won_new_packs_notice.png", notice);
    readShot("won_new_packs_won.png", won);
    ASSERT_FALSE(HasFatalFailure());
    // The banner, 400 wide, centred at the target y 140 (below the money
    // counter): its middle, and kind 0's badge at (12, 20) + 24 x 24; gone
    // again under the notice.
    EXPECT_TRUE(nearRgb(pixelAt(banner, 1024, 700, 172), kBannerMiddle, 4)) << std::hex << pixelAt(banner, 1024, 700, 172);
    EXPECT_TRUE(nearRgb(pixelAt(banner, 1024, 336, 172), kBadge0, 4)) << std::hex << pixelAt(banner, 1024, 336, 172);
    EXPECT_FALSE(nearRgb(pixelAt(notice, 1024, 700, 172), kBannerMiddle, 20));
    // The notice, 360 x 240 centred at (332, 264): icon 0 at (108, 72) +
    // 64 x 64 (its red disc with the supply's white wrench inside the white
    // rim) and the "+" count at (240, 124), in the page's dark text.
    EXPECT_GT(countNear(notice, 1024, 440, 336, 504, 400, kSupply0, 4), 1500);
    EXPECT_GT(countNear(notice, 1024, 456, 352, 488, 384, 0xfafafa, 8), 60) << "no wrench on the supply's icon";
    EXPECT_GT(countNear(notice, 1024, 540, 345, 630, 390, kDarkText, 40), 30);
    EXPECT_LT(countNear(won, 1024, 540, 345, 630, 390, kSupply0, 10), 5) << "the notice went";
    // The won dialog's gold medal at (40, 80) + 64 x 64 of the dialog at (212, 144).
    EXPECT_TRUE(nearRgb(pixelAt(won, 1024, 284, 256), kGold, 9)) << std::hex << pixelAt(won, 1024, 284, 256);

    const auto afterFirst = storedProfile(m_folders.documents());
    EXPECT_EQ(intOf(afterFirst, "first_victory"), 100);
    EXPECT_EQ(intOf(afterFirst, "shop_money"), kGoldStars + amount) << "the mission's stars and kind 0's, once";
    EXPECT_EQ(intOf(afterFirst, "new_packs_already_shown"), 1);
    EXPECT_EQ(intOf(afterFirst, "autorepairs"), 3) << "unlocked by the tap with its starting value";
    EXPECT_EQ(intOf(afterFirst, "ressurections"), -1) << "still locked";

    const std::string second = run("achievements_after_win.script", "second");
    EXPECT_TRUE(inOrder(second, {" --- Precaching resources for mode: 1", "achievements_after_win.png",
                                 "(II) cApp: playing world 100 mission 0", "(II) cGame: wave 1 of 1",
                                 "(II) cGame: the mission-won dialog, medal 4", "achievements_after_win_won.png"}))
        << second;
    EXPECT_EQ(second.find("(EE)"), std::string::npos) << second;
    EXPECT_EQ(second.find("(II) cNotification: banner 0"), std::string::npos) << "kind 0 was shown: " << second;
    EXPECT_EQ(second.find("the new-packs dialog"), std::string::npos) << second;
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_NE(report.find("\"event\":\"tap_achievements_in_mainmenu\""), std::string::npos) << report;

    std::vector<uint8_t> page, again;
    readShot("achievements_after_win.png", page);
    readShot("achievements_after_win_won.png", again);
    ASSERT_FALSE(HasFatalFailure());
    // The page, 540 x 372 centred 106 below the middle at (242, 304): rows 84
    // apart from the list at (20, 72), badges at (12, 20) in a row. Kind 0's
    // row bright, kind 1's greyed (blended with the page).
    EXPECT_TRUE(nearRgb(pixelAt(page, 1024, 286, 408), kBadge0, 4)) << std::hex << pixelAt(page, 1024, 286, 408);
    const int grey = pixelAt(page, 1024, 286, 492);
    EXPECT_FALSE(nearRgb(grey, kBadge1, 40)) << std::hex << grey;
    EXPECT_LT((grey >> 16) & 0xff, ((kBadge1 >> 16) & 0xff) - 50) << std::hex << grey;
    EXPECT_TRUE(nearRgb(pixelAt(again, 1024, 284, 256), kGold, 9)) << std::hex << pixelAt(again, 1024, 284, 256);

    const auto afterSecond = storedProfile(m_folders.documents());
    EXPECT_EQ(intOf(afterSecond, "first_victory"), 100);
    EXPECT_EQ(intOf(afterSecond, "shop_money"), kGoldStars + amount) << "a replayed gold pays nothing, kind 0 is spent";
    EXPECT_EQ(intOf(afterSecond, "autorepairs"), 3);
}

} // namespace
