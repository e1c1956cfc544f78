// Run options of the program.

#include "cCommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The working directory is read on each call, so the expected path follows wherever the test
// program is started. Pass relative paths only: joining an absolute one with "/" would drop the
// working directory.
std::string fromHere(const std::string& relative)
{
    return (std::filesystem::current_path() / relative).string();
}

} // namespace

TEST(CommandLine, ReadsEveryOption)
{
    sRunOptions o;
    std::string error;
    // The seed is the largest 32-bit unsigned value, 2^32 - 1; RefusesBadOptions holds the next
    // one up, 4294967296, so the two tests together pin the limit.
    ASSERT_TRUE(parseCommandLine({"--bundle", "/b", "--documents", "/d", "--device", "ipad-retina",
                                  "--headless", "--frames", "30", "--screenshot", "out.png",
                                  "--script", "s.txt", "--fixed-dt", "0.016", "--seed", "4294967295"},
                                 o, error))
        << error;
    EXPECT_EQ(o.bundleDir, "/b");
    EXPECT_EQ(o.documentsDir, "/d");
    EXPECT_EQ(o.device, "ipad-retina");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.headlessForced);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.screenshot, fromHere("out.png"));
    EXPECT_EQ(o.script, fromHere("s.txt"));
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.016);
    EXPECT_TRUE(o.seeded);
    EXPECT_EQ(o.seed, 4294967295u);
}

TEST(CommandLine, DefaultsWithoutOptions)
{
    sRunOptions o;
    std::string error;
    ASSERT_TRUE(parseCommandLine({}, o, error));
    EXPECT_EQ(o.device, "iphone5");
    // -1 cannot come from the command line, since --frames refuses anything below 1, so it can
    // only mean that no count was given. A fixedDt of 0 works the same way.
    EXPECT_EQ(o.frames, -1);
    EXPECT_FALSE(o.headlessForced);
    EXPECT_FALSE(o.seeded);
    EXPECT_EQ(o.fixedDt, 0);
}

TEST(CommandLine, RefusesBadOptions)
{
    // The large numbers are chosen for what a careless conversion would make of them: 4294967297
    // is 2^32 + 1 and would wrap to a valid-looking 1 in 32 bits, as 18446744073709551617, 2^64 +
    // 1, would in 64. The signed and blank-led forms are ones the strto functions accept, so a
    // parser built on them has to check the first character itself.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},               {"--frames", "-1"},         {"--frames", "10x"},
        {"--device", "nokia"},      {"--fixed-dt", "0"},        {"--fixed-dt", "abc"},
        {"--fixed-dt", "nan"},      {"--seed", "4294967296"},   {"--seed", "-3"},
        {"--bundle"},               {"--bundle", ""},           {"--loud"},
        // Counts outside 1 to 2147483647 (no wrap to a negative count that never ends).
        {"--frames", "0"},          {"--frames", "2147483648"}, {"--frames", "4294967297"},
        {"--frames", "99999999999999999999"},                   {"--frames", "+5"},
        {"--frames", " 5"},         {"--seed", "18446744073709551617"},
        {"--seed", "+1"},           {"--seed", ""},
        // The one rule for screenshot names: ".png" only.
        {"--screenshot", "x.jpg"},  {"--screenshot", "x.png.jpg"}, {"--screenshot", ".png"},
        {"--screenshot", "shots/.png"},
    };
    // Rows with one entry test an option whose value is missing, or an unknown option, hence the
    // size check before args[1] is printed.
    for (const auto& args : bad) {
        sRunOptions o;
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, o, error)) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

// Local times in the zone TZ names; the test sets it and puts it back.
class LocalZone {
public:
    // TZ belongs to the whole process, so instances must nest, the last one made being the first
    // destroyed. The old value is copied before setenv, which may invalidate the pointer from
    // getenv, and tzset makes the C library take up the new zone.
    explicit LocalZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_saved = old, m_had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone()
    {
        // An unset TZ and an empty one can mean different zones, so m_had decides between
        // restoring a value and removing the variable.
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_saved;
    bool m_had = false;
};

TEST(CommandLine, AWallClockIsALocalTime)
{
    // POSIX zone strings count westwards, so CET-1 is one hour ahead of UTC: 10:30 there is 09:30
    // UTC, 1800 seconds after the first case, giving 1394184600.
    const struct {
        const char* zone;
        const char* text;
        int64_t seconds;
    } cases[] = {
        {"UTC", "2014-03-07T09:00:00", 1394182800},
        {"UTC", "1970-01-01T00:00:00", 0},
        {"UTC", "2016-02-29T23:59:59", 1456790399},
        {"CET-1", "2014-03-07T10:30:00", 1394184600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Must stand before the parse, which reads the text in the current zone; it is undone at
        // the end of each round.
        LocalZone zone(c.zone);
        sRunOptions o;
        std::string error;
        ASSERT_TRUE(parseCommandLine({"--wall-clock", c.text}, o, error)) << error;
        // The epoch case yields 0 microseconds, so the value alone cannot show that a clock was
        // given.
        EXPECT_TRUE(o.wallClockSet);
        EXPECT_EQ(o.wallClockMicros, c.seconds * 1000000);
    }
    // With UTC fixed, 1969-12-31T23:59:59 is exactly one second before the epoch. The 30 February
    // case guards against mktime-style normalising, which would turn it into 2 March.
    LocalZone zone("UTC");
    for (const char* bad : {"2014-02-30T09:00:00", "2015-02-29T09:00:00", "2014-3-7T9:00:00", "2014-03-07 09:00:00",
                            "2014-03-07T24:00:00", "2014-13-01T00:00:00", "1969-12-31T23:59:59",
                            "2014-03-07T09:00:00Z", "+014-03-07T09:00:00", ""}) {
        SCOPED_TRACE(bad);
        sRunOptions o;
        std::string error;
        EXPECT_FALSE(parseCommandLine({"--wall-clock", bad}, o, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(o.wallClockSet);
    }
}

TEST(CommandLine, TheLargestFrameCountIsTaken)
{
    sRunOptions o;
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--frames", "2147483647", "--screenshot", "Shot.PNG"}, o, error)) << error;
    EXPECT_EQ(o.frames, 2147483647);
    EXPECT_EQ(o.screenshot, fromHere("Shot.PNG"));
}

TEST(CommandLine, PathOptionsAreResolvedAgainstTheWorkingDirectory)
{
    // Pointers to members let one loop check each option against its own field, so a value stored
    // in the wrong field fails.
    const std::vector<std::pair<std::string, std::string sRunOptions::*>> options = {
        {"--bundle", &sRunOptions::bundleDir},
        {"--documents", &sRunOptions::documentsDir},
        {"--script", &sRunOptions::script},
        {"--screenshot", &sRunOptions::screenshot},
    };
    for (const auto& option : options) {
        SCOPED_TRACE(option.first);
        // The screenshot needs a name ending in .png, or the parser would refuse it before any
        // path is resolved.
        const std::string relative = option.first == "--script" ? "build/run.txt"
                                     : option.first == "--screenshot" ? "build/shot.png"
                                                                      : "build/bundle";
        sRunOptions o;
        std::string error;
        ASSERT_TRUE(parseCommandLine({option.first, relative}, o, error)) << error;
        EXPECT_EQ(o.*option.second, fromHere(relative));
        EXPECT_EQ((o.*option.second).front(), '/');

        // An absolute path stays as given.
        sRunOptions absolute;
        const std::string given = "/somewhere/" + relative;
        ASSERT_TRUE(parseCommandLine({option.first, given}, absolute, error)) << error;
        EXPECT_EQ(absolute.*option.second, given);
    }
}
