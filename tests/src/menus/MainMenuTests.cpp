// The main menu over its own layout: the gift list, the message server's
// answers (from a local HTTP server and as bodies), the performance class
// on a clock moved by hand, the survival button with and without network,
// and the credits page over the buttons.

#include "src/MenuFixture.h"

#include "shell/AppGlue.h"
#include "Engine/net/NetFixture.h"
#include "menus/cCredits.h"
#include "menus/cMainMenu.h"
#include "menus/cMessageBox.h"
#include "notifications/cNotification.h"
#include "social/cSocialButtons.h"
#include "store/cDailyRewardManager.h"
#include "social/cTournamentNotification.h"
#include "support/LocalHttpServer.h"
#include "support/ManualClock.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies just the characters of the text without a terminating zero; an empty text gives an empty
// body.
Engine::HttpBody bytes(const std::string& text) { return Engine::HttpBody(text.begin(), text.end()); }

class MainMenuTest : public MenuFixture {
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        nettest::isolate();
    }

    // The menu goes first, while the fixture's state it was built on still exists. The property
    // lists are read once more at the end because config() loads them from a test's own file.
    void TearDown() override
    {
        menu.reset();
        MenuFixture::TearDown();
        Platform::reloadBundlePropertyLists();
    }

    // The body is a run of key and string elements. Call this before messageUrl() or load(), which
    // depend on the configured address.
    void config(const std::string& body)
    {
        folders.writeBundlePlist("config", body);
        Platform::reloadBundlePropertyLists();
    }

    // A menu loaded as the shell loads it, a step a frame.
    cMainMenu& load()
    {
        // An existing menu is kept, so reload() runs the same object through a second load.
        if (!menu)
            menu = std::make_unique<cMainMenu>();
        menu->precache();
        // loadStep() answers 0 while work remains. The limit turns a load that never ends into a
        // failed check instead of a hang.
        int steps = 0;
        while (menu->loadStep() == 0 && steps < 100)
            ++steps;
        EXPECT_LT(steps, 100);
        EXPECT_TRUE(menu->isBuilt());
        return *menu;
    }

    // Leaves the menu and loads it again, as a visit of the map does.
    void reload()
    {
        // The object itself survives release(), so a repeated load can be told apart from a newly
        // built menu.
        menu->release();
        load();
    }

    int32_t stars() const { return cApp::m_gameState->getStars(); }

    // Closes the open message box with its button.
    void closeBox()
    {
        // The point is the box's button. Call it only with a box open, as otherwise the tap goes
        // to whatever the menu has there.
        tap(512, 448, [&] { menu->update(kDt); });
    }

    std::unique_ptr<cMainMenu> menu;
};

TEST_F(MainMenuTest, GiftListsCountOnlyPositiveWholeStarAmounts)
{
    struct sCase {
        const char* gift;
        int64_t stars;
    };
    // Items are split at semicolons and one counts only as a positive whole number directly
    // followed by a capital S. "10S;5X;3S" gives 10 + 3 = 13, and empty items are skipped, so
    // "4S;;2S;" gives 6. A number too large counts as 0 rather than being clamped, and a space
    // before the letter spoils the item.
    for (const sCase& c : {sCase{"10S;5X;3S", 13}, sCase{"S", 0}, sCase{"0S", 0}, sCase{";;", 0}, sCase{"-5S", 0},
                           sCase{"abcS", 0}, sCase{"99999999999S", 0}, sCase{"7s", 0}, sCase{"4S;;2S;", 6},
                           sCase{"1 S", 0}, sCase{"", 0}}) {
        SCOPED_TRACE(c.gift);
        EXPECT_EQ(cMainMenu::giftStars(c.gift), c.stars);
    }
}

