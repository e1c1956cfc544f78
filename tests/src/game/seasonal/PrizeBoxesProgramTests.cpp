// The eighth prize box of world 200 played through the program: the
// carrier's box rocks and flies up, the banner lights eight boxes, Santa
// crosses the map and a gift's burst opens the rescue view, which counts
// four gifts into the stored supply counters.

#include "FrameCapture.h"
#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

using namespace program_test;

namespace {

class PrizeBoxesProgram : public ProgramTest {
protected:
    // The pack's world 200 with mission 3 cut to the wave of the order-7 box.
    void writeBoxWaveMission()
    {
        std::string missions =
            readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_200.xml");
        size_t mission = 0;
        for (int i = 0; i <= 3; ++i) {
            mission = missions.find("<mission ", i == 0 ? 0 : mission + 1);
            ASSERT_NE(mission, std::string::npos);
        }
        const size_t waves = missions.find("<waves>", mission) + std::strlen("<waves>");
        const size_t wavesEnd = missions.find("</waves>", waves);
        const size_t box = missions.find("order=\"7\"", waves);
        ASSERT_LT(box, wavesEnd);
        const size_t waveStart = missions.rfind("<wave>", box);
        const size_t waveEnd = missions.find("</wave>", box) + std::strlen("</wave>");
        const std::string wave = missions.substr(waveStart, waveEnd - waveStart);
        missions.replace(waves, wavesEnd - waves, "\n\t\t\t" + wave + "\n\t\t");
        const std::string folder = m_folders.documents() + "/brickguard/game/missions";
        fs::create_directories(folder);
        writeWholeFile(folder + "/world_200.xml", missions);
    }
    static int amount(const std::string& file, const char* name)
    {
        std::smatch m;
        const std::regex re(std::string(name) + "=\"([0-9]+)\"");
        return std::regex_search(file, m, re) ? std::stoi(m[1]) : -1;
    }
};

} // namespace

TEST_F(PrizeBoxesProgram, TheEighthBoxBringsSantaWhoseGiftOpensTheRescueView)
{
    // Auto repair locked with one kept, resurrection never granted, the
    // security strike (the run's weapon) and the god hand unlocked.
    const int32_t locked = static_cast<int32_t>(0x80000000u);
    writeProfile(m_folders.documents(), {dailyPackToday(),
                                         {"new_packs_already_shown", 1},
                                         {"tutorial_already_shown", 0x1ff},
                                         {"prize_box_completed_in_world_200_state", 0x7f},
                                         {"autorepairs", locked | 1},
                                         {"ressurections", -1},
                                         {"securitystrikes", 9},
                                         {"godhands", 1},
                                         {"finish_missions_count", 0}});
    writeBoxWaveMission();
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("prize_boxes.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 200 mission 3", "(II) cGame: prize box 1 dropped",
                              "(II) cPrizeBoxButton: prize box 1 collected",
                              "(II) cGame: Santa Claus flies", "(II) cPrizeBoxAdditionalContol: 8 prize boxes shown",
                              "(II) cNewYear2013SantaClausEffect: gift 1 dropped",
                              "(II) cNewYear2013SantaClausEffect: gift 1 bursts",
                              "(II) cNewYearRescueView: gift 3 adds"}))
        << log;
    EXPECT_TRUE(inOrder(log, {"prize_boxes_drop.png", "(II) cPrizeBoxButton: prize box 1 rocks",
                              "prize_boxes_rock.png", "(II) cPrizeBoxButton: prize box 1 flies up",
                              "prize_boxes_fly.png", "(II) cPrizeBoxButton: prize box 1 collected",
                              "prize_boxes_banner.png", "prize_boxes_santa.png", "prize_boxes_rescue.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> drop, rock, fly, banner, santa, rescue;
    readShot("prize_boxes_drop.png", drop);
    readShot("prize_boxes_rock.png", rock);
    readShot("prize_boxes_fly.png", fly);
    readShot("prize_boxes_banner.png", banner);
    readShot("prize_boxes_santa.png", santa);
    readShot("prize_boxes_rescue.png", rescue);
    if (HasFatalFailure())
        return;
    // The box's red (tools/menuart newyearart BOX_RED) where the carrier fell,
    // upright, then tilted (wider), then on its way to the top centre.
    constexpr int kBox = 0xc8143c;
    const auto extent = [](const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1) {
        int minX = x1, maxX = x0 - 1, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (nearRgb(pixelAt(shot, 1024, x, y), kBox, 24)) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    ++n;
                }
        return std::make_pair(n, maxX - minX + 1);
    };
    const auto upright = extent(drop, 600, 220, 800, 380);
    const auto tilted = extent(rock, 600, 220, 800, 380);
    EXPECT_GT(upright.first, 600) << "no box on the map";
    EXPECT_GT(tilted.first, 600) << "the box left before rocking";
    EXPECT_GT(tilted.second, upright.second) << "the box does not rock";
    EXPECT_LT(extent(fly, 600, 220, 800, 380).first, 50) << "the box is still on the map";
    EXPECT_GT(extent(fly, 300, 0, 800, 220).first, 600) << "no box on its way up";
    // Eight boxes lit in the banner's strip.
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(countNear(banner, 1024, 454 + 30 * i, 110, 478 + 30 * i, 160, kBox, 24), 60) << "box " << i;
    // Santa's red on his path across the top of the map.
    EXPECT_GT(countNear(santa, 1024, 0, 60, 1024, 220, 0xe01e28, 20), 800) << "no Santa";
    // The rescue view's banner (red) with its gold star button.
    EXPECT_GT(countNear(rescue, 1024, 240, 440, 790, 580, 0xe63232, 40), 10000) << "no banner";
    EXPECT_GT(countNear(rescue, 1024, 630, 510, 770, 550, 0xfabe1e, 40), 1000) << "no star button";

    // The four counters: the first amount for the unlocked ones, the
    // unlock's starting value, the kept count and the second amount for the
    // others. The strike's counter has lost the charges the run used.
    const std::string view =
        readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/new_year_rescue_view.xml");
    const std::string settings =
        readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/common/suppliescontrol.xml");
    std::vector<int> starting;
    const std::regex startRe("starting_value=\"([0-9]+)\"");
    for (std::sregex_iterator it(settings.begin(), settings.end(), startRe), end; it != end; ++it)
        starting.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(starting.size(), 4u);
    const char* const used = "(II) cGame: supply security_strike used, ";
    const size_t last = log.rfind(used);
    ASSERT_NE(last, std::string::npos);
    const int strikesLeft = std::atoi(log.c_str() + last + std::strlen(used));
    const auto stored = storedProfile(m_folders.documents());
    const auto counter = [&stored](const char* key) {
        const auto it = stored.find(key);
        return it == stored.end() ? -99 : std::stoi(it->second);
    };
    EXPECT_EQ(counter("autorepairs"), starting[0] + 1 + amount(view, "autorepair_1"));
    EXPECT_EQ(counter("ressurections"), starting[1] + amount(view, "ressurection_1"));
    EXPECT_EQ(counter("securitystrikes"), strikesLeft + amount(view, "security_strike_0"));
    EXPECT_EQ(counter("godhands"), 1 + amount(view, "god_hand_0"));
}
