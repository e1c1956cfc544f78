// The program selling a star package from the shop's star-buying dialog
// (tests/scripts/buy_stars.script): the row's base+bonus is what arrives.

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace program_test;

namespace {

class BuyStarsProgram : public ProgramTest {
protected:
    // A copy of the built bundle with the network up and the Facebook
    // report adapter listed (the one that takes type 100 events).
    static BundleCopy bundleCopy()
    {
        return BundleCopy({BundleCopy::replace(R"(<key>ReportDelegates</key>\s*<array>)",
                                               "<key>NetworkStandIn</key><true/><key>ReportDelegates</key><array>"
                                               "<string>FacebookReportDelegate</string>")});
    }
};

} // namespace

TEST_F(BuyStarsProgram, Package3FromTheShopCreditsTheRowsBasePlusBonus)
{
    const BundleCopy bundle = bundleCopy();
    writeProfileAfterFirstRun({});
    const int before = std::stoi(storedProfile(m_folders.documents()).at("shop_money"));
    auto args = scriptedRunArgs("buy_stars.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/buy.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(inOrder(log, {"buy_stars_dialog.png", "[InAppPurchase] buy feature 'com.brickguard.game.stars250'",
                              "(II) purchase of Package3 credited", "buy_stars_result.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> dialog, result, closed;
    readShot("buy_stars_dialog.png", dialog);
    readShot("buy_stars_result.png", result);
    readShot("buy_stars_closed.png", closed);
    ASSERT_FALSE(HasFatalFailure());
    // The standing sale's green badge beside the sale icon, the rows' backs.
    EXPECT_GT(countNear(dialog, 1024, 150, 108, 190, 148, 0x28c83c, 60), 300);
    EXPECT_GT(countNear(dialog, 1024, 170, 240, 230, 300, 0xfaecc8, 30), 1500);
    // The result's blue bag, gone once closed.
    EXPECT_GT(countNear(result, 1024, 232 + 248, 274 + 36, 232 + 312, 274 + 76, 0x3476c4, 60), 200);
    EXPECT_LT(countNear(closed, 1024, 232 + 248, 274 + 36, 232 + 312, 274 + 76, 0x3476c4, 60), 50);

    // 250 at the standing sale's 50 percent: 250+130 on the row.
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(std::stoi(stored.at("shop_money")) - before, 380);
    EXPECT_EQ(stored.at("last_payments"), "Package3;");
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_GE(occurrences(report, R"("event":"buy_stars_package_Package3","type":50)"), 1) << report;
    EXPECT_EQ(occurrences(report, R"("event":"buy_stars_package_Package3","type":100)"), 1) << report;
    EXPECT_NE(report.find(R"("currency":"USD")"), std::string::npos) << report;
    EXPECT_EQ(occurrences(report, R"("event":"buy_first_stars")") , occurrences(report, R"("event":"buy_stars_count")"))
        << "one of each per adapter";
    EXPECT_GE(occurrences(report, R"("event":"buy_first_stars")"), 1) << report;
}