TEST_F(MainMenuTest, AGiftIsCreditedAtOnceAndItsStarItemsAreNoticedWhenTheBoxCloses)
{
    load();
    cApp::m_gameState->setStars(100);
    menu->onMessageAnswer(bytes(R"({"messages":{"msg":"Hello, commander","gift":"10S;5X;3S"}})"));
    ASSERT_NE(menu->messageBox(), nullptr);
    EXPECT_TRUE(menu->messageBox()->isShown());
    EXPECT_EQ(menu->messageBox()->getText(0), Engine::cWString(L"Hello, commander"));
    // The stars arrive with the answer, before the box is closed: 100 + 10 + 3. Only the notices
    // wait for the player.
    EXPECT_EQ(stars(), 113);
    cNotification* notification = cApp::getNotification();
    ASSERT_NE(notification, nullptr);
    // Taken as a base because the queue may already hold entries; the checks below look only at
    // what closing the box adds.
    const size_t queued = notification->queue().size();

    menu->update(kDt);
    EXPECT_NE(menu->messageBox(), nullptr) << "the box waits for the player";
    closeBox();
    EXPECT_EQ(menu->messageBox(), nullptr);
    // One notice for each star item, so "5X" gets none. The texts list runs parallel to the queue
    // and is read with the same index.
    ASSERT_EQ(notification->queue().size(), queued + 2);
    EXPECT_EQ(notification->queue()[queued], cMainMenu::kGiftNotificationKind);
    EXPECT_EQ(notification->texts()[queued], Engine::cWString(L"10"));
    EXPECT_EQ(notification->texts()[queued + 1], Engine::cWString(L"3"));
    EXPECT_TRUE(menu->giftText().empty());
}

// Bodies that are not a message change nothing; a message whose gift is
// not a text shows without stars.
TEST_F(MainMenuTest, AnswersWithoutAMessageOrWithMembersOfTheWrongKindCountAsNothing)
{
    load();
    struct sCase {
        const char* body;
        bool box;
    };
    // A box needs a "messages" object with a textual "msg" inside it; a "msg" at the top level is
    // not enough. Without a box the gift is dropped too, even a valid "5S". In the last three
    // cases the message is good but the gift is worth nothing.
    for (const sCase& c : {sCase{"", false}, sCase{"not json", false}, sCase{"[1,2]", false}, sCase{"\"msg\"", false},
                           sCase{R"({"msg":"x","gift":"5S"})", false}, sCase{R"({"messages":"x"})", false},
                           sCase{R"({"messages":{"gift":"5S"}})", false}, sCase{R"({"messages":{"msg":5,"gift":"5S"}})", false},
                           sCase{R"({"messages":{"msg":"a","gift":7}})", true},
                           sCase{R"({"messages":{"msg":"a","gift":["5S"]}})", true},
                           sCase{R"({"messages":{"msg":"a","gift":"99999999999S"}})", true}}) {
        SCOPED_TRACE(c.body);
        // Starts each case from a freshly loaded menu, so a box left by the case before cannot be
        // mistaken for a new one.
        menu->release();
        load();
        cApp::m_gameState->setStars(40);
        menu->onMessageAnswer(bytes(c.body));
        EXPECT_EQ(menu->messageBox() != nullptr, c.box);
        EXPECT_EQ(stars(), 40);
        if (menu->messageBox())
            closeBox();
    }
}

