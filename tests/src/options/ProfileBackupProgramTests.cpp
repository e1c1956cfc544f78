// The program against the servicesserver program on 127.0.0.1, two runs on
// one documents folder: a won mission registers the device and uploads the
// profile (tests/scripts/level_won.script); the test then saves a snapshot
// of a fresh profile under the same user, as another device of it would;
// the next start logs in with the stored id, lists both snapshots and loads
// the seeded one (tests/scripts/profile_restore.script), whose medals the
// map shows.

#include "src/map/MapShots.h"
#include "src/ProgramRun.h"

#include "Engine/net/NetFixture.h"
#include "logic/cSettings.h"
#include "tgn/cLoginClient.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace program_test;

namespace {

// One value goes to three places: the server's environment, the game's environment and the signer
// of the test's own client. They must agree for the server to log "signature ok".
const char* const kSecret = "0123456789abcdef0123456789ABCDEF";
const char* const kProfileFile = "profiles/00000001.xml";
// The id the server gives to the first device that registers. The expected log lines spell it out
// as 1001, so the two have to change together.
const int kFirstUser = 1001;

// The servicesserver program on a free port, its output in a file.
class ServerProgram {
public:
    // Port 0 lets the system choose a free port, so the address is known only from what the server
    // prints. That is why its standard output goes to a file that configUrl() can read.
    explicit ServerProgram(const std::string& logPath) : m_logPath(logPath)
    {
        char* argv[] = {const_cast<char*>(SERVICESSERVER_PROGRAM), const_cast<char*>("--port"),
                        const_cast<char*>("0"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> envStore{std::string("BRICKGUARD_SERVICES_SECRET=") + kSecret};
        // An inherited secret is left out so that the child sees just the one set above. The 27 is
        // the length of the name with its equals sign and must change with the name.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "BRICKGUARD_SERVICES_SECRET=", 27) != 0)
                envStore.push_back(*e);
        std::vector<char*> envp;
        // The pointers are taken only once envStore is complete, since a later push_back could
        // move the strings and leave them dangling.
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns an error number on failure. The pid is then set to -1, which makes
        // configUrl() give up at once and the destructor do nothing.
        if (posix_spawn(&m_pid, SERVICESSERVER_PROGRAM, &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ServerProgram()
    {
        // The check matters beyond a failed start: kill() with a pid of -1 would signal every
        // process the user may signal. The waitpid() reaps the child, so no zombie is left behind.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The configuration URL the program prints; empty after a timeout.
    std::string configUrl() const
    {
        const std::string mark = "servicesserver: configuration at ";
        // 250 tries with 20 ms between them make about five seconds.
        for (int i = 0; i < 250 && m_pid > 0; ++i) {
            const std::string text = log();
            const size_t at = text.find(mark);
            // The address is taken only once its line has ended. The file is read while the server
            // is writing it, and a partial line would give a cut-off URL.
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return text.substr(at + mark.size(), text.find('\n', at) - at - mark.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    }
    std::string log() const { return readWholeFile(m_logPath); }

private:
    pid_t m_pid = -1;
    std::string m_logPath;
};

class ProfileBackupProgram : public ProgramTest {
protected:
    // A script of tests/scripts/ with its screenshots in this test's folder.
    std::string ownScript(const std::string& name)
    {
        std::string script = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/tests/scripts/" + name);
        EXPECT_FALSE(script.empty()) << name;
        const std::string shots = m_folders.root() + "/";
        // The search goes on after the inserted path. That path may itself contain
        // "build/test-output/", and searching from the same place again would then never end.
        for (size_t at = script.find("build/test-output/"); at != std::string::npos;
             at = script.find("build/test-output/", at + shots.size()))
            script.replace(at, std::strlen("build/test-output/"), shots);
        return writeWholeFile(m_folders.root() + "/" + name, script);
    }
    std::vector<std::string> runArgs(const std::string& bundle, const std::string& script)
    {
        // Both runs get the same documents folder, which is how the account and profile of the
        // first reach the second. The fixed time step and the seed keep the scripted taps in step
        // with the game.
        return {"--headless", "--device", "ipad", "--bundle", bundle, "--documents", m_folders.documents(),
                "--script", ownScript(script), "--fixed-dt", "0.0166667", "--seed", "1"};
    }
    int settingsUserId()
    {
        const ProfileFolders folders(m_folders.documents());
        Engine::cFileManager files("", "pack");
        Engine::cSettings settings("sys/settings.xml");
        // Starting from -1 keeps a missing entry from being mistaken for a real user.
        int id = -1;
        settings.getInt(Engine::cString("tgn"), Engine::cString("user_id"), id);
        return id;
    }
};

// What the service's answers have brought so far. The delegates below are lambdas without
// captures, so they write here through the static s_seen.
struct sSeen {
    std::vector<tgn::sSaveInfo> list;
    bool listed = false;
    int saved = 0;
};
sSeen* s_seen = nullptr;

} // namespace

TEST_F(ProfileBackupProgram, AWinIsBackedUpUnderANewAccountAndAnotherSnapshotIsLoadedAtTheNextStart)
{
    // The server lives for the whole test: its accounts and snapshots have to outlast both runs of
    // the game and the client in between.
    ServerProgram server(m_folders.root() + "/server.log");
    const std::string configUrl = server.configUrl();
    ASSERT_FALSE(configUrl.empty()) << server.log();
    const BundleCopy bundle = servicesBundle(configUrl);
    const std::map<std::string, std::string> env{{"BRICKGUARD_SERVICES_SECRET", kSecret}};

    // The first start: no account yet; the won mission raises the score.
    writeProfile(m_folders.documents(), {{"shop_money", 100}, {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    writeOneWaveMission();
    ASSERT_FALSE(HasFatalFailure());
    {
        Program won(runArgs(bundle.path(), "level_won.script"), m_folders.root() + "/won.log", env);
        ASSERT_TRUE(won.started());
        EXPECT_EQ(won.wait(std::chrono::seconds(400)), 0) << won.log();
        const std::string log = won.log();
        EXPECT_TRUE(inOrder(log, {"(II) cGame: the mission-won dialog, medal 4", "(II) cProfileDialog: profile saved as 1"}))
            << log;
        EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    }
    std::string served = server.log();
    EXPECT_TRUE(inOrder(served, {"POST /bg/register/simple signature ok", "  registered user 1001",
                                 "POST /bg/save_profile signature ok, session of user 1001"}))
        << served;
    // The new account has to be kept in two places, the profile and the settings file, and both
    // must name the same user.
    const auto stored = storedProfile(m_folders.documents());
    EXPECT_EQ(stored.count("login_client_user_id") ? stored.at("login_client_user_id") : "", "1001");
    EXPECT_EQ(settingsUserId(), kFirstUser);

    // Another device of the same user saves a fresh profile with medals on
    // world 100's first four missions; the game's upload is listed too.
    const std::string fresh = m_folders.root() + "/fresh";
    // The states run down from 4 to 1 so that each mission looks different on the map: the last
    // check expects gold, silver, bronze and open in this order.
    writeProfile(fresh, {{"world_100_mission_0_state", 4},
                         {"world_100_mission_1_state", 3},
                         {"world_100_mission_2_state", 2},
                         {"world_100_mission_3_state", 1}});
    std::vector<uint8_t> freshFile;
    {
        // Read through the file layer, which keeps the file sealed on disk.
        const ProfileFolders folders(fresh);
        Engine::cFileManager files("", "pack");
        const tgn::cSavedProfile read(std::vector<std::string>{kProfileFile});
        ASSERT_TRUE(read.isValid() && read.files().size() == 1u);
        freshFile = read.files()[0]->data();
    }
    {
        sSeen seen;
        s_seen = &seen;
        nettest::isolate();
        const ProfileFolders folders(m_folders.documents());
        const Engine::cString device = Platform::getDeviceId();
        tgn::cServiceManager hub;
        hub.setSigner(kSecret);
        // The client starts with the user id the game was given, so it logs in to that account and
        // does not register a second one. The count of registrations near the end would show it.
        auto login = std::make_unique<tgn::cLoginClient>(kFirstUser, 1);
        login->setDeviceId(device);
        hub.registerClient(std::move(login));
        hub.registerClient(std::make_unique<tgn::cProfileBackupClient>());
        auto* backup = hub.getClient<tgn::cProfileBackupClient>();
        backup->profilesListDelegate() += new tge::delegates::cStaticDelegate<const std::vector<tgn::sSaveInfo>&>(
            [](const std::vector<tgn::sSaveInfo>& list) {
                s_seen->list = list;
                s_seen->listed = true;
            });
        backup->profileSavedDelegate() += new tge::delegates::cStaticDelegate<int>([](int id) { s_seen->saved = id; });
        // The configuration is requested last, after the clients and their delegates are in place,
        // so no answer can arrive before there is something to take it. A session key that is no
        // longer empty marks the finished login.
        hub.requestConfig(configUrl);
        auto* client = hub.getClient<tgn::cLoginClient>();
        ASSERT_TRUE(nettest::runUntil([&] { return !client->sessionKey().empty(); })) << server.log();
        backup->listProfiles();
        ASSERT_TRUE(nettest::runUntil([&] { return seen.listed; })) << server.log();
        // Exactly one entry means only the game's own upload, saved as 1, is there. The snapshot
        // sent next must therefore come back with the id 2.
        ASSERT_EQ(seen.list.size(), 1u) << "the won mission's upload";
        EXPECT_GT(seen.list[0].score, 0);
        EXPECT_NE(Engine::cString(seen.list[0].human_name).find("Score"), std::string::npos);
        const tgn::cSavedProfile snapshot(std::vector<tgn::cSavedProfile::File>{
            {kProfileFile, freshFile}});
        backup->saveProfile(L"Missions: 4, Score: 900", 900, snapshot);
        ASSERT_TRUE(nettest::runUntil([&] { return seen.saved == 2; })) << server.log();
        // The pointer is dropped while seen still exists, and the tasks left in the main thread's
        // queue are cleared with it, so none of them runs after this block's objects are gone.
        s_seen = nullptr;
        Platform::clearMainThreadTasks();
    }

    // The next start logs in as that user and loads the newer snapshot.
    const size_t before = server.log().size();
    {
        Program restore(runArgs(bundle.path(), "profile_restore.script"), m_folders.root() + "/restore.log", env);
        ASSERT_TRUE(restore.started());
        EXPECT_EQ(restore.wait(std::chrono::seconds(300)), 0) << restore.log();
        const std::string log = restore.log();
        EXPECT_TRUE(inOrder(log, {"profile_restore_list.png", "(II) cProfileDialog: restoring the saved profile",
                                  "profile_restore_missions.png"}))
            << log;
        EXPECT_EQ(log.find("(WW) saved profile: refused"), std::string::npos) << log;
    }
    served = server.log();
    const std::string second = served.substr(before);
    EXPECT_TRUE(inOrder(second, {"POST /bg/login/simple signature ok", "  logged in user 1001",
                                 "GET /bg/list_profiles signature ok, session of user 1001",
                                 "GET /bg/get_profile signature ok, session of user 1001"}))
        << second;
    // Counted over the whole log: a second registration would mean that the next start had not
    // used the stored id.
    EXPECT_EQ(occurrences(served, "registered user"), 1) << served;
    EXPECT_EQ(served.find("bad signature"), std::string::npos) << served;
    // The seeded snapshot was taken before any registration: the restored
    // profile still names the account it was loaded under.
    const auto restored = storedProfile(m_folders.documents());
    EXPECT_EQ(restored.count("login_client_user_id") ? restored.at("login_client_user_id") : "", "1001");
    // The 4 comes from the seeded snapshot's first mission, so it shows that this snapshot was
    // loaded and not the game's own upload.
    EXPECT_EQ(restored.count("world_100_mission_0_state") ? restored.at("world_100_mission_0_state") : "", "4");

    // The two screens, kept in the build's test output.
    for (const char* shot : {"profile_restore_list.png", "profile_restore_missions.png"})
        fs::copy_file(m_folders.root() + "/" + shot, outputFolder() + "profile_backup_" + (shot + 16),
                      fs::copy_options::overwrite_existing);
    int w = 0, h = 0;
    std::vector<uint8_t> list, missions;
    ASSERT_TRUE(readPng(m_folders.root() + "/profile_restore_list.png", w, h, list));
    // Both rows' blue load buttons.
    auto blue = [&](int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 560; x < 720; ++x) {
                const int p = pixelAt(list, w, x, y);
                // A pixel counts as blue when its blue is over 150 and more than 60 above its red.
                // White has equal parts and fails the second test. Each box is 160 x 36, or 5760
                // pixels, so 1500 is about a quarter of it.
                if ((p & 0xFF) > 150 && (p & 0xFF) > ((p >> 16) & 0xFF) + 60)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(blue(262, 298), 1500) << "the seeded row";
    EXPECT_GT(blue(318, 354), 1500) << "the won mission's row";
    ASSERT_TRUE(readPng(m_folders.root() + "/profile_restore_missions.png", w, h, missions));
    // The order follows the states written to the fresh profile, 4 down to 1, so index m is both
    // the mission and its expected colour.
    const int colours[] = {map_shots::kGold, map_shots::kSilver, map_shots::kBronze, map_shots::kOpen};
    for (int m = 0; m < 4; ++m) {
        const int x = map_shots::missionX(m), y = map_shots::missionY(m);
        // The box around a mission is 80 x 80, or 6400 pixels, and nearly a third of it must be
        // close to the expected colour.
        EXPECT_GT(countNear(missions, w, x - 40, y - 40, x + 40, y + 40, colours[m], 6), 2000) << m;
    }
}
