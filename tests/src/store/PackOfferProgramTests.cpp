// The program offering and selling the beginners' pack in the shop opened
// from a mission's pause menu (tests/scripts/pack_offer.script).

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>

using namespace program_test;

namespace {

// Runs the whole program on a script with its own bundle copy and a prepared profile, then judges
// the sale by what the run leaves behind. The log gives the order of events, the screenshots show
// the buy button before and after, the stored profile shows what was credited, and the report
// holds the pack events. Bundle and profile must be ready before the launch, and the results are
// read only after the program has ended.
class PackOfferProgram : public ProgramTest {
protected:
    static BundleCopy bundleCopy()
    {
        return BundleCopy({BundleCopy::replace("<key>ReportDelegates</key>",
                                               "<key>NetworkStandIn</key><true/><key>ReportDelegates</key>")});
    }
    // A supply counter's count (the locked bit off; absent is 0).
    static int64_t supply(const std::map<std::string, std::string>& stored, const char* key)
    {
        const auto found = stored.find(key);
        if (found == stored.end())
            return 0;
        // -1 is taken out first, since masking it would give 2147483647. A locked count of 2 is
        // 0x80000002, stored as 2147483650 or -2147483646, and both come out as 2.
        const int64_t value = std::stoll(found->second);
        return value == -1 ? 0 : static_cast<int64_t>(static_cast<uint32_t>(value) & 0x7fffffffu);
    }
};

} // namespace

TEST_F(PackOfferProgram, TheBeginnersPackShowsInTheShopAndSellsItsStarsAndSupplies)
{
    const BundleCopy bundle = bundleCopy();
    writeProfileAfterFirstRun({});
    // Read before the launch, because the run changes the stored profile.
    const auto before = storedProfile(m_folders.documents());
    auto args = scriptedRunArgs("pack_offer.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/pack.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(inOrder(log, {"pack_offer_dialog.png", "[InAppPurchase] buy feature 'com.brickguard.game.beginnerspack'",
                              "(II) purchase of BeginnersPack credited", "pack_offer_result.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> dialog, after;
    readShot("pack_offer_dialog.png", dialog);
    readShot("pack_offer_after.png", after);
    // A fatal failure inside readShot leaves only that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    // The offer's green buy button (640 x 400, centred), gone once bought.
    EXPECT_GT(countNear(dialog, 1024, 192 + 450, 184 + 330, 192 + 560, 184 + 360, 0x4aa860, 50), 800);
    EXPECT_LT(countNear(after, 1024, 192 + 450, 184 + 330, 192 + 560, 184 + 360, 0x4aa860, 50), 100);

    // "bonus_stars" 50 and "supplies" 2,2,1,1 of actions/beginners_pack_action.xml.
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(std::stoi(stored.at("shop_money")) - std::stoi(before.at("shop_money")), 50);
    const char* keys[] = {"autorepairs", "ressurections", "securitystrikes", "godhands"};
    const int pack[] = {2, 2, 1, 1};
    // Differences are compared, so supplies already in the profile do not matter.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(supply(stored, keys[i]) - supply(before, keys[i]), pack[i]) << keys[i];
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    // In the pattern, [^}]* keeps the pack name within the same event's params.
    for (const char* event : {"action_pack_showed", "action_pack_bought"})
        EXPECT_TRUE(std::regex_search(
            report, std::regex(std::string("\"event\":\"") + event + "\",\"type\":0,\"params\":\\{[^}]*\"pack\":\"beginners\"")))
            << event << "\n" << report;
}
