// The brickguard program itself: a headless run with its start-up lines, the
// last frame as PNG and the quit sequence; SIGTERM; a scripted run; a run in
// a window on Xvfb.

#include "Platform.h"
#include "shell/cApp.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "ProgramRun.h"
#include "FrameCapture.h"
#include "platform/XvfbServer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace program_test;

// What a full shutdown logs, in order: the game is paused before it goes to the background, and
// that comes before termination. Several tests append it to their own lines, so a changed log text
// is changed here once.
const std::vector<std::string> kQuitSequence = {"(II) lifecycle: resign active", "onPause 1",
                                                "(II) lifecycle: enter background",
                                                "Engine process did enter background!", "(II) lifecycle: terminate",
                                                "Engine process terminate!"};

// The frame shows the splash: the four corners in the black clear colour
// around the first logo (something else at the centre), or in the second
// logo's back colour.
void expectClearedFrame(const std::string& path, int width, int height)
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // A failed ASSERT leaves this helper, not the test that called it, so an unreadable picture is
    // reported and the test goes on.
    ASSERT_TRUE(readPng(path, w, h, rgba)) << path;
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Packs a pixel as 0xRRGGBB and drops alpha, so the result compares directly with colour
    // constants.
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // The corners are compared with each other first and then one of them with the two allowed
    // colours, so a frame with one odd corner fails whichever logo it shows.
    const int corner = at(0, 0);
    EXPECT_EQ(at(w - 1, 0), corner);
    EXPECT_EQ(at(0, h - 1), corner);
    EXPECT_EQ(at(w - 1, h - 1), corner);
    const int secondBack = 0x1c3a5c;
    ASSERT_TRUE(corner == 0 || corner == secondBack) << std::hex << corner;
    if (corner == 0) {
        bool logo = false;
        // Looks along the centre row through the middle half of the width in steps of 4, at 1136
        // pixels from x 284 up to 852, and stops at the first pixel that is not black. Without it
        // an entirely black frame would pass.
        for (int x = w / 4; x < w * 3 / 4 && !logo; x += 4)
            logo = at(x, h / 2) != 0;
        EXPECT_TRUE(logo) << "no logo across the centre";
    }
}

TEST_F(ProgramTest, AHeadlessRunStartsDrawsAndQuitsInOrder)
{
    const std::string shot = m_folders.root() + "/f.png";
    auto args = baseArgs();
    // A fixed step: the frame shows the splash however long the frames take.
    args.insert(args.end(), {"--headless", "--frames", "120", "--fixed-dt", "0.0166667", "--screenshot", shot});
    // 120 frames of 0.0166667 s make 2 s of game time, the same on a slow machine as on a fast
    // one.
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();

    // The device is given in portrait, 640x1136, while the window line has the long side across.
    std::vector<std::string> expected = {"(II) brickguard: bundle",
                                         "(II) brickguard: device iphone5, 640x1136 pixels, scale 2, headless",
                                         "BEGIN didFinishLaunchingWithOptions",
                                         "(II) window: 1136x640, headless",
                                         "END didFinishLaunchingWithOptions",
                                         "(II) lifecycle: become active",
                                         "Use retina pack",
                                         "(II) engine: services started",
                                         "onPause 0",
                                         "(II) run loop: quit (end of --frames) after 120 frames",
                                         "(II) screenshot " + shot};
    expected.insert(expected.end(), kQuitSequence.begin(), kQuitSequence.end());
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, expected));
    // The quit sequence comes once, at the end.
    EXPECT_EQ(log.find("(II) lifecycle: resign active"), log.rfind("(II) lifecycle: resign active"));
    EXPECT_EQ(log.find("Engine process terminate!"), log.rfind("Engine process terminate!"));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    expectClearedFrame(shot, 1136, 640);
}

