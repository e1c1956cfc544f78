// The profile backup dialog over a backup service of the test's own on
// 127.0.0.1: the list on opening, a load that closes the dialog and the
// options and restores only the answer to its own request, the error box,
// the upload after a win and its saved score.

#include "src/MenuFixture.h"
#include "Engine/net/NetFixture.h"

#include "menus/cMessageBox.h"
#include "iHttpTransport.h"
#include "options/cOptions.h"
#include "options/cProfileDialog.h"
#include "options/cSavedProfileWidget.h"
#include "support/LocalHttpServer.h"
#include "system/lists/guiListAdv.h"
#include "tgn/Crypto.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// Thirty-two letters and digits, the same string the launch tests use for a secret that switches
// the services on. Here it only feeds the hub's signer: no test in this group looks at a
// signature.
const char* const kSecret = "0123456789abcdefABCDEF0123456789";
// The load button of the first row, and the profile button of the options.
constexpr float kLoadFirst[2] = {640, 280};
constexpr float kProfile[2] = {324, 378};

using nettest::runUntil;

// Two rows whose order matters: the tap on the first load button must ask for profile 11, and
// openWithList() waits for exactly two items.
std::string listAnswer()
{
    return R"([{"profile_id": 11, "human_name": "Missions: 4, Score: 900", "score": 900, "created": "c", "updated": "u"},
               {"profile_id": 12, "human_name": "Missions: 1, Score: 50", "score": 50, "created": "c", "updated": "u"}])";
}

// The download answer for a snapshot.
std::string profileAnswer(const tgn::cSavedProfile& snapshot)
{
    // pack() gives the hash text and the packed bytes. The bytes are base64 encoded because a JSON
    // string cannot carry raw binary; the hash goes in as it is.
    const auto packed = snapshot.pack();
    return R"({"profile_hash": ")" + packed.first + R"(", "profile_data": ")" +
           tgn::crypto::base64Encode(packed.second.data(), packed.second.size()) + R"("})";
}

// Fixture with a real service manager and backup client talking to the local server. SetUp()
// brings the client up through a configuration answer, and the tests then queue an answer in the
// server before the step that sends the matching request. Answers come asynchronously, so a test
// waits with runUntil() on a visible effect before it checks anything.
class ProfileDialogTest : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        network->up = true;
        hub = new tgn::cServiceManager();
        hub->setSigner(kSecret);
        hub->registerClient(std::make_unique<tgn::cProfileBackupClient>());
        cProfileDialog::attachServiceDelegates();
        // The configuration points the backup service back at this same server. Its slug is why
        // the request targets checked below begin with "/bg/". It is queued before requestConfig()
        // so that the request finds its answer waiting.
        server.enqueue(LocalHttpServer::Response::ok("<Services><backupService>" + server.url("") +
                                                     "</backupService><applicationSlug>/bg</applicationSlug></Services>"));
        hub->requestConfig(server.url("/services.xml"));
        // The configuration arrives later, and without it the dialog has no client to send
        // through. A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(runUntil([&] { return cProfileDialog::hasClient(); })) << log.text();
    }
    void TearDown() override
    {
        // The options go first because their dialog works with the services, then the hub, then
        // what the base fixture set up. The server is a member, so it outlives all three steps.
        options.reset();
        delete hub;
        MenuFixture::TearDown();
    }

    cOptions& open()
    {
        options = std::make_unique<cOptions>();
        options->precache();
        int steps = 0;
        // loadStep() is called until it returns 1. The limit of 100 turns a load that never ends
        // into a failed isBuilt() check instead of a hang.
        while (options->loadStep() != 1 && steps < 100)
            ++steps;
        EXPECT_TRUE(options->isBuilt());
        return *options;
    }
    bool frame() { return options->processInput(kDt); }
    bool tapAt(const float (&point)[2])
    {
        bool closed = false;
        // tap() may run several frames, so a close in one of them has to be remembered. frame()
        // stands on the left of || on purpose: the other way round, the frames after the closing
        // one would not be processed.
        tap(point[0], point[1], [&] { closed = frame() || closed; });
        return closed;
    }
    // Opens the options with the list answered and the dialog shown.
    cProfileDialog* openWithList()
    {
        // Opening the options already asks for the list, so the answer has to be queued before
        // open(). The list fills while the dialog is still hidden; the tap on the profile button
        // then shows it.
        server.enqueue(LocalHttpServer::Response::ok(listAnswer()));
        open();
        cProfileDialog* dialog = options->profileDialog();
        EXPECT_TRUE(runUntil([&] { return dialog->list()->getItemCount() == 2; })) << log.text();
        tapAt(kProfile);
        EXPECT_TRUE(dialog->isShown());
        return dialog;
    }
    // The current profile as a snapshot with these stars; the game then goes on with other stars.
    tgn::cSavedProfile snapshotWithStars(int stars)
    {
        // The stars reach the snapshot through the profile file: save() writes it and the snapshot
        // is built from it. Saving 3 afterwards changes the live profile, so a test that later
        // reads 77 knows it came from the snapshot.
        cApp::m_gameState->setStars(stars);
        cApp::m_gameState->save();
        tgn::cSavedProfile snapshot(std::vector<std::string>{currentProfileFile()});
        EXPECT_TRUE(snapshot.isValid());
        cApp::m_gameState->setStars(3);
        cApp::m_gameState->save();
        return snapshot;
    }

    LocalHttpServer server;
    // Owned by the fixture and deleted in TearDown(), after the options.
    tgn::cServiceManager* hub = nullptr;
    std::unique_ptr<cOptions> options;
};

} // namespace

