#pragma once
// The brickguard program run from tests: a spawned run with its output in a
// file, log-order checks, the PNG pixel helpers, an edited copy of the built
// bundle and the test fixture.

#include "DateTime.h"
#include "FrameCapture.h"
#include "Platform.h"
#include "cProfile.h"
#include "cXML.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "support/ProfileMaps.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace program_test {

namespace fs = std::filesystem;

// How long a run may take before it counts as hung. The runs end by their
// own frame counts whatever the machine's speed; one loaded by parallel
// builds and test jobs runs them many times slower than an idle one.
inline constexpr std::chrono::seconds kHangLimit{900};

inline std::string programPath()
{
    return (fs::path(BRICKGUARD_BUNDLE_DIR).parent_path() / "brickguard").string();
}

// One run of the program with its output in a file.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& logPath,
            const std::map<std::string, std::string>& env = {})
        : m_logPath(logPath)
    {
        std::vector<std::string> argStore{programPath()};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::map<std::string, std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq != std::string::npos)
                environment[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& entry : env)
            environment[entry.first] = entry.second;
        std::vector<std::string> envStore;
        for (const auto& entry : environment)
            envStore.push_back(entry.first + "=" + entry.second);
        std::vector<char*> envp;
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Program()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool started() const { return m_pid > 0; }
    void signal(int number) const { kill(m_pid, number); }

    // The exit code, or -1 on a timeout (the program is killed) or a signal.
    int wait(std::chrono::seconds timeout = kHangLimit)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    bool waitForLine(const std::string& fragment, std::chrono::seconds timeout = kHangLimit) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (log().find(fragment) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string log() const { return readWholeFile(m_logPath); }

private:
    pid_t m_pid = -1;
    std::string m_logPath;
};

// A copy of a bundle (the built one by default) in a fresh folder of its own,
// its config.plist edited in the given order; the folder goes with the object
// unless BRICKGUARD_KEEP_TEMP is set. Links in the bundle are copied as the
// files they name, so nothing written to the copy reaches the original.
class BundleCopy {
public:
    // One edit of the configuration's text; an edit that finds no place, like
    // a failed copy, is a fatal failure of the test.
    struct Edit {
        std::string pattern;   // ECMAScript, its first match replaced; empty: text added
        std::string text;      // the replacement ($1 names a group) or the added keys
    };
    // The first match of the pattern replaced; an empty replacement removes it.
    static Edit replace(std::string pattern, std::string replacement);
    // The value element of the first key, or of the first one after the key
    // `after`, changed from one element to another, both as written
    // ("<string>none</string>"); the space between key and value is kept.
    static Edit setValue(const std::string& key, const std::string& from, const std::string& to,
                         const std::string& after = "");
    // Keys added as written at the end of the top dictionary.
    static Edit addKeys(std::string keys);

    explicit BundleCopy(const std::vector<Edit>& edits = {}, const std::string& source = BRICKGUARD_BUNDLE_DIR);
    ~BundleCopy();
    BundleCopy(const BundleCopy&) = delete;
    BundleCopy& operator=(const BundleCopy&) = delete;

    const std::string& path() const { return m_path; }

private:
    void copyFrom(const std::string& source);

    std::string m_path;
};

// The built bundle whose services answer at the given configuration address,
// with the network up.
inline BundleCopy servicesBundle(const std::string& configUrl)
{
    return BundleCopy({BundleCopy::addKeys("\t<key>ServicesConfigURL</key>\n\t<string>" + configUrl +
                                           "</string>\n\t<key>NetworkStandIn</key>\n\t<true/>\n")});
}