TEST_F(ProgramTest, TheProfileIsCreatedByTheFirstRunAndLoadedByTheNext)
{
    auto args = baseArgs();
    args.insert(args.end(), {"--headless", "--device", "ipad", "--frames", "30"});
    {
        // The inner block ends the first Program object before the second run opens the same
        // documents folder.
        Program first(args, m_folders.root() + "/first.log");
        ASSERT_TRUE(first.started());
        EXPECT_EQ(first.wait(), 0) << first.log();
        const std::string log = first.log();
        EXPECT_TRUE(inOrder(log, {" --- New profile has been created.", " --- Profile has been stored.",
                                  "Engine process terminate!"}));
        // The log must not claim a load as well, which would mean the documents folder was not
        // fresh or the new profile was read back in the same run.
        EXPECT_EQ(log.find(" --- Profile has been loaded."), std::string::npos) << log;
        EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    }
    const auto stored = storedProfile(m_folders.documents());
    // An ASSERT, because at() on an empty map throws below.
    ASSERT_FALSE(stored.empty()) << "no profile in " << m_folders.documents();
    EXPECT_EQ(stored.at("unlocked_worlds"), "1");
    EXPECT_EQ(stored.at("world_100_missions_count"), "-1");
    EXPECT_EQ(stored.at("world_200_missions_count"), "-1");
    ASSERT_EQ(stored.count("application_version"), 1u);
    // Just the leading letter is compared, so a new version number does not break the test.
    EXPECT_EQ(stored.at("application_version").substr(0, 1), "v");

    Program second(args, m_folders.root() + "/second.log");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 0) << second.log();
    // Here the order is load, then store, and the unlocked worlds are the same afterwards: the
    // second run must not replace the profile with a new one.
    EXPECT_TRUE(inOrder(second.log(), {" --- Profile has been loaded.", " --- Profile has been stored."}));
    EXPECT_EQ(second.log().find("(EE)"), std::string::npos) << second.log();
    EXPECT_EQ(storedProfile(m_folders.documents()).at("unlocked_worlds"), "1");
}

TEST_F(ProgramTest, ConstantsInTheWritableFolderSwitchTheDeveloperOverlayOn)
{
    // A loose file of the writable folder wins over the pack's copy.
    m_folders.writeDocumentsFile("brickguard/sys/constants.xml",
                                 "<constants><game app_directory=\"brickguard\" profiles=\"profiles\"/>"
                                 "<graphics width=\"1024\" height=\"768\" show_fps=\"1\"/></constants>");
    const std::string shot = m_folders.root() + "/o.png";
    auto args = baseArgs();
    args.insert(args.end(), {"--headless", "--frames", "30", "--screenshot", shot});
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    EXPECT_TRUE(inOrder(program.log(), {"(II) Developer mode has been enabled", "(II) screenshot " + shot}));

    // The overlay's line stands in the top-left corner: light glyph pixels on
    // its dark band; the rest of the frame is the clear colour.
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(readPng(shot, w, h, rgba)) << shot;
    // Counts pixels with red, green and blue all above 180 in a rectangle whose right and bottom
    // edges are exclusive. The same measure serves for text that must be there and for an area
    // that must hold none.
    auto light = [&](int x0, int y0, int x1, int y1) {
        size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                if (p[0] > 180 && p[1] > 180 && p[2] > 180)
                    ++n;
            }
        return n;
    };
    // The rectangle has 120 x 14 = 1680 pixels, of which more than 20 must be light: enough for
    // glyphs without depending on the exact text.
    EXPECT_GT(light(0, 0, 120, 14), 20u) << "no overlay text in the corner";
    // The splash logo holds the middle of the frame; below it only the clear colour.
    EXPECT_EQ(light(0, h * 3 / 4, w, h), 0u) << "overlay pixels outside its lines";
}

TEST_F(ProgramTest, SigtermRunsTheQuitSequence)
{
    // No --frames here: the run has no end of its own, so the quit can be put down to the signal.
    auto args = baseArgs();
    args.push_back("--headless");
    Program program(args, m_folders.root() + "/run.log");
    // The signal waits for this line so that it meets a running program. SIGTERM's default action
    // would kill a process that has not yet installed a handler.
    ASSERT_TRUE(program.waitForLine("(II) engine: services started")) << program.log();
    program.signal(SIGTERM);
    // Exit code 0 shows that the program handled the signal and left normally instead of being
    // ended by it.
    EXPECT_EQ(program.wait(), 0) << program.log();
    std::vector<std::string> expected = {"(II) run loop: quit (SIGTERM)"};
    expected.insert(expected.end(), kQuitSequence.begin(), kQuitSequence.end());
    EXPECT_TRUE(inOrder(program.log(), expected));
}

