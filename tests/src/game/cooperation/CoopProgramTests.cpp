// Two runs of the program meet over the room server: the host creates its
// room, the joiner joins it, both start the same mission and resume on each
// other's "fight".

#include "src/ProgramRun.h"

#include "state/cProfileProperties.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cmath>
#include <functional>
#include <sstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace program_test;

namespace {

// build/roomserver on free ports, its lines in a file.
class ServerRun {
public:
    explicit ServerRun(const std::string& logPath) : m_logPath(logPath)
    {
        std::string program = (fs::path(BRICKGUARD_BUNDLE_DIR).parent_path() / "roomserver").string();
        std::vector<std::string> store{program, "--port", "0", "--udp-port", "0"};
        std::vector<char*> argv;
        for (auto& a : store)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ServerRun()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The master port from the first line, 0 when it does not come.
    int masterPort() const
    {
        const std::regex first("master 127\\.0\\.0\\.1:([0-9]+) ");
        for (int i = 0; i < 500; ++i) {
            std::smatch match;
            const std::string text = log();
            if (std::regex_search(text, match, first))
                return std::stoi(match[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    std::string log() const { return readWholeFile(m_logPath); }

private:
    pid_t m_pid = -1;
    std::string m_logPath;
};

class CoopProgram : public ProgramTest {
protected:
    // A copy of the bundle whose configuration names the room server.
    static BundleCopy bundleFor(int port)
    {
        return BundleCopy({BundleCopy::addKeys("<key>RealtimeMasterServer</key><string>127.0.0.1:" +
                                               std::to_string(port) + "</string>\n")});
    }
    // A played profile on Twin Fields' page whose search times out after the
    // given seconds, with more profile values.
    std::string documents(const std::string& name, const std::string& bundle, const char* timeout = "3600",
                          std::map<std::string, int32_t> more = {})
    {
        const std::string folder = m_folders.root() + "/" + name;
        fs::create_directories(folder);
        {
            Program first({"--documents", folder, "--bundle", bundle, "--headless", "--device", "ipad", "--frames",
                           "20"},
                          folder + ".first.log");
            EXPECT_TRUE(first.started());
            EXPECT_EQ(first.wait(), 0) << first.log();
        }
        more.insert({dailyPackToday(),
                     {"last_selected_page", 2},
                     {profilePropertyName(PP_TUTORIAL_ALREADY_SHOWN), 0x1ff},
                     {profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 1}});
        writeProfile(folder, more);
        writeWholeFile(folder + "/brickguard/missionselector/cooperation_connecting.xml",
                       readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) +
                                     "/data/pack/missionselector/cooperation_connecting.xml"));
        std::string dialog = readWholeFile(folder + "/brickguard/missionselector/cooperation_connecting.xml");
        const size_t at = dialog.find("timeout=\"");
        EXPECT_NE(at, std::string::npos);
        dialog.replace(at, dialog.find('"', at + 9) - at + 1, std::string("timeout=\"") + timeout + "\"");
        writeWholeFile(folder + "/brickguard/missionselector/cooperation_connecting.xml", dialog);
        return folder;
    }
    // Pixels around a map point (layout units; the map shows 1:1 at scale 2)
    // that differ between the side's shots before and after the builds.
    static int changedAround(const std::string& side, float x, float y)
    {
        std::vector<uint8_t> before, after;
        int w = 0, h = 0, w2 = 0, h2 = 0;
        EXPECT_TRUE(readPng(outputFolder() + "coop_" + side + "_before.png", w, h, before));
        EXPECT_TRUE(readPng(outputFolder() + "coop_" + side + "_level.png", w2, h2, after));
        if (w != 2048 || h != 1536 || w2 != w || h2 != h)
            return -1;
        int changed = 0;
        const int cx = static_cast<int>(x * 2), cy = static_cast<int>(y * 2);
        for (int py = cy - 40; py < cy + 40; ++py)
            for (int px = cx - 40; px < cx + 40; ++px) {
                const int a = pixelAt(before, w, px, py), b = pixelAt(after, w, px, py);
                if (!nearRgb(a, b, 40))
                    ++changed;
            }
        return changed;
    }
    std::vector<std::string> run(const std::string& bundle, const std::string& folder, const std::string& script,
                                 const char* seed)
    {
        return {"--headless", "--device", "ipad-retina", "--bundle", bundle, "--documents", folder, "--script",
                testScript(script), "--fixed-dt", "0.0166667", "--seed", seed, "--wait-limit", "300"};
    }
};

TEST_F(CoopProgram, TwoRunsMeetInOneRoomAndResumeOnEachOthersFight)
{
    ServerRun server(m_folders.root() + "/server.log");
    const int port = server.masterPort();
    ASSERT_GT(port, 0) << server.log();
    const BundleCopy bundle = bundleFor(port);
    const std::string a = documents("DA", bundle.path());
    const std::string b = documents("DB", bundle.path());

    Program host(run(bundle.path(), a, "coop_host.script", "1"), m_folders.root() + "/host.log");
    ASSERT_TRUE(host.waitForLine("has been created", std::chrono::seconds(120))) << host.log();
    Program joiner(run(bundle.path(), b, "coop_join.script", "2"), m_folders.root() + "/join.log");
    EXPECT_EQ(joiner.wait(std::chrono::seconds(400)), 0) << joiner.log();
    EXPECT_EQ(host.wait(std::chrono::seconds(120)), 0) << host.log();
    for (const std::string& log : {host.log(), joiner.log()}) {
        EXPECT_NE(log.find("(II) [coop] fight: resumed"), std::string::npos) << log;
    }
    EXPECT_NE(joiner.log().find("(II) [coop] sent side_selected"), std::string::npos);
    EXPECT_NE(host.log().find("(II) [coop] received side_selected"), std::string::npos);
    for (const std::string& folder : {a, b}) {
        const std::string report = readWholeFile(folder + "/report.log");
        EXPECT_NE(report.find("cooperation_opponent_found"), std::string::npos) << folder;
        EXPECT_NE(report.find("found"), std::string::npos) << folder;
    }
    // The host's tower stands on the same pad on both sides; the other pad
    // (the partner's side) stays empty on both.
    const std::regex sent("\\(II\\) \\[coop\\] sent tower_added");
    EXPECT_TRUE(std::regex_search(host.log(), sent)) << host.log();
    std::smatch placed;
    const std::string joinLog = joiner.log();
    ASSERT_TRUE(std::regex_search(joinLog, placed, std::regex("partner tower ([0-9]+) at ([0-9.]+),([0-9.]+)")))
        << joinLog;
    const float x = std::stof(placed[2]);
    const float y = std::stof(placed[3]);
    EXPECT_FLOAT_EQ(y, 96.0f);
    EXPECT_TRUE(x == 160.0f || x == 864.0f) << x;
    const float other = x == 160.0f ? 864.0f : 160.0f;
    for (const char* side : {"host", "join"}) {
        SCOPED_TRACE(side);
        const int built = changedAround(side, x, y);
        const int empty = changedAround(side, other, y);
        EXPECT_GT(built, 200) << "the tower on its pad";
        EXPECT_LT(empty, built / 4) << "the other pad stays empty\n" << host.log() << joiner.log();
    }
    // The server relayed event 0 of both actors.
    const std::string lines = server.log();
    EXPECT_NE(lines.find("event 0 from actor 1"), std::string::npos) << lines;
    EXPECT_NE(lines.find("event 0 from actor 2"), std::string::npos) << lines;
}

// Nobody comes to the room: the search times out into a game with the bot,
// which builds on its side while the player holds the other.
TEST_F(CoopProgram, ASearchNobodyAnswersEndsInAWonGameWithTheBot)
{
#ifdef BRICKGUARD_SANITIZED
    // Three whole waves take minutes in the instrumented build; the bot's
    // steps run there through the level tests, this run in the plain build.
    GTEST_SKIP() << "plays a whole mission: run in the plain build";
#endif
    ServerRun server(m_folders.root() + "/server.log");
    const int port = server.masterPort();
    ASSERT_GT(port, 0) << server.log();
    const BundleCopy bundle = bundleFor(port);
    // The machine gun's level 1 bought in the shop: a machine gun of level
    // 0 with its experience is ready to upgrade (with nothing bought no
    // tower can be upgraded).
    const std::string folder = documents("D", bundle.path(), "1", {{"tower_0_level_0_max_sublevel", 2}});

    Program program(run(bundle.path(), folder, "coop_bot_win.script", "1"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    // Beside the screenshots, for a person following the bot's steps.
    writeWholeFile(outputFolder() + "coop_bot_run.log", log);
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_TRUE(inOrder(log, {"(II) [bot] mode: the bot plays the partner from the start", "(II) [bot] build",
                              "(II) cGame: the mission-won dialog"}))
        << log;
    EXPECT_TRUE(inOrder(log, {"(II) [bot] build kind 0", "(II) [bot] upgrade kind 0", "(II) cGame: the mission-won dialog"}))
        << log;

    // Every bot build stands on one half of the map, the partner's; its first
    // tower shows on the pad it logged.
    const std::regex built("\\(II\\) \\[bot\\] build kind [0-9]+ at ([0-9.]+),([0-9.]+)");
    std::vector<std::pair<float, float>> places;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), built); it != std::sregex_iterator(); ++it)
        places.emplace_back(std::stof((*it)[1]), std::stof((*it)[2]));
    ASSERT_FALSE(places.empty()) << log;
    for (const auto& [x, y] : places)
        EXPECT_EQ(x > 512.0f, places.front().first > 512.0f) << x << "," << y;
    std::vector<uint8_t> start, shot, won;
    int w = 0, h = 0;
    ASSERT_TRUE(readPng(outputFolder() + "coop_bot_start.png", w, h, start));
    ASSERT_TRUE(readPng(outputFolder() + "coop_bot_built.png", w, h, shot));
    ASSERT_TRUE(readPng(outputFolder() + "coop_bot_won.png", w, h, won));
    ASSERT_EQ(w, 2048);
    ASSERT_EQ(h, 1536);
    int changed = 0;
    const int cx = static_cast<int>(places.front().first * 2), cy = static_cast<int>(places.front().second * 2);
    for (int py = cy - 40; py < cy + 40; ++py)
        for (int px = cx - 40; px < cx + 40; ++px)
            changed += !nearRgb(pixelAt(start, w, px, py), pixelAt(shot, w, px, py), 40);
    EXPECT_GT(changed, 200) << "the bot's tower on its pad";
    // The won dialog's panel fill between its counts and its buttons.
    EXPECT_GT(countNear(won, w, 500, 820, 1100, 950, 0xecdeba, 12), 60000) << std::hex << pixelAt(won, w, 800, 880);

    const std::string report = readWholeFile(folder + "/report.log");
    EXPECT_TRUE(std::regex_search(report, std::regex("\"event\":\"cooperation_opponent_found\"[^\\n]*\"reason\":\"bot\"")))
        << report;
    EXPECT_TRUE(
        std::regex_search(report, std::regex("\"event\":\"cooperation_end_mission\"[^\\n]*\"opponent type\":\"bot\"")))
        << report;
    const auto stored = storedProfile(folder);
    ASSERT_EQ(stored.count("world_10_mission_0_state"), 1u);
    EXPECT_GE(std::atoi(stored.at("world_10_mission_0_state").c_str()), 2);

    // Alone in its room, which it leaves at the time-out.
    const std::string lines = server.log();
    EXPECT_TRUE(inOrder(lines, {"actor 1 joined room", "(1 in the room)", "actor 1 left room", "(0 in the room)"}))
        << lines;
    EXPECT_EQ(lines.find("actor 2 joined"), std::string::npos) << lines;
}

// The partner quits once both levels run: the host's link loses it and the
// bot takes the partner's side, the level running on.
TEST_F(CoopProgram, APartnerWhoLeavesMidLevelIsTakenOverByTheBot)
{
    ServerRun server(m_folders.root() + "/server.log");
    const int port = server.masterPort();
    ASSERT_GT(port, 0) << server.log();
    const BundleCopy bundle = bundleFor(port);
    const std::string a = documents("DA", bundle.path());
    const std::string b = documents("DB", bundle.path());

    Program host(run(bundle.path(), a, "coop_host_alone.script", "1"), m_folders.root() + "/host.log");
    ASSERT_TRUE(host.waitForLine("has been created", std::chrono::seconds(120))) << host.log();
    Program joiner(run(bundle.path(), b, "coop_join_quit.script", "2"), m_folders.root() + "/join.log");
    EXPECT_EQ(joiner.wait(std::chrono::seconds(400)), 0) << joiner.log();
    EXPECT_EQ(host.wait(std::chrono::seconds(400)), 0) << host.log();
    EXPECT_NE(joiner.log().find("(II) [coop] fight: resumed"), std::string::npos) << joiner.log();
    const std::string log = host.log();
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_TRUE(inOrder(log, {"(II) [coop] fight: resumed", "(II) [bot] mode: the link lost the partner",
                              "(II) [bot] build kind"}))
        << log;
    const std::string lines = server.log();
    EXPECT_NE(lines.find("actor 2 left room"), std::string::npos) << lines;

    std::vector<uint8_t> before, after;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(readPng(outputFolder() + "coop_alone_before.png", w, h, before));
    ASSERT_TRUE(readPng(outputFolder() + "coop_alone_after.png", w2, h2, after));
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    int changed = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            changed += !nearRgb(pixelAt(before, w, x, y), pixelAt(after, w, x, y), 40);
    EXPECT_GT(changed, 500) << "the level runs on";
}

// The waiting dialog and the partner's supplies panel on every preset that
// offers co-op (the plain ipad hides the co-op button; ipad-retina shows its
// layout at scale 2).
struct sCoopPreset {
    const char* name;
    int width, height; // framebuffer pixels, landscape
};
const sCoopPreset kCoopPresets[] = {
    {"iphone4", 960, 640}, {"iphone5", 1136, 640}, {"iphone6plus", 2208, 1242}, {"ipad-retina", 2048, 1536}};

class CoopPresets : public CoopProgram, public ::testing::WithParamInterface<size_t> {
protected:
    // The host's script in the preset's pixels ("cN" is N units from the
    // screen's centre), its screenshots named after the preset.
    std::string hostScript(const sCoopPreset& preset)
    {
        std::istringstream in(readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/tests/scripts/coop_presets_host.script"));
        std::ostringstream out;
        const float scale = static_cast<float>(preset.height) / 768.0f;
        const int units = static_cast<int>(static_cast<float>(preset.width) / scale);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line.substr(0, line.find('#')));
            std::string frame, verb, x, y;
            words >> frame >> verb >> x >> y;
            if (verb == "down" || verb == "up") {
                const int ux = x[0] == 'c' ? units / 2 + std::stoi(x.substr(1)) : std::stoi(x);
                out << frame << ' ' << verb << ' ' << std::lround(static_cast<float>(ux) * scale) << ' '
                    << std::lround(static_cast<float>(std::stoi(y)) * scale) << '\n';
            } else if (verb == "screenshot") {
                std::string name = x.substr(x.rfind('/') + 1);
                name.insert(name.size() - 4, std::string("_") + preset.name);
                out << frame << " screenshot " << outputFolder() << name << '\n';
            } else {
                out << line << '\n';
            }
        }
        return writeWholeFile(m_folders.root() + "/coop_presets_host.script", out.str());
    }
};

TEST_P(CoopPresets, TheWaitingDialogAndThePartnersSuppliesShowWhole)
{
    const sCoopPreset& preset = kCoopPresets[GetParam()];
    ServerRun server(m_folders.root() + "/server.log");
    const int port = server.masterPort();
    ASSERT_GT(port, 0) << server.log();
    const BundleCopy bundle = bundleFor(port);
    const std::string a = documents("DA", bundle.path());
    const std::string b = documents("DB", bundle.path(), "3600", {{"autorepairs", 3}});

    Program host({"--headless", "--device", preset.name, "--bundle", bundle.path(), "--documents", a, "--script",
                  hostScript(preset), "--fixed-dt", "0.0166667", "--seed", "1", "--wait-limit", "300"},
                 m_folders.root() + "/host.log");
    ASSERT_TRUE(host.waitForLine("has been created", std::chrono::seconds(120))) << host.log();
    Program joiner(run(bundle.path(), b, "coop_presets_join.script", "2"), m_folders.root() + "/join.log");
    EXPECT_EQ(host.wait(std::chrono::seconds(400)), 0) << host.log();
    EXPECT_EQ(joiner.wait(std::chrono::seconds(120)), 0) << joiner.log();
    EXPECT_NE(joiner.log().find("(II) [coop] sent supply"), std::string::npos) << joiner.log();

    const float scale = static_cast<float>(preset.height) / 768.0f;
    const int units = static_cast<int>(static_cast<float>(preset.width) / scale);
    const auto shot = [&](const char* name, std::vector<uint8_t>& rgba) {
        int w = 0, h = 0;
        const std::string file = outputFolder() + name + "_" + preset.name + ".png";
        ASSERT_TRUE(readPng(file, w, h, rgba)) << file;
        ASSERT_EQ(w, preset.width);
        ASSERT_EQ(h, preset.height);
    };
    // Pixels of a units rectangle matching a test (or differing between two shots).
    const auto count = [&](const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1,
                           const std::function<bool(int, int)>& test) {
        int n = 0;
        for (int y = static_cast<int>(static_cast<float>(y0) * scale); y < static_cast<int>(static_cast<float>(y1) * scale); ++y)
            for (int x = static_cast<int>(static_cast<float>(x0) * scale); x < static_cast<int>(static_cast<float>(x1) * scale); ++x)
                n += test(pixelAt(rgba, preset.width, x, y), x + y * preset.width);
        return n;
    };
    const float area = scale * scale;

    // Twin Fields' own icon (tools/menuart's twin fields, not Green Valley's
    // grass) first on its page of the map.
    std::vector<uint8_t> worlds;
    shot("coop_worlds", worlds);
    const auto twin = [](int p, int) { return nearRgb(p, 0x4a9660, 6); };
    const auto valley = [](int p, int) { return nearRgb(p, 0x6ca246, 6); };
    EXPECT_GT(count(worlds, units / 2 - 464, 320, units / 2 - 336, 448, twin), static_cast<int>(500 * area));
    EXPECT_EQ(count(worlds, 0, 0, units, 768, valley), 0);

    // The waiting dialog: its 420 x 220 panel centred on the screen, the
    // searching mark and the cancel button inside it.
    std::vector<uint8_t> waiting;
    shot("coop_waiting", waiting);
    int first = preset.width, last = -1;
    for (int y = static_cast<int>(300 * scale); y < static_cast<int>(460 * scale); ++y)
        for (int x = 0; x < preset.width; ++x)
            if (nearRgb(pixelAt(waiting, preset.width, x, y), 0xecdeba, 8)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, 0) << "no waiting dialog";
    EXPECT_NEAR((static_cast<float>(first) + static_cast<float>(last + 1)) / 2.0f / scale, units / 2.0f, 6.0f);
    EXPECT_NEAR(static_cast<float>(last + 1 - first) / scale, 420.0f, 20.0f);
    const int left = units / 2 - 210;
    // Whatever is drawn over the panel's fill in its rows: the texts, the
    // mark (150 units left of the centre) and the button (122 to 298).
    const auto notFill = [](int p, int) { return !nearRgb(p, 0xecdeba, 24); };
    EXPECT_GT(count(waiting, left + 44, 368, left + 76, 400, notFill), static_cast<int>(100 * area)) << "no searching mark";
    EXPECT_GT(count(waiting, left + 130, 428, left + 290, 468, notFill), static_cast<int>(3000 * area)) << "no cancel button";

    // The partner's auto repair: its 56-unit indicator 216 to 272 units
    // right of the bottom centre from y 634, above the own auto repair
    // (212 to 276, from y 698).
    std::vector<uint8_t> before, panel;
    shot("coop_partner_before", before);
    shot("coop_partner_panel", panel);
    const auto changed = [&](int p, int at) {
        return !nearRgb(p, pixelAt(before, preset.width, at % preset.width, at / preset.width), 24);
    };
    const int centre = units / 2;
    EXPECT_GT(count(panel, centre + 224, 642, centre + 264, 682, changed), static_cast<int>(40 * 40 * area / 2))
        << "no partner's indicator";
    EXPECT_LT(count(panel, centre + 212, 698, centre + 276, 762, changed), static_cast<int>(64 * 64 * area / 10))
        << "the indicator covers the own auto repair";
    // Its radial progress lies over it, not beside it: nothing changes in
    // the gap right of it, where a progress drawn from its centre would reach.
    EXPECT_LT(count(panel, centre + 274, 664, centre + 290, 690, changed), static_cast<int>(16 * 26 * area / 10))
        << "the progress stands off the indicator";
}

std::string coopPresetName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name = kCoopPresets[info.param].name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCoopPreset, CoopPresets, ::testing::Range<size_t>(0, std::size(kCoopPresets)),
                         coopPresetName);

} // namespace
