// The program against the signature-checking services server on 127.0.0.1:
// it registers, the options' profile dialog lists the user's two saved
// profiles and loading the first closes the options and restores the
// downloaded snapshot; a configuration naming a plain-http backup host
// elsewhere sends nothing there.

#include "src/map/MapShots.h"
#include "src/ProgramRun.h"

#include "file/cFileManager.h"
#include "support/ServicesServer.h"
#include "tgn/Crypto.h"
#include "tgn/cSavedProfile.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace program_test;

namespace {

const char* const kSecret = ServicesServer::kTestSecret;
// The profile file as the program names it, and where the test finds it.
const char* const kProfileFile = "profiles/00000001.xml";
const char* const kProfileOnDisk = "brickguard/profiles/00000001.xml";

class ProfileRestoreProgram : public ProgramTest {};

} // namespace

TEST_F(ProfileRestoreProgram, LoadingASavedProfileClosesTheOptionsAndRestoresIt)
{
    // A first run makes the profile whose file the snapshot carries.
    {
        Program first({"--documents", m_folders.documents(), "--headless", "--device", "ipad", "--frames", "120",
                       "--fixed-dt", "0.0166667", "--seed", "1"},
                      m_folders.root() + "/first.log");
        ASSERT_TRUE(first.started());
        ASSERT_EQ(first.wait(), 0) << first.log();
    }
    // The snapshot holds medals on world 100's first three missions; the
    // profile the run starts from has none of them.
    writeProfile(m_folders.documents(), {{"world_100_mission_0_state", 4},
                                         {"world_100_mission_1_state", 3},
                                         {"world_100_mission_2_state", 2},
                                         {"world_100_mission_3_state", 1}});
    std::pair<std::string, std::vector<uint8_t>> packed;
    {
        Engine::cFileManager files("", "pack");
        const tgn::cSavedProfile read(std::vector<std::string>{kProfileOnDisk});
        ASSERT_TRUE(read.isValid()) << "the first run's profile";
        packed = tgn::cSavedProfile(std::vector<tgn::cSavedProfile::File>{{kProfileFile, read.files()[0]->data()}})
                     .pack();
    }

    writeProfile(m_folders.documents(), {{"world_100_mission_0_state", 1},
                                         {"world_100_mission_1_state", 0},
                                         {"world_100_mission_2_state", 0},
                                         {"world_100_mission_3_state", 0}});

    // The run registers as the server's first user, whose two snapshots the
    // server holds; the newer is listed first.
    ServicesServer server;
    server.enableMemoryBackup();
    server.enableMemoryAccounts();
    const std::string data(packed.second.begin(), packed.second.end());
    server.seedProfile(ServicesServer::kFirstUserId, "Missions: 1, Score: 50", 50, packed.first, data);
    const int seeded = server.seedProfile(ServicesServer::kFirstUserId, "Missions: 4, Score: 900", 900, packed.first, data);

    const BundleCopy bundle = servicesBundle(server.configUrl());
    const std::string scriptPath = testScript("profile_restore.script");
    Program run({"--headless", "--device", "ipad", "--bundle", bundle.path(), "--documents", m_folders.documents(),
                 "--script", scriptPath, "--fixed-dt", "0.0166667", "--seed", "1"},
                m_folders.root() + "/run.log", {{"BRICKGUARD_SERVICES_SECRET", kSecret}});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(), 0) << run.log();
    const std::string log = run.log();
    EXPECT_EQ(log.find(kSecret), std::string::npos) << "the secret is never logged";
    EXPECT_EQ(readWholeFile(m_folders.documents() + "/report.log").find(kSecret), std::string::npos);
    EXPECT_TRUE(inOrder(log, {"profile_restore_list.png", "(II) cProfileDialog: restoring the saved profile",
                              "profile_restore_menu.png", "profile_restore_missions.png"}))
        << log;
    EXPECT_EQ(log.find("(WW) saved profile: refused"), std::string::npos) << log;

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u) << log;
    EXPECT_EQ(requests[0].path, ServicesServer::kConfigPath);
    EXPECT_EQ(requests[1].path, "/bg/register/simple");
    EXPECT_EQ(requests[2].http.target.rfind("/bg/list_profiles?app_id=", 0), 0u) << requests[2].http.target;
    EXPECT_EQ(requests[3].http.target.rfind("/bg/get_profile?app_id=", 0), 0u) << requests[3].http.target;
    EXPECT_NE(requests[3].http.target.find("&profile_id=" + std::to_string(seeded) + "&"), std::string::npos)
        << requests[3].http.target;
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_TRUE(requests[i].signatureChecked && requests[i].signatureValid) << requests[i].http.target;
        EXPECT_EQ(requests[i].fields.count("sig"), 1u);
        // The backup requests carry the registration's session.
        EXPECT_EQ(requests[i].sessionUser, i == 1 ? 0 : ServicesServer::kFirstUserId) << requests[i].http.target;
    }
    // Neither the device id nor the session key reaches the log.
    ASSERT_EQ(requests[1].fields.count("device_id"), 1u);
    ASSERT_EQ(requests[2].fields.count("sid"), 1u);
    const std::string device = requests[1].fields.find("device_id")->second;
    const std::string session = requests[2].fields.find("sid")->second;
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(log.find(device), std::string::npos) << log;
    EXPECT_EQ(log.find(session), std::string::npos) << log;

    int w = 0, h = 0;
    std::vector<uint8_t> list, menu;
    ASSERT_TRUE(readPng(outputFolder() + "profile_restore_list.png", w, h, list));
    ASSERT_TRUE(readPng(outputFolder() + "profile_restore_menu.png", w, h, menu));
    // The two rows' blue load buttons, then the menu without the panels.
    auto blue = [&](const std::vector<uint8_t>& frame, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 560; x < 720; ++x) {
                const int p = pixelAt(frame, w, x, y);
                if ((p & 0xFF) > 150 && (p & 0xFF) > ((p >> 16) & 0xFF) + 60)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(blue(list, 262, 298), 1500) << "the first row's load button";
    EXPECT_GT(blue(list, 318, 354), 1500) << "the second row's load button";
    EXPECT_LT(countNear(menu, w, 240, 190, 360, 220, 0xecdeba, 8), 100) << "the options are closed";

    // The map shows the snapshot's medals, not the states the run began with.
    std::vector<uint8_t> missions;
    ASSERT_TRUE(readPng(outputFolder() + "profile_restore_missions.png", w, h, missions));
    const int colours[] = {map_shots::kGold, map_shots::kSilver, map_shots::kBronze, map_shots::kOpen};
    for (int m = 0; m < 4; ++m) {
        const int x = map_shots::missionX(m), y = map_shots::missionY(m);
        EXPECT_GT(countNear(missions, w, x - 40, y - 40, x + 40, y + 40, colours[m], 6), 2000) << m;
    }
}

