// The level's seasonal choice and supplies played through the program: with
// the event switched on in the writable folder, the figure appears under
// snow at the second wave of mission 1 of world 100, then its speech
// bubble; buying the easier mission costs its stars and starts a bonus,
// declining starts a hazard, and the level takes input again once it has
// run. On a profile with charges the supply buttons show and fire: the ring
// of a running supply, the strike and the god hand's kill.

#include "FrameCapture.h"
#include "Platform.h"
#include "src/ProgramRun.h"
#include "cProfile.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>

using namespace program_test;

namespace {

constexpr int32_t kStars = 20;

class SeasonProgram : public ProgramTest {
protected:
    struct sRun {
        std::string log;
        std::map<std::string, std::string> profile;
    };
    static std::string seasonalFile()
    {
        return readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) +
                             "/data/pack/game/halloween_2013_complexity_selector_view.xml");
    }
    // One run of the script in a fresh documents folder with kStars stars;
    // hard taps "Trick".
    sRun play(bool hard, const std::string& name)
    {
        const std::string documents = m_folders.root() + "/" + name;
        std::string seasonal = seasonalFile();
        const size_t off = seasonal.find("probability=\"0\"");
        EXPECT_NE(off, std::string::npos);
        if (off != std::string::npos)
            seasonal.replace(off, std::strlen("probability=\"0\""), "probability=\"1\"");
        fs::create_directories(documents + "/brickguard/game");
        writeWholeFile(documents + "/brickguard/game/halloween_2013_complexity_selector_view.xml", seasonal);
        writeProfile(documents, {{"shop_money", kStars}});
        std::string script = readWholeFile(testScript("halloween.script"));
        if (hard)
            for (size_t at = script.find(" 528 390"); at != std::string::npos; at = script.find(" 528 390", at))
                script.replace(at, 8, " 720 390");
        const std::string scriptPath = writeWholeFile(m_folders.root() + "/" + name + ".script", script);
        Program program({"--documents", documents, "--headless", "--device", "ipad", "--fixed-dt", "0.0166667",
                         "--seed", "1", "--script", scriptPath},
                        m_folders.root() + "/" + name + ".log");
        EXPECT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0) << program.log();
        return {program.log(), storedProfile(documents)};
    }
};

} // namespace

TEST_F(SeasonProgram, TheFigureUnderSnowOffersAnEasierMissionForStarsOrAHarderOne)
{
    std::smatch cost;
    const std::string seasonal = seasonalFile();
    ASSERT_TRUE(std::regex_search(seasonal, cost, std::regex("<easy_complexity[^>]* cost=\"([0-9]+)\"")));
    const int price = std::stoi(cost[1]);
    ASSERT_LE(price, kStars);

    const sRun easy = play(false, "easy");
    EXPECT_TRUE(inOrder(easy.log, {"(II) cApp: playing world 100 mission 1",
                                   "(II) cGame: the seasonal figure appears for wave 1",
                                   "(II) cEvilView: the figure appears", "halloween_figure.png",
                                   "halloween_bubble.png", "(II) cGame: seasonal a0", "halloween_running.png",
                                   "(II) cGame: the level takes input again", "halloween_after.png"}))
        << easy.log;
    EXPECT_EQ(easy.log.find("(EE)"), std::string::npos) << easy.log;
    // The figure (the pumpkin's orange or the ghost's violet, tools/suppliesart)
    // before its bubble, then the bubble's cream beside it.
    std::vector<uint8_t> figure, bubble;
    readShot("halloween_figure.png", figure);
    readShot("halloween_bubble.png", bubble);
    if (HasFatalFailure())
        return;
    const auto figurePixels = [](const std::vector<uint8_t>& shot) {
        return countNear(shot, 1024, 70, 210, 300, 490, 0xff8818, 30) +
               countNear(shot, 1024, 70, 210, 300, 490, 0xa060e8, 40);
    };
    const int kBubble = 0xfcf6e2;
    EXPECT_GT(figurePixels(figure), 2000) << "no figure";
    EXPECT_LT(countNear(figure, 1024, 420, 230, 830, 430, kBubble, 12), 100) << "the bubble came first";
    EXPECT_GT(figurePixels(bubble), 2000);
    EXPECT_GT(countNear(bubble, 1024, 420, 230, 830, 430, kBubble, 12), 20000) << "no bubble";
    ASSERT_TRUE(easy.profile.count("halloween_buff_type") && easy.profile.count("shop_money"));
    EXPECT_EQ(easy.profile.at("halloween_buff_type"), "0");
    EXPECT_EQ(std::stoi(easy.profile.at("shop_money")), kStars - price);
    EXPECT_TRUE(easy.profile.count("halloween_buff_number"));

    const sRun hard = play(true, "hard");
    EXPECT_TRUE(inOrder(hard.log, {"(II) cEvilView: the figure appears", "halloween_bubble.png",
                                   "(II) cGame: seasonal n0", "(II) cGame: the level takes input again",
                                   "halloween_after.png"}))
        << hard.log;
    EXPECT_EQ(hard.log.find("(EE)"), std::string::npos) << hard.log;
    ASSERT_TRUE(hard.profile.count("halloween_buff_type") && hard.profile.count("shop_money"));
    EXPECT_EQ(hard.profile.at("halloween_buff_type"), "1");
    EXPECT_EQ(std::stoi(hard.profile.at("shop_money")), kStars) << "declining costs nothing";
}