TEST_F(ProgramTest, AScriptedRunRefusesBadLinesAndQuitsWhereItSays)
{
    const std::string shot = m_folders.root() + "/frame3.png";
    const std::string script = writeWholeFile(m_folders.root() + "/run.txt", "# a tap, a screenshot, quit\n"
                                                                             "0 down 100 100\n"
                                                                             "1 up 100 100\n"
                                                                             "2 press the button\n"
                                                                             "3 screenshot " +
                                                                                 shot + "\n5 quit\n");
    auto args = baseArgs();
    // The device sets the frame size, 1024x768 for ipad, and the fixed step puts the screenshot
    // about 0.05 s into the game, while the splash is still up.
    args.insert(args.end(), {"--headless", "--script", script, "--fixed-dt", "0.016", "--seed", "7", "--device",
                             "ipad"});
    Program program(args, m_folders.root() + "/run.log");
    EXPECT_EQ(program.wait(), 0) << program.log();
    EXPECT_TRUE(inOrder(program.log(), {"(EE) script " + script + ":4: refused: unknown event 'press'",
                                        "(II) window: 1024x768, headless", "Use retina pack",
                                        "(II) screenshot " + shot, "(II) run loop: quit (script quit) after 5 frames",
                                        "Engine process terminate!"}));
    expectClearedFrame(shot, 1024, 768);
}