// The fragments appear in the text in this order.
inline ::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& fragments)
{
    size_t at = 0;
    for (const std::string& fragment : fragments) {
        const size_t found = text.find(fragment, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << fragment << "\" missing or out of order in:\n" << text;
        at = found + fragment.size();
    }
    return ::testing::AssertionSuccess();
}

// How often the fragment appears in the text (overlapping finds count).
inline int occurrences(const std::string& text, const std::string& fragment)
{
    int n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

// An RGB pixel of a PNG as 0xRRGGBB.
inline int pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

// A colour is "near" another when every channel is within tolerance.
inline bool nearRgb(int a, int b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Pixels of a frame within a box whose colour is near the given one.
inline int countNear(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int x1, int y1, int rgb, int tolerance)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (nearRgb(pixelAt(rgba, width, x, y), rgb, tolerance))
                ++count;
    return count;
}

// The platform's folders set to the built bundle and a documents folder while
// it lives, the test's own again afterwards (the pack's constants name the
// application folder inside the documents).
class ProfileFolders {
public:
    explicit ProfileFolders(const std::string& documents)
        : m_bundle(Platform::getResourcePath()), m_documents(Platform::getDocumentsPath()),
          m_application(Platform::getApplicationDirectory())
    {
        Platform::setResourcePath(BRICKGUARD_BUNDLE_DIR);
        Platform::setDocumentsPath(documents);
    }
    ~ProfileFolders()
    {
        Platform::setResourcePath(m_bundle);
        Platform::setDocumentsPath(m_documents);
        Platform::setApplicationDirectory(m_application);
    }
    ProfileFolders(const ProfileFolders&) = delete;
    ProfileFolders& operator=(const ProfileFolders&) = delete;

private:
    Engine::cString m_bundle, m_documents, m_application;
};

// The properties of the profile a run left in the documents folder, read as
// the program reads them (through the file manager, unscrambled): name to
// value text.
inline std::map<std::string, std::string> storedProfile(const std::string& documents)
{
    const ProfileFolders folders(documents);
    std::map<std::string, std::string> values;
    Engine::cFileManager files("", "pack");
    Engine::cConstants constants("sys/constants.xml");
    std::unique_ptr<Engine::iFile> file(files.open("profiles/00000001.xml"));
    if (!file)
        return values;
    std::vector<char> data(file->getSize());
    if (data.empty() || file->read(data.data(), data.size()) != data.size())
        return values;
    Engine::cXML xml(data.data(), static_cast<int>(data.size()));
    for (auto it = xml.childrenBegin(); it != xml.childrenEnd(); ++it)
        values[Engine::cString(it->second->getAttribute("n"))] = Engine::cString(it->second->getAttribute("v"));
    return values;
}

// Whole-number properties written through the profile store into a documents
// folder, where the program (over the built bundle) reads them at start; a
// profile already there keeps its other properties.
inline void writeProfile(const std::string& documents, const std::map<std::string, int32_t>& ints,
                         const std::map<std::string, std::string>& strings = {})
{
    const ProfileFolders folders(documents);
    profile_test::clearProfileMaps();
    {
        Engine::cFileManager files("", "pack");
        Engine::cConstants constants("sys/constants.xml");
        Engine::cProfile profile("user");
        for (const auto& [key, value] : ints)
            Engine::cProfile::sProps<int>::m_props[Engine::cString(key)] = value;
        for (const auto& [key, value] : strings)
            Engine::cProfile::sProps<Engine::cString>::m_props[Engine::cString(key)] = Engine::cString(value);
        profile.save();
        profile.setSaveSuppressed(true);
    }
    profile_test::clearProfileMaps();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "build the brickguard target first"; }

    std::vector<std::string> baseArgs() const { return {"--documents", m_folders.documents()}; }

    // The documents hold a profile whose daily pack was collected today, so
    // the main menu opens without the daily reward dialog.
    void dailyPackCollected() const { writeProfile(m_folders.documents(), {dailyPackToday()}); }
    // A first short run makes the profile; the test then writes these
    // properties through the profile store, with the day's pack collected so
    // the main menu opens without the daily reward.
    void writeProfileAfterFirstRun(std::map<std::string, int32_t> values)
    {
        auto args = baseArgs();
        args.insert(args.end(), {"--headless", "--device", "ipad", "--frames", "20"});
        {
            Program first(args, m_folders.root() + "/first.log");
            ASSERT_TRUE(first.started());
            ASSERT_EQ(first.wait(), 0) << first.log();
        }
        values.insert(dailyPackToday());
        writeProfile(m_folders.documents(), values);
    }
    // The pack's world 100 with mission 0 cut to its first wave, in the documents.
    void writeOneWaveMission() const
    {
        std::string missions =
            readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_100.xml");
        const size_t waves = missions.find("<waves>");
        const size_t firstEnd = missions.find("</wave>", waves);
        const size_t wavesEnd = missions.find("</waves>", waves);
        ASSERT_NE(waves, std::string::npos);
        ASSERT_NE(firstEnd, std::string::npos);
        ASSERT_NE(wavesEnd, std::string::npos);
        ASSERT_LT(firstEnd, wavesEnd);
        const size_t cut = firstEnd + std::strlen("</wave>");
        missions.erase(cut, wavesEnd - cut);
        const std::string folder = m_folders.documents() + "/brickguard/game/missions";
        fs::create_directories(folder);
        writeWholeFile(folder + "/world_100.xml", missions);
    }
    // A 1024 x 768 screenshot of the test output folder.
    static void readShot(const std::string& name, std::vector<uint8_t>& rgba)
    {
        int w = 0, h = 0;
        ASSERT_TRUE(readPng(outputFolder() + name, w, h, rgba)) << name;
        ASSERT_EQ(w, 1024);
        ASSERT_EQ(h, 768);
    }
    static std::pair<const std::string, int32_t> dailyPackToday()
    {
        return {"daily_last_date", static_cast<int32_t>(Engine::getPackedLocalTime())};
    }

    // A script of tests/scripts/ with its "build/test-output/" files in the
    // build's test output folder, written beside the documents; answers its path.
    std::string testScript(const std::string& name)
    {
        std::string script = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/tests/scripts/" + name);
        EXPECT_FALSE(script.empty()) << name;
        const std::string outputs = outputFolder();
        for (size_t at = script.find("build/test-output/"); at != std::string::npos;
             at = script.find("build/test-output/", at + outputs.size()))
            script.replace(at, std::strlen("build/test-output/"), outputs);
        return writeWholeFile(m_folders.root() + "/" + name, script);
    }
    // The documented headless run of a script: the ipad preset (scale 1, so
    // script pixels are layout units), 60 fixed steps a second, seed 1.
    std::vector<std::string> scriptedRunArgs(const std::string& name)
    {
        auto args = baseArgs();
        args.insert(args.end(), {"--headless", "--device", "ipad", "--fixed-dt", "0.0166667", "--seed", "1",
                                 "--script", testScript(name)});
        return args;
    }
    static std::string outputFolder()
    {
        const std::string outputs = std::string(BRICKGUARD_TEST_OUTPUT_DIR) + "/";
        fs::create_directories(outputs);
        return outputs;
    }

    TempFolders m_folders;
};

} // namespace program_test