TEST_F(MainMenuTest, TheSameMessageCreditsOnceANewOneAgainAndAtMostAThousandStars)
{
    load();
    cApp::m_gameState->setStars(0);
    // This answer carries no id, so the second delivery has to be recognised by its content.
    const std::string same = R"({"messages":{"msg":"Welcome back","gift":"25S"}})";
    menu->onMessageAnswer(bytes(same));
    EXPECT_EQ(stars(), 25);
    closeBox();
    menu->onMessageAnswer(bytes(same));
    EXPECT_NE(menu->messageBox(), nullptr) << "the message still shows";
    EXPECT_EQ(stars(), 25) << "but its gift is not credited again";
    // Counted before the box closes, because notices are queued at closing and not when the answer
    // arrives.
    const size_t queued = cApp::getNotification()->queue().size();
    closeBox();
    EXPECT_EQ(cApp::getNotification()->queue().size(), queued) << "nor noticed again";

    // The answer's own id tells messages apart.
    menu->onMessageAnswer(bytes(R"({"id":"m2","messages":{"msg":"Welcome back","gift":"25S"}})"));
    // The text and gift are the same as before, but the new id makes it a new message: 25 + 25.
    // The next answer shows the reverse, where other text under a known id credits nothing.
    EXPECT_EQ(stars(), 50);
    menu->onMessageAnswer(bytes(R"({"id":"m2","messages":{"msg":"Other text","gift":"25S"}})"));
    EXPECT_EQ(stars(), 50);
    // The id of the last credited gift is kept among the game state's strings, not only in the
    // menu.
    EXPECT_STREQ(cGameState::getString("message_gift_id", ""), "m2");

    // More than the cap is cut, with a warning.
    menu->onMessageAnswer(bytes(R"({"id":"m3","messages":{"msg":"Big","gift":"900S;900S"}})"));
    // The two items add up to 1800, the cap leaves 1000, and 50 + 1000 is 1050.
    EXPECT_EQ(stars(), 1050);
    EXPECT_TRUE(log.contains("(WW) cMainMenu: a message gift of 1800 stars is cut to 1000")) << log.text();
    const size_t before = cApp::getNotification()->queue().size();
    closeBox();
    // A cut gift gets a single notice with the credited sum, not one for each of its two items.
    ASSERT_EQ(cApp::getNotification()->queue().size(), before + 1);
    EXPECT_EQ(cApp::getNotification()->texts().back(), Engine::cWString(L"1000")) << "the notice tells what was credited";

    // The balance never wraps.
    cApp::m_gameState->setStars(INT32_MAX - 10);
    menu->onMessageAnswer(bytes(R"({"id":"m4","messages":{"msg":"Rich","gift":"500S"}})"));
    // Adding 500 would pass the 32-bit limit by 490, so the balance stops at the maximum.
    EXPECT_EQ(stars(), INT32_MAX);
}

TEST_F(MainMenuTest, TheMessageUrlComesFromTheHostOrATestUrlOfThisMachine)
{
    struct sCase {
        const char* config;
        const char* url;
    };
    for (const sCase& c :
         {sCase{"", ""},
          sCase{"<key>MessageServerHost</key><string>msg.example</string>", "https://msg.example:8080/get_messages"},
          sCase{"<key>MessageServerHost</key><string>evil/path?x</string>", ""},
          sCase{"<key>MessageServerURL</key><string>https://m.example/get</string>", "https://m.example/get"},
          sCase{"<key>MessageServerURL</key><string>http://127.0.0.1:9/get</string>", "http://127.0.0.1:9/get"},
          sCase{"<key>MessageServerURL</key><string>http://example.com/get</string>", ""},
          sCase{"<key>MessageServerURL</key><string>http://127.0.0.10/get</string>", ""},
          sCase{"<key>MessageServerURL</key><string>ftp://127.0.0.1/get</string>", ""}}) {
        SCOPED_TRACE(c.config);
        config(c.config);
        EXPECT_EQ(cMainMenu::messageUrl(), c.url);
    }
}

TEST_F(MainMenuTest, EachLoadAsksTheServerAndOneAnswerOnTwoLoadsCreditsOnce)
{
    LocalHttpServer server;
    // The local server speaks plain http, which is accepted only for this machine. The setting has
    // to be in place before load(), since loading sends the request.
    config("<key>MessageServerURL</key><string>" + server.url("/get_messages") + "</string>");
    const std::string answer = R"({"messages":{"msg":"Season starts","gift":"5S"}})";
    server.setDefaultResponse(LocalHttpServer::Response::ok(answer));
    cApp::m_gameState->setStars(0);

    load();
    // The answer comes in asynchronously, so the test waits for the box instead of checking right
    // after the load.
    ASSERT_TRUE(nettest::runUntil([&] { return menu->messageBox() != nullptr; }));
    EXPECT_EQ(stars(), 5);
    ASSERT_EQ(server.requestCount(), 1u);
    const LocalHttpServer::Request request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/get_messages");
    for (const char* field : {"device_id=", "app_id=", "locale="})
        EXPECT_NE(request.body.find(field), std::string::npos) << request.body;
    // Compared in raw form, so the device id must reach the body unchanged.
    EXPECT_NE(request.body.find("device_id=" + std::string(Platform::getDeviceId().c_str())), std::string::npos);

    closeBox();
    reload();
    ASSERT_TRUE(nettest::runUntil([&] { return menu->messageBox() != nullptr; }));
    // The load did ask again, so the unchanged balance comes from recognising the message and not
    // from a skipped request.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(stars(), 5) << "the second load shows the message without its gift";
}