TEST_F(ProfileRestoreProgram, AForeignPlainHttpBackupServiceIsRefused)
{
    ServicesServer server;
    server.enableMemoryAccounts();
    server.setConfiguration("<Services><loginService>" + server.url("") +
                            "</loginService><backupService>http://example.invalid</backupService>"
                            "<applicationSlug>/bg</applicationSlug></Services>");
    const BundleCopy bundle = servicesBundle(server.configUrl());
    // The same walk, its screenshots beside the documents.
    std::string script = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/tests/scripts/profile_restore.script");
    const std::string shots = m_folders.root() + "/refused_";
    for (size_t at = script.find("build/test-output/"); at != std::string::npos; at = script.find("build/test-output/", at))
        script.replace(at, std::strlen("build/test-output/"), shots);
    const std::string scriptPath = writeWholeFile(m_folders.root() + "/refused.script", script);
    Program run({"--headless", "--device", "ipad", "--bundle", bundle.path(), "--documents", m_folders.documents(),
                 "--script", scriptPath, "--fixed-dt", "0.0166667", "--seed", "1"},
                m_folders.root() + "/run.log", {{"BRICKGUARD_SERVICES_SECRET", kSecret}});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(), 0) << run.log();
    const std::string log = run.log();
    size_t errors = 0;
    for (size_t at = log.find("(EE)"); at != std::string::npos; at = log.find("(EE)", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << log;
    EXPECT_NE(log.find("(EE) cProfileBackupClient: \"backupService\" is not an https URL"), std::string::npos) << log;
    EXPECT_EQ(log.find("restoring the saved profile"), std::string::npos) << log;

    // The login still goes to the server; nothing else does.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u) << log;
    EXPECT_EQ(requests[0].path, ServicesServer::kConfigPath);
    EXPECT_EQ(requests[1].path, "/bg/register/simple");
    EXPECT_TRUE(requests[1].signatureValid);

    // The profile dialog lists nothing: no blue load buttons in its rows.
    int w = 0, h = 0;
    std::vector<uint8_t> list;
    ASSERT_TRUE(readPng(shots + "profile_restore_list.png", w, h, list));
    int blue = 0;
    for (int y = 262; y < 354; ++y)
        for (int x = 560; x < 720; ++x) {
            const int p = pixelAt(list, w, x, y);
            if ((p & 0xFF) > 150 && (p & 0xFF) > ((p >> 16) & 0xFF) + 60)
                ++blue;
        }
    EXPECT_LT(blue, 100);
    EXPECT_GT(countNear(list, w, 240, 190, 360, 220, 0xecdeba, 8), 1000) << "the options are open";
}