TEST_F(ProgramTest, RelativePathOptionsAreTakenFromTheWorkingDirectory)
{
    // The test runs in the build folder: every path is given relative to it.
    const fs::path here = fs::current_path();
    const std::string bundle = fs::relative(BRICKGUARD_BUNDLE_DIR, here).string();
    const std::string documents = fs::relative(m_folders.documents(), here).string();
    const std::string shot = fs::relative(m_folders.root() + "/rel.png", here).string();
    const std::string script = fs::relative(writeWholeFile(m_folders.root() + "/run.txt", "2 quit\n"), here).string();
    // Guards the test itself: with an absolute path here the run would pass without trying
    // relative ones.
    ASSERT_NE(bundle.front(), '/');
    Program program({"--bundle", bundle, "--documents", documents, "--screenshot", shot, "--script", script,
                     "--headless", "--fixed-dt", "0.016"},
                    m_folders.root() + "/run.log");
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    // The expected paths are plain joins of the working directory and the option, so ".." parts
    // stay in them. A program that tidied its paths before logging would fail this check.
    EXPECT_TRUE(inOrder(log, {"(II) brickguard: bundle " + (here / bundle).string(),
                              "(II) brickguard: documents " + (here / documents).string(),
                              "(II) engine: services started", "(II) run loop: quit (script quit) after 2 frames",
                              "(II) screenshot " + (here / shot).string()}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    // The log lines show how the paths were read; these two checks show that the files really
    // landed there.
    EXPECT_TRUE(fs::exists(m_folders.root() + "/rel.png"));
    EXPECT_TRUE(fs::is_directory(m_folders.documents() + "/brickguard/sys")) << log;
}

TEST_F(ProgramTest, ABundleWhoseDataPackCannotBeReadDoesNotStart)
{
    const std::string pack = m_folders.bundle() + "/data.pack";
    const std::string whole = readWholeFile(std::string(BRICKGUARD_BUNDLE_DIR) + "/data.pack");
    // Makes sure the real pack was read and is long enough for its first half to count as a
    // truncated one.
    ASSERT_GT(whole.size(), 100u);
    // Each function puts its version of the pack into a bundle that holds just the property lists.
    // The "missing" case does nothing, so no pack exists at all.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"missing", [] {}},
        {"truncated", [&] { writeWholeFile(pack, whole.substr(0, whole.size() / 2)); }},
        {"empty", [&] { writeWholeFile(pack, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Both folders are emptied for each case, so a pack or an output from the case before
        // cannot affect the next one.
        fs::remove_all(m_folders.bundle());
        fs::create_directories(m_folders.bundle());
        for (const char* list : {"Info.plist", "config.plist", "resource.plist"})
            fs::copy_file(std::string(BRICKGUARD_BUNDLE_DIR) + "/" + list, m_folders.bundle() + "/" + list);
        c.second();
        fs::remove_all(m_folders.documents());
        Program program({"--bundle", m_folders.bundle(), "--documents", m_folders.documents(), "--headless",
                         "--fixed-dt", "0.016", "--frames", "30"},
                        m_folders.root() + "/run.log");
        // Exit code 1 is a start that failed; refused options give 2 in the next test.
        EXPECT_EQ(program.wait(), 1) << program.log();
        const std::string log = program.log();
        const size_t error = log.find("(EE)");
        ASSERT_NE(error, std::string::npos) << log;
        // Equal first and last positions mean a single error line, so one broken pack must not set
        // off a chain of further errors.
        EXPECT_EQ(error, log.rfind("(EE)")) << "one error line:\n" << log;
        // Cuts out the error line up to its newline, so the pack's path has to stand in that line
        // and not just somewhere in the log.
        const std::string line = log.substr(error, log.find('\n', error) - error);
        EXPECT_NE(line.find(pack), std::string::npos) << line;
        EXPECT_EQ(log.find("onPause 0"), std::string::npos) << "the game started:\n" << log;
        // A folder that was never created and one that is still empty both pass; what counts is
        // that no profile or report was left behind.
        if (fs::exists(m_folders.documents())) {
            EXPECT_TRUE(fs::is_empty(m_folders.documents())) << "something was written to the documents folder";
        }
    }
}

TEST_F(ProgramTest, BadOptionsAreRefusedWithExitCodeTwo)
{
    // Values at or past a limit: 2147483648 is one more than a signed 32-bit integer holds and
    // 4294967296 one more than an unsigned one. Zero and negative frame counts, a picture name
    // that is not PNG and a step of 2 are refused too.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "2147483648"}, {"--frames", "0"},      {"--frames", "-5"},
        {"--seed", "4294967296"},   {"--screenshot", "x.jpg"}, {"--fixed-dt", "2"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        auto all = baseArgs();
        // The bad option comes after valid ones, so the exit code can be put down to it alone.
        all.insert(all.end(), {"--headless", args[0], args[1]});
        Program program(all, m_folders.root() + "/run.log");
        EXPECT_EQ(program.wait(), 2) << program.log();
        // The message must name the option, and the refusal must come before the engine's services
        // start.
        EXPECT_NE(program.log().find("brickguard: " + args[0]), std::string::npos) << program.log();
        EXPECT_EQ(program.log().find("(II) engine: services started"), std::string::npos);
    }
}

TEST_F(ProgramTest, ADisplayThatCannotBeReachedRunsHeadless)
{
    // No server answers on display 97; SDL_VIDEODRIVER empty lets SDL choose.
    ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X97"));
    const std::string shot = m_folders.root() + "/nodisplay.png";
    auto args = baseArgs();
    // There is no --headless here, so the headless window in the log has to come from the
    // fallback. Three steps of 0.1 s keep the frame within the splash.
    args.insert(args.end(), {"--frames", "3", "--fixed-dt", "0.1", "--screenshot", shot});
    Program program(args, m_folders.root() + "/run.log",
                    {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(WW) no usable display (DISPLAY=:97 cannot be reached): running headless",
                              "(II) window: 1136x640, headless", "(II) engine: services started",
                              "(II) screenshot " + shot}));
    EXPECT_EQ(log.find("on the desktop"), std::string::npos) << log;
    expectClearedFrame(shot, 1136, 640);
}

TEST_F(ProgramTest, WithoutASoundDeviceTheLogSaysSoInOneLine)
{
    // OpenAL Soft through ALSA to a device that does not exist: what a
    // machine without a sound card gives.
    const std::string conf = writeWholeFile(m_folders.root() + "/alsoft.conf", "[alsa]\ndevice = nosuchdevice\n");
    struct sCase {
        const char* level;   // ALSOFT_LOGLEVEL; empty: not set by the user
        bool libraryLines;
    };
    // The two runs differ in ALSOFT_LOGLEVEL alone: a level chosen by the user must let the audio
    // library's own messages through, while the default case keeps them out of the log.
    for (const sCase& c : {sCase{"", false}, sCase{"1", true}}) {
        SCOPED_TRACE(c.level);
        auto args = baseArgs();
        args.insert(args.end(), {"--headless", "--frames", "2", "--fixed-dt", "0.016"});
        Program program(args, m_folders.root() + "/run.log",
                        {{"ALSOFT_DRIVERS", "alsa"}, {"ALSOFT_CONF", conf}, {"ALSOFT_LOGLEVEL", c.level}});
        EXPECT_EQ(program.wait(), 0) << program.log();
        const std::string log = program.log();
        const size_t line = log.find("(WW) SOUND: no audio device, sound is off");
        ASSERT_NE(line, std::string::npos) << log;
        // The game's own message stays at one line in both cases, however much the library writes.
        EXPECT_EQ(log.find("SOUND:"), log.rfind("SOUND:")) << log;
        // The messages can come from ALSA or from OpenAL, so either prefix counts.
        const bool libraryLines = log.find("ALSA lib") != std::string::npos || log.find("AL lib") != std::string::npos;
        EXPECT_EQ(libraryLines, c.libraryLines) << log;
    }
}

TEST_F(ProgramTest, InAWindowOnXvfbTheRunIsLandscapeAtTheDeviceSize)
{
    if (!xvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    // Declared before the Program, so the server is destroyed after it and the window does not
    // lose its display during the run.
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const std::string shot = m_folders.root() + "/window.png";
    auto args = baseArgs();
    args.insert(args.end(), {"--frames", "30", "--fixed-dt", "0.0166667", "--screenshot", shot});
    // The display goes into the child's environment through the Program, so this process's own
    // DISPLAY is left alone and needs no restoring.
    Program program(args, m_folders.root() + "/run.log", {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}});
    EXPECT_EQ(program.wait(), 0) << program.log();
    // The size must equal the headless one of the same device, although the desktop of this
    // server, 1280x1024, has room for more.
    std::vector<std::string> expected = {"windowed", "(II) window: 1136x640, on the desktop",
                                         "(II) engine: services started",
                                         "(II) run loop: quit (end of --frames) after 30 frames"};
    expected.insert(expected.end(), kQuitSequence.begin(), kQuitSequence.end());
    EXPECT_TRUE(inOrder(program.log(), expected));
    expectClearedFrame(shot, 1136, 640);
}

} // namespace


// The scripted start of the game: both logos, the loading bar of a slow
// device, the main menu, then pause and resume, each step in the log and
// on screen.
TEST_F(ProgramTest, TheScriptedStartShowsBothLogosTheLoadingBarAndTheMenu)
{
    dailyPackCollected();
    // Written before the Program starts, so that the run finds the performance class stored and
    // the loading bar stays up long enough for its picture.
    m_folders.writeDocumentsFile("brickguard/sys/settings.xml", "<main><device performance=\"0\"/></main>");
    const std::string outputs = outputFolder();
    const auto args = scriptedRunArgs("shell_start.script");
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    // Two precaches frame the start: mode 0 before the logos, mode 1 for the menu with the loading
    // bar in between. In the later pause the save must come after onPause and before the
    // background, which is the order that keeps progress if the program ends there.
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 0", " --- Requested resources has been loaded.",
                              "shell_start_logo1.png", "shell_start_logo2.png",
                              " --- Precaching resources for mode: 1", "shell_start_loading.png",
                              " --- Requested resources has been loaded.", "shell_start_menu.png",
                              "(II) lifecycle: resign active", "onPause 1", "--- SaveGame ---",
                              "(II) lifecycle: enter background", "(II) lifecycle: enter foreground",
                              "(II) lifecycle: become active", " --- Game unpaused.", "Engine process terminate!"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    struct sShot {
        const char* name;
        int corner;      // the colour of the top-left corner
        bool centreDiffers;
    };
    const int secondBack = 0x1c3a5c;
    for (const sShot& shot : {sShot{"shell_start_logo1.png", 0x000000, true},
                              sShot{"shell_start_logo2.png", secondBack, true}}) {
        SCOPED_TRACE(shot.name);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(readPng(outputs + shot.name, w, h, rgba));
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
        EXPECT_EQ(pixelAt(rgba, w, 0, 0), shot.corner);
        EXPECT_EQ(pixelAt(rgba, w, w - 1, h - 1), shot.corner);
        const int centre = pixelAt(rgba, w, w / 2, h / 2);
        EXPECT_NE(centre, shot.corner) << "no logo at the centre";
        // The centre must differ from black too. For the second logo a black middle would differ
        // from the blue corner and pass the check above.
        EXPECT_NE(centre, 0) << "no logo at the centre";
    }

    // The bar: its fill (orange) left of the middle, still empty at the right end.
    int w = 0, h = 0;
    std::vector<uint8_t> bar;
    ASSERT_TRUE(readPng(outputs + "shell_start_loading.png", w, h, bar));
    // Strong red, some green and little blue: 0xe0a030 passes (224, 160, 48), while a light grey
    // such as 0xc0c0c0 fails on blue.
    auto isFill = [](int rgb) { return ((rgb >> 16) & 0xFF) > 180 && ((rgb >> 8) & 0xFF) > 90 && (rgb & 0xFF) < 100; };
    // At 1024x768 the two points are (312, 394) and (712, 394). One filled and one empty shows a
    // bar caught part of the way, neither at its start nor complete.
    EXPECT_TRUE(isFill(pixelAt(bar, w, w / 2 - 200, h / 2 + 10)));
    EXPECT_FALSE(isFill(pixelAt(bar, w, w / 2 + 200, h / 2 + 10)));

    // The menu: the sky at the top, the rampart at the bottom.
    std::vector<uint8_t> menu;
    ASSERT_TRUE(readPng(outputs + "shell_start_menu.png", w, h, menu));
    const int sky = pixelAt(menu, w, 20, 20);
    // Channels are compared with each other instead of with a fixed colour, so shading in the
    // picture does not matter. The wall below is tested the same way with red over blue.
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << "blue sky";
    const int wall = pixelAt(menu, w, w / 2 + 30, h - 40);
    EXPECT_GT((wall >> 16) & 0xFF, wall & 0xFF) << "red bricks";
}


// The main menu with its buttons, the options over it (closed by the escape
// key) and the credits, twice on the same documents folder: the first run
// measures the device, the second reads the class back.
TEST_F(ProgramTest, TheMenuOpensTheOptionsOverItAndShowsTheCredits)
{
    dailyPackCollected();
    // A stored music volume of 0.3; no performance class yet.
    m_folders.writeDocumentsFile("brickguard/sys/settings.xml", "<main><Sound Music=\"0.3\" Sound=\"1\"/></main>");
    const std::string outputs = outputFolder();
    // Both runs use this script and so the same picture names, which is why the pictures are read
    // and judged by the first run's log before the second run starts.
    const auto args = scriptedRunArgs("menu_options_credits.script");

    Program first(args, m_folders.root() + "/first.log");
    ASSERT_TRUE(first.started());
    EXPECT_EQ(first.wait(), 0) << first.log();
    const std::string log = first.log();
    // "Perfomance:" and "PERFOMANCE_MAX" are spelled as the program logs them and must match
    // letter for letter. The purge of mode 5 has to come before the picture of the menu after
    // closing the options.
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 1", "Perfomance:", "PERFOMANCE_MAX",
                              "menu_options_credits_menu.png", " --- Precaching resources for mode: 5",
                              "menu_options_credits_options.png", " --- Purge resources from mode: 5",
                              "menu_options_credits_back.png", "menu_options_credits_credits.png"}));
    EXPECT_NE(log.find("(II) main menu: session 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_TRUE(inOrder(readWholeFile(m_folders.documents() + "/report.log"),
                        {"\"event\":\"tap_options_in_mainmenu\"", "\"event\":\"tap_about_in_mainmenu\""}));

    int w = 0, h = 0;
    std::vector<uint8_t> menu, options, back, credits;
    ASSERT_TRUE(readPng(outputs + "menu_options_credits_menu.png", w, h, menu));
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    ASSERT_TRUE(readPng(outputs + "menu_options_credits_options.png", w, h, options));
    ASSERT_TRUE(readPng(outputs + "menu_options_credits_back.png", w, h, back));
    ASSERT_TRUE(readPng(outputs + "menu_options_credits_credits.png", w, h, credits));

    // The face of "btnoptions" (an orange plate) with its light caption.
    const int face = 0xc07a30;
    // The rectangle has 60 x 52 = 3120 pixels, of which more than 600 must be near the face
    // colour, which leaves room for shading and the caption.
    EXPECT_GT(countNear(menu, w, 400, 478, 460, 530, face, 40), 600) << "the button face";
    EXPECT_GT(countNear(menu, w, 440, 480, 584, 515, 0xfff2c8, 40), 60) << "the caption";
    // Options: the panel fill where the menu's button was, the music knob
    // at 30 of its track (382 to 682), the sound knob at its end.
    const int panel = 0xecdeba;
    // 120 x 30 = 3600 pixels, so the panel must fill more than five sixths of them at a tight
    // tolerance of 8. The same rectangle is used again below to show that the panel is gone.
    EXPECT_GT(countNear(options, w, 240, 190, 360, 220, panel, 8), 3000) << "the options panel";
    // Counts clearly blue pixels in a band 28 rows high from y0: blue above 150 and more than 60
    // above red. The default band is the music slider's; the sound slider passes 290.
    auto blueKnob = [&](const std::vector<uint8_t>& frame, int x0, int x1, int y0 = 230) {
        int blue = 0;
        for (int y = y0; y < y0 + 28; ++y)
            for (int x = x0; x < x1; ++x) {
                const int p = pixelAt(frame, w, x, y);
                if ((p & 0xFF) > 150 && (p & 0xFF) > ((p >> 16) & 0xFF) + 60)
                    ++blue;
            }
        return blue;
    };
    // The stored volume of 0.3 puts the knob at 382 + 0.3 x 300 = 472, the middle of the range 454
    // to 492. That range holds 38 x 28 = 1064 pixels, so 400 is well under half.
    EXPECT_GT(blueKnob(options, 454, 492), 400) << "the music knob at 30";
    // The end of the track, 682, lies in this range. A knob drawn there would mean that the stored
    // volume had been ignored.
    EXPECT_EQ(blueKnob(options, 664, 702), 0) << "no music knob at 100";
    EXPECT_GT(blueKnob(options, 664, 702, 290), 400) << "the sound knob at 100";
    // Back on the menu: the button face again, no panel.
    EXPECT_GT(countNear(back, w, 400, 478, 460, 530, face, 40), 600);
    EXPECT_LT(countNear(back, w, 240, 190, 360, 220, panel, 8), 100);
    // The credits panel over the menu.
    EXPECT_GT(countNear(credits, w, 300, 250, 360, 270, panel, 8), 800) << "the credits panel";

    Program second(args, m_folders.root() + "/second.log");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 0) << second.log();
    const std::string again = second.log();
    EXPECT_NE(again.find("PERFOMANCE_MAX"), std::string::npos) << again;
    // The class is logged but the measuring line is not: the value came from what the first run
    // stored.
    EXPECT_EQ(again.find("Perfomance:"), std::string::npos) << "measured once per installation";
    // The session number went from 1 to 2, so the count too is kept in the documents folder
    // between runs.
    EXPECT_NE(again.find("(II) main menu: session 2"), std::string::npos) << again;
}