TEST_F(MainMenuTest, ASecondAnswerReplacesTheOpenBoxAndAnAnswerWithoutMessagesLeavesIt)
{
    load();
    menu->onMessageAnswer(bytes(R"({"id":"a","messages":{"msg":"First","gift":"2S"}})"));
    cMessageBox* first = menu->messageBox();
    ASSERT_NE(first, nullptr);
    menu->onMessageAnswer(bytes(R"({"id":"b","messages":{"msg":"Second","gift":"3S"}})"));
    ASSERT_NE(menu->messageBox(), nullptr);
    EXPECT_EQ(menu->messageBox()->getText(0), Engine::cWString(L"Second"));
    // The gift text belongs to the box that is open, so the second answer's gift takes the place
    // of the first one's.
    EXPECT_EQ(menu->giftText(), "3S");
    menu->onMessageAnswer(bytes(R"({"nothing":1})"));
    EXPECT_EQ(menu->messageBox()->getText(0), Engine::cWString(L"Second"));
}

// Frames 15 to 19 on a clock that moves a fixed time a frame.
TEST_F(MainMenuTest, TheClassIsMeasuredOnceFromFourFramesAndReadBackLater)
{
    struct sCase {
        uint32_t frameMs;
        int expected;
    };
    // From frame 15 to frame 19 there are four intervals: 320 ms at 80 ms a frame, 180 ms at 45
    // and 120 ms at 30. Slower frames give the lower class.
    for (const sCase& c : {sCase{80, 0}, sCase{45, 1}, sCase{30, 2}}) {
        SCOPED_TRACE(c.frameMs);
        // A stored -1 stands for not measured yet. Without it the second and third cases would
        // read back the class saved by the case before and measure nothing.
        settings->setInt(Engine::cString("device"), Engine::cString("performance"), -1);
        ManualClock clock;
        cMainMenu measuring;
        ASSERT_EQ(measuring.frameCounter(), 0);
        // Thirty frames go well past frame 19, so the calls after the measurement also show that
        // it is not repeated.
        for (int frame = 0; frame < 30; ++frame) {
            measuring.measurePerformance();
            clock.advance(c.frameMs);
        }
        // A negative counter marks the measurement as finished; a new menu that finds a stored
        // class starts at -1 for the same reason.
        EXPECT_LT(measuring.frameCounter(), 0);
        EXPECT_EQ(g_performanceClass, c.expected);
        int stored = -1;
        ASSERT_TRUE(settings->getInt(Engine::cString("device"), Engine::cString("performance"), stored));
        EXPECT_EQ(stored, c.expected);

        // Overwritten so that the next menu has to restore the value from the settings. The cases
        // expecting 0 and 2 prove it, since they differ from 1. The cleared log then shows that no
        // measurement was reported.
        g_performanceClass = 1;
        log.clear();
        cMainMenu later;
        EXPECT_EQ(later.frameCounter(), -1) << "no second measurement";
        EXPECT_EQ(g_performanceClass, c.expected);
        EXPECT_FALSE(log.contains("Perfomance:"));
    }
    EXPECT_FALSE(readWholeFile(folders.documents() + "/sys/settings.xml").empty()) << "the settings file was saved";
    // The class is a global, so it is put back to a middle value for the tests that follow.
    g_performanceClass = 1;
}

