// The shop's buy-stars caption counting down the running sale through the
// whole program on a simulated wall clock (tests/scripts/shop_caption.script),
// the sale's gone time counting the time between two runs, and the reminders
// re-armed when the clock jumps.

#include "src/ProgramRun.h"

#include "DateTime.h"
#include "support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace program_test;

namespace {

class ShopCaptionProgram : public ProgramTest {
protected:
    // A short run at that simulated local time.
    void runAt(const char* wallClock, const char* logName)
    {
        auto args = baseArgs();
        args.insert(args.end(), {"--headless", "--device", "ipad", "--fixed-dt", "0.0166667", "--frames", "20",
                                 "--wall-clock", wallClock});
        Program run(args, m_folders.root() + "/" + logName);
        ASSERT_TRUE(run.started());
        ASSERT_EQ(run.wait(), 0) << run.log();
    }
    static float goneTime(const std::map<std::string, std::string>& stored)
    {
        const auto found = stored.find("fifty_percent_action_gone_time");
        return found == stored.end() ? -1.0f : std::strtof(found->second.c_str(), nullptr);
    }
};

// Local 2014-03-07 09:00:00 in wall-clock microseconds.
int64_t march7At9()
{
    std::tm time{};
    time.tm_year = 114;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&time)) * 1000000;
}

// The buy-stars button (at 780,580 of the shop centred on the screen) and
// the caption lines over and below it.
int differingCaptionPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (int y = 620; y < 740; ++y)
        for (int x = 800; x < 1000; ++x) {
            const size_t at = (static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)) * 4;
            if (a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2])
                ++count;
        }
    return count;
}

TEST_F(ShopCaptionProgram, TheBuyStarsCaptionCountsDownAndARestartCountsTheTimeAway)
{
    runAt("2014-03-07T09:00:00", "first.log");
    ASSERT_FALSE(HasFatalFailure());
    {
        const ManualWallClock simulated(march7At9());
        writeProfile(m_folders.documents(), {dailyPackToday()});
    }
    auto args = scriptedRunArgs("shop_caption.script");
    args.insert(args.end(), {"--wall-clock", "2014-03-07T09:00:00"});
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 1", "'initReminders' was invoked.",
                              " --- Precaching resources for mode: 4", "shop_caption_first.png",
                              "shop_caption_second.png", "the wall clock moves by 91 s",
                              "'initReminders' was invoked."}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    std::vector<uint8_t> first, second;
    readShot("shop_caption_first.png", first);
    readShot("shop_caption_second.png", second);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(countNear(first, 1024, 800, 620, 1000, 740, 0xffffff, 40), 20) << "the caption is drawn";
    EXPECT_GT(differingCaptionPixels(first, second), 4) << "its seconds moved on";

    const float before = goneTime(storedProfile(m_folders.documents()));
    ASSERT_GE(before, 0.0f);
    runAt("2014-03-07T10:30:00", "second.log");
    ASSERT_FALSE(HasFatalFailure());
    const float after = goneTime(storedProfile(m_folders.documents()));
    // The first run ended about 700 frames and the 91 s jump after 9:00.
    const float between = 90.0f * 60.0f - 700.0f / 60.0f - 91.0f;
    EXPECT_NEAR(after - before, between, 62.0f) << before << " -> " << after;
}

} // namespace