// A mission played without towers: the scripted run enters mission 0 of
// world 100; entry arrows blink at the view's edge toward the path start,
// the first wave walks the road, and with no towers every unit gets through
// until the base lies in ruins.
TEST_F(ProgramTest, AMissionWithoutTowersShowsTheWavesTheMarkersAndEndsInRuins)
{
    const std::string outputs = outputFolder();
    const auto args = scriptedRunArgs("waves_no_towers.script");
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    // Two minutes of play, run back to back.
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"(II) cApp: playing world 100 mission 0", " --- Precaching resources for mode: 3",
                              "waves_zoomed_a.png", "waves_first_wave.png", "waves_ruins.png",
                              "Engine process terminate!"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    struct sShot {
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        int rgb(int x, int y) const
        {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            return (p[0] << 16) | (p[1] << 8) | p[2];
        }
        // Pixels of the rectangle for which the test holds.
        int count(int x0, int y0, int x1, int y1, bool (*pred)(int)) const
        {
            // The right and bottom edges are exclusive, and the test is a plain function pointer,
            // so the colour lambdas below must not capture anything.
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += pred(rgb(x, y)) ? 1 : 0;
            return n;
        }
    };
    auto load = [&](const char* name) {
        sShot shot;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // lambda that returns the picture.
        EXPECT_TRUE(readPng(outputs + name, shot.w, shot.h, shot.rgba)) << name;
        EXPECT_EQ(shot.w, 1024);
        EXPECT_EQ(shot.h, 768);
        return shot;
    };
    // The low green limit separates red from orange: 0xe03020 passes, while 0xc07a30 fails with a
    // green of 122.
    bool (*red)(int) = [](int c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 90; };
    bool (*dark)(int) = [](int c) { return std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF}) < 80; };
    // The ruins: dark, nearly grey rubble; the intact base is timber and gold.
    bool (*rubble)(int) = [](int c) {
        // Two conditions: the brightest channel under 140, and less than 40 between brightest and
        // darkest. (90, 80, 70) counts as rubble, while a brown such as (130, 80, 40) is dark
        // enough but has a spread of 90.
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return std::max({r, g, b}) < 140 && std::max({r, g, b}) - std::min({r, g, b}) < 40;
    };

    // Zoomed in away from the path start (off the map's left edge), the arrow
    // sits at the frame's left side; two moments of its blink differ.
    const sShot a = load("waves_zoomed_a.png");
    const sShot b = load("waves_zoomed_b.png");
    // The strip takes in the left 160 columns over the full height, so the arrow may sit at any
    // row. The rest of the frame must hold no red at all, which ties the count to the arrow and
    // not to the scenery.
    const int leftA = a.count(0, 0, 160, 768, red), leftB = b.count(0, 0, 160, 768, red);
    EXPECT_GT(leftA, 40) << "no arrow at the left edge";
    EXPECT_EQ(a.count(160, 0, 1024, 768, red), 0) << "red away from the edge";
    // Two equal counts would mean a steady arrow, so the script's two pictures must fall into
    // different moments of the blink.
    EXPECT_NE(leftA, leftB) << "the arrow does not blink";

    // The first wave on the road near its entry, the base intact.
    const sShot first = load("waves_first_wave.png");
    EXPECT_GT(first.count(0, 160, 300, 290, dark), 400) << "no units on the road";
    // The rectangle around the base has 84 x 84 = 7056 pixels. Under 700, about a tenth, passes as
    // intact; the last picture needs more than 3000 in the same place, so the gap between the
    // limits keeps shadows from deciding.
    EXPECT_LT(first.count(930, 358, 1014, 442, rubble), 700) << "the base is in ruins already";

    // Every life gone: the base shows its ruins.
    const sShot end = load("waves_ruins.png");
    EXPECT_GT(end.count(930, 358, 1014, 442, rubble), 3000) << "no ruins where the base stood";
}