TEST_F(MainMenuTest, SurvivalNeedsTheNetworkOtherwiseTheTournamentNoticeIsQueued)
{
    cTournamentNotification queue;
    // Both objects live on this test's stack, so the pointers in cApp are valid only until it
    // returns and are cleared at the end.
    cApp::m_tournamentNotification = &queue;
    cTournamentEventManager events;
    cApp::m_tournamentEvents = &events;
    load();
    int result = -1;
    // Keeps the answer of the latest frame only. The starting -1 makes the expected 0 prove that
    // update() really ran.
    auto step = [&] { result = menu->update(kDt); };

    network->up = false;
    tap(512, 428, step);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(queue.queued(), 1u);
    EXPECT_EQ(queue.entries().back().first, cTournamentNotification::NO_NETWORK);
    // The tap is reported only when survival actually opens, not when the notice takes its place.
    EXPECT_FALSE(reports->has("tap_tournament_in_mainmenu"));

    network->up = true;
    tap(512, 428, step);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(reports->has("tap_tournament_in_mainmenu"));
    cApp::m_tournamentEvents = nullptr;
    cApp::m_tournamentNotification = nullptr;
}

TEST_F(MainMenuTest, PlayAndOptionsAnswerTheirScreens)
{
    load();
    int result = -1;
    // Keeps the last answer that is not 0, so idle frames after the tap cannot wipe out the screen
    // number.
    auto step = [&] {
        const int r = menu->update(kDt);
        if (r != 0)
            result = r;
    };
    tap(512, 352, step);
    EXPECT_EQ(result, 2);
    tap(512, 504, step);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(reports->has("tap_play_in_mainmenu"));
    EXPECT_TRUE(reports->has("tap_options_in_mainmenu"));
}

// While the credits show, a tap where a button lies reaches no button; the
// back request closes them and is used up.
TEST_F(MainMenuTest, TheCreditsShowTheVersionTakeTheInputAndCloseOnBack)
{
    load();
    int result = 0;
    // The answers are added up, so a screen change in some earlier frame would still show in the
    // sum at the end.
    auto step = [&] { result += menu->update(kDt); };
    tap(300, 728, step);
    ASSERT_TRUE(menu->credits()->isShown());
    EXPECT_TRUE(reports->has("tap_about_in_mainmenu"));
    auto* version = dynamic_cast<guiText*>(menu->credits()->getObject(cCredits::kVersionId));
    ASSERT_NE(version, nullptr);
    std::string expected;
    // The expected text comes from the same function as the shell's version, so the test does not
    // change with each release.
    getAppVersion(expected, 0);
    EXPECT_EQ(version->getText(), Engine::cWString(Engine::cString(expected.c_str())));
    EXPECT_FALSE(expected.empty());

    tap(512, 428, step);   // where "btnsurvival" lies, on the panel
    tap(100, 728, step);   // "btnachievements", beside the panel
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(menu->credits()->isShown());
    EXPECT_FALSE(reports->has("tap_tournament_in_mainmenu"));
    EXPECT_FALSE(reports->has("tap_achievements_in_mainmenu"));

    drawFrame([&] { menu->draw(); });
    savePng();

    cApp::m_backRequest = true;
    menu->update(kDt);
    EXPECT_FALSE(menu->credits()->isShown());
    EXPECT_FALSE(cApp::m_backRequest) << "the request is used up";
}

TEST_F(MainMenuTest, TheAchievementsPageOpensOverTheMenuAndClosesOnBack)
{
    load();
    int result = 0;
    tap(112, 728, [&] { result += menu->update(kDt); });
    // The page exists only while it is open and is null again after closing. The credits differ:
    // they stay in the menu and are merely hidden.
    ASSERT_NE(menu->achievements(), nullptr);
    EXPECT_TRUE(menu->achievements()->isShown());
    EXPECT_TRUE(reports->has("tap_achievements_in_mainmenu"));
    tap(512, 352, [&] { result += menu->update(kDt); });
    EXPECT_EQ(result, 0) << "the play button lies under the page";
    cApp::m_backRequest = true;
    menu->update(kDt);
    EXPECT_EQ(menu->achievements(), nullptr);
    EXPECT_FALSE(cApp::m_backRequest);
}

