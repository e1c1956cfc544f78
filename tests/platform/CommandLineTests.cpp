// Run options of the program.

#include "platform/cCommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, ReadsEveryOption)
{
    sRunOptions o;
    std::string error;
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
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.script, "s.txt");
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
    EXPECT_EQ(o.frames, -1);
    EXPECT_FALSE(o.headlessForced);
    EXPECT_FALSE(o.seeded);
    EXPECT_EQ(o.fixedDt, 0);
}

TEST(CommandLine, RefusesBadOptions)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},               {"--frames", "-1"},         {"--frames", "10x"},
        {"--device", "nokia"},      {"--fixed-dt", "0"},        {"--fixed-dt", "abc"},
        {"--fixed-dt", "nan"},      {"--seed", "4294967296"},   {"--seed", "-3"},
        {"--bundle"},               {"--bundle", ""},           {"--loud"},
    };
    for (const auto& args : bad) {
        sRunOptions o;
        std::string error;
        EXPECT_FALSE(parseCommandLine(args, o, error)) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}