TEST_F(ProfileDialogTest, OpeningListsTheBackupsAndALoadClosesDialogAndOptionsThenRestores)
{
    const tgn::cSavedProfile saved = snapshotWithStars(77);
    cProfileDialog* dialog = openWithList();
    const auto listRequest = server.requests().back();
    EXPECT_EQ(listRequest.target.rfind("/bg/list_profiles?app_id=", 0), 0u) << listRequest.target;
    auto* row = dynamic_cast<cSavedProfileWidget*>(dialog->list()->getItem(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->title(), Engine::cWString(L"Missions: 4, Score: 900"));
    drawFrame([&] { options->draw(); });
    savePng();

    server.enqueue(LocalHttpServer::Response::ok(profileAnswer(saved)));
    const bool closed = tapAt(kLoadFirst);
    // The close may be reported during the tap or only by the frame after it, so one more frame is
    // run if the tap saw none.
    EXPECT_TRUE(closed || frame()) << "the load closes the options";
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(cProfileDialog::outstandingProfile(), "11");
    // The id stays outstanding from the request until its answer has been handled, so an empty
    // string means the restore has been tried and the stars can be read.
    ASSERT_TRUE(runUntil([&] { return cProfileDialog::outstandingProfile().empty(); })) << log.text();
    const auto getRequest = server.requests().back();
    EXPECT_NE(getRequest.target.find("profile_id=11"), std::string::npos) << getRequest.target;
    ASSERT_NE(cApp::m_gameState, nullptr);
    EXPECT_EQ(cApp::m_gameState->getStars(), 77) << "the snapshot replaced the profile";
}

TEST_F(ProfileDialogTest, AProfileNobodyAskedForIsNotRestored)
{
    const tgn::cSavedProfile saved = snapshotWithStars(77);
    rapidjson::Document answer;
    const std::string text = profileAnswer(saved);
    Engine::parseJsonText(text.data(), text.size(), answer);
    // The answer is handed straight to the handler with no request outstanding. Its data are
    // valid, so only the missing request can be the reason that the stars stay at 3.
    cProfileDialog::onProfileReceived(answer);
    EXPECT_EQ(cApp::m_gameState->getStars(), 3);
    EXPECT_TRUE(log.contains("(WW) cProfileDialog: a saved profile nobody asked for is dropped"));

    // Asked for, but the data do not match the hash.
    cProfileDialog::requestProfile("11");
    std::string broken = text;
    // The searched text is 16 characters long, so the offset lands on the first character of the
    // hash. A '0' becomes '1' and anything else becomes '0', which makes the hash differ whatever
    // it was.
    broken.replace(broken.find("profile_hash\": \"") + 16, 1, broken[broken.find("profile_hash\": \"") + 16] == '0' ? "1" : "0");
    Engine::parseJsonText(broken.data(), broken.size(), answer);
    cProfileDialog::onProfileReceived(answer);
    EXPECT_TRUE(log.contains("received invalid profile backup"));
    EXPECT_EQ(cApp::m_gameState->getStars(), 3);
    // The request was answered: a second answer is not taken either.
    Engine::parseJsonText(text.data(), text.size(), answer);
    cProfileDialog::onProfileReceived(answer);
    EXPECT_EQ(cApp::m_gameState->getStars(), 3);
}

TEST_F(ProfileDialogTest, AServiceErrorShowsItsRequestNameCodeAndMessage)
{
    cProfileDialog* dialog = openWithList();
    server.enqueue(LocalHttpServer::Response::ok(R"({"errorCode": 1201, "errorMessage": "no such profile"})"));
    cProfileDialog::requestProfile("12");
    dialog->show(true);
    ASSERT_TRUE(runUntil([&] { return dialog->messageBox() != nullptr; })) << log.text();
    EXPECT_EQ(dialog->messageBox()->getText(0),
              Engine::cWString("Profile backup request get profile failed with error code 1201 and message : no such profile"));
    EXPECT_TRUE(cProfileDialog::outstandingProfile().empty()) << "the error was the answer";
}

TEST_F(ProfileDialogTest, AWinUploadsTheProfileAndTheSavedAnswerStoresTheSentScore)
{
    cApp::m_gameState->save();
    // The total is the sum over the counted worlds: 300 + 45 = 345. That is above the stored 100,
    // so the win has something to upload.
    cGameState::setInt("worlds_score_count", 2);
    cGameState::setInt("world_0_score", 300);
    cGameState::setInt("world_1_score", 45);
    cGameState::setInt("last_saved_profile_score", 100);
    EXPECT_EQ(cProfileDialog::totalScore(), 345);

    server.enqueue(LocalHttpServer::Response::ok(R"({"profile_id": 21})"));
    const size_t before = server.requestCount();
    cProfileDialog::backupIfScoreRose();
    EXPECT_EQ(cProfileDialog::pendingSavedScore(), 345);
    EXPECT_EQ(cGameState::getInt("last_saved_profile_score", 0), 100) << "not before the saved answer";
    ASSERT_TRUE(runUntil([&] { return cProfileDialog::pendingSavedScore() < 0; })) << log.text();
    ASSERT_EQ(server.requestCount(), before + 1);
    const auto upload = server.requests().back();
    EXPECT_EQ(upload.target, "/bg/save_profile");
    // In a multipart form a blank line parts a field's header from its value, so this finds the
    // score field holding exactly 345.
    EXPECT_NE(upload.body.find("name=\"score\"\r\n\r\n345\r\n"), std::string::npos);
    EXPECT_NE(upload.body.find("name=\"profile_data\"; filename=\"profile_data\""), std::string::npos);
    EXPECT_EQ(cGameState::getInt("last_saved_profile_score", 0), 345);

    // Not again while the score stays; a failed upload leaves the stored score.
    cProfileDialog::backupIfScoreRose();
    // The total is still 345, equal to the stored score, so no upload starts and the pending score
    // keeps its idle value of -1.
    EXPECT_EQ(cProfileDialog::pendingSavedScore(), -1);
    // Now 300 + 90 = 390 exceeds 345 and an upload starts. The error answer clears the pending
    // score without storing it.
    cGameState::setInt("world_1_score", 90);
    server.enqueue(LocalHttpServer::Response::ok(R"({"errorCode": 500, "errorMessage": "full"})"));
    cProfileDialog::backupIfScoreRose();
    ASSERT_TRUE(runUntil([&] { return cProfileDialog::pendingSavedScore() < 0; })) << log.text();
    EXPECT_EQ(cGameState::getInt("last_saved_profile_score", 0), 345);
}

TEST_F(ProfileDialogTest, AfterASaveTheListIsAskedForAgainOnlyWithNetwork)
{
    cProfileDialog* dialog = openWithList();
    for (bool up : {true, false}) {
        SCOPED_TRACE(up ? "network" : "no network");
        network->up = up;
        const size_t before = server.requestCount();
        server.enqueue(LocalHttpServer::Response::ok("[]"));
        // The saved answer is reported directly, without an upload, so any new request comes from
        // the list refresh alone.
        cProfileDialog::onProfileSaved(5);
        if (up) {
            ASSERT_TRUE(runUntil([&] { return dialog->list()->getItemCount() == 0; })) << log.text();
            EXPECT_EQ(server.requestCount(), before + 1);
        } else {
            // The condition is never true, so this just keeps things running until the limit of
            // 100 is used up, giving an unwanted request time to show itself.
            runUntil([] { return false; }, 100);
            EXPECT_EQ(server.requestCount(), before);
        }
    }
}