TEST_F(MainMenuTest, TheDailyRewardDialogOpensOnlyWithAPackListAndOncePerDay)
{
    {
        // Built before a pack list is written, so it has no packs. The inner block ends its life
        // before the menu loads.
        const cDailyRewardManager none;
        EXPECT_EQ(none.packCount(), 0);
    }
    load();
    EXPECT_EQ(menu->dailyRewardDialog(), nullptr) << "no pack list: no dialog";
    menu.reset();

    folders.writeDocumentsFile(cDailyRewardManager::kFileName,
                               "<daily_reward><packs><pack day=\"1\"><supply type=\"0\" count=\"5\"/></pack>"
                               "<pack day=\"2\"><supply type=\"0\" count=\"9\"/></pack></packs></daily_reward>");
    // The old file manager is destroyed before the new one is constructed. With the assignment
    // alone, both would exist for a moment.
    files.reset();
    files = std::make_unique<Engine::cFileManager>("", "pack");
    cApp::m_gameState->setStars(0);
    cDailyRewardManager today;
    ASSERT_TRUE(today.isRewardReady()) << "a first run is ready";
    EXPECT_EQ(today.packCount(), 2);
    // A fresh profile starts on the second pack, worth 9, while the lite game starts on the first,
    // worth 5.
    EXPECT_EQ(today.currentDay(), cApp::m_gameState->m_lite ? 0 : 1);
    today.collect();
    EXPECT_EQ(stars(), cApp::m_gameState->m_lite ? 5 : 9);
    EXPECT_TRUE(today.isRewardReady()) << "the flag stays until the manager is built again";
    // A newly built manager reads the collected day from the stored state and so is no longer
    // ready.
    EXPECT_FALSE(cDailyRewardManager().isRewardReady()) << "collected today";
}

// The subscribe button opens the composer with the table its "message"
// child names; without one the path stays empty.
TEST_F(MainMenuTest, TheSubscribeButtonComposesItsOwnMail)
{
    struct sCase {
        const char* inner;
        const char* table;
    };
    for (const sCase& c : {sCase{"<message message_file=\"mail/tellafriend.xml\"/>", "mail/tellafriend.xml"},
                           sCase{"<message/>", ""}, sCase{"", ""}}) {
        SCOPED_TRACE(c.inner);
        // The button itself also names a mail table. That one must not be picked up: only the
        // child's attribute counts, and without it the table is empty.
        auto xml = parse(std::string("<root><btn message_file=\"mail/support.xml\">") + c.inner + "</btn></root>");
        cMailButton button(6, xml.get(), "btn", 1);
        EXPECT_EQ(button.table(), c.table);
        EXPECT_EQ(button.mailType(), 1);
    }

    setMailPresenter();
    load();
    tap(912, 728, [&] { menu->update(kDt); });
    EXPECT_TRUE(reports->has("tap_subscribe_in_mainmenu"));
    // The pause lasts from the tap until the main thread tasks have run, so both states are
    // checked around that call.
    EXPECT_TRUE(cApp::m_modalPause) << "the composer holds the game";
    Platform::runMainThreadTasks();
    EXPECT_FALSE(cApp::m_modalPause);
    std::string outbox;
    // The name of the written mail is not known here, so all files of the outbox are joined and
    // searched together.
    for (const auto& entry : std::filesystem::directory_iterator(folders.documents() + "/outbox"))
        outbox += readWholeFile(entry.path().string());
    EXPECT_NE(outbox.find("Subscribe me"), std::string::npos) << outbox;
    // The presenter is set for the whole process and would otherwise stay in place for later
    // tests.
    clearMailPresenter();
}

} // namespace