TEST_F(SeasonProgram, TheSuppliesFireFromTheirButtonsAndTheStrikeClearsTheUnitsAtTheBase)
{
    const std::string documents = m_folders.root() + "/supplies";
    fs::create_directories(documents);
    writeProfile(documents, {{"new_packs_already_shown", 1}, {"autorepairs", 3}, {"ressurections", 2},
                             {"securitystrikes", 2}, {"godhands", 2}, {"tutorial_already_shown", 0x1ff}});
    Program program({"--documents", documents, "--headless", "--device", "ipad", "--fixed-dt", "0.0166667", "--seed",
                     "1", "--script", testScript("supplies.script")},
                    m_folders.root() + "/supplies.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Profile has been loaded.", "(II) cApp: playing world 100 mission 0",
                              "supplies_buttons.png", "(II) cGame: supply autorepair used, 2 left",
                              "supplies_ring.png", "supplies_before_strike.png",
                              "(II) cGame: supply security_strike used, 1 left", "(II) cGame: the strike destroys",
                              "supplies_after_strike.png", "supplies_god_hand_before.png",
                              "(II) cGame: supply god_hand used, 1 left",
                              "(II) cEnemyManager: the god hand destroys a unit at ", "supplies_god_hand.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    // The units by the base at the tap, reached as the ring grows: several of them.
    const char* const destroys = "(II) cGame: the strike destroys ";
    int destroyed = 0;
    for (size_t at = log.find(destroys); at != std::string::npos; at = log.find(destroys, at + 1))
        destroyed += std::atoi(log.c_str() + at + std::strlen(destroys));
    EXPECT_GE(destroyed, 3);
    std::vector<uint8_t> buttons, ring, beforeStrike, afterStrike, before, after;
    readShot("supplies_buttons.png", buttons);
    readShot("supplies_ring.png", ring);
    readShot("supplies_before_strike.png", beforeStrike);
    readShot("supplies_after_strike.png", afterStrike);
    readShot("supplies_god_hand_before.png", before);
    readShot("supplies_god_hand.png", after);
    if (HasFatalFailure())
        return;
    // The repair button's blue wrench and the god hand's pink hand, first
    // and last of the row at the bottom (724 and 952 to 64 units on).
    EXPECT_GT(countNear(buttons, 1024, 724, 698, 788, 762, 0x3caaff, 30), 30);
    EXPECT_GT(countNear(buttons, 1024, 952, 698, 1016, 762, 0xf050c8, 30), 30);
    // The mint ring of the time left round a running supply's button
    // (tools/suppliesart): auto repair once fired, the god hand once armed.
    const int kRing = 0x5affc8;
    EXPECT_EQ(countNear(buttons, 1024, 712, 686, 800, 768, kRing, 40), 0);
    EXPECT_GT(countNear(ring, 1024, 712, 686, 800, 768, kRing, 40), 300) << "no ring round auto repair";
    EXPECT_EQ(countNear(before, 1024, 940, 686, 1024, 768, kRing, 40), 0);
    EXPECT_GT(countNear(after, 1024, 940, 686, 1024, 768, kRing, 40), 300) << "no ring round the god hand";
    // The road by the base against the frame before any unit came: units
    // there before the strike, only their fading wrecks once its ring has
    // passed (the level paused for the look).
    const auto changed = [&buttons](const std::vector<uint8_t>& shot) {
        int n = 0;
        for (int y = 360; y < 420; ++y)
            for (int x = 760; x < 920; ++x)
                n += nearRgb(pixelAt(shot, 1024, x, y), pixelAt(buttons, 1024, x, y), 24) ? 0 : 1;
        return n;
    };
    EXPECT_GT(changed(beforeStrike), 600) << "no units by the base before the strike";
    EXPECT_LT(changed(afterStrike), 300) << "units left by the base after the strike";
    // The tapped soldier's olive body, there before the tap and gone after;
    // the level was paused for both looks.
    const size_t at = log.find("the god hand destroys a unit at ");
    ASSERT_NE(at, std::string::npos);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at, "the god hand destroys a unit at %d,%d", &x, &y), 2);
    ASSERT_TRUE(x >= 16 && x < 1008 && y >= 16 && y < 752) << x << "," << y;
    const int kSoldier = 0x424c2c;
    EXPECT_GT(countNear(before, 1024, x - 14, y - 14, x + 14, y + 14, kSoldier, 12), 20) << "no unit at the tap";
    EXPECT_LT(countNear(after, 1024, x - 14, y - 14, x + 14, y + 14, kSoldier, 12), 5) << "the unit is still there";
    const auto stored = storedProfile(documents);
    ASSERT_TRUE(stored.count("securitystrikes"));
    EXPECT_EQ(stored.at("securitystrikes"), "1");
    ASSERT_TRUE(stored.count("godhands"));
    EXPECT_EQ(stored.at("godhands"), "1");
}
